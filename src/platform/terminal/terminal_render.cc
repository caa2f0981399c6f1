// The shown cells brought up to date: the frame's scrolls done by the terminal, a clear where the
// new screen is mostly blank, one erase for the blank rows at the bottom, then per row the changed
// cells in runs, REP for repeated ASCII characters and EL or ECH for a blank tail.
#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pen.h"

namespace platform::terminal::render {

std::array<uint8_t, text_memory::kTextMemoryBytes> shown;
std::array<bool, text_memory::kMaxRows> stale;
Palette palette = Palette::kNone;
CursorShape cursorShape = CursorShape::kUnknown;
bool blinking = false;
bool hyperlinks = false;

namespace {

bool valid = false;  // false: the next Present paints every row
int shownRows = 0;
bool shownBrightBackgrounds = false;
bool shownMonochrome = false;
bool shownBlinking = false;

using text_memory::kColumns;
using text_memory::kRowBytes;

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kBit7 = 0x80;
constexpr int kOwnColour = -1;
constexpr int kSteadyBlock = 2;  // DECSCUSR's shapes
constexpr int kSteadyUnderline = 4;

// ---- Hyperlinks ----
// The address that each cell's hyperlink opens, on the terminal and in the frame, known by where
// its characters are (nullptr: no hyperlink). A cell written takes the hyperlink open then, an
// erased one none; the cells that differ from the frame's are written again, each run of one
// address between OSC 8's opening and its closing.
using CellLinks = std::array<const char*, kColumns * text_memory::kMaxRows>;
CellLinks shownLinks{};
CellLinks wantedLinks{};
// Rows from the top beyond which neither table holds a hyperlink: the tables are written only
// that far, so that a document without links leaves their pages untouched (not resident).
int shownLinkRows = 0;
int wantedLinkRows = 0;
const char* openLink = nullptr;  // the hyperlink open while cells are written
constexpr std::string_view kLinkStart = "\x1b]8;;";
constexpr std::string_view kLinkEnd = "\x1b\\";

// The shown cells from..to of the row take the hyperlink (nullptr: none).
void ShowLink(int row, int from, int to, const char* link) {
  if (link == nullptr && row >= shownLinkRows) return;
  if (link != nullptr) shownLinkRows = std::max(shownLinkRows, row + 1);
  std::fill(shownLinks.begin() + row * kColumns + from, shownLinks.begin() + row * kColumns + to, link);
}
void ForgetLinks(int row, int from, int to) { ShowLink(row, from, to, nullptr); }
void ForgetLinksOfRows(int first, int count) {
  const int last = std::min(first + count, shownLinkRows);
  if (last > first) std::fill_n(shownLinks.begin() + first * kColumns, (last - first) * kColumns, nullptr);
}
void ForgetAllLinks() {
  std::fill_n(shownLinks.begin(), shownLinkRows * kColumns, nullptr);
  shownLinkRows = 0;
}

// The style of every attribute under the frame's reading of it.
std::array<CellStyle, 256> styles;
bool stylesBrightBackgrounds = false;
bool stylesMonochrome = false;
bool stylesBlinking = false;
bool stylesReady = false;

void ReadStyles(const backend::Frame& frame) {
  if (stylesReady && frame.brightBackgrounds == stylesBrightBackgrounds && frame.monochrome == stylesMonochrome &&
      blinking == stylesBlinking) {
    return;
  }
  for (int attr = 0; attr < 256; ++attr) {
    styles[attr] = ReadAttribute(static_cast<uint8_t>(attr), palette, frame.brightBackgrounds, frame.monochrome);
    styles[attr].blink = styles[attr].blink && blinking;
  }
  stylesBrightBackgrounds = frame.brightBackgrounds;
  stylesMonochrome = frame.monochrome;
  stylesBlinking = blinking;
  stylesReady = true;
}

// Blinking marks a few cells. Where bit 7 makes half the cells of the frame or more blink (a
// scheme made for bright backgrounds read where bit 7 blinks), it is no mark but a screen that
// cannot be read: nothing blinks then.
bool BlinkingShown(const backend::Frame& frame, int rows) {
  if (frame.brightBackgrounds) return false;
  int blinkingCells = 0;
  for (int cell = 0; cell < rows * kColumns; ++cell) blinkingCells += (frame.cells[cell * 2 + 1] & kBit7) != 0;
  return blinkingCells * 2 < rows * kColumns;
}

const CellStyle& StyleAt(const uint8_t* cells, int column) { return styles[cells[column * 2 + 1]]; }

// The character the terminal is given for a cell of the style: a blank where nothing shows.
uint8_t GlyphOf(uint8_t ch, const CellStyle& style) { return style.invisible || ch == kNul ? kBlank : ch; }
uint8_t GlyphAt(const uint8_t* cells, int column) { return GlyphOf(cells[column * 2], StyleAt(cells, column)); }

// Cells of these styles are written with the same attributes.
bool SamePen(const CellStyle& a, const CellStyle& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse &&
         a.underline == b.underline;
}

// An erase that reaches beyond the 80 columns (EL, ED, a scroll) with the pen in this style leaves
// cells that look like blanks in it: erased cells get the background alone, and the terminal's own
// one unless it has bce. Beyond the 80 columns the terminal keeps its own background.
bool ErasesAs(const CellStyle& style) {
  if (style.reverse || style.underline) return false;
  return style.bg == kOwnColour || (output::caps.backgroundErase && cursor::columns == kColumns);
}

// ECH, which erases within the 80 columns, leaves blanks in the style: its background where the
// terminal has bce.
bool ErasesInPlaceAs(const CellStyle& style) {
  if (style.reverse || style.underline) return false;
  return style.bg == kOwnColour || output::caps.backgroundErase;
}

// Erased cells take the pen's background alone, so pens with the same one leave the same blanks.
bool LeavesSameBlanks(const CellStyle& pen, const CellStyle& blank) {
  return pen.bg == blank.bg && !pen.reverse && !pen.underline;
}

// A blank that an erase in the style leaves.
bool BlankIn(const uint8_t* cells, int column, const CellStyle& style) {
  const CellStyle& cell = StyleAt(cells, column);
  return GlyphOf(cells[column * 2], cell) == kBlank && !cell.reverse && !cell.underline && cell.bg == style.bg;
}

bool BlankRow(const uint8_t* cells, const CellStyle& style) {
  for (int column = 0; column < kColumns; ++column) {
    if (!BlankIn(cells, column, style)) return false;
  }
  return true;
}

// How a row's blank tail is erased: to the line's end, or the tail's cells alone.
struct TailErase {
  int from = kColumns;       // its first changed cell; kColumns: written, not erased
  int blankFrom = kColumns;  // its first cell: the erase may start anywhere from here to `from`
  bool toLineEnd = false;
};

// The bytes of the erase from the column to the row's end.
output::Piece EraseBytes(const TailErase& erase, int column) {
  output::Piece bytes;
  if (erase.toLineEnd) {
    bytes.Add(output::caps.plain[output::kClearToLineEnd]);
  } else {
    output::Add(bytes, output::kEraseCharacters, kColumns - column);
  }
  return bytes;
}

// The cheapest erase of the row's blank tail: EL where what it leaves beyond the 80 columns is
// right, else ECH; none where writing its changed blanks is no longer.
TailErase ChooseTailErase(const uint8_t* want, const std::array<bool, kColumns>& changed) {
  const CellStyle& style = StyleAt(want, kColumns - 1);
  TailErase erase;
  erase.toLineEnd = output::Has(output::kClearToLineEnd) && ErasesAs(style);
  if (!erase.toLineEnd && !(output::Has(output::kEraseCharacters) && ErasesInPlaceAs(style))) return {};
  int from = kColumns;
  while (from > 0 && BlankIn(want, from - 1, style)) --from;
  erase.blankFrom = from;
  while (from < kColumns && !changed[from]) ++from;
  int lastChanged = kColumns - 1;
  while (lastChanged >= from && !changed[lastChanged]) --lastChanged;
  if (from == kColumns || EraseBytes(erase, from).length >= lastChanged + 1 - from) return {};
  erase.from = from;
  return erase;
}

// The same character `count` times: REP where it is shorter, after an ASCII character only (not
// every terminal repeats others, nor the line-drawing set as drawn).
void PutRun(const charset::Glyph& glyph, int count) {
  const int length = static_cast<int>(glyph.bytes.size());
  charset::Put(glyph);
  if (count == 1) return;
  const bool ascii = !glyph.lineDrawing && length == 1 && static_cast<unsigned char>(glyph.bytes[0]) < 0x80;
  if (ascii && output::caps.repeat && output::RepeatLength(count - 1) < count - 1) {
    output::PutRepeat(count - 1);
    return;
  }
  for (int i = 1; i < count; ++i) output::Put(glyph.bytes);
}

// A run that ends just before the terminal's last column: some terminals (those built on libvterm
// among them) take a repeat that stops there for one that went past the last column and wrap the
// next character, so such a run's last character is written as itself.
void PutRunBefore(const charset::Glyph& glyph, int count, int end) {
  if (count > 1 && end == cursor::columns - 1) {
    PutRun(glyph, count - 1);
    PutRun(glyph, 1);
  } else {
    PutRun(glyph, count);
  }
}

// Writes the cells from..to-1 of the row at the cursor, which is at `from`.
void WriteCells(int from, int to, const uint8_t* want) {
  for (int column = from; column < to;) {
    const uint8_t glyph = GlyphAt(want, column);
    const CellStyle& style = StyleAt(want, column);
    int end = column + 1;
    while (end < to && GlyphAt(want, end) == glyph &&
           (want[end * 2 + 1] == want[column * 2 + 1] || SamePen(StyleAt(want, end), style))) {
      ++end;
    }
    if (column == from || want[column * 2 + 1] != want[column * 2 - 1]) pen::Set(style);  // else set already
    PutRunBefore(charset::Of(glyph), end - column, end);
    ShowLink(cursor::row, column, end, openLink);
    cursor::Wrote(end - column);
    column = end;
  }
}

// The bytes of the unchanged cells from..to-1 written again at no cost in pens: those in the pen
// as it is, then those in the pen that the cell at `to` (a cell of the row) needs anyway; -1
// where another pen or the line-drawing set would be needed.
int RewriteLength(int from, int to, const uint8_t* want) {
  const CellStyle& next = StyleAt(want, to);
  bool switched = !pen::known;
  int length = 0;
  for (int k = from; k < to; ++k) {
    const CellStyle& style = StyleAt(want, k);
    if (!switched && !SamePen(style, pen::current)) switched = true;
    if (switched && !SamePen(style, next)) return -1;
    const charset::Glyph glyph = charset::Of(GlyphAt(want, k));
    if (glyph.lineDrawing) return -1;  // the set would have to change
    length += static_cast<int>(glyph.bytes.size());
  }
  return length;
}

// Brings the cursor to the cell: by moving, or over the unchanged cells before it, written again
// from where the cursor is in the row or, from another place, from the row's start, whichever is
// shortest.
void Reach(int row, int column, const uint8_t* want) {
  const bool onRowBefore = cursor::row == row && cursor::column != cursor::kUnknown && cursor::column < column;
  // No move is shorter than a byte: the cells between, a blank between two words most often,
  // written again in a byte are taken without weighing the moves.
  const int rewriteHere = onRowBefore ? RewriteLength(cursor::column, column, want) : -1;
  if (rewriteHere >= 0 && rewriteHere <= cursor::kShortestMove) {
    WriteCells(cursor::column, column, want);
    return;
  }
  const output::Piece path = cursor::Path(row, column);
  const int move = path.length;
  int rewriteFrom = -1;
  if (onRowBefore) {
    if (rewriteHere >= 0 && rewriteHere <= move) rewriteFrom = cursor::column;
  } else if (column > 0) {
    const int length = RewriteLength(0, column, want);
    if (length >= 0 && cursor::Path(row, 0).length + length < move) rewriteFrom = 0;
  }
  if (rewriteFrom < 0) {
    cursor::Follow(path, row, column);
    return;
  }
  cursor::MoveTo(row, rewriteFrom);
  WriteCells(rewriteFrom, column, want);
}

// Erases the tail from where the move and the erase together are shortest: its first changed
// cell, or its first cell.
void PutTailErase(int row, const TailErase& erase, const uint8_t* want) {
  const auto cost = [&](int column) { return cursor::Path(row, column).length + EraseBytes(erase, column).length; };
  const int column = cost(erase.blankFrom) <= cost(erase.from) ? erase.blankFrom : erase.from;
  Reach(row, column, want);
  const CellStyle& blank = StyleAt(want, column);
  if (!pen::known || !LeavesSameBlanks(pen::current, blank)) pen::Set(blank);
  output::Put(EraseBytes(erase, column).View());
  ForgetLinks(row, column, kColumns);
}

void RenderRow(int row, const uint8_t* want) {
  uint8_t* had = shown.data() + row * kRowBytes;
  if (!stale[row] && std::memcmp(want, had, kRowBytes) == 0) return;  // most rows, most frames
  std::array<bool, kColumns> changed;
  bool any = false;
  const bool linksWanted = hyperlinks && row < wantedLinkRows;
  for (int column = 0; column < kColumns; ++column) {
    changed[column] = stale[row] || std::memcmp(want + column * 2, had + column * 2, 2) != 0;
    if (linksWanted && changed[column] && wantedLinks[row * kColumns + column] != nullptr) {
      changed[column] = false;  // written once, by the pass of the hyperlinks
      ForgetLinks(row, column, column + 1);
    }
    any = any || changed[column];
  }
  if (!any) {
    std::memcpy(had, want, cursor::WouldScroll(row, kColumns - 1) ? kRowBytes - 2 : kRowBytes);
    stale[row] = false;
    return;
  }
  const TailErase erase = ChooseTailErase(want, changed);
  const int eraseFrom = erase.from;
  const bool skipLast = eraseFrom == kColumns && cursor::WouldScroll(row, kColumns - 1);
  const int writeTo = skipLast ? kColumns - 1 : eraseFrom;
  for (int column = 0; column < writeTo;) {
    if (!changed[column]) {
      ++column;
      continue;
    }
    int end = column + 1;
    while (end < writeTo && changed[end]) ++end;
    Reach(row, column, want);
    WriteCells(column, end, want);
    column = end;
  }
  if (eraseFrom < kColumns) PutTailErase(row, erase, want);
  std::memcpy(had, want, skipLast ? kRowBytes - 2 : kRowBytes);
  stale[row] = false;
}

// Moves the kept rows top..bottom as the terminal moved its own: up (lines > 0) or down.
void MoveRows(int top, int bottom, int lines) {
  const int count = bottom - top + 1 - std::abs(lines);
  const int from = lines > 0 ? top + lines : top;
  const int to = lines > 0 ? top : top - lines;
  std::memmove(shown.data() + to * kRowBytes, shown.data() + from * kRowBytes, static_cast<size_t>(count) * kRowBytes);
  std::memmove(stale.data() + to, stale.data() + from, static_cast<size_t>(count));
  if (shownLinkRows == 0) return;
  std::memmove(shownLinks.data() + to * kColumns, shownLinks.data() + from * kColumns,
               static_cast<size_t>(count) * kColumns * sizeof(const char*));
  shownLinkRows = std::min(text_memory::kMaxRows, std::max(shownLinkRows, to + count));
}

// The rows that came free: blank in the fill attribute when the terminal erased them so, else
// not known.
void MarkFreedRows(int first, int count, uint8_t fill, bool known) {
  ForgetLinksOfRows(first, count);
  for (int row = first; row < first + count; ++row) {
    stale[row] = !known;
    for (int column = 0; column < kColumns; ++column) {
      shown[row * kRowBytes + column * 2] = kBlank;
      shown[row * kRowBytes + column * 2 + 1] = fill;
    }
  }
}

// A way to scroll the region: its bytes and where it leaves the cursor.
struct ScrollWay {
  output::Piece bytes;
  int row = cursor::kUnknown;
  int column = cursor::kUnknown;
  bool possible = false;
};

// Index or reverse index `count` times at the region's edge, reached in the column.
ScrollWay IndexAt(bool up, int count, int edge, int column) {
  ScrollWay way{cursor::Path(edge, column), edge, column, false};
  way.possible = output::AddTimes(way.bytes, up ? output::kScrollForward : output::kScrollReverse, count) &&
                 !way.bytes.overflowed;
  return way;
}

// Inside the scroll region: SU or SD, which leave the cursor where it is, or index and reverse
// index at its bottom or top, reached in the cursor's column or at the line's start. Each is
// weighed together with the move to what is written next: the first row that came free, when
// it is, else (most likely) something near where the cursor was.
bool ScrollWithinRegion(int lines, bool freedWritten) {
  const bool up = lines > 0;
  const int count = std::abs(lines);
  const int edge = up ? cursor::regionBottom : cursor::regionTop;
  const int nextRow = freedWritten ? (up ? edge - count + 1 : edge) : cursor::row;
  const int nextColumn = freedWritten ? 0 : cursor::column;
  ScrollWay byNumber{{}, cursor::row, cursor::column, false};
  byNumber.possible = output::Add(byNumber.bytes, up ? output::kScrollForwardBy : output::kScrollReverseBy, count);
  const int column = cursor::column != cursor::kUnknown ? cursor::column : 0;
  const ScrollWay ways[] = {byNumber, IndexAt(up, count, edge, column), IndexAt(up, count, edge, 0)};
  const auto cost = [&](const ScrollWay& way) {
    if (nextRow == cursor::kUnknown || nextColumn == cursor::kUnknown) return way.bytes.length;
    return way.bytes.length + cursor::PathFrom(way.row, way.column, nextRow, nextColumn).length;
  };
  const ScrollWay* best = nullptr;
  int bestCost = 0;
  for (const ScrollWay& way : ways) {
    if (!way.possible) continue;
    const int wayCost = cost(way);
    if (best == nullptr || wayCost < bestCost) {
      best = &way;
      bestCost = wayCost;
    }
  }
  if (best == nullptr) return false;
  output::Put(best->bytes.View());
  cursor::row = best->row;
  cursor::column = best->column;
  return true;
}

// The rows from `top` to the scroll region's bottom: lines deleted or inserted at the top.
bool ScrollByLines(int top, int lines) {
  const bool up = lines > 0;
  const int count = std::abs(lines);
  const output::Param byNumber = up ? output::kDeleteLines : output::kInsertLines;
  const output::Plain single = up ? output::kDeleteLine : output::kInsertLine;
  enum { kByNumber, kSingles };
  const std::array<int, 2> lengths{output::Length(byNumber, count), output::TimesLength(single, count)};
  const int way = output::Shortest(lengths);
  if (way < 0) return false;
  output::Piece piece;
  if (way == kByNumber) {
    output::Add(piece, byNumber, count);
  } else {
    output::AddTimes(piece, single, count);
  }
  cursor::MoveTo(top, 0);
  output::Put(piece.View());
  return true;
}

// Has the terminal move its rows top..bottom up (lines > 0) or down; false when it cannot.
bool ScrollTerminal(int top, int bottom, int lines, bool freedWritten) {
  const bool regionIsRows = cursor::regionTop == top && cursor::regionBottom == bottom;
  const bool regionEndsThere =
      cursor::regionBottom == bottom && cursor::regionTop != cursor::kUnknown && cursor::regionTop <= top;
  if (regionIsRows) return ScrollWithinRegion(lines, freedWritten);
  if (regionEndsThere && ScrollByLines(top, lines)) return true;
  if (output::caps.scrollRegion.empty()) return false;
  cursor::SetRegion(top, bottom);
  return ScrollWithinRegion(lines, freedWritten);
}

// The rows hold blanks of the fill attribute alone: once erased so, nothing is written there.
bool AllBlanks(const uint8_t* cells, int first, int count, uint8_t fill) {
  for (int row = first; row < first + count; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t* cell = cells + row * kRowBytes + column * 2;
      if (cell[0] != kBlank || cell[1] != fill) return false;
    }
  }
  return true;
}

// The frame still has a blank of the fill attribute in the rows: worth having the terminal erase
// them in it.
bool KeepsBlanks(const uint8_t* cells, int first, int count, uint8_t fill) {
  for (int row = first; row < first + count; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t* cell = cells + row * kRowBytes + column * 2;
      if (cell[0] == kBlank && cell[1] == fill) return true;
    }
  }
  return false;
}

