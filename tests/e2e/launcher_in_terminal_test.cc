// Programs started from bookview's own program lines in a pseudo-terminal: the child's output
// stays with the prompt below it, the viewer takes the terminal back from whatever the child left
// and shows the same page, and every way out gives the terminal back as it was. The programs that
// the lines name ("ls", "date") are the helper program under those names on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

constexpr int kYellow = 11;
constexpr std::string_view kPrompt = "Press any key to return to text viewer";

// A folder of the test's own: bin (the PATH), runtime (XDG_RUNTIME_DIR, where the swap file's
// folder is made) and work (the current directory).
class Folders {
 public:
  Folders() {
    std::string pattern = "/tmp/viewer-launch-XXXXXX";
    root = mkdtemp(pattern.data());
    for (const char* folder : {"bin", "runtime", "work"}) fs::create_directory(root / folder);
    chmod((root / "runtime").c_str(), 0700);
  }
  ~Folders() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // The helper program on PATH (or in `folder`) under the name.
  void Program(const std::string& name, const std::string& folder = "bin") const {
    fs::create_symlink(VIEWER_BIN_DIR "/child_helper", root / folder / name);
  }
  fs::path SwapFolder() const { return root / "runtime" / "bookview"; }
  fs::path root;
};

// Starts bookview and puts its program lines in the window: the section menu cancelled, then a
// search for the first of them.
void StartAtTheProgramLines(Terminal& t, const Folders& folders, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env{"PATH=" + (folders.root / "bin").string(), "TERM=xterm-256color", "LANG=C.UTF-8",
                               "XDG_RUNTIME_DIR=" + (folders.root / "runtime").string()};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, env, (folders.root / "work").string()));
  ASSERT_TRUE(Shows(t, e2e::kMenuHint));
  e2e::Send(t, "c");
  e2e::Send(t, "fList the files\r\r");
  ASSERT_TRUE(Shows(t, "Start a shell"));
  e2e::DrainUntilQuiet(t, 100);
}

std::vector<std::string> Page(const Terminal& t) {
  std::vector<std::string> rows;
  for (int row = 1; row <= e2e::kRows; ++row) rows.push_back(Row(t, row));
  return rows;
}

// Q ends the viewer, which gives the terminal back as it was before the start.
void QuitGivingTheTerminalBack(Terminal& t) {
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

TEST(LauncherInTerminal, TheChildsOutputStaysUnderThePromptAndAKeyBringsBackTheSamePage) {
  Folders folders;
  folders.Program("ls");
  Terminal t;
  StartAtTheProgramLines(t, folders);
  const std::vector<std::string> page = Page(t);
  e2e::Send(t, "x");
  ASSERT_TRUE(Shows(t, "Select program to execute with arrow keys"));
  e2e::Send(t, "\r");
  ASSERT_TRUE(Shows(t, std::string(kPrompt)));
  EXPECT_FALSE(t.altScreen) << "the child writes on the normal screen";
  EXPECT_EQ(Row(t, 1).substr(0, 12), "Executing LS");
  EXPECT_EQ(Row(t, 2).substr(0, 4), "[-l]");
  const std::string bottom = Row(t, e2e::kRows);
  EXPECT_EQ(bottom.substr(bottom.find('P'), kPrompt.size()), kPrompt);
  EXPECT_EQ(e2e::ColourIndex(e2e::CellAt(t, 22, e2e::kRows).fg), kYellow);

  e2e::Send(t, " ");
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return Page(t) == page; })) << ScreenDump(t);
  EXPECT_TRUE(t.altScreen);
  QuitGivingTheTerminalBack(t);
}

TEST(LauncherInTerminal, WhatTheChildLeftSetIsUndoneWhenTheViewerComesBack) {
  Folders folders;
  folders.Program("ls");
  Terminal t;
  StartAtTheProgramLines(t, folders, {"CHILD_HELPER_OPTIONS=--raw --alt --mouse --hide"});
  const std::vector<std::string> page = Page(t);
  e2e::Send(t, "x\r");
  ASSERT_TRUE(Shows(t, std::string(kPrompt)));
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1000), true);
  e2e::Send(t, " ");
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return Page(t) == page; })) << ScreenDump(t);
  for (const int mode : {1000, 1006, 2004}) EXPECT_EQ(e2e::LastDecMode(t.transcript, mode), false) << mode;
  EXPECT_TRUE(t.altScreen);
  termios now{};
  ASSERT_EQ(tcgetattr(t.master, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << "keys are read raw again";
  QuitGivingTheTerminalBack(t);
}

// SIGTERM reaches the child; the viewer ends with 130 once it has gone, the swap file deleted and
// the terminal given back.
TEST(LauncherInTerminal, SigtermDuringAChildEndsBothDeletesTheSwapFileAndGivesTheTerminalBack) {
  Folders folders;
  folders.Program("ls");
  Terminal t;
  StartAtTheProgramLines(t, folders, {"CHILD_HELPER_OPTIONS=--mouse --sleep", "VIEWER_EMS=0"});
  e2e::Send(t, "x\r");
  ASSERT_TRUE(Shows(t, "[-l]"));
  EXPECT_TRUE(fs::exists(folders.SwapFolder() / "qzswap1.$$$")) << "the image went to the swap file";
  kill(t.pid, SIGTERM);
  e2e::ExpectExitCode(t, 130);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1000), false);
  EXPECT_FALSE(fs::exists(folders.SwapFolder() / "qzswap1.$$$"));
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return t.outputEnded; })) << "the child still holds the terminal";
}

