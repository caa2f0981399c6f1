// Tests of the program starter: the program line's parts, the screen around a program, the
// messages of a failed start, where programs are looked for, and the swap file's name.
#include "commands/starter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "commands/swapper.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/file_handles.h"
#include "platform/pc/swap_drive.h"
#include "program_testing.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using viewer_testing::Key;
using viewer_testing::Press;

// Parsing starts past "[X" and reads two option slots, each of which moves on only when it meets
// "-" and a letter. In "[X-s-p:x]" the slots take positions 2 to 5 and leave off at the ":", so
// blanks before an option are not required. A letter other than P or S is consumed without setting
// a flag.
TEST(ParseProgramLineTest, OptionsProgramAndArguments) {
  struct Case {
    std::string line;
    std::string name, spelling, arguments;
    bool noPause, noSwap;
  };
  for (const Case& c : {
           Case{"[X:EDIT README.TXT]", "EDIT", "EDIT", "README.TXT", false, false},
           Case{"[X -P:prog]shown text", "PROG", "prog", "", true, false},
           Case{"[X -S -P:Prog /A  /b]", "PROG", "Prog", "/A  /b", true, true},
           Case{"[X-s-p:x]", "X", "x", "", true, true},
           Case{"[X -Q:x]", "X", "x", "", false, false},
           Case{"[X -P -S -P:x]", "X", "x", "", true, true},  // a third option is passed over
           Case{"[X:ls    -l]", "LS", "ls", "-l", false, false},
           Case{"[X: ls]", "", "", "ls", false, false},  // a blank after ":" leaves no name
           Case{"[X:]", "", "", "", false, false},
           Case{"[X -P]", "", "", "", true, false},           // no ":": no command
           Case{"[X:run to the end", "RUN", "run", "to the end", false, false},  // no "]"
           Case{"[X:a:b c]rest", "A:B", "a:b", "c", false, false},
       }) {
    // The name is the upper-cased spelling, and both are compared because the search uses the
    // spelling while messages show the name.
    const starter::ProgramCommand command = starter::ParseProgramLine(c.line);
    EXPECT_EQ(command.name, c.name) << c.line;
    EXPECT_EQ(command.spelling, c.spelling) << c.line;
    EXPECT_EQ(command.arguments, c.arguments) << c.line;
    EXPECT_EQ(command.noPause, c.noPause) << c.line;
    EXPECT_EQ(command.noSwap, c.noSwap) << c.line;
  }
}

struct Day {
  int year, month, day;
};

uint16_t PackedDate(Day d) { return uint16_t((d.year - 1980) << 9 | d.month << 5 | d.day); }

// With the original arithmetic a file is stale only when its day is two or more below today's or
// its month two or more below today's; years are never compared. So across a month's or a year's
// end even an old file counts as recent (which only moves the search on to the next name), and a
// file of today never is stale.
TEST(IsStaleSwapFileTest, AnEarlierDayOrMonthCountsWithTheOriginalArithmetic) {
  struct Case {
    Day today, file;
    bool stale;
    const char* what;
  };
  for (const Case& c : {
           Case{{2027, 1, 1}, {2026, 12, 31}, false, "1 January, a file of 31 December"},
           Case{{2027, 1, 1}, {2026, 10, 23}, false, "1 January, a file of 70 days back"},
           Case{{2027, 1, 1}, {2027, 1, 1}, false, "1 January, a file of today"},
           Case{{2027, 3, 1}, {2027, 2, 28}, false, "1 March, the last day of February"},
           Case{{2028, 3, 1}, {2028, 2, 29}, false, "1 March, the last day of a leap February"},
           Case{{2026, 6, 15}, {2026, 5, 15}, false, "the same day a month back"},
           Case{{2026, 6, 15}, {2026, 6, 14}, false, "yesterday"},
           Case{{2026, 6, 15}, {2026, 6, 15}, false, "today"},
           Case{{2026, 6, 15}, {2026, 12, 31}, false, "a later day of the year"},
           Case{{2026, 6, 15}, {2025, 6, 15}, false, "the same day a year back"},
           Case{{2026, 6, 15}, {2026, 6, 13}, true, "two days back"},
           Case{{2026, 6, 15}, {2026, 4, 6}, true, "70 days back in mid-year"},
           Case{{2026, 6, 15}, {2026, 4, 30}, true, "two months back"},
           Case{{2027, 1, 31}, {2027, 1, 1}, true, "the first of the month, on its last"},
       }) {
    harness::StartClean();
    headless::SetToday(c.today.year, c.today.month, c.today.day);
    EXPECT_EQ(starter::IsStaleSwapFile(PackedDate(c.file)), c.stale) << c.what;
  }
}

