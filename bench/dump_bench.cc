// The document as text for the largest document the format allows (16,800 lines): the dump alone
// on the headless back end, and the real viewer with --dump into /dev/null beside cat of the same
// text, each program's CPU (user and system) from wait4.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/dump.h"
#include "document/package.h"
#include "harness.h"
#include "largest_package.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;

void StartWithTheLargest() {
  const packer::Package& package = bench::LargestPackage();
  document::builtInPackage = {package.header.data(), package.text.data()};
  harness::StartClean();
}

void BM_DumpOfTheLargestDocument(benchmark::State& state) {
  StartWithTheLargest();
  std::size_t bytes = 0;
  for (auto _ : state) {
    dump::WriteLines(1, document::LineCount());
    state.PauseTiming();
    bytes = headless::StandardOutput().size();
    StartWithTheLargest();  // standard output empty again
    state.ResumeTiming();
  }
  state.counters["lines"] = document::LineCount();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DumpOfTheLargestDocument)->Unit(benchmark::kMillisecond);

// The largest document's viewer, written by the packer as an author writes one, and its text.
struct LargestViewer {
  LargestViewer() {
    std::ofstream(folder.path / "largest.src") << bench::LargestSource(bench::LargestLongLines());
    const std::string pack = VIEWER_BIN_DIR "/docpack --viewer '" + program() + "' '" +
                             (folder.path / "largest.src").string() + "' >/dev/null 2>&1";
    packed = std::system(pack.c_str()) == 0;
  }
  std::string program() const { return (folder.path / "largest").string(); }
  std::string text() const { return (folder.path / "largest.txt").string(); }
  harness::ScratchDir folder{"dump-bench"};
  bool packed = false;
};

const LargestViewer& Largest() {
  static const LargestViewer viewer;
  return viewer;
}

// Runs the program with its standard output into the file, in an environment of UTF-8 alone: the
// seconds of CPU it took, or a negative number when it did not run to a good end.
double CpuSecondsOf(std::vector<std::string> words, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char locale[] = "LANG=C.UTF-8";
  char* env[] = {locale, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The iteration's time is the program's CPU, start and end included.
void MeasurePrograms(benchmark::State& state, const std::vector<std::string>& words) {
  for (auto _ : state) {
    const double seconds = CpuSecondsOf(words, "/dev/null");
    if (seconds < 0) {
      state.SkipWithError("the program did not run to a good end");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_ViewerDumpIntoDevNull(benchmark::State& state) {
  if (!Largest().packed) {
    state.SkipWithError("the packer could not write the largest viewer");
    return;
  }
  MeasurePrograms(state, {Largest().program(), "--dump"});
}
BENCHMARK(BM_ViewerDumpIntoDevNull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_CatOfTheSameTextIntoDevNull(benchmark::State& state) {
  if (!Largest().packed || CpuSecondsOf({Largest().program(), "--dump"}, Largest().text()) < 0) {
    state.SkipWithError("no text of the largest viewer");
    return;
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(Largest().text()));
  MeasurePrograms(state, {"/bin/cat", Largest().text()});
}
BENCHMARK(BM_CatOfTheSameTextIntoDevNull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