TEST(LauncherInTerminal, ALinkPlantedAtTheSwapFilesNameIsNotFollowed) {
  Folders folders;
  folders.Program("ls");
  fs::create_directory(folders.SwapFolder());
  chmod(folders.SwapFolder().c_str(), 0700);
  std::ofstream(folders.root / "precious") << "keep";
  fs::create_symlink(folders.root / "precious", folders.SwapFolder() / "qzswap1.$$$");
  Terminal t;
  StartAtTheProgramLines(t, folders, {"VIEWER_EMS=0"});
  e2e::Send(t, "x\r");
  ASSERT_TRUE(Shows(t, std::string(kPrompt)));
  e2e::Send(t, " ");
  QuitGivingTheTerminalBack(t);
  std::ifstream precious(folders.root / "precious");
  std::string text;
  precious >> text;
  EXPECT_EQ(text, "keep");
  EXPECT_TRUE(fs::is_symlink(folders.SwapFolder() / "qzswap1.$$$"));
}

// "ls" finds LS along PATH, case-blind; an ls in the current directory alone is never run.
TEST(LauncherInTerminal, ProgramsAreFoundAlongPathOnly) {
  struct Case {
    std::string folder;
    std::string name;
    std::string shows;
  };
  for (const Case& c : {Case{"bin", "LS", "[-l]"}, Case{"work", "ls", "LS not found.  Press any key."}}) {
    Folders folders;
    folders.Program(c.name, c.folder);
    Terminal t;
    StartAtTheProgramLines(t, folders);
    e2e::Send(t, "x\r");
    ASSERT_TRUE(Shows(t, c.shows)) << c.folder;
    e2e::Send(t, " ");
    QuitGivingTheTerminalBack(t);
  }
}

// Under a shell with job control: Ctrl-Z while the program runs stops it and the viewer together,
// the shell takes the terminal, and fg continues both; the program ends and the viewer comes back.
TEST(LauncherInTerminal, CtrlZStopsTheProgramAndTheViewerAndFgContinuesBoth) {
  Folders folders;
  folders.Program("ls");
  Terminal t;
  const std::vector<std::string> env{"PATH=" + (folders.root / "bin").string() + ":/usr/bin:/bin",
                                     "TERM=xterm-256color", "LANG=C.UTF-8", "PS1=$ ",
                                     "XDG_RUNTIME_DIR=" + (folders.root / "runtime").string(),
                                     "CHILD_HELPER_OPTIONS=--line"};
  ASSERT_TRUE(e2e::Start(t, "/bin/bash", {"--norc", "--noprofile", "-i"}, env, (folders.root / "work").string()));
  ASSERT_TRUE(Shows(t, "$ "));
  e2e::Send(t, VIEWER_BIN_DIR "/bookview\r");
  ASSERT_TRUE(Shows(t, e2e::kMenuHint));
  e2e::Send(t, "c");
  e2e::Send(t, "fList the files\r\r");
  ASSERT_TRUE(Shows(t, "Start a shell"));
  e2e::Send(t, "x\r");
  ASSERT_TRUE(Shows(t, "[-l]"));
  e2e::DrainUntilQuiet(t, 100);
  e2e::Send(t, "\x1a");
  ASSERT_TRUE(Shows(t, "Stopped"));
  e2e::DrainUntilQuiet(t, 200);  // the shell's prompt: it reads what is typed from now on
  e2e::Send(t, "fg\r");
  // The shell names the job it continues: the viewer's command line, once more.
  const auto named = [&] {
    std::size_t count = 0;
    const std::string_view viewer = VIEWER_BIN_DIR "/bookview";
    for (std::size_t at = 0; (at = t.transcript.find(viewer, at)) != std::string::npos; ++at) ++count;
    return count >= 3;
  };
  ASSERT_TRUE(e2e::WaitUntil(t, named)) << ScreenDump(t);
  e2e::DrainUntilQuiet(t, 100);
  e2e::Send(t, "typed\r");
  ASSERT_TRUE(Shows(t, "read typed"));
  ASSERT_TRUE(Shows(t, std::string(kPrompt)));
  e2e::Send(t, " ");
  ASSERT_TRUE(Shows(t, "List the files of the current folder"));
  EXPECT_TRUE(t.altScreen);
  e2e::Send(t, "q");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return !t.altScreen; })) << ScreenDump(t);
  // Keys typed before the viewer has ended are dropped with its modes: type only at the next prompt.
  const auto prompted = [&] {
    const std::size_t left = t.transcript.rfind("\x1b[?1049l");
    return left != std::string::npos && t.transcript.find("$ ", left) != std::string::npos;
  };
  ASSERT_TRUE(e2e::WaitUntil(t, prompted)) << ScreenDump(t);
  e2e::Send(t, "exit\r");
  EXPECT_TRUE(e2e::WaitForExit(t).has_value());
}

}  // namespace
