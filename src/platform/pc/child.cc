// Programs run as child processes, and the viewer's wait for one: a self-pipe wakes the wait when
// the child ends (SIGCHLD) or the viewer is asked to end (SIGTERM, SIGHUP); the handlers only set a
// flag and write to it.
#include "platform/pc/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/pc/dos.h"
#include "platform/pc/files.h"

extern char** environ;

namespace platform::child {

namespace {

using Clock = std::chrono::steady_clock;

struct ErrnoMapping {
  int error;
  int dosError;
};
constexpr std::array<ErrnoMapping, 6> kStartErrors{{
    {ENOEXEC, dos::kInvalidFormat},
    {ENOMEM, dos::kNotEnoughMemory},
    {E2BIG, dos::kNotEnoughMemory},
    {EAGAIN, dos::kNotEnoughMemory},
    {EPERM, dos::kAccessDenied},
    {ETXTBSY, dos::kAccessDenied},
}};

volatile sig_atomic_t endSignal = 0;  // SIGTERM or SIGHUP to the viewer while the child runs
int wakeRead = -1;
int wakeWrite = -1;

void Wake() {
  const int savedErrno = errno;
  const char wake = 0;
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &wake, 1);  // a full pipe wakes the wait as well
  errno = savedErrno;
}

void OnEndSignal(int signal) {
  endSignal = signal;
  Wake();
}

void OnChildEnded(int) { Wake(); }

// The dispositions while the viewer waits for a child. Ctrl-C and Ctrl-\ are the child's (as
// system() has it); Ctrl-Z stops the viewer with the child.
struct WaitDisposition {
  int signal;
  void (*handler)(int);
};
const std::array<WaitDisposition, 6> kWaitDispositions{{
    {SIGINT, SIG_IGN},
    {SIGQUIT, SIG_IGN},
    {SIGTSTP, SIG_DFL},
    {SIGTERM, OnEndSignal},
    {SIGHUP, OnEndSignal},
    {SIGCHLD, OnChildEnded},
}};

// The wait's dispositions with the wake-up pipe, and the dispositions they replaced, put back when
// the wait ends however it ends.
class WaitDispositions {
 public:
  WaitDispositions() {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
    endSignal = 0;
    for (std::size_t i = 0; i < kWaitDispositions.size(); ++i) {
      struct sigaction action{};
      action.sa_handler = kWaitDispositions[i].handler;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART | (kWaitDispositions[i].signal == SIGCHLD ? SA_NOCLDSTOP : 0);
      sigaction(kWaitDispositions[i].signal, &action, &previous_[i]);
    }
  }
  ~WaitDispositions() {
    for (std::size_t i = 0; i < kWaitDispositions.size(); ++i) {
      sigaction(kWaitDispositions[i].signal, &previous_[i], nullptr);
    }
    close(wakeRead);
    close(wakeWrite);
    wakeRead = wakeWrite = -1;
  }
  WaitDispositions(const WaitDispositions&) = delete;
  WaitDispositions& operator=(const WaitDispositions&) = delete;

 private:
  std::array<struct sigaction, std::tuple_size_v<decltype(kWaitDispositions)>> previous_{};
};

// Waits up to timeoutMs (-1: no limit) for a wake-up, and takes the wake-ups in.
void WaitForWake(int timeoutMs) {
  pollfd watched{wakeRead, POLLIN, 0};
  if (poll(&watched, 1, timeoutMs) <= 0) return;
  std::array<char, 64> bytes;
  while (read(wakeRead, bytes.data(), bytes.size()) > 0) {
  }
}

// The child has ended and is reaped (or is no child of ours any more).
bool Reaped(pid_t pid) {
  for (;;) {
    const pid_t done = waitpid(pid, nullptr, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    return done != 0;
  }
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// Passes the end signal on, and kills the child when it has not ended kEndWaitMs later.
void EndChild(pid_t pid) {
  kill(pid, endSignal);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
  while (!Reaped(pid)) {
    if (MsUntil(deadline) == 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    WaitForWake(MsUntil(deadline));
  }
}

// Waits for the child's end; false when the viewer was asked to end meanwhile (the child is ended
// then too).
bool AwaitEnd(pid_t pid) {
  while (!Reaped(pid)) {
    if (endSignal != 0) {
      EndChild(pid);
      return false;
    }
    WaitForWake(-1);
  }
  return endSignal == 0;
}

// A program that made a process group of its own the terminal's foreground and ended without
// giving it back (a shell killed with SIGKILL) leaves the viewer in the background, where it can
// neither read keys nor take the terminal back. The foreground is taken back when the group that
// holds it is the program's own or has no process left; with SIGTTOU blocked, which tcsetpgrp
// from the background raises. A living group of another's, such as the shell's after the viewer was
// put in the background, keeps it.
void TakeForegroundBack(pid_t program) {
  const pid_t holder = tcgetpgrp(STDIN_FILENO);
  if (holder <= 0 || holder == getpgrp()) return;
  if (holder != program && (kill(-holder, 0) == 0 || errno != ESRCH)) return;
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

int ExecutableFileError(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  return access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

bool IsExecutableFile(const std::string& path) { return ExecutableFileError(path) == 0; }

int StartError(int error) {
  const auto* found = std::ranges::find(kStartErrors, error, &ErrnoMapping::error);
  return found != kStartErrors.end() ? found->dosError : dos::ErrorOf(error);
}

int Spawn(const std::string& path, const std::vector<std::string>& words, const posix_spawn_file_actions_t* actions,
          pid_t& pid) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid, path.c_str(), actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return failed;
}

int Run(const std::string& path, const std::vector<std::string>& words) {
  const WaitDispositions dispositions;
  pid_t pid = -1;
  const int failed = Spawn(path, words, nullptr, pid);
  if (failed != 0) return StartError(failed);
  const bool ended = AwaitEnd(pid);
  TakeForegroundBack(pid);
  if (!ended) dos::Terminate(dos::kBreakExitCode);
  return 0;
}

}  // namespace platform::child
