// The cost of starting a program from the document: X on a page whose one program line names a
// program that exits at once, through the launcher, the starter and the swapper, until the page is
// drawn again, beside starting the same program with posix_spawn and waiting for it. The swap goes
// to expanded memory, or to the swap file in a folder on tmpfs or on the disk; the heap arena is
// full. The headless back end stands for the display: it runs the real program from its fake.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "commands/swapper.h"
#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/ems.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "/bin/true";

void SpawnAndWait() {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(kProgram), nullptr};
  if (posix_spawn(&pid, kProgram, nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long residentWhileRunning = 0;

enum class Swap { kExpandedMemory, kFile, kNone };

// The swap folder under `tmpRoot`, a page with one program line, and the arena filled to its end.
struct Viewer {
  Viewer(const std::string& tmpRoot, Swap swap) {
    char pattern[256];
    std::snprintf(pattern, sizeof pattern, "%s/viewer-launch-bench-XXXXXX", tmpRoot.c_str());
    folder = mkdtemp(pattern);
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("PATH", "/bin:/usr/bin", 1);
    unsetenv("XDG_RUNTIME_DIR");
    harness::UsePackage(swap == Swap::kNone ? "@text\nLine 1\n[X -P -S:true]Program\nLine 3\n"
                                            : "@text\nLine 1\n[X -P:true]Program\nLine 3\n");
    harness::StartClean();
    if (swap != Swap::kExpandedMemory) ems::Configure("0");
    startup::StartUp();
    const std::size_t free = dos::HeapArenaSize() - dos::HeapTop();
    dos::HeapAllocate(free);
    headless::RegisterProgram("true", [](const std::vector<std::string>&, const std::vector<std::string>&) {
      residentWhileRunning = ResidentKilobytes();
      SpawnAndWait();
      return headless::kProgramRan;
    });
  }
  ~Viewer() { fs::remove_all(folder); }
  // X, the program run, and the page drawn again.
  void RoundTrip() {
    headless::PushKey('x');
    try {
      mainloop::MainLoop();
    } catch (const headless::ScriptEnded&) {
    }
  }
  fs::path folder;
};

void BM_SpawnAndWait(benchmark::State& state) {
  for (auto _ : state) SpawnAndWait();
}
BENCHMARK(BM_SpawnAndWait)->Unit(benchmark::kMicrosecond);

void RunFromTheDocument(benchmark::State& state, const std::string& tmpRoot, Swap swap) {
  Viewer viewer(tmpRoot, swap);
  const long before = ResidentKilobytes();
  for (auto _ : state) viewer.RoundTrip();
  state.counters["residentKB"] = static_cast<double>(before);
  state.counters["residentWhileRunningKB"] = static_cast<double>(residentWhileRunning);
  state.counters["imageBytes"] = static_cast<double>(swapper::state.swapSize);
}

void BM_RunFromTheDocumentWithoutSwapping(benchmark::State& state) { RunFromTheDocument(state, "/tmp", Swap::kNone); }
BENCHMARK(BM_RunFromTheDocumentWithoutSwapping)->Unit(benchmark::kMicrosecond);

void BM_RunFromTheDocumentExpandedMemory(benchmark::State& state) {
  RunFromTheDocument(state, "/tmp", Swap::kExpandedMemory);
}
BENCHMARK(BM_RunFromTheDocumentExpandedMemory)->Unit(benchmark::kMicrosecond);

void BM_RunFromTheDocumentSwapFileOnTmpfs(benchmark::State& state) {
  RunFromTheDocument(state, "/dev/shm", Swap::kFile);
}
BENCHMARK(BM_RunFromTheDocumentSwapFileOnTmpfs)->Unit(benchmark::kMicrosecond);

void BM_RunFromTheDocumentSwapFileOnDisk(benchmark::State& state) {
  RunFromTheDocument(state, "/var/tmp", Swap::kFile);
}
BENCHMARK(BM_RunFromTheDocumentSwapFileOnDisk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
