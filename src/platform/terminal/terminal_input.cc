// The terminal back end's input: bytes from standard input turned into PC keys, and the signals
// that end, stop or resize the program, acted on at the next Poll (a wake-up pipe ends its wait).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/backend.h"
#include "platform/end.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_output.h"

namespace platform::terminal {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;  // stops the program, as a shell's suspend key does
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlBackslash = 0x1C;  // the shell's quit key: SIGQUIT, which raw input does not raise
// Bytes read while the key queue has no room for their keys wait here, so that an interrupt typed
// behind them is seen at once, as the PC's break key was, and no key is lost; as much as the
// kernel's own buffer for a terminal's input holds. Once it is full the terminal is read no more.
constexpr std::size_t kWaitingCapacity = 4096;

// Set by the signal handlers, which do nothing else; Poll acts on them.
volatile sig_atomic_t interrupted = 0;    // SIGINT
volatile sig_atomic_t endRequested = 0;   // SIGTERM, SIGHUP, SIGQUIT
volatile sig_atomic_t stopRequested = 0;  // SIGTSTP, or Ctrl-Z typed
volatile sig_atomic_t resized = 0;        // SIGWINCH
volatile sig_atomic_t continued = 0;      // SIGCONT: stopped from outside and continued

struct SignalFlag {
  int signal;
  volatile sig_atomic_t* flag;
};
constexpr std::array<SignalFlag, 7> kSignalFlags{{
    {SIGINT, &interrupted},
    {SIGTERM, &endRequested},
    {SIGHUP, &endRequested},
    {SIGQUIT, &endRequested},
    {SIGTSTP, &stopRequested},
    {SIGWINCH, &resized},
    {SIGCONT, &continued},
}};

// The dispositions that the first StartInput found, by the order of kSignalFlags.
std::array<struct sigaction, kSignalFlags.size()> foundDispositions{};
bool dispositionsFound = false;

// Each with the time it came, by which the decoder tells an escape sequence from Esc typed alone.
struct WaitingByte {
  uint8_t byte;
  uint64_t arrivedMs;
};
std::array<WaitingByte, kWaitingCapacity> waiting;
std::size_t waitingHead = 0;
std::size_t waitingCount = 0;

int wakeRead = -1;
int wakeWrite = -1;
bool terminalKeysAdded = false;

// The keys whose sequences the terminal's own description gives. Only the unmodified keys: the
// modified forms that descriptions list under kf13 and up follow no one convention, and the
// decoder reads xterm's modifier parameters by itself.
struct TerminfoKey {
  const char* capability;
  keys::PcKey key;
};
constexpr std::array<TerminfoKey, 24> kTerminfoKeys{{
    {"kcuu1", {0, keys::kUp}},
    {"kcud1", {0, keys::kDown}},
    {"kcub1", {0, keys::kLeft}},
    {"kcuf1", {0, keys::kRight}},
    {"kpp", {0, keys::kPgUp}},
    {"knp", {0, keys::kPgDn}},
    {"khome", {0, keys::kHome}},
    {"kend", {0, keys::kEnd}},
    {"kich1", {0, keys::kIns}},
    {"kdch1", {0, keys::kDel}},
    {"kcbt", {0, keys::kShiftTab}},
    {"kent", {'\r', 0}},
    {"kf1", {0, keys::FunctionKey(1)}},
    {"kf2", {0, keys::FunctionKey(2)}},
    {"kf3", {0, keys::FunctionKey(3)}},
    {"kf4", {0, keys::FunctionKey(4)}},
    {"kf5", {0, keys::FunctionKey(5)}},
    {"kf6", {0, keys::FunctionKey(6)}},
    {"kf7", {0, keys::FunctionKey(7)}},
    {"kf8", {0, keys::FunctionKey(8)}},
    {"kf9", {0, keys::FunctionKey(9)}},
    {"kf10", {0, keys::FunctionKey(10)}},
    {"kf11", {0, keys::kF11}},
    {"kf12", {0, keys::kF12}},
}};

void OnSignal(int signal) {
  for (const SignalFlag& entry : kSignalFlags) {
    if (entry.signal == signal) *entry.flag = 1;
  }
  const int savedErrno = errno;
  const char wake = 0;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &wake, 1);  // a full pipe wakes Poll as well
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, previous);
}

void OpenWakePipe() {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wakeRead = ends[0];
  wakeWrite = ends[1];
}

void DrainWakePipe() {
  std::array<char, 64> bytes;
  while (read(wakeRead, bytes.data(), bytes.size()) > 0) {
  }
}

void AddTerminalKeys() {
  for (const TerminfoKey& entry : kTerminfoKeys) {
    if (const char* sequence = output::TerminfoString(entry.capability)) keys::AddSequence(sequence, entry.key);
  }
}

void EndIfAsked() {
  if (interrupted || endRequested) end::Now(end::kBreakExitCode);
}