void ApplyScroll(const backend::Scroll& scroll, const uint8_t* cells, int rows) {
  if (scroll.top < 0 || scroll.top > scroll.bottom || scroll.bottom >= rows || scroll.lines == 0) return;
  const int count = std::abs(scroll.lines);
  if (count >= scroll.bottom - scroll.top + 1) {
    std::fill(stale.begin() + scroll.top, stale.begin() + scroll.bottom + 1, true);
    return;
  }
  const int freed = scroll.lines > 0 ? scroll.bottom - count + 1 : scroll.top;
  const bool erasedAsFill = ErasesAs(styles[scroll.fill]) && KeepsBlanks(cells, freed, count, scroll.fill);
  // The rows that come free take the pen's background where the terminal has bce (and where it
  // claims not to, some do); beyond the 80 columns that must be the terminal's own.
  if (erasedAsFill) {
    pen::Set(styles[scroll.fill]);
  } else if (cursor::columns > kColumns) {
    pen::Set(kTerminalsOwn);
  }
  const bool freedWritten = !erasedAsFill || !AllBlanks(cells, freed, count, scroll.fill);
  if (!ScrollTerminal(scroll.top, scroll.bottom, scroll.lines, freedWritten)) {
    std::fill(stale.begin() + scroll.top, stale.begin() + scroll.bottom + 1, true);
    return;
  }
  MoveRows(scroll.top, scroll.bottom, scroll.lines);
  MarkFreedRows(freed, count, scroll.fill, erasedAsFill);
}

