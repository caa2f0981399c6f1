// The line decoders: a line of the document as plain text, or painted onto one row of the screen in
// a single pass over its bytes. Every read of the text block stops at the block's end.
#include "document/decode.h"

#include <algorithm>
#include <array>

#include "document/package.h"
#include "main/startup.h"
#include "toolkit/screen.h"
#include "viewer/schemes.h"
#include "viewer/view_state.h"

namespace document {

namespace {

constexpr int kColumns = 80;
constexpr int kRowEnd = kColumns + 1;  // the column behind the row
constexpr int kMaxPlain = 255;
constexpr int kTabWidth = 8;
constexpr int kMaxPhraseLength = kPhraseEntryBytes - 1;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kLeftMarker = 0xAE;   // «
constexpr uint8_t kRightMarker = 0xAF;  // »

// What a byte of a text line stands for.
enum class Item : uint8_t { Char, LineEnd, Tab, Markup, FormFeed, Phrase, PageBreak };

// The kinds fixed by the format; phrase codes and the page-break character depend on the package.
constexpr std::array<Item, 256> kFixedItems = [] {
  std::array<Item, 256> items{};
  items.fill(Item::Char);
  items[kLineEnd] = Item::LineEnd;
  items[kTab] = Item::Tab;
  items[kFormFeed] = Item::FormFeed;
  for (const uint8_t code : {kBoldOn, kBoldOff, kItalicOn, kItalicOff, kUnderlineOn, kUnderlineOff}) {
    items[code] = Item::Markup;
  }
  return items;
}();

// Columns an item takes; a phrase takes its length.
constexpr std::array<int, 7> kItemWidths{1, 0, kTabWidth, 0, 1, 0, 0};

// The scheme attribute each markup code switches to.
using SchemeAttr = uint8_t viewer::ColourScheme::*;
constexpr std::array<SchemeAttr, 18> kMarkupAttrs = [] {
  std::array<SchemeAttr, 18> attrs{};
  attrs[kBoldOn] = &viewer::ColourScheme::bold;
  attrs[kItalicOn] = &viewer::ColourScheme::italic;
  attrs[kUnderlineOn] = &viewer::ColourScheme::underline;
  attrs[kBoldOff] = attrs[kItalicOff] = attrs[kUnderlineOff] = &viewer::ColourScheme::text;
  return attrs;
}();

// Values of the cell-line escape 00h 00h d by d; every d not listed gives 00h.
constexpr std::array<uint8_t, 256> kEscapeValues = [] {
  std::array<uint8_t, 256> values{};
  values['1'] = 0x09;
  values['2'] = 0x0A;
  values['3'] = 0x0D;
  values['4'] = 0x1A;
  values['5'] = 0x1B;
  return values;
}();

// How the text lines of this package are coded.
struct TextCoding {
  bool phrases;  // bytes 127 to 254 are phrase codes (not in a literal line)
  uint8_t pageBreak;
};

struct CellRun {
  uint8_t attr;
  uint8_t ch;
  uint8_t count;
};

// The state of drawing one row. The row's 80 cells are composed here in one pass over the line
// and stored into the screen together once complete.
struct Row {
  std::array<uint8_t, kColumns * 2> cells;
  int col;
  uint8_t lineAttr;
  uint8_t attr;     // the current attribute
  bool marked;
  bool textCut;     // a character of the line lies beyond column 80
};

// A byte of the text block; past its end every byte reads as a line end.
uint8_t ByteAt(int pos) { return pos < kTextBytes ? DocText[pos] : kLineEnd; }

bool LineExists(int n) { return n >= 1 && n <= std::min<int>(lineCount(), kMaxLines); }

Item ItemOf(uint8_t b, TextCoding coding) {
  const Item item = kFixedItems[b];
  if (item != Item::Char && item != Item::FormFeed) return item;
  if (coding.phrases && b >= kFirstPhraseCode && b <= kLastPhraseCode) return Item::Phrase;
  return b == coding.pageBreak ? Item::PageBreak : item;
}

const PhraseEntry& PhraseOf(uint8_t code) { return PhraseTable[code - kFirstPhraseCode]; }
int PhraseLength(const PhraseEntry& phrase) { return std::min<int>(phrase[0], kMaxPhraseLength); }

int ItemWidth(Item item, uint8_t b) {
  return item == Item::Phrase ? PhraseLength(PhraseOf(b)) : kItemWidths[static_cast<int>(item)];
}

std::string_view Chars(const uint8_t* bytes, int count) { return {reinterpret_cast<const char*>(bytes), std::size_t(count)}; }

// One field of a cell run; false at the line's end.
bool ReadField(int& pos, uint8_t& value) {
  const uint8_t b = ByteAt(pos);
  if (b == kLineEnd) return false;
  if (b == 0 && ByteAt(pos + 1) == 0) {
    value = kEscapeValues[ByteAt(pos + 2)];
    pos += 3;
  } else {
    value = b;
    pos += 1;
  }
  return true;
}

// The next cell run; false at the line's end, also for a run that the line end cuts off. A line of
// two-field runs leaves the run's attribute as it is.
bool ReadRun(int& pos, bool ownAttrs, CellRun& run) {
  return (!ownAttrs || ReadField(pos, run.attr)) && ReadField(pos, run.ch) && ReadField(pos, run.count);
}

// Where a text line's shown part begins: behind "-C-", or behind a program line's tag.
int ShownStart(int pos) {
  if (ByteAt(pos) == '-' && ByteAt(pos + 1) == 'C' && ByteAt(pos + 2) == '-') return pos + 3;
  if (ByteAt(pos) != '[' || ByteAt(pos + 1) != 'X') return pos;
  pos += 2;
  while (ByteAt(pos) != kLineEnd && ByteAt(pos) != ']') ++pos;
  return ByteAt(pos) == ']' ? pos + 1 : pos;
}

// ---- Plain text ----

void AppendRepeated(PlainLine& out, uint8_t ch, int count) {
  count = std::min(count, kMaxPlain - out.length);
  std::fill_n(out.chars.begin() + out.length, count, static_cast<char>(ch));
  out.length = static_cast<uint8_t>(out.length + count);
}

void AppendChars(PlainLine& out, const uint8_t* chars, int count) {
  count = std::min(count, kMaxPlain - out.length);
  std::copy_n(chars, count, out.chars.begin() + out.length);
  out.length = static_cast<uint8_t>(out.length + count);
}

void AppendCellRuns(int pos, bool ownAttrs, PlainLine& out) {
  CellRun run{};
  while (out.length < kMaxPlain && ReadRun(pos, ownAttrs, run)) {
    AppendRepeated(out, run.ch < kBlank ? kBlank : run.ch, run.count);
  }
}

void AppendText(int pos, TextCoding coding, bool keepMarkup, PlainLine& out) {
  for (; out.length < kMaxPlain; ++pos) {
    const uint8_t b = ByteAt(pos);
    const Item item = ItemOf(b, coding);
    if (item == Item::LineEnd) return;
    if (item == Item::Tab) {
      AppendRepeated(out, kBlank, kTabWidth);
    } else if (item == Item::Phrase) {
      const PhraseEntry& phrase = PhraseOf(b);
      AppendChars(out, phrase.data() + 1, PhraseLength(phrase));
    } else if (item != Item::Markup || keepMarkup) {
      AppendRepeated(out, b, 1);
    }
  }
}

// ---- Drawing ----

// Puts characters into the row from col in one attribute; the caller keeps them inside the row.
void Put(Row& d, int col, uint8_t attr, std::string_view chars) {
  uint8_t* cell = d.cells.data() + (col - 1) * 2;
  for (const char ch : chars) {
    *cell++ = static_cast<uint8_t>(ch);
    *cell++ = attr;
  }
}

void Fill(Row& d, int col, uint8_t attr, uint8_t ch, int count) {
  uint8_t* cell = d.cells.data() + (col - 1) * 2;
  for (int i = 0; i < count; ++i) {
    *cell++ = ch;
    *cell++ = attr;
  }
}

uint8_t RunAttr(const Row& d, const CellRun& run) { return d.marked ? d.lineAttr : run.attr; }

void ApplyMarkup(Row& d, uint8_t code) {
  if (!d.marked) d.attr = viewer::scheme.*kMarkupAttrs[code];
}

// The columns 1 to col - 1, never beyond column 80: the visible rest of the item that crossed the
// left edge.
int CrossingRest(const Row& d) { return std::min(d.col - 1, kColumns); }

void DrawCellLine(Row& d, int pos, bool ownAttrs) {
  CellRun run{viewer::scheme.text, kBlank, 0};
  const int side = viewer::view.sideOffset;
  d.col = 1;
  if (side > 0) {
    int width = 0;
    while (width <= side) {
      if (!ReadRun(pos, ownAttrs, run)) return;
      width += run.count;
    }
    d.col = width - side + 1;
    Fill(d, 1, RunAttr(d, run), run.ch, CrossingRest(d));
  }
  while (d.col <= kColumns && ReadRun(pos, ownAttrs, run)) {
    const int width = std::min<int>(run.count, kRowEnd - d.col);
    Fill(d, d.col, RunAttr(d, run), run.ch, width);
    d.col += width;
  }
}

std::string_view PhraseChars(uint8_t code) {
  const PhraseEntry& phrase = PhraseOf(code);
  return Chars(phrase.data() + 1, PhraseLength(phrase));
}

// Skips the part of a text line that the sideways offset hides; returns where drawing goes on, or
// the line's end when the whole line is hidden. A phrase that crosses the left edge shows its
// visible end; the rest of any other item is blank.
int SkipHiddenText(Row& d, int pos, TextCoding coding) {
  const int side = viewer::view.sideOffset;
  int width = std::min<int>(marginWidth(), kColumns);
  uint8_t b = kBlank;
  Item item = Item::Char;
  while (width <= side) {
    b = ByteAt(pos);
    item = ItemOf(b, coding);
    if (item == Item::LineEnd) {
      d.col = 1;
      return pos;
    }
    if (item == Item::Markup) ApplyMarkup(d, b);
    width += ItemWidth(item, b);
    ++pos;
  }
  d.col = width - side + 1;
  const int rest = CrossingRest(d);
  Fill(d, 1, d.attr, kBlank, rest);
  if (item == Item::Phrase) {
    const std::string_view phrase = PhraseChars(b);
    const int shown = std::min<int>(rest, phrase.size());
    Put(d, rest - shown + 1, d.attr, phrase.substr(phrase.size() - shown));
  }
  return pos;
}

// Whether anything from pos to the line's end would show a character.
bool ShowsMore(int pos, TextCoding coding) {
  for (;; ++pos) {
    const Item item = ItemOf(ByteAt(pos), coding);
    if (item == Item::LineEnd) return false;
    if (item == Item::Char || item == Item::FormFeed || item == Item::Phrase) return true;
  }
}

// Draws the run of plain characters from pos that fits on the row; returns the position behind it.
int DrawChars(Row& d, int pos, TextCoding coding) {
  int count = 1;
  while (d.col + count <= kColumns && ItemOf(ByteAt(pos + count), coding) == Item::Char) ++count;
  Put(d, d.col, d.attr, Chars(DocText + pos, count));
  d.col += count;
  return pos + count;
}

// A phrase draws the part of it that fits and always advances the column by its whole length.
void DrawPhrase(Row& d, uint8_t code) {
  const std::string_view phrase = PhraseChars(code);
  const int shown = std::clamp<int>(kRowEnd - d.col, 0, phrase.size());
  Put(d, d.col, d.attr, phrase.substr(0, shown));
  if (shown < static_cast<int>(phrase.size())) d.textCut = true;
  d.col += static_cast<int>(phrase.size());
}

void DrawTab(Row& d) {
  Fill(d, d.col, d.attr, kBlank, std::clamp(kRowEnd - d.col, 0, kTabWidth));
  d.col += kTabWidth;
}

void DrawTextItems(Row& d, int pos, TextCoding coding) {
  for (;;) {
    const uint8_t b = ByteAt(pos);
    const Item item = ItemOf(b, coding);
    if (item == Item::LineEnd) return;
    const bool takesColumn = item == Item::Char || item == Item::FormFeed || item == Item::PageBreak;
    if (takesColumn && d.col > kColumns) {
      d.textCut = ShowsMore(pos, coding);
      return;
    }
    switch (item) {
      case Item::Char:
        pos = DrawChars(d, pos, coding);
        continue;
      case Item::FormFeed:
        Fill(d, d.col++, d.attr, kBlank, 1);
        break;
      case Item::Markup:
        ApplyMarkup(d, b);
        break;
      case Item::Tab:
        DrawTab(d);
        break;
      case Item::Phrase:
        DrawPhrase(d, b);
        break;
      case Item::PageBreak:
      case Item::LineEnd:
        break;
    }
    ++pos;
  }
}

// With no sideways offset the margin's blanks come first, in the line attribute.
void DrawTextLine(Row& d, int pos, TextCoding coding) {
  if (viewer::view.sideOffset > 0) {
    pos = SkipHiddenText(d, pos, coding);
  } else {
    const int margin = std::min<int>(marginWidth(), kColumns);
    Fill(d, 1, d.lineAttr, kBlank, margin);
    d.col = margin + 1;
  }
  DrawTextItems(d, pos, coding);
}

// The right marker, the blanks behind the line and the left marker, all in the current attribute.
void FinishRow(Row& d) {
  if (d.textCut) Fill(d, kColumns, d.attr, kRightMarker, 1);
  const int col = std::min(d.col, kRowEnd);
  Fill(d, col, d.attr, kBlank, kRowEnd - col);
  if (viewer::view.sideOffset > 0) Fill(d, 1, d.attr, kLeftMarker, 1);
}

// Composes line n's row: nothing but blanks for a line outside the document.
void ComposeRow(Row& d, int n) {
  if (!LineExists(n)) {
    Fill(d, 1, d.lineAttr, kBlank, kColumns);
    return;
  }
  int pos = LineStart(n);
  const bool literal = phraseCoded() && ByteAt(pos) == kLiteralMark;
  if (literal) ++pos;
  const uint8_t first = ByteAt(pos);
  if (first == kCellLineAttrs || first == kCellLinePlain) {
    DrawCellLine(d, pos + 1, first == kCellLineAttrs);
  } else {
    DrawTextLine(d, ShownStart(pos), {phraseCoded() && !literal, pageBreakChar()});
  }
  FinishRow(d);
}

}  // namespace

void DecodePlainLine(int n, bool keepMarkup, PlainLine& out) {
  out.length = 0;
  out.cellLine = false;
  if (!LineExists(n)) return;
  int pos = LineStart(n);
  const uint8_t first = ByteAt(pos);
  if (first == kCellLineAttrs || first == kCellLinePlain) {
    out.cellLine = true;
    AppendCellRuns(pos + 1, first == kCellLineAttrs, out);
    return;
  }
  const bool literal = phraseCoded() && first == kLiteralMark;
  if (literal) ++pos;
  AppendText(pos, {phraseCoded() && !literal, pageBreakChar()}, keepMarkup, out);
}

void DrawLine(int n, int r) {
  const viewer::ViewState& view = viewer::view;
  const bool marked = view.blockOn && view.blockFirst <= n && n <= view.blockLast;
  const uint8_t lineAttr = marked ? viewer::markedAttr : viewer::scheme.text;
  Row d{{}, 1, lineAttr, lineAttr, marked, false};
  ComposeRow(d, n);
  screen::WriteCells(1, r, d.cells.data(), kColumns);
}

void DrawPage() {
  for (int r = 2; r <= startup::screenRows - 1; ++r) DrawLine(viewer::view.topLine + r - 2, r);
}

}  // namespace document
