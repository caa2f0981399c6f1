// Tests of load and execute: the DOS errors of a start, by the real child runner and by the
// headless back end's fakes; the words a program gets; the signals around a real child.
#include "platform/pc/child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace {

namespace fs = std::filesystem;
namespace child = platform::child;

// Files to start, made in a scratch directory.
class ProgramFiles : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  std::string Path(const std::string& name) const { return (scratch.path / name).string(); }
  std::string Make(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_all) {
    std::ofstream(Path(name)) << text;
    fs::permissions(Path(name), perms);
    return Path(name);
  }
  // A shell script that runs `body`; its output file is `out` in the scratch directory.
  std::string Script(const std::string& name, const std::string& body) { return Make(name, "#!/bin/sh\n" + body + "\n"); }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Runs a real child with the words of the arguments, as dos::Execute does.
  int RunReal(const std::string& path, std::string_view arguments = "") {
    std::vector<std::string> words = child::Words(arguments);
    words.insert(words.begin(), path);
    return child::Run(path, words);
  }

  harness::ScratchDir scratch{"exec"};
};

// What the real system gives for each kind of file, and what the headless back end gives with no
// fake registered (it never runs a real program: whatever could run is of invalid format to it).
TEST_F(ProgramFiles, StartErrorsOfTheRealRunnerAndOfTheHeadlessBackEnd) {
  fs::create_directory(Path("folder"));
  struct Case {
    std::string path;
    int real;
    int headless;
  };
  const std::string text = Make("notes.txt", "plain text, no interpreter line\n");
  const std::vector<Case> cases{
      {Path("missing"), dos::kFileNotFound, dos::kFileNotFound},
      {Path("nowhere/prog"), dos::kFileNotFound, dos::kFileNotFound},
      {text + "/prog", dos::kPathNotFound, dos::kPathNotFound},
      {Path("folder"), dos::kAccessDenied, dos::kAccessDenied},
      {Make("readonly", "#!/bin/sh\n", fs::perms::owner_read), dos::kAccessDenied, dos::kAccessDenied},
      {text, dos::kInvalidFormat, dos::kInvalidFormat},
      {Script("fine", "exit 0"), 0, dos::kInvalidFormat},
      {Script("fails", "exit 127"), 0, dos::kInvalidFormat},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunReal(c.path), c.real) << c.path;
    EXPECT_EQ(dos::Execute(c.path, ""), c.headless) << c.path;
  }
}

TEST_F(ProgramFiles, APathWithoutSlashIsNeverLookedForInTheCurrentDirectory) {
  const fs::path previous = fs::current_path();
  Script("planted", "exit 0");
  headless::RegisterProgram("planted", [](auto&, auto&) { return headless::kProgramRan; });
  fs::current_path(scratch.path);
  EXPECT_EQ(dos::Execute("planted", ""), dos::kFileNotFound);
  EXPECT_EQ(dos::Execute("./planted", ""), headless::kProgramRan);
  fs::current_path(previous);
  EXPECT_EQ(headless::ExecutedPrograms().size(), 1u);
}