// A viewer on a page with a program line, its programs on PATH.
class RunProgramTest : public testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { fs::current_path(previous_); }
  void Start(int rows = 25) {
    viewer_testing::StartViewer("@title Test\n@text\nLine 1\n[X:tool]Tool\nLine 3\n", rows);
    folders_.Install("tool");
  }
  // Runs the line; the keys answer what it asks.
  void Run(const std::string& line, std::initializer_list<Key> keys) {
    viewer_testing::PushKeys(keys);
    starter::RunProgram(line);
  }
  const fs::path previous_ = fs::current_path();  // a test may move into its folders, removed at its end
  program_testing::ProgramFolders folders_;
};

TEST_F(RunProgramTest, TheProgramWritesUnderExecutingAndThePromptWaitsOnTheBottomRow) {
  headless::RegisterProgram("tool", program_testing::Echo);
  // With no key queued, ComeBack stops inside its prompt, so the exception leaves the screen just
  // as the reader would see it while the program's output is still in view.
  EXPECT_THROW(starter::RunProgram("[X:tool one  two]"), headless::ScriptEnded) << "waits for a key";
  EXPECT_EQ(harness::Trimmed(1), "Executing TOOL");
  EXPECT_EQ(harness::Trimmed(2), "one two");
  // The prompt is 38 characters long, which leaves 42 of the 80 columns, 21 on each side; its
  // first letter therefore stands in column 22.
  EXPECT_EQ(headless::RowText(25), std::string(21, ' ') + "Press any key to return to text viewer" + std::string(21, ' '));
  EXPECT_EQ(headless::AttrAt(22, 25), 0x0E);
  EXPECT_TRUE(headless::DisplayLent());

  // The run above was broken off before the screen was taken back, so the second half needs a
  // fresh viewer.
  Start();
  headless::RegisterProgram("tool", program_testing::Echo);
  Run("[X:tool]", {Key{'k'}});
  EXPECT_EQ(starter::state.launchResult, 0);
  EXPECT_FALSE(headless::DisplayLent());
  EXPECT_EQ(headless::RowText(1).substr(0, 4), "Test");
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
  EXPECT_EQ(headless::PendingKeys(), 0);
}

// The empty key list is itself a check: had -P not suppressed the prompt, the run would have
// thrown ScriptEnded.
TEST_F(RunProgramTest, NoPauseComesBackAtOnceAndTheProgramSeesTheSystemsVectors) {
  headless::RegisterProgram("tool", program_testing::Echo);
  Run("[X -P:tool]", {});
  ASSERT_EQ(headless::ExecutedPrograms().size(), 1u);
  EXPECT_TRUE(headless::ExecutedPrograms()[0].vectorsRestored);
  EXPECT_FALSE(headless::VectorsRestored());
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
}

// The viewer's own vectors stay while the image goes out to the swap file and while it comes back,
// so that an end asked for meanwhile ends the viewer as any other; the system's are given back for
// the program's run alone.
TEST_F(RunProgramTest, TheVectorsAreTheViewersWhileTheImageGoesOutAndComesBack) {
  swapper::state.useEms = false;
  std::vector<bool> restoredWhileWriting, restoredWhileReading;
  dos::afterEachHandleTransfer = [&](bool wrote) {
    (wrote ? restoredWhileWriting : restoredWhileReading).push_back(headless::VectorsRestored());
  };
  headless::RegisterProgram("tool", program_testing::Echo);
  Run("[X -P:tool]", {});
  ASSERT_EQ(headless::ExecutedPrograms().size(), 1u);
  EXPECT_TRUE(headless::ExecutedPrograms()[0].vectorsRestored);
  ASSERT_FALSE(restoredWhileWriting.empty());
  ASSERT_FALSE(restoredWhileReading.empty());
  EXPECT_EQ(std::count(restoredWhileWriting.begin(), restoredWhileWriting.end(), true), 0);
  EXPECT_EQ(std::count(restoredWhileReading.begin(), restoredWhileReading.end(), true), 0);
  EXPECT_FALSE(headless::VectorsRestored());
}