// Stops for real, as the default action of SIGTSTP does.
void Stop() {
  Install(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Install(SIGTSTP, OnSignal);
}

// Once continued: a signal to end that came while stopped is acted on first; while another process
// group has the terminal, the program stops again without touching it; then it takes the terminal
// back.
void Resume() {
  for (EndIfAsked(); !InForeground(); EndIfAsked()) Stop();
  continued = 0;
  TakeBack();
}

void Suspend() {
  GiveBack();
  Stop();
  Resume();
}

// Ends the program or follows a change of the terminal; true when the screen was repainted or
// resized under the program.
bool HandleSignals() {
  EndIfAsked();
  bool changed = false;
  if (stopRequested) {
    stopRequested = 0;
    if (held) Suspend();
    changed = true;
  }
  if (continued) {
    continued = 0;
    if (held) Resume();
    changed = true;
  }
  if (resized) {
    resized = 0;
    if (held) FollowSize();
    changed = true;
  }
  return changed;
}

// The waiting bytes, in the order they came, as far as the queue has room for their keys.
void FeedWaiting() {
  for (; waitingCount > 0 && keys::FeedRoom() > 0; --waitingCount) {
    const WaitingByte taken = waiting[waitingHead];
    waitingHead = (waitingHead + 1) % kWaitingCapacity;
    if (taken.byte == kCtrlZ) {
      stopRequested = 1;
    } else if (taken.byte >= 0x80 && !charset::Current().utf8) {
      const int code = charset::FromTyped(taken.byte);  // one byte a character: no decoding needed
      if (code > 0) keys::Push({static_cast<uint8_t>(code), 0});
    } else {
      keys::Feed(taken.byte, taken.arrivedMs);
    }
  }
}

// End of input means the terminal hung up: the program ends as on SIGHUP. Ctrl-C and Ctrl-\ end
// it as soon as they are read, before the keys typed ahead of them.
void ReadInput() {
  std::array<uint8_t, kWaitingCapacity> bytes;
  const std::size_t room = kWaitingCapacity - waitingCount;
  if (room == 0) return;
  const ssize_t count = read(STDIN_FILENO, bytes.data(), room);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) end::Now(end::kBreakExitCode);
  const uint64_t now = host::NowMs();
  for (ssize_t i = 0; i < count; ++i) {
    if (bytes[i] == keys::kCtrlBreakChar || bytes[i] == kCtrlBackslash) end::Now(end::kBreakExitCode);
    waiting[(waitingHead + waitingCount++) % kWaitingCapacity] = {bytes[i], now};
  }
  FeedWaiting();
}

// How long to wait: up to the caller's limit (-1: none), and no longer than an unfinished escape
// sequence may wait.
int WaitLimit(int timeoutMs, uint64_t deadline, uint64_t now) {
  int limit = timeoutMs < 0 ? -1 : static_cast<int>(deadline > now ? deadline - now : 0);
  const int pending = keys::PendingTimeout(now);
  if (pending >= 0 && (limit < 0 || pending < limit)) limit = pending;
  return limit;
}

// The terminal is watched only while there is room for its bytes.
void WaitForInput(int limitMs) {
  const short keyEvents = waitingCount < kWaitingCapacity ? POLLIN : 0;
  std::array<pollfd, 2> watched{{{STDIN_FILENO, keyEvents, 0}, {wakeRead, POLLIN, 0}}};
  if (poll(watched.data(), watched.size(), limitMs) <= 0) return;
  if (watched[1].revents & POLLIN) DrainWakePipe();
  if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
}

// While the terminal is too small the viewer is not shown, so its keys would act blindly: Esc and
// Q give up, every other key is dropped (Ctrl-C ends the program as always, in ReadInput).
void AnswerEnlargeNotice() {
  keys::PcKey key;
  while (keys::Pop(key)) {
    if (key.ch == kEsc || key.ch == 'q' || key.ch == 'Q') LeaveTooSmall();
  }
}

}  // namespace

void StartInput() {
  if (wakeRead < 0) OpenWakePipe();
  TakeSignals();
  if (!terminalKeysAdded) {
    AddTerminalKeys();
    terminalKeysAdded = true;
  }
}

void StopInput() { Install(SIGTSTP, SIG_DFL); }

void TakeSignals() {
  interrupted = 0;  // an interrupt while the terminal was given back was meant for a program run meanwhile
  for (std::size_t i = 0; i < kSignalFlags.size(); ++i) {
    Install(kSignalFlags[i].signal, OnSignal, dispositionsFound ? nullptr : &foundDispositions[i]);
  }
  dispositionsFound = true;
}

// An end asked for while the viewer's own dispositions were in force (while the memory image went
// out to the swap file, say) ends the program as any end does, before a program can start.
void RestoreSignals() {
  if (!dispositionsFound) return;
  EndIfAsked();
  for (std::size_t i = 0; i < kSignalFlags.size(); ++i) sigaction(kSignalFlags[i].signal, &foundDispositions[i], nullptr);
}

}  // namespace platform::terminal

namespace platform::backend {

// Returns early, without a key, when the terminal was resized or the program continued, so that
// the key wait notices the change and shows the screen again.
bool Poll(int timeoutMs) {
  const uint64_t deadline = host::NowMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    if (terminal::HandleSignals()) break;
    terminal::FeedWaiting();
    terminal::WaitForInput(keys::Empty() ? terminal::WaitLimit(timeoutMs, deadline, host::NowMs()) : 0);
    // A sequence whose next byte waits already is ended by that byte, not by the time.
    if (terminal::waitingCount == 0) keys::Flush(host::NowMs());
    if (terminal::held && terminal::TooSmall()) terminal::AnswerEnlargeNotice();
    if (!keys::Empty() || (timeoutMs >= 0 && host::NowMs() >= deadline)) break;
  }
  return !keys::Empty();
}

void RestoreSignals() { terminal::RestoreSignals(); }
void TakeSignals() { terminal::TakeSignals(); }

void PauseMs(int milliseconds) {
  const int pause = std::max(milliseconds, 0);
  timespec request{pause / 1000, (pause % 1000) * 1000000L};
  timespec remaining{};
  while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
}

}  // namespace platform::backend
