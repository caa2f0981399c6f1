// How a program from the document ends, in a pseudo-terminal: the terminal's foreground that it
// took is taken back, a signal while the memory image goes out to the swap file or comes back ends
// the viewer as any end does, a swap file stopped by the file-size limit refuses the program, and
// the swap file's private folder goes at the end. The program of the first program line ("ls") is
// the helper program under that name on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_folders.h"
#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::ProgramFolders;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

constexpr std::string_view kReturnPrompt = "Press any key to return to text viewer";
constexpr std::string_view kFirstProgramLine = "List the files of the current folder";
constexpr std::string_view kHelpersOutput = "[-l]";  // what "ls -l" prints, once started

// The viewer, started as it shows its section menu, is taken to its program lines (the menu left
// with C, then a search) and starts the first one.
void StartTheFirstProgram(Terminal& t) {
  ASSERT_TRUE(Shows(t, e2e::kMenuHint));
  e2e::Send(t, "c");
  e2e::Send(t, "fList the files\r\r");
  ASSERT_TRUE(Shows(t, std::string(kFirstProgramLine)));
  e2e::DrainUntilQuiet(t, 100);
  e2e::Send(t, "x\r");
}

// The viewer at `program` started in the folders, with more settings, and its first program run.
void Launch(Terminal& t, const ProgramFolders& folders, const std::string& program,
            const std::vector<std::string>& env) {
  ASSERT_TRUE(e2e::Start(t, program, {}, folders.Environment(env), folders.Work()));
  StartTheFirstProgram(t);
}

// Back from the program: a key at the prompt shows the page again, and Q ends the viewer with the
// terminal as it was.
void ReturnAndQuit(Terminal& t) {
  ASSERT_TRUE(Shows(t, std::string(kReturnPrompt)));
  e2e::Send(t, " ");
  ASSERT_TRUE(Shows(t, std::string(kFirstProgramLine)));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

// The program makes a group of its own the terminal's foreground and is killed: the viewer (here
// the session's leader) takes the foreground back, reads the key at its prompt and ends on Q.
TEST(ProgramEnds, TheForegroundThatTheProgramTookIsTakenBack) {
  ProgramFolders folders;
  Terminal t;
  Launch(t, folders, VIEWER_BIN_DIR "/bookview", {"CHILD_HELPER_OPTIONS=--foreground"});
  ASSERT_TRUE(Shows(t, std::string(kReturnPrompt)));
  EXPECT_EQ(tcgetpgrp(t.master), t.pid) << "the viewer's group has the terminal again";
  ReturnAndQuit(t);
}

// The same under a shell with job control, where the viewer is one job among others: it does not
// stop in the background but comes back, and the shell has its prompt after Q.
TEST(ProgramEnds, UnderAShellTheViewerTakesTheForegroundBackAndGoesOn) {
  ProgramFolders folders;
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/bash", {"--norc", "--noprofile", "-i"},
                         folders.Environment({"CHILD_HELPER_OPTIONS=--foreground"}), folders.Work()));
  ASSERT_TRUE(Shows(t, "$ "));
  e2e::Send(t, VIEWER_BIN_DIR "/bookview\r");
  StartTheFirstProgram(t);
  ASSERT_TRUE(Shows(t, std::string(kReturnPrompt)));
  e2e::DrainUntilQuiet(t, 100);
  EXPECT_NE(tcgetpgrp(t.master), t.pid) << "the viewer's job has the terminal, not the shell";
  e2e::Send(t, " ");
  ASSERT_TRUE(Shows(t, std::string(kFirstProgramLine)));
  e2e::Send(t, "q");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return tcgetpgrp(t.master) == t.pid; })) << ScreenDump(t);
  e2e::Send(t, "exit\r");
  EXPECT_TRUE(e2e::WaitForExit(t).has_value());
  EXPECT_EQ(t.transcript.find("Stopped"), std::string::npos) << ScreenDump(t);
}

// Takes in output in short steps until the file is there, for 5 seconds at most: its making writes
// nothing that would end a wait for output.
bool WaitForFile(Terminal& t, const fs::path& path) {
  for (int step = 0; step < 500 && !fs::exists(path); ++step) e2e::Pump(t, 10);
  return fs::exists(path);
}

struct HeldCopy {
  const char* name;
  const char* way;  // HELD_COPY: out or back
  int signal;
};