// An empty command returns from StartProgram before any start is tried and keeps the kFileNotFound
// set there. A name that the search misses is still started under its own spelling, so its result
// comes from that attempt.
TEST_F(RunProgramTest, FailedStartsAreToldInTheMiddleOfTheScreen) {
  struct Case {
    std::string line;
    int result;
    std::vector<std::string> rows;  // from row 10
  };
  // Makes a program whose run gives the DOS error itself, which StartProgram stores in
  // launchResult and DrawFailure turns into a message.
  const auto failing = [](int error) {
    return [error](const std::vector<std::string>&, const std::vector<std::string>&) { return error; };
  };
  for (const Case& c : {
           Case{"[X:nothere]", dos::kFileNotFound, {"NOTHERE not found.  Press any key."}},
           Case{"[X:]", dos::kFileNotFound, {" not found.  Press any key."}},
           Case{"[X:big]", dos::kNotEnoughMemory,
                {"Not enough memory to run program.", "Consider increasing the availability of",
                 "either EMS memory or disk space on current drive.", "Press any key."}},
           Case{"[X:odd]", dos::kInvalidFormat, {"Cannot execute ODD   Press any key."}},
       }) {
    Start();
    folders_.Install("big");
    folders_.Install("odd");
    headless::RegisterProgram("big", failing(dos::kNotEnoughMemory));
    Run(c.line, {Key{'k'}});
    EXPECT_EQ(starter::state.launchResult, c.result) << c.line;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int row = 10 + int(i);
      // The division rounds down: the 27 characters of the empty name's message leave 53 columns,
      // so it starts after 26 blanks, followed by the message's own leading blank.
      const std::size_t start = (80 - c.rows[i].size()) / 2;  // centred
      EXPECT_EQ(harness::Trimmed(row), std::string(start, ' ') + c.rows[i]) << c.line;
      EXPECT_EQ(headless::AttrAt(int(start) + 1, row), 0x0E);
    }
    EXPECT_EQ(headless::AttrAt(1, 1), 0x07);
    // One key is enough, since a failed start goes through ReportFailure alone and never reaches
    // the return prompt of ComeBack.
    EXPECT_EQ(headless::PendingKeys(), 0) << c.line;
  }
}

// A swap file that the file-size limit (set in the test's child process alone) stops half-way is a
// swap that failed: nothing is started, the file is deleted and row 10 says so; SIGXFSZ does not
// end the viewer.
TEST_F(RunProgramTest, ASwapFileStoppedByTheFileSizeLimitRefusesTheProgram) {
  constexpr rlim_t kLimit = 4096;
  swapper::state.useEms = false;
  headless::RegisterProgram("tool", program_testing::Echo);
  ASSERT_GT(dos::HeapTop(), kLimit) << "the image fits under the limit";
  const std::string message = "Cannot execute TOOL   Press any key.";
  const auto runUnderTheLimit = [&] {
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    Run("[X:tool]", {Key{'k'}});
    const bool told = harness::Trimmed(10) == std::string((80 - message.size()) / 2, ' ') + message;
    const bool started = !headless::ExecutedPrograms().empty();
    const bool left = fs::exists(fs::path(dos::SwapDirectory()) / "qzswap1.$$$");
    return (told ? 0 : 1) | (started ? 2 : 0) | (left ? 4 : 0);
  };
  EXPECT_EXIT(std::_Exit(runUnderTheLimit()), testing::ExitedWithCode(0), "");
}

TEST_F(RunProgramTest, ProgramsAreFoundAlongPathOnlyCaseBlindAndWithTheirExtensions) {
  folders_.Install("Mixed");
  folders_.Install("suffixed.exe");
  folders_.Install("planted", folders_.root());
  // The folder holding "planted" becomes the current one, so a search that looked there for a bare
  // name would find it. With "./" the spelling names the place itself and the program does start.
  fs::current_path(folders_.root());
  struct Case {
    std::string line;
    std::string started;  // empty: none
  };
  for (const Case& c : {Case{"[X -P:tool]", "tool"}, Case{"[X -P:TOOL]", "tool"}, Case{"[X -P:mixed]", "Mixed"},
                        Case{"[X -P:suffixed]", "suffixed.exe"}, Case{"[X -P:planted]", ""},
                        Case{"[X -P:./planted]", "planted"}}) {
    Start();
    for (const char* name : {"tool", "Mixed", "suffixed.exe", "planted"}) {
      headless::RegisterProgram(name, program_testing::Echo);
    }
    Run(c.line, {Key{'k'}});
    const auto& started = headless::ExecutedPrograms();
    if (c.started.empty()) {
      EXPECT_EQ(starter::state.launchResult, dos::kFileNotFound) << c.line;
      // The start is attempted even after a failed search, so the record is checked for the
      // planted program and not for being empty.
      for (const auto& program : started) EXPECT_NE(fs::path(program.path).filename(), "planted") << c.line;
    } else {
      ASSERT_EQ(started.size(), 1u) << c.line;
      EXPECT_EQ(fs::path(started[0].path).filename(), c.started) << c.line;
      // FindProgram expands what it finds to a full path, which matters for "./planted", whose
      // spelling is relative.
      EXPECT_TRUE(fs::path(started[0].path).is_absolute()) << c.line;
    }
  }
}

