// Tests of the printer channel: the settings, the port's status for each kind of target, and the
// bytes of a job reaching a file or a spooler, also when the target goes away.
#include "harness.h"
#include "platform/pc/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace {

namespace fs = std::filesystem;
using Kind = dos::PrinterTargetKind;

bool Ready() { return (bios::PrinterStatus() & 0xB8) == 0x90; }

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every byte value, then a block longer than the channel's buffer.
std::string JobBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (int k = 0; k < 40000; ++k) bytes += static_cast<char>('a' + k % 26);
  return bytes;
}

class PrinterChannel : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override { headless::Reset(); }

  void Configure(const std::string& setting) { ASSERT_TRUE(dos::ConfigurePrinter(setting)) << setting; }

  harness::ScratchDir scratch{"printer"};
  const fs::path& dir = scratch.path;
};

TEST_F(PrinterChannel, SettingsNameTheTarget) {
  const struct {
    std::string setting;
    Kind kind;
    std::string path;
    std::vector<std::string> command;
  } cases[] = {
      {"", Kind::kNone, "", {}},
      {"device:/dev/usb/lp0", Kind::kDevice, "/dev/usb/lp0", {}},
      {"/dev/lp0", Kind::kDevice, "/dev/lp0", {}},
      {"command:lp -o raw -d QUEUE", Kind::kCommand, "", {"lp", "-o", "raw", "-d", "QUEUE"}},
      {"command:  lpr   -P  office ", Kind::kCommand, "", {"lpr", "-P", "office"}},
      {"file:/tmp/print out.prn", Kind::kFile, "/tmp/print out.prn", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(dos::ConfigurePrinter(c.setting)) << c.setting;
    EXPECT_EQ(dos::printerTarget.kind, c.kind) << c.setting;
    EXPECT_EQ(dos::printerTarget.path, c.path) << c.setting;
    EXPECT_EQ(dos::printerTarget.command, c.command) << c.setting;
  }
}

TEST_F(PrinterChannel, SettingsThatMeanNothingChangeNothing) {
  Configure("file:/tmp/kept.prn");
  for (const std::string setting : {"lpt1", "dev/lp0", "device:", "file:", "command:", "command:   ", "spool:lp"}) {
    EXPECT_FALSE(dos::ConfigurePrinter(setting)) << setting;
    EXPECT_EQ(dos::printerTarget.kind, Kind::kFile) << setting;
    EXPECT_EQ(dos::printerTarget.path, "/tmp/kept.prn") << setting;
  }
}

TEST_F(PrinterChannel, TheStatusIsTheTargets) {
  const struct {
    std::string setting;
    bool ready;
  } cases[] = {
      {"", false},
      {"file:" + (dir / "out.prn").string(), true},
      {"file:" + (dir / "missing" / "out.prn").string(), false},
      {"file:" + dir.string(), false},
      {"command:sh -c true", true},
      {"command:/bin/sh", true},
      {"command:no-such-spooler-here -d x", false},
      {"command:" + dir.string(), false},
      {"/dev/null", true},  // a device without the line printer's status request
      {"device:/dev/no-such-printer", false},
  };
  for (const auto& c : cases) {
    Configure(c.setting);
    EXPECT_EQ(Ready(), c.ready) << c.setting;
  }
}

TEST(PortStatus, TheRawLinesBecomeTheBiosByte) {
  const struct {
    uint8_t raw;
    bool usb;
    uint8_t status;
  } cases[] = {
      {0xDF, false, 0x90},  // idle and ready; the low bits are not status lines
      {0x58, false, 0x10},  // busy
      {0xF8, false, 0xB0},  // out of paper
      {0xC8, false, 0x80},  // not selected
      {0xD0, false, 0x98},  // error
      {0x18, true, 0xD0},   // a USB printer reports no busy line: ready
      {0x38, true, 0xF0},   // and out of paper
  };
  for (const auto& c : cases) EXPECT_EQ(dos::PortStatusByte(c.raw, c.usb), c.status) << int(c.raw);
}

TEST_F(PrinterChannel, AFileGetsEveryJobUnchangedAndInOrder) {
  const fs::path out = dir / "out.prn";
  Configure("file:" + out.string());
  const std::string first = JobBytes();
  dos::PrinterWrite(first);
  dos::PrinterEndJob();
  EXPECT_EQ(Contents(out), first);
  dos::PrinterWrite("second ");
  dos::PrinterWrite("job");
  dos::PrinterEndJob();
  EXPECT_EQ(Contents(out), first + "second job");
}

TEST_F(PrinterChannel, BytesWaitInTheBufferUntilFlushed) {
  const fs::path out = dir / "out.prn";
  Configure("file:" + out.string());
  dos::PrinterWrite("page one");
  EXPECT_EQ(Contents(out), "");
  dos::PrinterFlush();
  EXPECT_EQ(Contents(out), "page one");
}

TEST_F(PrinterChannel, ASpoolerGetsTheRawBytesOfOneJob) {
  const fs::path out = dir / "spooled.prn";
  Configure("command:sh -c cat>" + out.string());
  const std::string bytes = JobBytes() + JobBytes();
  dos::PrinterWrite(bytes);
  dos::PrinterEndJob();
  EXPECT_EQ(Contents(out), bytes);
}

TEST_F(PrinterChannel, ASpoolerThatEndsOrStopsReadingNeitherStopsNorHoldsTheViewer) {
  dos::printerStallLimitMs = 100;
  dos::spoolerEndWaitMs = 100;
  const std::string bytes = JobBytes() + JobBytes() + JobBytes();
  for (const std::string setting : {"command:true", "command:head -c 10", "command:sleep 1"}) {
    Configure(setting);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 3; ++k) dos::PrinterWrite(bytes);
    dos::PrinterEndJob();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << setting;
  }
}