void PrintTo(const HeldCopy& held, std::ostream* out) { *out << held.name; }

class SignalDuringTheSwap : public testing::TestWithParam<HeldCopy> {};

// The copy of the image to the swap file, or back from it, is held by the viewer's test hook, and
// the signal comes then: the viewer ends with 130, with the swap file (and its folder) gone and the
// terminal as it was; a signal while the image went out never lets the program start.
TEST_P(SignalDuringTheSwap, EndsTheViewerAsAnyEndDoes) {
  const HeldCopy& held = GetParam();
  ProgramFolders folders;
  Terminal t;
  Launch(t, folders, VIEWER_BIN_DIR "/held_copy_viewer",
         {"VIEWER_EMS=0", std::string("HELD_COPY=") + held.way, "VIEWER_MOUSE=on"});
  const fs::path mark = fs::path(folders.Work()) / "held";
  ASSERT_TRUE(WaitForFile(t, mark)) << ScreenDump(t);
  EXPECT_TRUE(fs::exists(folders.SwapFolder("held_copy_viewer") / "qzswap1.$$$"));
  ASSERT_EQ(kill(t.pid, held.signal), 0);
  e2e::ExpectExitCode(t, 130);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_FALSE(fs::exists(folders.SwapFolder("held_copy_viewer"))) << "the swap file and its folder are gone";
  if (std::string_view(held.way) == "out") {
    EXPECT_EQ(t.transcript.find(kHelpersOutput), std::string::npos) << "the program was started";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SignalDuringTheSwap,
                         testing::Values(HeldCopy{"SigtermWhileGoingOut", "out", SIGTERM},
                                         HeldCopy{"SighupWhileGoingOut", "out", SIGHUP},
                                         HeldCopy{"SigtermWhileComingBack", "back", SIGTERM},
                                         HeldCopy{"SighupWhileComingBack", "back", SIGHUP}),
                         [](const testing::TestParamInfo<HeldCopy>& info) { return std::string(info.param.name); });

// Under a file-size limit of 512 bytes (set by the shell that starts the viewer) the swap file
// cannot take the image: the program is refused on row 10, nothing is started, the file is gone, and
// the viewer goes on.
TEST(ProgramEnds, ASwapFileStoppedByTheFileSizeLimitRefusesTheProgram) {
  ProgramFolders folders;
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/sh", {"-c", "ulimit -f 1 && exec " VIEWER_BIN_DIR "/bookview"},
                         folders.Environment({"VIEWER_EMS=0"}), folders.Work()));
  StartTheFirstProgram(t);
  ASSERT_TRUE(Shows(t, "Cannot execute LS   Press any key."));
  EXPECT_NE(e2e::Row(t, 10).find("Cannot execute LS   Press any key."), std::string::npos) << ScreenDump(t);
  EXPECT_EQ(t.transcript.find(kHelpersOutput), std::string::npos) << "the program was started";
  EXPECT_FALSE(fs::exists(folders.SwapFolder("bookview") / "qzswap1.$$$"));
  e2e::Send(t, " ");
  ASSERT_TRUE(Shows(t, std::string(kFirstProgramLine)));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

// A program run through the swap file leaves nothing behind in the runtime folder once the viewer
// has ended; another viewer's file in the private folder keeps the folder.
TEST(ProgramEnds, TheSwapFilesFolderGoesAtTheEndWhenNothingIsLeftInIt) {
  for (const bool othersFile : {false, true}) {
    ProgramFolders folders;
    if (othersFile) {
      fs::create_directory(folders.SwapFolder("bookview"));
      chmod(folders.SwapFolder("bookview").c_str(), 0700);
      std::ofstream(folders.SwapFolder("bookview") / "qzswap1.$$$") << "another viewer's";
    }
    Terminal t;
    Launch(t, folders, VIEWER_BIN_DIR "/bookview", {"VIEWER_EMS=0"});
    ASSERT_TRUE(Shows(t, std::string(kHelpersOutput)));
    ReturnAndQuit(t);
    EXPECT_EQ(fs::exists(folders.SwapFolder("bookview")), othersFile);
    EXPECT_FALSE(fs::exists(folders.SwapFolder("bookview") / "qzswap2.$$$"));
  }
}

}  // namespace