TEST_F(RunProgramTest, AProgramThatLeftAGraphicsModeOrFewerRowsGetsTheViewersScreenBack) {
  headless::RegisterProgram("tool", [](const std::vector<std::string>&, const std::vector<std::string>&) {
    bios::SetTextMode(0x12, false);
    return headless::kProgramRan;
  });
  Run("[X -P:tool]", {});
  EXPECT_EQ(bios::VideoMode(), 3);

  // RunProgram notes the 50 rows before handing the screen over. Finding 25 afterwards,
  // KeepEightByEightFont sets the text mode again, which it does only when the earlier count was
  // 43 or 50.
  Start(50);
  bios::SetTextMode(3, true);
  headless::RegisterProgram("tool", [](const std::vector<std::string>&, const std::vector<std::string>&) {
    bios::SetTextMode(3, false);
    headless::SetRows(25);
    return headless::kProgramRan;
  });
  Run("[X -P:tool]", {});
  EXPECT_EQ(bios::VideoMode(), 3);
}

// ---- The swap file's name ----

class SwapFileNameTest : public RunProgramTest {
 protected:
  // Starts the program without expanded memory and gives the swap file's name while it ran.
  std::string NameDuringRun() {
    swapper::state.useEms = false;
    std::string seen;
    headless::RegisterProgram("tool", [&seen](const std::vector<std::string>&, const std::vector<std::string>&) {
      seen = swapper::state.fileInUse ? swapper::state.swapFileName : "";
      return headless::kProgramRan;
    });
    Run("[X -P:tool]", {});
    return seen;
  }
  // A swap file of that digit left by another viewer, last written at noon of the day.
  static void Plant(char digit, Day written) {
    const fs::path path = fs::path(dos::SwapDirectory()) / (std::string("qzswap") + digit + ".$$$");
    std::ofstream(path) << "old";
    const timespec noon{headless::LocalNoon(written.year, written.month, written.day), 0};
    const timespec times[2] = {noon, noon};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static void Today(Day today) { headless::SetToday(today.year, today.month, today.day); }
};

TEST_F(SwapFileNameTest, TheFirstFreeNameInTheRootOfDriveC) {
  EXPECT_EQ(NameDuringRun(), "C:\\qzswap1.$$$");
  EXPECT_FALSE(fs::exists(fs::path(dos::SwapDirectory()) / "qzswap1.$$$")) << "deleted after the run";
}

TEST_F(SwapFileNameTest, ARecentFileMovesToTheNextDigitAndAStaleOneIsReplaced) {
  Today({2026, 6, 15});
  Plant('1', {2026, 6, 15});
  Plant('2', {2026, 6, 13});
  EXPECT_EQ(NameDuringRun(), "C:\\qzswap2.$$$");
  EXPECT_EQ(starter::state.swapFileDigit, '2');
  EXPECT_TRUE(fs::exists(fs::path(dos::SwapDirectory()) / "qzswap1.$$$")) << "another viewer's file is left alone";
}

TEST_F(SwapFileNameTest, AcrossAYearsEndAnOldFileCountsAsRecentAndIsLeftAlone) {
  Today({2027, 1, 1});
  Plant('1', {2026, 10, 23});
  EXPECT_EQ(NameDuringRun(), "C:\\qzswap2.$$$");
  std::ifstream one(fs::path(dos::SwapDirectory()) / "qzswap1.$$$");
  std::string text;
  one >> text;
  EXPECT_EQ(text, "old");
}

TEST_F(SwapFileNameTest, WithAllNineNamesHeldNoFileIsOverwrittenAndTheProgramStillRuns) {
  Today({2026, 6, 15});
  for (char digit = '1'; digit <= '9'; ++digit) Plant(digit, {2026, 6, 15});
  EXPECT_EQ(NameDuringRun(), "");
  EXPECT_EQ(starter::state.launchResult, 0);
  EXPECT_EQ(starter::state.swapFileDigit, '9');
  std::ifstream nine(fs::path(dos::SwapDirectory()) / "qzswap9.$$$");
  std::string text;
  nine >> text;
  EXPECT_EQ(text, "old");
}

TEST_F(SwapFileNameTest, ALinkAtTheNameIsNeitherFollowedNorDeleted) {
  const fs::path target = folders_.root() / "target";
  std::ofstream(target) << "mine";
  fs::create_symlink(target, fs::path(dos::SwapDirectory()) / "qzswap1.$$$");
  const std::string name = NameDuringRun();
  // Moving to another digit or using no swap file would both do; what counts is that the link's
  // name is not taken.
  EXPECT_NE(name, "C:\\qzswap1.$$$");
  EXPECT_TRUE(fs::is_symlink(fs::path(dos::SwapDirectory()) / "qzswap1.$$$"));
  // Reading the target shows that no memory image was written through the link.
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
}

}  // namespace
