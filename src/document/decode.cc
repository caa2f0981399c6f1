// The line decoders: a line of the document as plain text, or painted onto one row of the screen in
// a single pass over its bytes. Every read of the text block stops at the block's end.
#include "document/decode.h"

#include <algorithm>
#include <array>
#include <cstring>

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
constexpr int kMaxFaceWidth = kTabWidth;  // no item shows more characters than a TAB's blanks
constexpr int kMaxPhraseLength = kPhraseEntryBytes - 1;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kLeftMarker = 0xAE;   // «
constexpr uint8_t kRightMarker = 0xAF;  // »

// What a byte of a text line stands for.
enum class Item : uint8_t { Char, LineEnd, Tab, Markup, FormFeed, Phrase, PageBreak };

// How a byte of a text line is shown: its item, the columns it takes and what they show.
struct Face {
  Item item;
  uint8_t width;
  std::array<char, kMaxFaceWidth> chars;  // the first `width` are shown, the rest are blanks
};
using FaceTable = std::array<Face, 256>;

// The items fixed by the format; phrase codes and the page-break character depend on the package.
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

constexpr Face kPageBreakFace{Item::PageBreak, 0, {}};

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

FaceTable BuildFaces(bool phrases) {
  FaceTable faces{};
  for (int b = 0; b < 256; ++b) {
    Face& face = faces[b];
    face.item = kFixedItems[b];
    face.chars.fill(static_cast<char>(kBlank));
    if (phrases && b >= kFirstPhraseCode && b <= kLastPhraseCode) {
      const PhraseEntry& phrase = PhraseTable[b - kFirstPhraseCode];
      face.item = Item::Phrase;
      face.width = std::min<uint8_t>(phrase[0], kMaxPhraseLength);
      std::copy_n(phrase.begin() + 1, face.width, face.chars.begin());
    } else if (face.item == Item::Char) {
      face.width = 1;
      face.chars[0] = static_cast<char>(b);
    } else if (face.item == Item::FormFeed) {
      face.width = 1;
    } else if (face.item == Item::Tab) {
      face.width = kTabWidth;
    }
  }
  return faces;
}

// How the text of one line is coded: with phrase codes or literally, and the package's page-break
// character where it is one (-1 when that byte has another meaning in this line).
struct TextCoding {
  const FaceTable* faces;
  int pageBreak;
};

TextCoding CodingOf(bool phrases) {
  static const FaceTable coded = BuildFaces(true);
  static const FaceTable literal = BuildFaces(false);
  const FaceTable* faces = phrases ? &coded : &literal;
  const uint8_t pageBreak = pageBreakChar();
  const Item item = (*faces)[pageBreak].item;
  return {faces, item == Item::Char || item == Item::FormFeed ? pageBreak : -1};
}

const Face& FaceOf(uint8_t b, const TextCoding& coding) {
  return b == coding.pageBreak ? kPageBreakFace : (*coding.faces)[b];
}

struct CellRun {
  uint8_t attr;
  uint8_t ch;
  uint8_t count;
};

// The state of drawing one row. The row is composed in one pass over the line, characters and
// attributes apart, and stored into the screen once complete; the planes reach past column 80 so
// that an item is stored whole and its part beyond the row falls away.
struct Row {
  std::array<uint8_t, kColumns + kMaxFaceWidth> chars;
  std::array<uint8_t, kColumns + kMaxFaceWidth> attrs;
  int col;
  uint8_t lineAttr;
  uint8_t attr;   // the current attribute
  bool marked;
  bool textCut;   // a character of the line lies beyond column 80
};

// A byte of the text block; past its end every byte reads as a line end.
uint8_t ByteAt(int pos) { return pos < kTextBytes ? DocText[pos] : kLineEnd; }

bool LineExists(int n) { return n >= 1 && n <= std::min<int>(lineCount(), kMaxLines); }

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

