// The work of the search as you type and of the filter over the largest document, through their
// prompts as the reader uses them, on the headless back end:
//
// - BM_TypedCharacter: the work after one typed character: the hits of the text in the whole
//   document found and counted, the view moved to the current one, the page drawn with its marks
//   and the prompt with its count. Each iteration opens the prompt, types the text but its last
//   character, then that character and Backspace 100 times each, then Esc; the "perChange" counter
//   is the time of one iteration over its 200 changes (the opening, about BM_PromptOpens, spread
//   over them).
// - BM_FilterFirstFrame: the same for the filter: the lines that hold the text found and the first
//   page of them drawn, with the whole document again after each Backspace.
// - BM_PromptOpens: / then Esc: the document's text read into the block that each typed character
//   looks through.
//
// The bytes that a typed character sends to a terminal are measured by terminal_compare (rows "/
// typed character" and "& typed character").
#include <benchmark/benchmark.h>

#include <string>

#include "commands/find_as_you_type.h"
#include "commands/line_filter.h"
#include "document/package.h"
#include "largest_package.h"
#include "platform/headless/headless.h"

namespace {

constexpr int kPairs = 100;  // typed characters and Backspaces per opening: the key queue holds 256
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEsc = 27;

// The keys of one opening of a prompt: the text but its last character, then that character and
// Backspace kPairs times, then Esc.
void PushChanges(std::string_view text) {
  headless::PushText(text.substr(0, text.size() - 1));
  for (int i = 0; i < kPairs; ++i) {
    headless::PushKey(static_cast<uint8_t>(text.back()));
    headless::PushKey(kBackspace);
  }
  headless::PushKey(kEsc);
}

void Report(benchmark::State& state) {
  state.counters["perChange"] =
      benchmark::Counter(2.0 * kPairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["lines"] = document::LineCount();
}

// The hits of the whole text in the document, from a search that ends with Enter.
double HitsOf(std::string_view text) {
  headless::PushText(text);
  headless::PushKey('\r');
  find_as_you_type::FindAsYouType();
  const double hits = static_cast<double>(find_as_you_type::state.hits.size());
  find_as_you_type::EndSearch();
  return hits;
}

void BM_TypedCharacter(benchmark::State& state, const char* text) {
  bench::StartLargestViewer();
  const double hits = HitsOf(text);
  for (auto _ : state) {
    PushChanges(text);
    find_as_you_type::FindAsYouType();
  }
  Report(state);
  state.counters["hits"] = hits;
}
// "e": the most hits; "viewer": some on every page of sample lines; "missingstring": none.
BENCHMARK_CAPTURE(BM_TypedCharacter, e, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypedCharacter, viewer, "viewer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypedCharacter, missingstring, "missingstring")->Unit(benchmark::kMillisecond);

void BM_FilterFirstFrame(benchmark::State& state, const char* text) {
  bench::StartLargestViewer();
  for (auto _ : state) {
    PushChanges(text);
    line_filter::Filter();
  }
  Report(state);
}
BENCHMARK_CAPTURE(BM_FilterFirstFrame, e, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterFirstFrame, viewer, "viewer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterFirstFrame, missingstring, "missingstring")->Unit(benchmark::kMillisecond);

void BM_PromptOpens(benchmark::State& state) {
  bench::StartLargestViewer();
  for (auto _ : state) {
    headless::PushKey(kEsc);
    find_as_you_type::FindAsYouType();
  }
  state.counters["lines"] = document::LineCount();
}
BENCHMARK(BM_PromptOpens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
