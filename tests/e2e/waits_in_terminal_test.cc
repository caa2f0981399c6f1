// The real program in a pseudo-terminal while it waits: on a spooler that has stopped reading, on
// a help file that is a FIFO or a device, in its own pause. Every wait answers Esc and the ending
// signals at once; the bounds are generous, far below the lengths of the waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::Interruption;
using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

constexpr std::string_view kMenuHint = "Select with arrow keys";
constexpr std::string_view kQuitHint = " <Q>uit ";
constexpr std::string_view kPrinting = "PRINTING (press Esc to cancel)";
// Far below the printer's stall limit (10 s) and its wait for the spooler's end (2 s).
constexpr int kAnsweredWithinMs = 1500;

// More keys than the viewer's key queue holds, typed while the job waits, and Ctrl-C behind them.
const std::string kCtrlCBehindAFullKeyQueue = std::string(300, 'x') + "\x03";

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A folder of the test's own, removed at its end.
struct Folder {
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  const fs::path path = fs::temp_directory_path() / ("viewer-waits-" + std::to_string(getpid()));
};

// Starts the program in the folder and goes from the section menu, if it has one, to the page.
void StartViewer(Terminal& t, const std::string& program, const fs::path& cwd, const std::string& printer = "") {
  ASSERT_TRUE(e2e::Start(t, program, {},
                         {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "VIEWER_PRINTER=" + printer},
                         cwd.string()));
  ASSERT_TRUE(e2e::WaitUntil(t, [&] {
    const std::string screen = ScreenDump(t);
    return screen.find(kMenuHint) != std::string::npos || screen.find(kQuitHint) != std::string::npos;
  })) << ScreenDump(t);
  if (ScreenDump(t).find(kMenuHint) != std::string::npos) e2e::Press(t, VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(t, std::string(kQuitHint)));
}

// A viewer of a document far longer than a pipe holds, written by the installed packer.
std::string LongViewer(const fs::path& folder) {
  std::ofstream source(folder / "long.txt");
  source << "@title Long\n@print printer+file\n@text\n";
  for (int n = 1; n <= 4000; ++n) source << "The same line again and again, far more of them than a pipe holds\n";
  source.close();
  const std::string program = (folder / "long").string();
  const std::string command = "'" VIEWER_INSTALL_DIR "/bin/docpack' --viewer '" + program + "' '" +
                              (folder / "long.txt").string() + "' >/dev/null";
  return std::system(command.c_str()) == 0 ? program : std::string();
}

// The whole document to a spooler that reads nothing: the job waits on the full pipe.
void PrintToAStalledSpooler(Terminal& t, const Folder& folder) {
  const std::string program = LongViewer(folder.path);
  ASSERT_FALSE(program.empty());
  StartViewer(t, program, folder.path, "command:sleep 60");
  // Each answer once its question shows: the printer, the range, the page length, no pauses, the
  // usual line drawing.
  for (const auto& [key, question] : {std::pair{"p", "<E>pson"}, std::pair{"e", "<W>hole"},
                                      std::pair{"w", "page length"}, std::pair{"\r", "Pause after"},
                                      std::pair{"n", "alternative line"}}) {
    e2e::Send(t, key);
    ASSERT_TRUE(Shows(t, question));
  }
  e2e::Send(t, "n");
  ASSERT_TRUE(Shows(t, std::string(kPrinting)));
  e2e::DrainUntilQuiet(t, 300);
  ASSERT_NE(ScreenDump(t).find(kPrinting), std::string::npos) << "the job should be waiting";
}

class StalledSpooler : public ::testing::TestWithParam<Interruption> {};

// The end asked for while the job waits ends the program at once, the terminal given back.
TEST_P(StalledSpooler, EndsTheProgramAtOnce) {
  Folder folder;
  Terminal t;
  PrintToAStalledSpooler(t, folder);
  if (HasFatalFailure()) return;
  const Clock::time_point asked = Clock::now();
  e2e::Interrupt(t, GetParam());
  e2e::ExpectExitCode(t, 130);
  EXPECT_LT(MsSince(asked), kAnsweredWithinMs);
  e2e::ExpectTerminalGivenBack(t);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, StalledSpooler,
                         ::testing::Values(Interruption{"CtrlC", 0, "\x03"},
                                           Interruption{"CtrlCBehindAFullKeyQueue", 0, kCtrlCBehindAFullKeyQueue.c_str()},
                                           Interruption{"Sigterm", SIGTERM, nullptr},
                                           Interruption{"Sighup", SIGHUP, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StalledSpooler, EscEndsTheJobAtOnce) {
  Folder folder;
  Terminal t;
  PrintToAStalledSpooler(t, folder);
  if (HasFatalFailure()) return;
  const Clock::time_point asked = Clock::now();
  e2e::Press(t, VTERM_KEY_ESCAPE);
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return ScreenDump(t).find(kPrinting) == std::string::npos; }, kAnsweredWithinMs))
      << ScreenDump(t);
  EXPECT_LT(MsSince(asked), kAnsweredWithinMs);
  EXPECT_TRUE(Row(t, e2e::kRows).starts_with(" L: ")) << ScreenDump(t);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

// The pause of 1.5 seconds that shows an unsuccessful search ends at once on SIGTERM.
TEST(UnsuccessfulSearchPause, EndsAtOnceOnSigterm) {
  Folder folder;
  Terminal t;
  StartViewer(t, VIEWER_BIN_DIR "/bookview", folder.path);
  if (HasFatalFailure()) return;
  e2e::Send(t, "f");
  ASSERT_TRUE(Shows(t, "Text to find:"));
  e2e::Send(t, "qqzzqq\r");
  ASSERT_TRUE(Shows(t, "<G>lobal"));
  e2e::Send(t, "g");
  ASSERT_TRUE(Shows(t, "- Global search unsuccessful -"));
  const Clock::time_point asked = Clock::now();
  ASSERT_EQ(kill(t.pid, SIGTERM), 0);
  e2e::ExpectExitCode(t, 130);
  EXPECT_LT(MsSince(asked), 750) << "half the pause";
  e2e::ExpectTerminalGivenBack(t);
}

// HELP.DOC in the current folder as a FIFO or as a link to an endless device: passed over, so H
// shows no help file that hangs, and the program still answers every key and signal.
TEST(HelpFileThatIsNoFile, IsPassedOverAndNothingHangs) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    Folder folder;
    if (fifo) {
      ASSERT_EQ(mkfifo((folder.path / "HELP.DOC").c_str(), 0644), 0);
    } else {
      fs::create_symlink("/dev/zero", folder.path / "HELP.DOC");
    }
    Terminal t;
    StartViewer(t, VIEWER_BIN_DIR "/bookview", folder.path);
    if (HasFatalFailure()) return;
    e2e::Send(t, "h");
    ASSERT_TRUE(Shows(t, " Press any key "));
    e2e::Send(t, " ");
    ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).starts_with(" L: "); })) << ScreenDump(t);
    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(kill(t.pid, SIGTERM), 0);
    e2e::ExpectExitCode(t, 130);
    EXPECT_LT(MsSince(asked), kAnsweredWithinMs);
    e2e::ExpectTerminalGivenBack(t);
  }
}

}  // namespace
