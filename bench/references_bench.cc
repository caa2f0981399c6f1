// Following a reference, going back, and the section menu's filter, on the headless back end:
//
// - BM_FollowReference: Enter on a selected reference in a document of 56 sections and 2,240 lines:
//   the view at the start of the section it names, the page drawn with its references.
// - BM_GoBack: Backspace after it: the place that the jump left taken from the history, the page
//   drawn again with the reference selected.
// - BM_MenuFilterFrame: the section menu of 56 sections under its filter: each change (a typed
//   character, then the Backspace that takes it away) finds the titles that hold the text, lays
//   them out and draws the menu. Each iteration opens the menu, types / and the text but its last
//   character, then that character and Backspace 100 times each, then Esc and C; "perChange" is the
//   time of one iteration over its 200 changes (the opening spread over them).
//
// The bytes that following and going back send to a terminal are measured by terminal_compare
// (rows "Enter on a reference" and "Backspace after a reference").
#include <benchmark/benchmark.h>

#include <string>

#include "app/startup.h"
#include "commands/follow.h"
#include "commands/section_menu.h"
#include "document/package.h"
#include "document/references.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "view/history.h"
#include "view/view_state.h"

namespace {

constexpr int kSections = 56;
constexpr int kLinesPerSection = 40;
constexpr int kPairs = 100;  // typed characters and Backspaces per opening: the key queue holds 256
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEsc = 27;

using view_state::view;

// 56 sections of 40 lines, titled by a word and the section's number; every tenth line refers to
// the section after its own, and the first line of each also links to an address.
std::string Source() {
  static const char* const kWords[] = {"Getting started", "Keys", "Searching", "Printing", "Colour schemes",
                                       "Program lines", "Sections", "Troubleshooting"};
  std::string source = "@title References\n@text\n";
  for (int k = 1; k <= kSections; ++k) {
    source += "@section " + std::string(kWords[(k - 1) % 8]) + " " + std::to_string(k) + "\n";
    const std::string next = std::string(kWords[k % 8]) + " " + std::to_string(k % kSections + 1);
    source += "Read {url https://example.org/" + std::to_string(k) + "}the page{/url} first.\n";
    for (int n = 2; n <= kLinesPerSection; ++n) {
      if (n % 10 == 0) {
        source += "Line " + std::to_string(n) + " goes on in {see " + next + "}the next section{/see}.\n";
      } else {
        source += "Line " + std::to_string(n) + " of section " + std::to_string(k) + ".\n";
      }
    }
  }
  return source;
}

void StartViewer() {
  static const std::string source = Source();
  harness::UsePackage(source);
  harness::StartClean(25);
  headless::PushKey('C');  // the section menu that opens first
  startup::StartUp();
}

// The view on line 2 of the first section, its reference selected.
void SelectFirstReference() {
  view.topLine = 1;
  view.selectedReference = static_cast<int16_t>(references::OnLine(10).first);
}

void BM_FollowReference(benchmark::State& state) {
  StartViewer();
  for (auto _ : state) {
    SelectFirstReference();
    follow::FollowSelected();
  }
  state.counters["lines"] = document::LineCount();
  state.counters["references"] = references::Count();
}
BENCHMARK(BM_FollowReference)->Unit(benchmark::kMicrosecond);

void BM_GoBack(benchmark::State& state) {
  StartViewer();
  SelectFirstReference();
  const history::Place left = history::Here();
  for (auto _ : state) {
    view.topLine = static_cast<uint16_t>(document::SectionStart(2));
    history::RememberIfLeft(left);
    follow::GoBack();
  }
}
BENCHMARK(BM_GoBack)->Unit(benchmark::kMicrosecond);

void BM_MenuFilterFrame(benchmark::State& state, const char* text) {
  StartViewer();
  const std::string_view typed(text);
  for (auto _ : state) {
    headless::PushKey('/');
    headless::PushText(typed.substr(0, typed.size() - 1));
    for (int i = 0; i < kPairs; ++i) {
      headless::PushKey(static_cast<uint8_t>(typed.back()));
      headless::PushKey(kBackspace);
    }
    headless::PushKey(kEsc);
    headless::PushKey('C');
    section_menu::SectionMenu();
  }
  state.counters["perChange"] =
      benchmark::Counter(2.0 * kPairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// "e": most titles kept, three columns; "keys": seven in one column; "zzz": none.
BENCHMARK_CAPTURE(BM_MenuFilterFrame, e, "e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFilterFrame, keys, "keys")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuFilterFrame, zzz, "zzz")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