bool RowChanged(const uint8_t* cells, int row) {
  return stale[row] || std::memcmp(cells + row * kRowBytes, shown.data() + row * kRowBytes, kRowBytes) != 0;
}

// A clear saves at most an erase and a move per changed row: never worth it while most rows stay.
bool FewRowsChanged(const uint8_t* cells, int rows) {
  int changedRows = 0;
  for (int row = 0; row < rows; ++row) changedRows += RowChanged(cells, row);
  return changedRows * 2 < rows;
}

// A clear, and ED, reach the rows below the frame as well.
bool ClearsAs(const CellStyle& style, int rows) {
  return ErasesAs(style) && (style.bg == kOwnColour || cursor::rows == rows);
}

// The attribute of the most blanks of the frame that a clear can leave; -1 when it can leave none.
int ClearAttribute(const uint8_t* cells, int rows) {
  std::array<int, 256> blanks{};
  for (int cell = 0; cell < rows * kColumns; ++cell) {
    blanks[cells[cell * 2 + 1]] += GlyphAt(cells, cell) == kBlank;
  }
  int best = -1;
  for (int attr = 0; attr < 256; ++attr) {
    if (blanks[attr] > 0 && ClearsAs(styles[attr], rows) && (best < 0 || blanks[attr] > blanks[best])) best = attr;
  }
  return best;
}

