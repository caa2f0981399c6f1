// The printer channel: the first parallel port's bytes go to a device file, a spooler command or a
// plain file, one job at a time, and the port's status is that of the target.
#include "platform/pc/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/lp.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/pc/bios.h"
#include "platform/pc/child.h"
#include "platform/pc/dos.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program_end.h"

namespace dos {

PrinterTarget printerTarget;
int printerStallLimitMs = kDefaultStallLimitMs;
int spoolerEndWaitMs = kDefaultSpoolerEndWaitMs;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferBytes = 4096;
constexpr int kRoomWaitMs = 10;                 // one wait for a target to take bytes again
constexpr auto kBusyRetry = std::chrono::milliseconds(1);
constexpr auto kSpoolerPoll = std::chrono::milliseconds(5);
constexpr std::string_view kDevicePrefix = "device:";
constexpr std::string_view kCommandPrefix = "command:";
constexpr std::string_view kFilePrefix = "file:";
constexpr std::string_view kDeviceDirectory = "/dev/";
constexpr std::string_view kUsbMark = "/usb/";
constexpr uint8_t kStatusLines = 0xF8;
constexpr uint8_t kInvertedLines = 0x48;  // acknowledge and error are active low on the port
constexpr uint8_t kNotBusy = 0x80;

constexpr std::size_t kMaxErrorLine = 200;

// The job under way: it begins with the first bytes that leave the buffer.
struct Job {
  int fd = -1;
  pid_t spooler = -1;
  int spoolerErrors = -1;  // the read end of the spooler's standard error, never waited on
  bool dead = false;       // the target could not be reached, or stopped taking bytes
  bool cancelled = false;  // the reader pressed Esc while the target took nothing
  bool began = false;
  int exitUndo = kNoExitUndo;  // the spooler's cancel on the exit path
  std::string buffer;
  std::string errors;      // what the spooler wrote on its standard error, up to its first line end
};
Job job;
PrinterJobResult lastJob;
// Spoolers that had not finished when their job ended; reaped later so none stays a zombie.
std::vector<pid_t> unfinishedSpoolers;

// SIGPIPE is ignored while bytes go to a target, so that a spooler that has gone away gives an
// error to the write instead of ending the viewer.
class IgnoringSigpipe {
 public:
  IgnoringSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoringSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoringSigpipe(const IgnoringSigpipe&) = delete;
  IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

 private:
  struct sigaction previous_ {};
};

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Takes what the spooler has written on its standard error without waiting, and keeps its first
// line; the rest is read and dropped so that the spooler never blocks on a full pipe.
void DrainSpoolerErrors() {
  if (job.spoolerErrors < 0) return;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t count = read(job.spoolerErrors, chunk.data(), chunk.size());
    if (count <= 0) return;
    if (job.errors.find('\n') == std::string::npos && job.errors.size() < kMaxErrorLine) {
      job.errors.append(chunk.data(), std::min<std::size_t>(std::size_t(count), kMaxErrorLine - job.errors.size()));
    }
  }
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Waits a little for room in the target. A target that cannot be polled says it has room at once;
// then a short sleep keeps the retries from spinning.
void WaitForRoom(int fd) {
  pollfd watch{fd, POLLOUT, 0};
  if (poll(&watch, 1, kRoomWaitMs) > 0) std::this_thread::sleep_for(kBusyRetry);
}

// Every byte, or false once the target fails or takes nothing for printerStallLimitMs, or the
// reader pressed Esc while it took nothing. An end asked for meanwhile ends the program at once.
bool SendAll(int fd, std::string_view bytes) {
  const IgnoringSigpipe guard;
  Clock::time_point lastProgress = Clock::now();
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      lastProgress = Clock::now();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (ElapsedMs(lastProgress) >= printerStallLimitMs) return false;
    if (EscDuringWait(false)) {
      job.cancelled = true;
      return false;
    }
    DrainSpoolerErrors();
    WaitForRoom(fd);
  }
  return true;
}

