// Speed of the line decoders on a package of the largest size: 16,800 lines in nearly all of the
// 64,512 bytes of text, packed by the packer with the build's phrase table.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "document/decode.h"
#include "document/package.h"
#include "main/startup.h"
#include "packer/packer.h"
#include "platform/headless.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "viewer/schemes.h"
#include "viewer/view_state.h"

// The package the program links is the one built here.
document::PackageImage document::builtInPackage{};

namespace {

constexpr int kWindowRows = 48;

// Lines of a manual: markup, tabs, a screen-only line, a program line and cell lines among them.
constexpr std::array<const char*, 12> kSampleLines{
    "The {b}viewer{/b} shows one document; it never opens a document file of its own.",
    "\tPress {b}F{/b} to find a text, and {b}Ctrl-L{/b} to repeat the search from the next line.",
    "Sections are chosen from the menu; {i}Esc{/i} returns to the page that was showing before.",
    "-C-This line appears on the screen only and is never printed or sent to a file at all.",
    "{u}Printing{/u}: the whole document, the current section, the screen or the marked block.",
    "[Xw:edit.com readme.txt]Edit the notes that come with the program, then return here.",
    "@cells 1F:\u2554*1 1F:\u2550*78 1F:\u2557*1",
    "Every colour scheme sets the text, bold, italic and underline attributes and the status bar.",
    "\tThe information window lists the title, the author and the date of the document.",
    "Lines that are wider than the screen are scrolled sideways with the left and right arrows.",
    "@cells-plain \u2591*20 \u2592*20 \u2593*20 \u2588*20",
    "A marked block is printed or sent to a file with the same commands as the whole document.",
};

// The source of `longLines` sample lines followed by empty lines up to the largest line count.
std::string Source(int longLines) {
  std::string source = "@margin 2\n@text\n";
  for (int n = 0; n < document::kMaxLines; ++n) {
    source += n < longLines ? kSampleLines[n % kSampleLines.size()] : "";
    source += '\n';
  }
  return source;
}

packer::PhraseTableBytes BuildTable() {
  packer::PhraseTableBytes table;
  for (int k = 0; k < document::kPhraseCount; ++k) {
    for (int b = 0; b < document::kPhraseEntryBytes; ++b) table[k][b] = document::PhraseTable[k][b];
  }
  return table;
}

std::unique_ptr<packer::Package> package;

// Packs the largest package that fits: as many sample lines as the text block takes.
void BuildLargestPackage() {
  if (package) return;
  const packer::PhraseTableBytes table = BuildTable();
  const auto fits = [&](int longLines) {
    try {
      packer::Pack(packer::Parse("largest", Source(longLines)), table);
      return true;
    } catch (const packer::PackError&) {
      return false;
    }
  };
  int low = 0, high = document::kMaxLines;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  package = std::make_unique<packer::Package>(packer::Pack(packer::Parse("largest", Source(low)), table));
}

void Start() {
  BuildLargestPackage();
  document::builtInPackage = {package->header.data(), package->text.data()};
  headless::Reset(kWindowRows + 2);
  screen::InitTextScreen();
  popups::InitPopUps();
  input::InitInput();
  document::AttachPackage(document::builtInPackage);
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
  state.counters["codedBytes"] = static_cast<double>(package->codedBytes);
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