// A spooler that reads nothing, at the default stall limit of 10 seconds: an Esc waiting ends the
// wait at once and stays for the program to read (the job is cancelled, no failure), and Ctrl-C
// ends the program at once. The bound is generous: only a wait of the stall limit exceeds it.
TEST_F(PrinterChannel, EscAndCtrlCAreAnsweredWhileASpoolerTakesNothing) {
  const std::string bytes = JobBytes() + JobBytes();
  const struct {
    const char* what;
    uint8_t key;
    bool ends;
  } cases[] = {{"Esc", 0x1B, false}, {"Ctrl-C", 0x03, true}};
  for (const auto& c : cases) {
    headless::Reset();
    Configure("command:sleep 30");
    headless::PushKey('x');
    headless::PushKey(c.key);
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    try {
      for (int k = 0; k < 4; ++k) dos::PrinterWrite(bytes);
      dos::PrinterEndJob();
    } catch (const headless::ProgramEnded& end) {
      ended = end.exitCode == 130;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(ended, c.ends) << c.what;
    if (!c.ends) {
      EXPECT_EQ(headless::PendingKeys(), 2) << "the keys stay for the program";
      EXPECT_FALSE(dos::LastPrinterJob().failed);
    }
    // The job that the end left under way is ended by the next reset: quickly.
    dos::printerStallLimitMs = 100;
    dos::spoolerEndWaitMs = 100;
  }
}

TEST_F(PrinterChannel, AFileThatGoesAwayMidJobTakesNothingMore) {
  const fs::path sub = dir / "sub";
  fs::create_directory(sub);
  Configure("file:" + (sub / "out.prn").string());
  dos::PrinterWrite(JobBytes());
  fs::remove_all(sub);
  dos::PrinterWrite(JobBytes());
  dos::PrinterEndJob();
  EXPECT_FALSE(Ready());
  EXPECT_FALSE(fs::exists(sub));
}

// A printer file that reaches the file-size limit (set in the test's child process alone) fails the
// job as a failed write, instead of ending the program with SIGXFSZ.
TEST_F(PrinterChannel, AFileSizeLimitFailsTheJobToAFile) {
  const fs::path out = dir / "out.prn";
  Configure("file:" + out.string());
  const auto printUnderTheLimit = [&] {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    dos::PrinterWrite(JobBytes());
    dos::PrinterEndJob();
    return dos::LastPrinterJob().failed && fs::file_size(out) == 4096 ? 0 : 1;
  };
  EXPECT_EXIT(std::_Exit(printUnderTheLimit()), testing::ExitedWithCode(0), "");
}

// A spooler script in the test's folder: what it does after reading the job.
std::string Spooler(const fs::path& dir, const std::string& name, const std::string& body) {
  const fs::path path = dir / name;
  std::ofstream(path) << "#!/bin/sh\ncat >/dev/null\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

TEST_F(PrinterChannel, HowAJobEndedIsKeptUntilTheNextOne) {
  struct Case {
    std::string setting;
    bool failed;
    std::string detail;
  };
  for (const Case& c : {
           Case{"command:" + Spooler(dir, "good", "exit 0"), false, ""},
           Case{"command:" + Spooler(dir, "refuses", "echo 'lp: no such queue: office' >&2\necho more >&2\nexit 1"),
                true, "lp: no such queue: office"},
           Case{"command:" + Spooler(dir, "silent", "exit 3"), true, ""},
           Case{"command:" + Spooler(dir, "killed", "kill -9 $$"), true, ""},
           Case{"device:/dev/full", true, ""},
           Case{"file:" + (dir / "fine.prn").string(), false, ""},
       }) {
    Configure(c.setting);
    dos::PrinterWrite(JobBytes());
    dos::PrinterEndJob();
    EXPECT_EQ(dos::LastPrinterJob().failed, c.failed) << c.setting;
    EXPECT_EQ(dos::LastPrinterJob().detail, c.detail) << c.setting;
  }
  dos::PrinterEndJob();  // a job of no bytes is no failure
  EXPECT_FALSE(dos::LastPrinterJob().failed);
}

// An end of the program in the middle of a job cancels the spooler rather than let it print a
// part of the text as a whole job.
TEST_F(PrinterChannel, AnEndDuringAJobEndsTheSpooler) {
  const fs::path pidFile = dir / "spooler.pid";
  const fs::path spooler = dir / "waits";
  std::ofstream(spooler) << "#!/bin/sh\necho $$ > " << pidFile.string() << "\nexec cat >/dev/null\n";
  fs::permissions(spooler, fs::perms::owner_all);
  Configure("command:" + spooler.string());
  dos::PrinterWrite(JobBytes());
  dos::PrinterFlush();
  for (int wait = 0; wait < 200 && !fs::exists(pidFile); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_THROW(dos::Terminate(dos::kBreakExitCode), headless::ProgramEnded);
  bool gone = false;
  for (int wait = 0; wait < 200 && !gone; ++wait) {
    gone = waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

}  // namespace