constexpr int kMoveBytes = 3;  // what a cursor move before a run of cells takes, about

// The bytes that a row takes, about: a move, the cells to write, and an erase where blanks of the
// style changed.
int RowCost(int written, bool blanksChanged) {
  return written + (blanksChanged ? static_cast<int>(output::caps.plain[output::kClearToLineEnd].size()) : 0) +
         (written > 0 || blanksChanged ? kMoveBytes : 0);
}

// What a row takes brought up to date, and after a clear in the style: its changed cells that
// are not blanks of the style, or all of those.
struct RowCosts {
  int update;
  int afterClear;
};
RowCosts CostsOfRow(const uint8_t* want, const uint8_t* had, bool rowStale, const CellStyle& blank) {
  int changedCells = 0;
  int cells = 0;
  bool blanksChanged = false;
  for (int column = 0; column < kColumns; ++column) {
    const bool erased = BlankIn(want, column, blank);
    cells += !erased;
    if (!rowStale && std::memcmp(want + column * 2, had + column * 2, 2) == 0) continue;
    blanksChanged = blanksChanged || erased;
    changedCells += !erased;
  }
  return {RowCost(changedCells, blanksChanged), RowCost(cells, false)};
}

// Clearing the screen and writing what is not blank is shorter than bringing the rows up to date.
bool ClearIsShorter(const uint8_t* cells, int rows, const CellStyle& blank) {
  int update = 0;
  int afterClear = static_cast<int>(output::caps.plain[output::kClearScreen].size());
  for (int row = 0; row < rows; ++row) {
    const RowCosts costs = CostsOfRow(cells + row * kRowBytes, shown.data() + row * kRowBytes, stale[row], blank);
    update += costs.update;
    afterClear += costs.afterClear;
  }
  return afterClear < update;
}

