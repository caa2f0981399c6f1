// The command line's questions, --help (-h) and --version, asked of the real programs in a terminal
// and with standard output redirected into a pipe: answered on standard output, exit code 0, and the
// terminal never taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

extern char** environ;

namespace {

using e2e::ScreenDump;
using e2e::Terminal;

const std::string kProgram = VIEWER_BIN_DIR "/bookview";

struct Answered {
  std::string output;
  int status = -1;
};

// Runs the program with no terminal at all: standard input from /dev/null, standard output into a
// pipe that we read to its end, standard error into the same pipe.
Answered RunRedirected(const std::vector<std::string>& args) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  Answered answered;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;) answered.output.append(buffer, n);
  close(ends[0]);
  if (spawned == 0) waitpid(pid, &answered.status, 0);
  return answered;
}

struct Question {
  const char* name;
  const char* argument;
  const char* answerBegins;
};

void PrintTo(const Question& question, std::ostream* out) { *out << question.name; }

class CommandLineQuestion : public ::testing::TestWithParam<Question> {};

TEST_P(CommandLineQuestion, IsAnsweredOnStandardOutputWithoutATerminal) {
  const Answered answered = RunRedirected({GetParam().argument});
  ASSERT_TRUE(WIFEXITED(answered.status)) << answered.status;
  EXPECT_EQ(WEXITSTATUS(answered.status), 0);
  EXPECT_TRUE(answered.output.starts_with(GetParam().answerBegins)) << answered.output;
  EXPECT_EQ(answered.output.find('\x1b'), std::string::npos) << "no terminal control in a pipe";
}

TEST_P(CommandLineQuestion, IsAnsweredOnTheTerminalsNormalScreenWhichIsNeverTaken) {
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, kProgram, {GetParam().argument}, {"TERM=xterm-256color", "LANG=C.UTF-8"}));
  e2e::ExpectExitCode(t, 0);
  EXPECT_EQ(e2e::Row(t, 1).rfind(GetParam().answerBegins, 0), 0u) << ScreenDump(t);
  EXPECT_EQ(t.transcript.find('\x1b'), std::string::npos) << "the terminal was sent controls: " << t.transcript;
  termios now{};
  ASSERT_EQ(tcgetattr(t.master, &now), 0);
  EXPECT_EQ(now.c_lflag, t.termiosAtStart.c_lflag) << "the line discipline's modes were changed";
}

INSTANTIATE_TEST_SUITE_P(Questions, CommandLineQuestion,
                         ::testing::Values(Question{"Help", "--help", "Usage: bookview [SCHEME]"},
                                           Question{"ShortHelp", "-h", "Usage: bookview [SCHEME]"},
                                           Question{"Version", "--version", "bookview 1."}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown option is refused with the usage, with or without a terminal, which is never taken; a
// number out of range is the scheme's, refused with its message and exit code 0.
TEST(CommandLineQuestion, AnUnknownOptionIsRefusedWithTheUsageAndExitCode2) {
  const Answered answered = RunRedirected({"-x"});
  ASSERT_TRUE(WIFEXITED(answered.status));
  EXPECT_EQ(WEXITSTATUS(answered.status), 2);
  EXPECT_TRUE(answered.output.starts_with("bookview: unknown option '-x'\nUsage: bookview [SCHEME]\n")) << answered.output;

  Terminal t;
  ASSERT_TRUE(e2e::Start(t, kProgram, {"--colour"}, {"TERM=xterm-256color", "LANG=C.UTF-8"}));
  e2e::ExpectExitCode(t, 2);
  EXPECT_NE(t.transcript.find("unknown option '--colour'"), std::string::npos) << t.transcript;
  EXPECT_EQ(t.transcript.find('\x1b'), std::string::npos) << "the terminal was sent controls: " << t.transcript;

  Terminal number;
  ASSERT_TRUE(e2e::Start(number, kProgram, {"-1"}, {"TERM=xterm-256color", "LANG=C.UTF-8"}));
  e2e::ExpectExitCode(number, 0);
  EXPECT_NE(number.transcript.find("Valid colours 0..18"), std::string::npos) << number.transcript;
  EXPECT_EQ(number.transcript.find("unknown option"), std::string::npos) << number.transcript;
}

// A setting that means nothing is refused on standard error before the terminal is sent anything;
// one spelled in lower case is not ours and changes nothing.
TEST(Settings, OneThatMeansNothingIsRefusedBeforeTheTerminalIsTouched) {
  for (const char* setting : {"VIEWER_ADAPTER=foo", "VIEWER_VIDEO_MODE=3x", "VIEWER_EMS=17", "VIEWER_PRINTER=command:"}) {
    Terminal t;
    ASSERT_TRUE(e2e::Start(t, kProgram, {}, {"TERM=xterm-256color", "LANG=C.UTF-8", setting}));
    e2e::ExpectExitCode(t, 1);
    EXPECT_NE(t.transcript.find("is not understood"), std::string::npos) << setting << ": " << t.transcript;
    EXPECT_EQ(t.transcript.find('\x1b'), std::string::npos) << setting << ": the terminal was sent controls";
  }
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, kProgram, {}, {"TERM=xterm-256color", "LANG=C.UTF-8", "viewer_adapter=foo"}));
  ASSERT_TRUE(e2e::Shows(t, "Section"));
  e2e::Send(t, "\x1b");
  e2e::Send(t, "q");
}

}  // namespace
