// Speed of the line decoders on a package of the largest size: 16,800 lines in nearly all of the
// 64,512 bytes of text, packed by the packer with the build's phrase table.
#include <benchmark/benchmark.h>

#include "document/decode.h"
#include "document/package.h"
#include "harness.h"
#include "largest_package.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

constexpr int kWindowRows = 48;

void Start() {
  const packer::Package& package = bench::LargestPackage();
  document::builtInPackage = {package.header.data(), package.text.data()};
  harness::StartClean(kWindowRows + 2);
  schemes::SelectScheme(0);
  view_state::view = {};
  view_state::view.topLine = 1;
  window::ReadRows();
}

void BM_DecodePlainLineWholeDocument(benchmark::State& state) {
  Start();
  decode::PlainLine line;
  const int lines = document::LineCount();
  for (auto _ : state) {
    for (int n = 1; n <= lines; ++n) {
      decode::DecodePlainLine(n, false, line);
      benchmark::DoNotOptimize(line);
    }
  }
  state.counters["lines"] = lines;
  state.counters["codedBytes"] = static_cast<double>(bench::LargestPackage().codedBytes);
}
BENCHMARK(BM_DecodePlainLineWholeDocument)->Unit(benchmark::kMicrosecond);

void BM_DrawPage(benchmark::State& state) {
  Start();
  view_state::view.sideOffset = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    page::DrawPage();
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = kWindowRows;
}
BENCHMARK(BM_DrawPage)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