// The screen cleared with the pen in the style; the cursor in the top left corner.
void PutClear(const CellStyle& style) {
  pen::Set(style);
  output::Put(output::kClearScreen);
  ForgetAllLinks();
  cursor::row = 0;
  cursor::column = 0;
}

// Clears the screen in the attribute: the frame's blanks in it are shown, its other cells are not.
void Clear(const uint8_t* cells, int rows, uint8_t attr) {
  const CellStyle& blank = styles[attr];
  PutClear(blank);
  for (int row = 0; row < rows; ++row) {
    const uint8_t* want = cells + row * kRowBytes;
    uint8_t* had = shown.data() + row * kRowBytes;
    for (int column = 0; column < kColumns; ++column) {
      const bool kept = BlankIn(want, column, blank);
      had[column * 2] = kept ? want[column * 2] : kBlank;
      had[column * 2 + 1] = kept ? want[column * 2 + 1] : attr;
    }
    stale[row] = false;
  }
}

// The blank rows at the bottom erased by one ED, where more than one of them changed.
void EraseBottomRows(const uint8_t* cells, int rows) {
  const CellStyle& blank = StyleAt(cells + (rows - 1) * kRowBytes, kColumns - 1);
  if (!output::Has(output::kClearToScreenEnd) || !ClearsAs(blank, rows)) return;
  int first = rows;
  int changedRows = 0;
  while (first > 0 && BlankRow(cells + (first - 1) * kRowBytes, blank)) {
    --first;
    changedRows += RowChanged(cells, first);
  }
  if (changedRows < 2) return;
  cursor::MoveTo(first, 0);
  pen::Set(blank);
  output::Put(output::kClearToScreenEnd);
  ForgetLinksOfRows(first, rows - first);
  std::memcpy(shown.data() + first * kRowBytes, cells + first * kRowBytes, static_cast<size_t>(rows - first) * kRowBytes);
  std::fill(stale.begin() + first, stale.begin() + rows, false);
}

