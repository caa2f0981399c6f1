// The real programs outside the terminal: the text into a pipe, on request and by section, in the
// locale's character set, a reader that goes away early, keys from the controlling terminal, no
// controlling terminal at all; and safe mode from the setting, sudo and a set-group-ID copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenDump;
using e2e::Terminal;

const std::string kBookview = VIEWER_BIN_DIR "/bookview";
const std::vector<std::string> kUtf8 = {"LANG=C.UTF-8", "TERM=xterm-256color", "PATH=/usr/bin:/bin"};

struct Ran {
  std::string out;
  std::string err;
  int status = -1;
};

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs the program with standard input from /dev/null and standard output and error into pipes,
// in exactly the environment env. Standard output is read to its end, or only for `readOnly` bytes
// and then closed, as `| head -c` does.
Ran RunPiped(const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env,
        std::optional<std::size_t> readOnly = std::nullopt) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (const int end : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, end);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, Pointers(words).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Ran ran;
  std::array<pollfd, 2> ends{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&ran.out, &ran.err};
  while (spawned == 0 && (ends[0].fd >= 0 || ends[1].fd >= 0) && poll(ends.data(), ends.size(), 10000) > 0) {
    for (std::size_t i = 0; i < ends.size(); ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
      if (n > 0) into[i]->append(buffer, static_cast<std::size_t>(n));
      const bool enough = i == 0 && readOnly && ran.out.size() >= *readOnly;
      if (n <= 0 || enough) {
        close(ends[i].fd);
        ends[i].fd = -1;
      }
    }
  }
  for (const pollfd& end : ends) {
    if (end.fd >= 0) close(end.fd);
  }
  if (spawned == 0) waitpid(pid, &ran.status, 0);
  return ran;
}

testing::AssertionResult EndedWith(const Ran& ran, int code) {
  if (WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == code) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "status " << ran.status << ", standard error: " << ran.err;
}

// A viewer of our own document, packed with the build's packer into a folder of the test's own.
class WrittenViewer {
 public:
  explicit WrittenViewer(const std::string& source) {
    std::ofstream(scratch_.path / "doc.txt") << source;
    const std::string command = "'" VIEWER_BIN_DIR "/docpack' --viewer '" + path() + "' '" +
                                (scratch_.path / "doc.txt").string() + "' >/dev/null 2>&1";
    packed_ = std::system(command.c_str()) == 0;
  }
  bool packed() const { return packed_; }
  std::string path() const { return (scratch_.path / "viewer").string(); }
  fs::path folder() const { return scratch_.path; }

 private:
  harness::ScratchDir scratch_{"as-text"};
  bool packed_ = false;
};

// Piped, the program writes its text as --dump does, and nothing for a terminal.
TEST(DocumentAsText, GoesIntoAPipeAsDumpWritesItWithoutATerminalControl) {
  const Ran piped = RunPiped(kBookview, {}, kUtf8);
  ASSERT_TRUE(EndedWith(piped, 0));
  const Ran dumped = RunPiped(kBookview, {"--dump"}, kUtf8);
  ASSERT_TRUE(EndedWith(dumped, 0));
  EXPECT_EQ(piped.out, dumped.out);
  EXPECT_TRUE(piped.out.starts_with("  \u2554\u2550\u2550")) << piped.out.substr(0, 200);
  EXPECT_NE(piped.out.find("\n  \f2. Starting the viewer\n"), std::string::npos);
  EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(piped.err, "");
  // A scheme number means nothing to the text.
  EXPECT_EQ(RunPiped(kBookview, {"5"}, kUtf8).out, piped.out);
}

// `bookview | head -c 100` while the program still has most of its text to write.
TEST(DocumentAsText, AReaderThatGoesAwayEndsItQuietlyWithExitCode0) {
  // Behind a margin of 80 the text is some 500 KB, far more than a pipe holds.
  const WrittenViewer viewer(harness::NumberedLines(6000, "@margin 80"));
  ASSERT_TRUE(viewer.packed());
  const Ran ran = RunPiped(viewer.path(), {}, kUtf8, 100);
  EXPECT_TRUE(EndedWith(ran, 0));
  EXPECT_EQ(ran.err, "");
  EXPECT_TRUE(ran.out.starts_with(std::string(80, ' ') + "Line 1\n")) << ran.out;
}

TEST(DocumentAsText, SectionsAreListedAndOneIsWrittenByItsNumberOrTitle) {
  const Ran list = RunPiped(kBookview, {"--sections"}, kUtf8);
  ASSERT_TRUE(EndedWith(list, 0));
  EXPECT_TRUE(list.out.starts_with(" 1  Welcome\n 2  Starting the viewer\n")) << list.out;
  const Ran byTitle = RunPiped(kBookview, {"--section", "keys at"}, kUtf8);
  ASSERT_TRUE(EndedWith(byTitle, 0));
  EXPECT_TRUE(byTitle.out.starts_with("  \f20. Keys at a glance\n")) << byTitle.out.substr(0, 100);
  EXPECT_EQ(RunPiped(kBookview, {"--dump", "--section=20"}, kUtf8).out, byTitle.out);
  const Ran unknown = RunPiped(kBookview, {"--section", "nowhere"}, kUtf8);
  EXPECT_TRUE(EndedWith(unknown, 2));
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(unknown.err.starts_with("bookview: no section 'nowhere'; the sections are:\n" + list.out)) << unknown.err;
}

