// The status rows around the text window, bottom-row messages, and small writing services.
#include "view/status.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/view_state.h"
#include "view/window.h"

namespace status {

namespace {

constexpr int kColumns = bios::kColumns;
// Adds the five columns of kHelpHint to the hints when the document has sections: they then start
// at column 61 instead of 66, which is why ShowSectionName ends its area at 60 instead of 65.
bool helpHint = false;

constexpr std::string_view kHelpHint = " F1, ";
constexpr std::string_view kMenuHint = "<M>enu, ";
constexpr std::string_view kInfoHint = "<I>nfo ";
constexpr std::string_view kHintsWithoutSections = " <H>elp, <I>nfo ";
constexpr std::string_view kLineLabel = " L: ";
constexpr std::string_view kArrows = "\x18/\x19, ";
constexpr std::string_view kMovementHints = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr std::string_view kQuitHint = " <Q>uit ";
constexpr std::string_view kSectionMark = "\x15-";
constexpr std::string_view kMessageEnding = ".  Press any key.  ";

// The print part of the bottom row by printPermission, padded to kPrintPartWidth.
constexpr std::array<std::string_view, 3> kPrintHints{"", "<P>rint, ", "<P>rint, <T>o file,"};
// The longest print part is 19 characters. Padding the shorter ones to it brings the pieces of
// BottomRow to 4 + 10 + 5 + 34 + 19 + 8 = 80 columns, with the quit hint at the right edge
// whatever the permission.
constexpr std::size_t kPrintPartWidth = 19;
// As wide as the "%5d%4d%%" of ShowPosition: 5 + 4 + 1.
constexpr int kPositionBlanks = 10;
// The last blank of the four-column label. The position thus fills columns 4 to 13, and column 14
// stays blank before the arrows or a note at column 15.
constexpr int kPositionColumn = 4;

// A note stands behind the position; it goes at the second ShowPosition after it, that of the next
// key.
constexpr int kNoteColumn = kPositionColumn + kPositionBlanks + 1;
// Showings left until the note goes; 0 means no note. ShowNote sets 2, ShowPosition counts down,
// and DrawStatusLine clears it because it redraws the row anyway.
int noteShowings = 0;

// The hints that a click works, each the word of a piece above, by the row that shows it.
struct Hint {
  std::string_view word;
  HintKey key;
};
constexpr std::array kTopRowHints{
    Hint{"F1", {input::kF1, true}},
    Hint{"<M>enu", {'M', false}},
    Hint{"<I>nfo", {'I', false}},
    Hint{"<H>elp", {'H', false}},
};
constexpr std::array kBottomRowHints{
    Hint{"\x18", {input::kUp, true}},   Hint{"\x19", {input::kDown, true}}, Hint{"PgUp", {input::kPgUp, true}},
    Hint{"Dn", {input::kPgDn, true}},    Hint{"Hm", {input::kHome, true}},  Hint{"End", {input::kEnd, true}},
    Hint{"<F>ind", {'F', false}},        Hint{"<R>epeat", {'R', false}},    Hint{"<P>rint", {'P', false}},
    Hint{"<T>o file", {'T', false}},     Hint{"<Q>uit", {'Q', false}},
};

// HintUnder finds a hint by searching the drawn row for its word, so a word changed in a piece but
// not in the table would make its clicks do nothing. This check turns such a change into a compile
// error.
constexpr bool WordsArePieces() {
  const auto inTop = [](const Hint& hint) {
    return kHelpHint.find(hint.word) != kHelpHint.npos || kMenuHint.find(hint.word) != kMenuHint.npos ||
           kInfoHint.find(hint.word) != kInfoHint.npos || kHintsWithoutSections.find(hint.word) != kHintsWithoutSections.npos;
  };
  const auto inBottom = [](const Hint& hint) {
    return kArrows.find(hint.word) != kArrows.npos || kMovementHints.find(hint.word) != kMovementHints.npos ||
           kPrintHints[2].find(hint.word) != kPrintHints[2].npos || kQuitHint.find(hint.word) != kQuitHint.npos;
  };
  return std::ranges::all_of(kTopRowHints, inTop) && std::ranges::all_of(kBottomRowHints, inBottom);
}
static_assert(WordsArePieces(), "a hint that a click works is not on the status rows");

constexpr int kNameAreaEndWithHelp = 60;
constexpr int kNameAreaEndWithoutHelp = 65;

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Without sections the hints are fixed and helpHint plays no part.
std::string TopRowHints() {
  if (document::SectionCount() == 0) return std::string(kHintsWithoutSections);
  std::string hints = helpHint ? std::string(kHelpHint) : std::string();
  return hints.append(kMenuHint).append(kInfoHint);
}

std::string PrintPart() {
  const uint8_t permission = document::PrintPermission();
  // A permission beyond the table gives blanks, as permission 0 does.
  std::string part(permission < kPrintHints.size() ? kPrintHints[permission] : "");
  part.resize(kPrintPartWidth, ' ');
  return part;
}

std::string TopRow() {
  const std::string hints = TopRowHints();
  std::string row(document::HeaderString(document::offset::title));
  // Cuts a long title as well as padding a short one, so the hints end at column 80. With hints of
  // 15 columns the title gets 65.
  row.resize(kColumns - hints.size(), ' ');
  return row + hints;
}

std::string BottomRow() {
  std::string row(kLineLabel);
  row.append(kPositionBlanks, ' ').append(kArrows).append(kMovementHints).append(PrintPart()).append(kQuitHint);
  return row;
}

void DrawTopRow() { screen::WriteText(1, 1, schemes::state.scheme.statusBar, TopRow()); }

void DrawBottomRow() {
  screen::WriteCentred(1, kColumns, window::BottomRow(), schemes::state.scheme.statusBar, BottomRow());
}

// The screen shows the word from column col of the row.
bool Shows(int col, int row, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (popups::CharAt(col + static_cast<int>(i), row) != static_cast<uint8_t>(word[i])) return false;
  }
  return true;
}

// The hint of the table under column col of the row as drawn (the hints stand at its end), when
// the screen still shows it there.
template <typename Hints>
std::optional<HintKey> HintUnder(const Hints& hints, std::string_view drawn, std::size_t hintsFrom, int col, int row) {
  for (const Hint& hint : hints) {
    const std::size_t at = drawn.find(hint.word, hintsFrom);
    if (at == drawn.npos) continue;
    const int first = static_cast<int>(at) + 1;
    if (col >= first && col < first + static_cast<int>(hint.word.size()) && Shows(first, row, hint.word)) return hint.key;
  }
  return std::nullopt;
}

// Percentage of the document up to the given line, rounded half away from zero. An empty
// document counts as read to its end.
int PercentRead(int last) {
  const int count = document::LineCount();
  if (count == 0) return 100;
  return (last * 200 + count) / (2 * count);
}

// The section whose name the top row shows for the current topLine.
int SectionOnTop() {
  const int count = document::SectionCount();
  // The first section whose successor starts below topLine is the one on top, so lines before
  // section 1 count as section 1. The loop ends before the last section, which has no successor to
  // ask for.
  for (int k = 1; k < count; ++k) {
    if (document::SectionStart(k + 1) > view_state::view.topLine) return k;
  }
  return count;
}

// Under a filter the bottom row tells the filter in place of the position and the hints.
void ShowFilterPosition() {
  std::string row = shown_lines::state.positionText;
  row.resize(kColumns, ' ');
  screen::WriteText(1, window::BottomRow(), schemes::state.scheme.statusBar, row);
}

void BlankTopRow(int first, int last) {
  // Names that leave no gap give an empty range; a negative length would turn into a huge string
  // size.
  if (last < first) return;
  screen::WriteText(first, 1, schemes::state.scheme.statusBar, std::string(last - first + 1, ' '));
}

}  // namespace