// The shown rows are the frame's, read as it reads its attributes.
void KeepReading(const backend::Frame& frame, int rows) {
  valid = true;
  shownRows = rows;
  shownBrightBackgrounds = frame.brightBackgrounds;
  shownMonochrome = frame.monochrome;
  shownBlinking = blinking;
}

// Everything anew: the whole screen the scroll region. Returns whether the screen must be cleared,
// where the rows do not cover it.
bool StartOver(const backend::Frame& frame, int rows) {
  std::fill(stale.begin(), stale.end(), true);
  ForgetAllLinks();
  KeepReading(frame, rows);
  cursor::SetWholeRegion();
  return cursor::columns > kColumns || cursor::rows > rows;
}

// A clear where it must be or where it is shorter, then the blank rows at the bottom.
void EraseWhatIsBlank(const uint8_t* cells, int rows, bool mustClear) {
  const int attr = mustClear || !FewRowsChanged(cells, rows) ? ClearAttribute(cells, rows) : -1;
  if (attr >= 0 && output::Has(output::kClearScreen) && (mustClear || ClearIsShorter(cells, rows, styles[attr]))) {
    Clear(cells, rows, static_cast<uint8_t>(attr));
  } else if (mustClear) {
    PutClear(kTerminalsOwn);
  }
  EraseBottomRows(cells, rows);
}