struct CharsetCase {
  const char* name;
  const char* locale;  // LC_ALL
  std::string text;
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

class CharacterSet : public testing::TestWithParam<CharsetCase> {};

// The character set as the screen uses it: UTF-8, a one-byte set's own characters (frames and
// shades as stand-ins, which it lacks), or ASCII stand-ins.
TEST_P(CharacterSet, IsTheLocalesAsTheScreenUsesIt) {
  const WrittenViewer viewer("@margin 1\n@text\nCaf\u00e9 \u00abx\u00bb \u2591 \u00a7\n@cells 1E:\u2554*1 1E:\u2550*2 1E:\u2557*1\n");
  ASSERT_TRUE(viewer.packed());
  const Ran ran = RunPiped(viewer.path(), {}, {std::string("LC_ALL=") + GetParam().locale, "PATH=/usr/bin:/bin"});
  ASSERT_TRUE(EndedWith(ran, 0));
  EXPECT_EQ(ran.out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, CharacterSet,
    testing::Values(
        CharsetCase{"Utf8", "C.UTF-8", " Caf\u00e9 \u00abx\u00bb \u2591 \u00a7\n\u2554\u2550\u2550\u2557\n"},
        CharsetCase{"Latin1", "en_US.ISO-8859-1", " Caf\xe9 \xabx\xbb # \xa7\n+--+\n"},
        CharsetCase{"Ascii", "C", " Cafe <x> # S\n+--+\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// `echo | bookview`: standard input is not a terminal, the keys come from the controlling one.
TEST(KeysFromTheControllingTerminal, WorkWhenStandardInputIsNotATerminal) {
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/sh", {"-c", "exec \"$0\" </dev/null", kBookview}, kUtf8));
  ASSERT_TRUE(e2e::Shows(t, e2e::kMenuHint));
  e2e::Send(t, "\r");
  ASSERT_TRUE(e2e::Shows(t, "1. Welcome"));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

// Standard output a terminal that is nobody's controlling terminal, in a session of its own: there
// is no terminal to read keys from, and the text goes out.
TEST(KeysFromTheControllingTerminal, WithoutOneTheTextGoesOut) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> words{kBookview, "--section", "1"};
  std::vector<std::string> env = kUtf8;
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, kBookview.c_str(), &actions, &attributes, Pointers(words).data(), Pointers(env).data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(slave);
  std::string out;
  pollfd end{master, POLLIN, 0};
  char buffer[4096];
  for (ssize_t n; poll(&end, 1, 10000) > 0 && (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(master);
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  Ran asked = RunPiped(kBookview, {"--section", "1"}, kUtf8);
  std::erase(out, '\r');  // the terminal's line discipline puts CR before LF
  EXPECT_EQ(out, asked.out);
}

struct SafeModeCase {
  const char* name;
  std::vector<std::string> env;
  bool raisedRights;  // run from a set-group-ID copy
  bool safe;
};

void PrintTo(const SafeModeCase& c, std::ostream* out) { *out << c.name; }

class SafeMode : public testing::TestWithParam<SafeModeCase> {};

// Makes the program set-group-ID for a group that is not ours, so that the kernel starts it with
// AT_SECURE; false where neither the file system nor our groups allow it.
bool MakeSetGroupId(const std::string& path) {
  struct statvfs mounted {};
  if (statvfs(path.c_str(), &mounted) != 0 || (mounted.f_flag & ST_NOSUID) != 0) return false;
  gid_t other = getgid();
  if (geteuid() == 0) {
    other = getgid() == 65534 ? 65533 : 65534;
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    getgroups(static_cast<int>(groups.size()), groups.data());
    for (const gid_t group : groups) other = group != getgid() ? group : other;
  }
  return other != getgid() && chown(path.c_str(), static_cast<uid_t>(-1), other) == 0 && chmod(path.c_str(), 02755) == 0;
}

// X on the one program line of the page: turned off, or the program started.
TEST_P(SafeMode, TurnsOffTheProgramsOfTheDocument) {
  const SafeModeCase& c = GetParam();
  const WrittenViewer viewer("@text\n[X -P:true]  Run a program\n");
  ASSERT_TRUE(viewer.packed());
  if (c.raisedRights && !MakeSetGroupId(viewer.path())) GTEST_SKIP() << "no set-group-ID program can be made here";
  std::vector<std::string> env = kUtf8;
  env.insert(env.end(), c.env.begin(), c.env.end());
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, viewer.path(), {}, env, viewer.folder().string()));
  ASSERT_TRUE(e2e::Shows(t, "Run a program"));
  e2e::Send(t, "x");
  if (c.safe) {
    ASSERT_TRUE(e2e::Shows(t, "  Programs are turned off in safe mode.  Press any key.  "));
    e2e::Send(t, " ");
  } else {
    ASSERT_TRUE(e2e::WaitUntil(t, [&] { return t.transcript.find("Executing TRUE") != std::string::npos; }))
        << ScreenDump(t);
  }
  ASSERT_TRUE(e2e::Shows(t, "Run a program"));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SafeMode,
    testing::Values(SafeModeCase{"Off", {}, false, false}, SafeModeCase{"Asked", {"VIEWER_SECURE=1"}, false, true},
                    SafeModeCase{"UnderSudo", {"SUDO_UID=1000"}, false, true},
                    SafeModeCase{"UnderSudoTurnedOff", {"SUDO_UID=1000", "VIEWER_SECURE=0"}, false, false},
                    SafeModeCase{"RaisedRightsCannotBeTurnedOff", {"VIEWER_SECURE=0"}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