// The spooler's program, found as dos::ProgramSearch finds programs; empty when it is not found.
std::string SpoolerPath() { return ProgramSearch(printerTarget.command.front(), GetEnv("PATH")); }

int OpenDevice() { return open(printerTarget.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

int OpenFile() {
  return open(printerTarget.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}

// An end of the program in the middle of a job cancels it: the spooler is told to end before its
// input is complete, so that a part of the text is never printed as if it were the whole.
void CancelSpooler(void*) {
  if (job.spooler <= 0) return;
  kill(job.spooler, SIGTERM);
  if (job.fd >= 0) close(job.fd);
  job.fd = -1;
  waitpid(job.spooler, nullptr, WNOHANG);
  job.spooler = -1;
}

// Starts the spooler with a pipe on its standard input and another on its standard error; its
// output goes nowhere, so that it cannot write over the viewer's screen, and what it writes on its
// standard error is kept for a failure's message. Gives the input pipe's end to write to, or -1.
int StartSpooler() {
  std::array<int, 2> input{}, errors{};
  if (pipe2(input.data(), O_CLOEXEC) != 0) return -1;
  if (pipe2(errors.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    close(input[0]);
    close(input[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  const int failed = platform::child::Spawn(SpoolerPath(), printerTarget.command, &actions, job.spooler);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(errors[1]);
  if (failed != 0) {
    job.spooler = -1;
    close(input[1]);
    close(errors[0]);
    return -1;
  }
  job.spoolerErrors = errors[0];
  job.exitUndo = AddExitUndo(CancelSpooler, nullptr);
  fcntl(input[1], F_SETFL, fcntl(input[1], F_GETFL) | O_NONBLOCK);
  return input[1];
}

uint8_t Unreachable() { return kPrinterUnreachable; }

// The raw status lines of a line printer device; false when the device does not answer.
#ifdef __linux__
bool ReadPortStatus(int fd, uint8_t& raw) {
  int lines = 0;
  if (ioctl(fd, LPGETSTATUS, &lines) != 0) return false;
  raw = static_cast<uint8_t>(lines);
  return true;
}
#else
bool ReadPortStatus(int, uint8_t&) { return false; }
#endif

// A device that answers the line printer's status request reports its lines; one that does not
// is ready when it can be opened.
uint8_t DeviceStatus() {
  const int fd = OpenDevice();
  if (fd < 0) return kPrinterUnreachable;
  uint8_t status = bios::kPrinterReady;
  uint8_t raw = 0;
  if (ReadPortStatus(fd, raw)) status = PortStatusByte(raw, printerTarget.path.find(kUsbMark) != std::string::npos);
  close(fd);
  return status;
}

uint8_t CommandStatus() { return SpoolerPath().empty() ? kPrinterUnreachable : bios::kPrinterReady; }

uint8_t FileStatus() {
  const int fd = OpenFile();
  if (fd < 0) return kPrinterUnreachable;
  close(fd);
  return bios::kPrinterReady;
}

int OpenNothing() { return -1; }

// What each kind of target does for the status request and at the start of a job.
struct TargetHandling {
  PrinterTargetKind kind;
  uint8_t (*status)();
  int (*open)();
};
constexpr std::array<TargetHandling, 4> kHandling{{
    {PrinterTargetKind::kNone, Unreachable, OpenNothing},
    {PrinterTargetKind::kDevice, DeviceStatus, OpenDevice},
    {PrinterTargetKind::kCommand, CommandStatus, StartSpooler},
    {PrinterTargetKind::kFile, FileStatus, OpenFile},
}};

const TargetHandling& Handling() {
  return *std::ranges::find(kHandling, printerTarget.kind, &TargetHandling::kind);
}

// The job's target, opened when its first bytes go out; false when it cannot be reached.
bool JobOpen() {
  job.began = true;
  if (job.fd < 0 && !job.dead) {
    job.fd = Handling().open();
    job.dead = job.fd < 0;
  }
  return !job.dead;
}

void ReapUnfinishedSpoolers() {
  std::erase_if(unfinishedSpoolers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Waits up to spoolerEndWaitMs for the spooler to finish; one that takes longer, or that the reader
// leaves with Esc, runs on alone, and counts as good. True when it ended with a failure status or
// by a signal. An end asked for meanwhile ends the program at once.
bool AwaitSpoolerFailure(pid_t pid) {
  const Clock::time_point start = Clock::now();
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0) {
    DrainSpoolerErrors();
    if (ElapsedMs(start) >= spoolerEndWaitMs || EscDuringWait(true)) {
      unfinishedSpoolers.push_back(pid);
      return false;
    }
    std::this_thread::sleep_for(kSpoolerPoll);
  }
  DrainSpoolerErrors();
  return ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The job's spooler, once its input is closed: a job that the reader cancelled leaves it running
// on alone at once, and is no failure.
bool SpoolerFailed() {
  if (!job.cancelled) return AwaitSpoolerFailure(job.spooler);
  unfinishedSpoolers.push_back(job.spooler);
  return false;
}

// A setting's target; false when the setting means nothing.
bool ParseTarget(std::string_view setting, PrinterTarget& target) {
  target = {};
  if (setting.empty()) return true;
  if (setting.starts_with(kCommandPrefix)) {
    target.kind = PrinterTargetKind::kCommand;
    target.command = platform::child::Words(setting.substr(kCommandPrefix.size()));
    return !target.command.empty();
  }
  if (setting.starts_with(kDevicePrefix)) {
    target.kind = PrinterTargetKind::kDevice;
    target.path = setting.substr(kDevicePrefix.size());
  } else if (setting.starts_with(kFilePrefix)) {
    target.kind = PrinterTargetKind::kFile;
    target.path = setting.substr(kFilePrefix.size());
  } else if (setting.starts_with(kDeviceDirectory)) {
    target.kind = PrinterTargetKind::kDevice;
    target.path = setting;
  }
  return !target.path.empty();
}

}  // namespace

void PrinterWrite(std::string_view bytes) {
  if (printerTarget.kind == PrinterTargetKind::kNone) return;
  job.buffer.append(bytes);
  if (job.buffer.size() >= kBufferBytes) PrinterFlush();
}

void PrinterFlush() {
  if (job.buffer.empty()) return;
  if (JobOpen() && !SendAll(job.fd, job.buffer)) job.dead = true;
  job.buffer.clear();
}

void PrinterEndJob() {
  PrinterFlush();
  DropExitUndo(job.exitUndo);
  if (job.fd >= 0) close(job.fd);
  const bool spoolerFailed = job.spooler > 0 && SpoolerFailed();
  lastJob = job.began ? PrinterJobResult{(job.dead && !job.cancelled) || spoolerFailed, FirstLine(job.errors)}
                      : PrinterJobResult{};
  if (job.spoolerErrors >= 0) close(job.spoolerErrors);
  job = Job{};
  ReapUnfinishedSpoolers();
}

PrinterJobResult LastPrinterJob() { return lastJob; }

bool ConfigurePrinter(std::string_view setting) {
  PrinterTarget target;
  if (!ParseTarget(setting, target)) return false;
  PrinterEndJob();
  printerTarget = std::move(target);
  return true;
}

uint8_t PortStatusByte(uint8_t raw, bool usb) {
  const auto status = static_cast<uint8_t>((raw & kStatusLines) ^ kInvertedLines);
  return usb ? static_cast<uint8_t>(status | kNotBusy) : status;
}

void InitPrinter() {
  PrinterEndJob();
  lastJob = {};
  printerTarget = {};
  printerStallLimitMs = kDefaultStallLimitMs;
  spoolerEndWaitMs = kDefaultSpoolerEndWaitMs;
}

}  // namespace dos

namespace bios {

uint8_t PrinterStatus() { return dos::Handling().status(); }

}  // namespace bios
