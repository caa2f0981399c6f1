// Speed of a search that finds nothing, over every line of the largest package, and of GNU less
// looking for the same missing text in the same plain text, for comparison.
//
// BM_LessSearchMisses runs less in a pseudo-terminal of 80x25 on the plain text of every line
// (written to a temporary file) with "+/missingstring", and times each repeat of the search ("n",
// a scan of the whole file that ends in "Pattern not found") by the CPU time less itself spends,
// read from /proc/<pid>/schedstat: its Time column is that CPU time, its CPU column the waiting
// benchmark's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "commands/search.h"
#include "document/decode.h"
#include "document/package.h"
#include "largest_package.h"
#include "platform/headless/headless.h"
#include "toolkit/input.h"

namespace {

constexpr std::string_view kMissing = "missingstring";

// The state a repeat reads: the missing text over the whole document, from its first line.
void PrepareRepeat() {
  search::state.searchText = std::string(kMissing);
  search::state.searchKey = input::UpperCase(kMissing);
  search::state.globalSearch = true;
  search::state.searchFirst = 1;
  search::state.searchLast = document::LineCount();
  search::state.resumeLine = 0;
}

void BM_FindTextMissesWholeDocument(benchmark::State& state) {
  bench::StartLargestViewer();
  PrepareRepeat();
  for (auto _ : state) search::FindText(true);
  state.counters["lines"] = document::LineCount();
  state.counters["codedBytes"] = static_cast<double>(bench::LargestPackage().codedBytes);
}
BENCHMARK(BM_FindTextMissesWholeDocument)->Unit(benchmark::kMicrosecond);

// ---- GNU less on the same text ----

// The plain text of every line as the search sees it, each line ended by LF.
std::string PlainDocument() {
  std::string text;
  decode::PlainLine line;
  for (int n = 1; n <= document::LineCount(); ++n) {
    decode::DecodePlainLine(n, false, line);
    text.append(line.text()).push_back('\n');
  }
  return text;
}

struct Less {
  pid_t pid = -1;
  int master = -1;
  std::string output;
};

// Starts less on the file in a new pseudo-terminal of 80x25, with the search given.
bool StartLess(Less& less, const std::string& path) {
  less.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (less.master < 0 || grantpt(less.master) != 0 || unlockpt(less.master) != 0) return false;
  const winsize size{25, 80, 0, 0};
  ioctl(less.master, TIOCSWINSZ, &size);
  const std::string slave = ptsname(less.master);
  less.pid = fork();
  if (less.pid != 0) return less.pid > 0;
  setsid();
  const int fd = open(slave.c_str(), O_RDWR);
  ioctl(fd, TIOCSCTTY, 0);
  for (int stdFd = 0; stdFd <= 2; ++stdFd) dup2(fd, stdFd);
  const std::string search = "+/" + std::string(kMissing);
  char* const argv[] = {const_cast<char*>("less"), const_cast<char*>(search.c_str()), const_cast<char*>(path.c_str()),
                        nullptr};
  char* const envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LESSHISTFILE=-"),
                        const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  execve("/usr/bin/less", argv, envp);
  _exit(127);
}

// Reads less's output until the text shows up behind position `from`, at most five seconds.
bool WaitForText(Less& less, std::string_view text, std::size_t from) {
  for (int waits = 0; waits < 500; ++waits) {
    if (less.output.find(text, from) != std::string::npos) return true;
    pollfd p{less.master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(less.master, buffer, sizeof buffer);
    if (got <= 0) return false;
    less.output.append(buffer, got);
  }
  return false;
}

// The CPU time the process has run, in nanoseconds.
double CpuNanoseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  stat >> ns;
  return ns;
}

void StopLess(Less& less) {
  if (less.pid > 0) {
    if (write(less.master, "q", 1) == 1) usleep(100000);  // a moment to quit by itself
    kill(less.pid, SIGKILL);
    waitpid(less.pid, nullptr, 0);
  }
  if (less.master >= 0) close(less.master);
}

void BM_LessSearchMisses(benchmark::State& state) {
  bench::StartLargestViewer();
  const std::string plain = PlainDocument();
  char pattern[] = "/tmp/search-bench-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0 || write(fd, plain.data(), plain.size()) != static_cast<ssize_t>(plain.size())) {
    state.SkipWithError("cannot write the plain text");
    return;
  }
  close(fd);
  constexpr std::string_view kNotFound = "Pattern not found";
  Less less;
  if (!StartLess(less, pattern) || !WaitForText(less, kNotFound, 0)) {
    state.SkipWithError("less did not start or did not search");
    StopLess(less);
    unlink(pattern);
    return;
  }
  for (auto _ : state) {
    const std::size_t from = less.output.size();
    const double before = CpuNanoseconds(less.pid);
    if (write(less.master, "n", 1) != 1 || !WaitForText(less, kNotFound, from)) {
      state.SkipWithError("less stopped answering");
      break;
    }
    state.SetIterationTime((CpuNanoseconds(less.pid) - before) / 1e9);
  }
  state.counters["plainBytes"] = static_cast<double>(plain.size());
  StopLess(less);
  unlink(pattern);
}
BENCHMARK(BM_LessSearchMisses)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
