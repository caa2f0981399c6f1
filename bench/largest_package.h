// A package of the largest size for the benchmarks: 16,800 lines in nearly all of the 64,512 bytes
// of text, packed by the packer with the build's phrase table.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/startup.h"
#include "document/package.h"
#include "harness.h"
#include "packer/packer.h"
#include "platform/headless/headless.h"

namespace bench {

// Lines of a manual: markup, tabs, a screen-only line, a program line and cell lines among them.
inline constexpr std::array<const char*, 12> kSampleLines{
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
inline std::string LargestSource(int longLines) {
  std::string source = "@margin 2\n@text\n";
  for (int n = 0; n < document::kMaxLines; ++n) {
    source += n < longLines ? kSampleLines[n % kSampleLines.size()] : "";
    source += '\n';
  }
  return source;
}

// The number of sample lines in the largest source whose package fits. Found once.
inline int LargestLongLines() {
  static const int longLines = [] {
    const packer::PhraseTableBytes& table = harness::BuildPhraseTable();
    const auto fits = [&](int count) {
      try {
        packer::Pack(packer::Parse("largest", LargestSource(count)), table);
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
    return low;
  }();
  return longLines;
}

// The largest package that fits: as many sample lines as the text block takes. Built once.
inline const packer::Package& LargestPackage() {
  static const std::unique_ptr<packer::Package> package = std::make_unique<packer::Package>(
      packer::Pack(packer::Parse("largest", LargestSource(LargestLongLines())), harness::BuildPhraseTable()));
  return *package;
}

// The viewer on the headless back end of 25 rows with the largest package built in, up to its
// first screen.
inline void StartLargestViewer() {
  const packer::Package& package = LargestPackage();
  document::builtInPackage = {package.header.data(), package.text.data()};
  headless::Reset(25);
  startup::StartModules();
  startup::StartUp();
}

}  // namespace bench