void InitStatus() {
  helpHint = false;
  noteShowings = 0;
}

void ShowHelpHint(bool shown) { helpHint = shown; }

void DrawStatusLine() {
  // Cleared first, so that ShowPosition doesn't find a note running out and draw the bottom row a
  // second time.
  noteShowings = 0;
  DrawTopRow();
  DrawBottomRow();
  // Has to come last: DrawBottomRow leaves blanks where the position goes, and DrawTopRow wipes
  // the section name.
  ShowPosition();
}

void ShowPosition() {
  // The redraw blanks the position too, so it comes before the position is written.
  if (noteShowings > 0 && --noteShowings == 0) DrawBottomRow();
  if (shown_lines::state.filtered) {
    ShowFilterPosition();
  } else {
    const int last = view_state::LastVisibleLine();
    std::array<char, 32> digits{};
    std::snprintf(digits.data(), digits.size(), "%5d%4d%%", last, PercentRead(last));
    screen::WriteText(kPositionColumn, window::BottomRow(), schemes::state.scheme.statusBar, digits.data());
  }
  if (document::SectionCount() > 0) ShowSectionName(SectionOnTop());
}

void ShowSectionName(int k) {
  const std::string_view name = TrimmedRight(document::SectionTitle(k));
  const int n = static_cast<int>(name.size());
  const int t = static_cast<int>(document::HeaderString(document::offset::title).size());
  const int areaEnd = helpHint ? kNameAreaEndWithHelp : kNameAreaEndWithoutHelp;
  // A long title and name together start the area one column earlier. With the help hint, a title
  // of 27 and a name of 38 give 68 >= 59, so the area starts at column 29 instead of 30.
  const int areaStart = (t >= 10 && n + t + 3 >= areaEnd - 1) ? t + 2 : t + 3;
  const int pos = areaStart + (areaEnd - areaStart) / 2 - n / 2;
  // The two blankings clear what an earlier, longer name left on both sides, and the name is
  // written over the middle. For title "Doc" and name "Intro" without the help hint, pos is 6 + 29
  // - 2 = 33: columns 4 to 32 and 38 to 64 are blanked.
  BlankTopRow(t + 1, pos - 1);
  BlankTopRow(pos + n, areaEnd - 1);
  std::string text(kSectionMark);
  text += name;
  screen::WriteCentred(areaStart, areaEnd, 1, schemes::state.scheme.statusBar, text);
}