void AppendChars(PlainLine& out, const char* chars, int count) {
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

// Every byte as it stands, except that a TAB gives its blanks, a phrase its characters, and a markup
// code nothing unless asked for.
void AppendText(int pos, const FaceTable& faces, bool keepMarkup, PlainLine& out) {
  for (; out.length < kMaxPlain; ++pos) {
    const uint8_t b = ByteAt(pos);
    const Face& face = faces[b];
    if (face.item == Item::LineEnd) return;
    if (face.item == Item::Tab || face.item == Item::Phrase) {
      AppendChars(out, face.chars.data(), face.width);
    } else if (face.item != Item::Markup || keepMarkup) {
      AppendRepeated(out, b, 1);
    }
  }
}

// ---- Drawing ----

// Puts characters into the row from col in one attribute; the caller keeps them inside the planes.
void Put(Row& d, int col, uint8_t attr, const char* chars, int count) {
  std::memcpy(d.chars.data() + col - 1, chars, count);
  std::memset(d.attrs.data() + col - 1, attr, count);
}

void Fill(Row& d, int col, uint8_t attr, uint8_t ch, int count) {
  std::memset(d.chars.data() + col - 1, ch, count);
  std::memset(d.attrs.data() + col - 1, attr, count);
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

// Skips the part of a text line that the sideways offset hides; returns where drawing goes on, or
// the line's end when the whole line is hidden. A phrase that crosses the left edge shows its
// visible end; the rest of any other item is blank.
int SkipHiddenText(Row& d, int pos, const TextCoding& coding) {
  const int side = viewer::view.sideOffset;
  int width = std::min<int>(marginWidth(), kColumns);
  const Face* face = &(*coding.faces)[kBlank];
  while (width <= side) {
    const uint8_t b = ByteAt(pos);
    face = &FaceOf(b, coding);
    if (face->item == Item::LineEnd) {
      d.col = 1;
      return pos;
    }
    if (face->item == Item::Markup) ApplyMarkup(d, b);
    width += face->width;
    ++pos;
  }
  d.col = width - side + 1;
  const int rest = CrossingRest(d);
  Fill(d, 1, d.attr, kBlank, rest);
  if (face->item == Item::Phrase) {
    const int shown = std::min<int>(rest, face->width);
    Put(d, rest - shown + 1, d.attr, face->chars.data() + face->width - shown, shown);
  }
  return pos;
}

// Whether anything from pos to the line's end would show a character.
bool ShowsMore(int pos, const TextCoding& coding) {
  for (;; ++pos) {
    const Item item = FaceOf(ByteAt(pos), coding).item;
    if (item == Item::LineEnd) return false;
    if (item == Item::Char || item == Item::FormFeed || item == Item::Phrase) return true;
  }
}

// Items that take columns are stored whole while they start inside the row: a TAB's blanks and a
// phrase are clipped at column 80 by falling into the planes' spare cells, and the column always
// advances by the item's whole width. Beyond column 80 a TAB or phrase still advances the column,
// a markup code still switches the attribute, and a character or the page-break character ends the
// row.
void DrawTextItems(Row& d, int pos, const TextCoding& coding) {
  for (;; ++pos) {
    const uint8_t b = ByteAt(pos);
    const Face& face = FaceOf(b, coding);
    if (face.width > 0 && d.col <= kColumns) {
      Put(d, d.col, d.attr, face.chars.data(), kMaxFaceWidth);
      if (face.item != Item::Tab && d.col + face.width > kRowEnd) d.textCut = true;
      d.col += face.width;
      continue;
    }
    switch (face.item) {
      case Item::LineEnd:
        return;
      case Item::Markup:
        ApplyMarkup(d, b);
        break;
      case Item::Phrase:
        d.textCut = d.textCut || face.width > 0;
        d.col += face.width;
        break;
      case Item::Tab:
        d.col += face.width;
        break;
      case Item::Char:
      case Item::FormFeed:
      case Item::PageBreak:
        if (d.col > kColumns) {
          d.textCut = ShowsMore(pos, coding);
          return;
        }
        break;
    }
  }
}

// With no sideways offset the margin's blanks come first, in the line attribute.
void DrawTextLine(Row& d, int pos, const TextCoding& coding) {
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
    DrawTextLine(d, ShownStart(pos), CodingOf(phraseCoded() && !literal));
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
  AppendText(pos, *CodingOf(phraseCoded() && !literal).faces, keepMarkup, out);
}

void DrawLine(int n, int r) {
  const viewer::ViewState& view = viewer::view;
  const bool marked = view.blockOn && view.blockFirst <= n && n <= view.blockLast;
  const uint8_t lineAttr = marked ? viewer::markedAttr : viewer::scheme.text;
  Row d{{}, {}, 1, lineAttr, lineAttr, marked, false};
  ComposeRow(d, n);
  std::array<uint8_t, kColumns * 2> cells;
  for (int i = 0; i < kColumns; ++i) {
    cells[2 * i] = d.chars[i];
    cells[2 * i + 1] = d.attrs[i];
  }
  screen::WriteCells(1, r, cells.data(), kColumns);
}

void DrawPage() {
  for (int r = 2; r <= startup::screenRows - 1; ++r) DrawLine(viewer::view.topLine + r - 2, r);
}

}  // namespace document