TEST_F(ProgramFiles, ArgumentsAreSplitAtBlanksAndNothingElse) {
  const std::string prog = Script("prog", "exit 0");
  headless::RegisterProgram("prog", [](auto&, auto&) { return headless::kProgramRan; });
  struct Case {
    std::string arguments;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases{
      {"", {prog}},
      {"   ", {prog}},
      {"a  b", {prog, "a", "b"}},
      {"  lead trail  ", {prog, "lead", "trail"}},
      {"x;rm -rf y", {prog, "x;rm", "-rf", "y"}},
      {"$HOME \"two words\" 'q' * `id` a|b", {prog, "$HOME", "\"two", "words\"", "'q'", "*", "`id`", "a|b"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(dos::Execute(prog, c.arguments), headless::kProgramRan);
    EXPECT_EQ(headless::ExecutedPrograms().back().words, c.words) << c.arguments;
  }
}

// The words reach a real program unchanged: no shell stands between.
TEST_F(ProgramFiles, ARealChildGetsTheWordsAsItsArguments) {
  const std::string prog = Script("args", "for word; do printf '<%s>\\n' \"$word\"; done > \"$0.out\"");
  ASSERT_EQ(RunReal(prog, "  $HOME  x;echo 'q' *  "), 0);
  EXPECT_EQ(Read("args.out"), "<$HOME>\n<x;echo>\n<'q'>\n<*>\n");
}

// Bit n-1 of a /proc status mask stands for signal n.
uint64_t Mask(const std::string& status, const std::string& field) {
  const std::size_t at = status.find(field + ":\t");
  return at == std::string::npos ? ~0ull : std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}
bool InMask(const std::string& status, const std::string& field, int signal) {
  return (Mask(status, field) >> (signal - 1)) & 1;
}
// The C library's own signals below SIGRTMIN, which it keeps for itself in every process.
uint64_t LibrarysOwnSignals() {
  uint64_t mask = 0;
  for (int signal = 32; signal < SIGRTMIN; ++signal) mask |= 1ull << (signal - 1);
  return mask;
}

// The child starts with every signal at its default and none blocked, whatever the viewer has set.
TEST_F(ProgramFiles, ARealChildStartsWithDefaultSignalsAndAnEmptyMask) {
  // The shell replaces itself with cat, so that what is read is the start state itself and not the
  // shell's mask of the moment it forks.
  const std::string prog = Script("signals", "exec cat /proc/self/status > \"$0.out\"");
  struct sigaction ignore{}, previousUsr1{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &previousUsr1);
  sigset_t usr2, previousMask;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  sigprocmask(SIG_BLOCK, &usr2, &previousMask);
  const int result = RunReal(prog);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  sigaction(SIGUSR1, &previousUsr1, nullptr);
  ASSERT_EQ(result, 0);
  const std::string status = Read("signals.out");
  EXPECT_EQ(Mask(status, "SigBlk"), 0u);
  EXPECT_EQ(Mask(status, "SigIgn") & ~LibrarysOwnSignals(), 0u);
  // The viewer ignores SIGXFSZ from its start on (a write past the file-size limit fails instead);
  // the child has the signal's default, which ends a program that passes the limit.
  struct sigaction fileSize{};
  sigaction(SIGXFSZ, nullptr, &fileSize);
  EXPECT_EQ(fileSize.sa_handler, SIG_IGN);
  EXPECT_FALSE(InMask(status, "SigIgn", SIGXFSZ));
}

// While its child runs the viewer ignores Ctrl-C and Ctrl-\, stops with it on Ctrl-Z (SIGTSTP
// default even where the viewer catches it otherwise), and catches the signals that end it.
TEST_F(ProgramFiles, TheViewerLeavesCtrlCToTheChildAndStopsWithIt) {
  const std::string prog = Script("parent", "cat /proc/$PPID/status > \"$0.out\"; kill -INT $PPID; kill -QUIT $PPID");
  struct sigaction catchStop{}, previousStop{};
  catchStop.sa_handler = [](int) {};
  sigaction(SIGTSTP, &catchStop, &previousStop);
  ASSERT_EQ(RunReal(prog), 0);  // the viewer is still here after the child's SIGINT and SIGQUIT
  struct sigaction afterwards{};
  sigaction(SIGTSTP, &previousStop, &afterwards);
  EXPECT_EQ(afterwards.sa_handler, catchStop.sa_handler);
  const std::string status = Read("parent.out");
  EXPECT_TRUE(InMask(status, "SigIgn", SIGINT));
  EXPECT_TRUE(InMask(status, "SigIgn", SIGQUIT));
  EXPECT_FALSE(InMask(status, "SigIgn", SIGTSTP) || InMask(status, "SigCgt", SIGTSTP));
  EXPECT_TRUE(InMask(status, "SigCgt", SIGTERM));
  EXPECT_TRUE(InMask(status, "SigCgt", SIGHUP));
}

// A SIGTERM or SIGHUP to the viewer is passed on to the child; one that ignores it is killed once
// the wait is over. Either way the child is gone and the viewer ends with 130.
TEST_F(ProgramFiles, AnEndSignalToTheViewerEndsTheChildAndThenTheViewer) {
  struct Case {
    std::string signal;
    std::string childSetUp;
  };
  const std::vector<Case> cases{{"TERM", ""}, {"HUP", ""}, {"TERM", "trap '' TERM;"}};
  for (const Case& c : cases) {
    const std::string prog =
        Script("long", c.childSetUp + " echo $$ > \"$0.pid\"; kill -" + c.signal + " $PPID; exec sleep 30");
    try {
      RunReal(prog);
      ADD_FAILURE() << "the viewer did not end on SIG" << c.signal;
    } catch (const headless::ProgramEnded& ended) {
      EXPECT_EQ(ended.exitCode, dos::kBreakExitCode);
    }
    const pid_t pid = std::stoi(Read("long.pid"));
    EXPECT_EQ(kill(pid, 0), -1) << c.childSetUp;
    EXPECT_EQ(errno, ESRCH);
    struct sigaction afterwards{};
    sigaction(SIGTERM, nullptr, &afterwards);
    EXPECT_EQ(afterwards.sa_handler, SIG_DFL);
  }
}

// A fake runs for a file of its name, case-blind, with the words and the environment, while the
// display is lent and the system's vectors are in force (for its run alone); what it writes to the
// console stays in the text memory.
TEST_F(ProgramFiles, AFakeRunsForItsFileWithTheDisplayLent) {
  const std::string prog = Script("PROG.COM", "exit 0");
  setenv("EXEC_TEST_SETTING", "on", 1);
  std::vector<std::string> seenWords;
  bool sawSetting = false;
  bool lentWhileRunning = false;
  headless::RegisterProgram("prog.com", [&](const std::vector<std::string>& words, const std::vector<std::string>& env) {
    seenWords = words;
    sawSetting = std::ranges::find(env, "EXEC_TEST_SETTING=on") != env.end();
    lentWhileRunning = headless::DisplayLent();
    bios::SetTextMode(0x12, false);
    dos::Write("child output");
    return headless::kProgramRan;
  });
  EXPECT_EQ(dos::Execute(prog, "/a  /b"), headless::kProgramRan);
  unsetenv("EXEC_TEST_SETTING");

  EXPECT_EQ(seenWords, (std::vector<std::string>{prog, "/a", "/b"}));
  EXPECT_TRUE(sawSetting);
  EXPECT_TRUE(lentWhileRunning);
  EXPECT_EQ(headless::ExecutedPrograms(), (std::vector<headless::ExecutedProgram>{{prog, seenWords, true}}));
  EXPECT_FALSE(headless::VectorsRestored());
  EXPECT_EQ(bios::VideoMode(), 0x12);
  EXPECT_EQ(harness::Trimmed(1), "child output");
  EXPECT_TRUE(headless::DisplayLent());
  dos::ReclaimDisplay();
  EXPECT_FALSE(headless::DisplayLent());
  dos::ReclaimDisplay();  // nothing lent: harmless
  EXPECT_FALSE(headless::DisplayLent());
}

TEST_F(ProgramFiles, AFakeGivesItsOwnStartError) {
  const std::string prog = Script("big", "exit 0");
  headless::RegisterProgram("BIG", [](auto&, auto&) { return dos::kNotEnoughMemory; });
  EXPECT_EQ(dos::Execute(prog, ""), dos::kNotEnoughMemory);
  headless::RegisterProgram("big", [](auto&, auto&) { return headless::kProgramRan; });
  EXPECT_EQ(dos::Execute(prog, ""), headless::kProgramRan);  // the exact spelling first
}

}  // namespace