// The frame's links on its first `rows` rows, cell by cell.
void WantLinks(const backend::Frame& frame, int rows) {
  std::fill_n(wantedLinks.begin(), wantedLinkRows * kColumns, nullptr);
  wantedLinkRows = 0;
  for (int i = 0; i < frame.linkCount; ++i) {
    const backend::LinkMark& link = frame.links[i];
    if (link.row < 0 || link.row >= rows || link.column < 0 || link.column >= kColumns || link.count <= 0) continue;
    const int end = std::min(link.column + link.count, kColumns);
    wantedLinkRows = std::max(wantedLinkRows, link.row + 1);
    std::fill(wantedLinks.begin() + link.row * kColumns + link.column, wantedLinks.begin() + link.row * kColumns + end,
              link.address.data());
  }
}

// The address of a hyperlink by its characters' place, from the frame's links.
std::string_view AddressOf(const backend::Frame& frame, const char* place) {
  for (int i = 0; i < frame.linkCount; ++i) {
    if (frame.links[i].address.data() == place) return frame.links[i].address;
  }
  return {};
}

// The cells of the row whose hyperlink differs from the frame's written again: each run of one
// address between the opening and the closing of OSC 8, the others without. The last cell of
// the screen is left as it is where writing it would scroll.
void RenderLinks(const backend::Frame& frame, int row) {
  const char* const* wanted = wantedLinks.data() + row * kColumns;
  const char* const* had = shownLinks.data() + row * kColumns;
  const uint8_t* want = frame.cells + row * kRowBytes;
  const int end = cursor::WouldScroll(row, kColumns - 1) ? kColumns - 1 : kColumns;
  for (int column = 0; column < end;) {
    if (wanted[column] == had[column]) {
      ++column;
      continue;
    }
    // One run to the last cell of the address that differs: unchanged cells between cost less
    // written again than another opening and closing.
    int stop = column + 1;
    for (int next = stop; next < end && wanted[next] == wanted[column]; ++next) {
      if (wanted[next] != had[next]) stop = next + 1;
    }
    cursor::MoveTo(row, column);
    openLink = wanted[column];
    if (openLink != nullptr) {
      output::Put(kLinkStart);
      output::Put(AddressOf(frame, openLink));
      output::Put(kLinkEnd);
    }
    WriteCells(column, stop, want);
    if (openLink != nullptr) {
      output::Put(kLinkStart);
      output::Put(kLinkEnd);
    }
    openLink = nullptr;
    column = stop;
  }
}

