// Speed of the output commands on a package of the largest size: the whole document sent to a
// file, and printed to a print file, each as the reader's keys run the command.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "commands/print.h"
#include "commands/sendfile.h"
#include "largest_package.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/printer.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own, the current one while the benchmark runs (the file-name field is too
// short for a whole temporary path), removed at the end.
struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/viewer-output-bench-XXXXXX";
    dir = mkdtemp(pattern);
    previous = fs::current_path();
    fs::current_path(dir);
  }
  ~Scratch() {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  fs::path dir;
  fs::path previous;
};

void Start() {
  const packer::Package& package = bench::LargestPackage();
  document::builtInPackage = {package.header.data(), package.text.data()};
  headless::Reset();
  startup::StartModules();
  startup::StartUp();
}

void BM_SendWholeDocumentToFile(benchmark::State& state) {
  Start();
  const Scratch scratch;
  const fs::path out = scratch.dir / "whole.txt";
  headless::PushText("Wwhole.txt\r");
  sendfile::SendToFile();
  for (auto _ : state) {
    headless::PushText("W\rY");  // the whole document, the name offered, overwrite
    sendfile::SendToFile();
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SendWholeDocumentToFile)->Unit(benchmark::kMillisecond);

void BM_PrintWholeDocumentToFile(benchmark::State& state) {
  Start();
  const Scratch scratch;
  const fs::path out = scratch.dir / "printer.prn";
  dos::ConfigurePrinter("file:" + out.string());
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    headless::PushText("EW\r\r\r");  // Epson, the whole document, 66 lines, no pause, no replacement
    print::PrintText();
    state.PauseTiming();
    bytes = fs::file_size(out);
    fs::remove(out);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PrintWholeDocumentToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
