// Speed of the line decoders on a package of the largest size: 16,800 lines in nearly all of the
// 64,512 bytes of text, packed by the packer with the build's phrase table.
#include <benchmark/benchmark.h>

#include "document/decode.h"
#include "document/package.h"
#include "harness.h"
#include "largest_package.h"
#include "main/startup.h"
#include "viewer/schemes.h"
#include "viewer/view_state.h"

namespace {

constexpr int kWindowRows = 48;

void Start() {
  const packer::Package& package = bench::LargestPackage();
  document::builtInPackage = {package.header.data(), package.text.data()};
  harness::StartClean(kWindowRows + 2);
  viewer::SelectScheme(0);
  viewer::view = {};
  viewer::view.topLine = 1;
  startup::screenRows = kWindowRows + 2;
  startup::marginString.assign(document::marginWidth(), ' ');
}

void BM_DecodePlainLineWholeDocument(benchmark::State& state) {
  Start();
  document::PlainLine line;
  const int lines = document::lineCount();
  for (auto _ : state) {
    for (int n = 1; n <= lines; ++n) {
      document::DecodePlainLine(n, false, line);
      benchmark::DoNotOptimize(line);
    }
  }
  state.counters["lines"] = lines;
  state.counters["codedBytes"] = static_cast<double>(bench::LargestPackage().codedBytes);
}
BENCHMARK(BM_DecodePlainLineWholeDocument)->Unit(benchmark::kMicrosecond);

void BM_DrawPage(benchmark::State& state) {
  Start();
  viewer::view.sideOffset = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    document::DrawPage();
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = kWindowRows;
}
BENCHMARK(BM_DrawPage)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