std::optional<HintKey> HintAt(int col, int row) {
  if (row == 1) {
    const std::string drawn = TopRow();
    // The title takes the columns before the hints, so the search starts behind it.
    return HintUnder(kTopRowHints, drawn, kColumns - TopRowHints().size(), col, row);
  }
  if (row == window::BottomRow()) return HintUnder(kBottomRowHints, BottomRow(), kLineLabel.size(), col, row);
  return std::nullopt;
}

void ShowNote(std::string_view text) {
  std::string row(text.substr(0, kColumns - kNoteColumn));
  // One column wider than the longest text kept: 65 characters at most, padded to 66, which
  // reaches column 80 and covers the hints.
  row.resize(kColumns - kNoteColumn + 1, ' ');
  screen::WriteText(kNoteColumn, window::BottomRow(), schemes::state.messageAttr, row);
  noteShowings = 2;
}

void ShowMessage(std::string_view text) {
  std::string row = "  ";
  row.append(text.substr(0, kColumns)).append(kMessageEnding);
  // Cuts at the screen's edge without padding. A long text loses part of the ending, and a short
  // one leaves the rest of the row as it was.
  row.resize(std::min<std::size_t>(row.size(), kColumns));
  screen::WriteText(1, window::BottomRow(), schemes::state.messageAttr, row);
  // The key just ends the wait; its code is dropped.
  input::ReadKeyCode();
  DrawStatusLine();
}

void WriteAtCursor(std::string_view text) {
  const int col = dos::WhereX();
  const int row = dos::WhereY();
  screen::WriteText(col, row, dos::TextAttr(), text);
  // Columns count from 1, so three characters written at column 5 leave the cursor on column 8.
  dos::GotoXY(col + static_cast<int>(text.size()), row);
}

void ResetConsoleAttr() { dos::SetTextAttr(schemes::state.scheme.text); }

}  // namespace status