bool CursorShows(const backend::Frame& frame, int rows) {
  return frame.cursorVisible && frame.cursorRow < rows && frame.cursorColumn < kColumns;
}

}  // namespace

void Init(Palette terminalPalette, bool showHyperlinks) {
  palette = terminalPalette;
  hyperlinks = showHyperlinks;
  stylesReady = false;
  Invalidate();
}

void Invalidate() {
  valid = false;
  cursorShape = CursorShape::kUnknown;
}

void AssumeShown(const backend::Frame& frame, int rows) {
  std::memcpy(shown.data(), frame.cells, static_cast<size_t>(rows) * kRowBytes);
  std::fill(stale.begin(), stale.end(), false);
  ForgetAllLinks();
  blinking = BlinkingShown(frame, rows);
  KeepReading(frame, rows);
  cursorShape = CursorShape::kUnknown;
}

void Present(const backend::Frame& frame, int rows) {
  blinking = BlinkingShown(frame, rows);
  ReadStyles(frame);
  const bool cursorShows = CursorShows(frame, rows);
  if (!cursorShows) ShowCursor(CursorShape::kHidden);
  bool mustClear = false;
  if (!valid || rows != shownRows || frame.brightBackgrounds != shownBrightBackgrounds ||
      frame.monochrome != shownMonochrome || blinking != shownBlinking) {
    mustClear = StartOver(frame, rows);
  } else {
    for (int i = 0; i < frame.scrollCount; ++i) ApplyScroll(frame.scrolls[i], frame.cells, rows);
  }
  EraseWhatIsBlank(frame.cells, rows, mustClear);
  if (hyperlinks) WantLinks(frame, rows);
  for (int row = 0; row < rows; ++row) RenderRow(row, frame.cells + row * kRowBytes);
  if (hyperlinks) {
    // Below both tables' rows no cell has or wants a hyperlink.
    const int linkRows = std::min(rows, std::max(wantedLinkRows, shownLinkRows));
    for (int row = 0; row < linkRows; ++row) RenderLinks(frame, row);
  }
  if (cursorShows) {
    cursor::MoveTo(frame.cursorRow, frame.cursorColumn);
    ShowCursor(frame.cursorBlock ? CursorShape::kBlock : CursorShape::kUnderline);
  }
}

void ShowCursor(CursorShape shape) {
  if (shape == cursorShape) return;
  if (shape == CursorShape::kHidden) {
    output::Put(output::kHideCursor);
  } else if (output::Has(output::kCursorShape)) {
    output::Piece piece;
    output::Add(piece, output::kCursorShape, shape == CursorShape::kBlock ? kSteadyBlock : kSteadyUnderline);
    output::Put(piece.View());
    output::Put(output::kNormalCursor);
  } else {
    output::Put(output::kNormalCursor);  // cvvis alone may not show a hidden cursor
    if (shape == CursorShape::kBlock) output::Put(output::kVisibleCursor);
  }
  cursorShape = shape;
}

}  // namespace platform::terminal::render
