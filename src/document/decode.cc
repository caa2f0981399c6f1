// The line decoders: a line of the document as plain text, or composed into one row of cells in a
// single pass over its bytes. Every read of the text block stops at the block's end.
#include "document/decode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/package.h"
#include "document/references.h"

namespace decode {

using namespace document;

namespace {

constexpr int kColumns = bios::kColumns;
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
  for (const uint8_t code : kMarkupCodes) items[code] = Item::Markup;
  return items;
}();

constexpr Face kPageBreakFace{Item::PageBreak, 0, {}};

// The attribute of the look that each markup code switches to.
using LookAttr = uint8_t RowLook::*;
constexpr std::array<LookAttr, 18> kMarkupAttrs = [] {
  std::array<LookAttr, 18> attrs{};
  attrs[kBoldOn] = &RowLook::bold;
  attrs[kItalicOn] = &RowLook::italic;
  attrs[kUnderlineOn] = &RowLook::underline;
  attrs[kBoldOff] = attrs[kItalicOff] = attrs[kUnderlineOff] = &RowLook::text;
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
  const uint8_t pageBreak = PageBreakChar();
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
  const RowLook* look;
  int col;
  uint8_t lineAttr;
  uint8_t attr;   // the current attribute
  bool marked;
  bool textCut;   // a character of the line lies beyond column 80
};

// A byte of the text block; past its end every byte reads as a line end.
uint8_t ByteAt(int pos) { return pos < kTextBytes ? DocText[pos] : kLineEnd; }

bool LineExists(int n) { return n >= 1 && n <= std::min<int>(LineCount(), kMaxLines); }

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

// The bytes of a line from pos up to its end, or up to the text block's end.
std::string_view LineBytes(int pos) {
  const auto* start = DocText + std::min(pos, kTextBytes);
  const auto* end = static_cast<const uint8_t*>(std::memchr(start, kLineEnd, DocText + kTextBytes - start));
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>((end ? end : DocText + kTextBytes) - start)};
}

// Where a text line's shown part begins: behind its hidden prefix.
int ShownStart(int pos) { return pos + static_cast<int>(HiddenPrefixLength(LineBytes(pos))); }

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

// The characters that a byte gives in the plain text with markup kept: a TAB its blanks, a phrase
// its characters, any other byte itself. References count their positions in them.
int PlainWidth(const Face& face) { return face.width == 0 ? 1 : face.width; }

// " <ADDRESS>" behind each link of `links` from `next` on whose text ends at `position`; returns
// the first link that ends later.
int AppendAddresses(int position, references::Range links, int next, PlainLine& out) {
  for (; next < links.end; ++next) {
    const references::Reference link = references::At(next);
    if (link.end > position) break;
    if (link.kind != ReferenceKind::kLink) continue;
    const std::string_view address = references::Address(link);
    AppendChars(out, " <", 2);
    AppendChars(out, address.data(), int(address.size()));
    AppendChars(out, ">", 1);
  }
  return next;
}

// Every byte as it stands, except that a TAB gives its blanks, a phrase its characters, and a markup
// code nothing unless asked for; the links of `links` give their addresses.
void AppendText(int pos, const FaceTable& faces, bool keepMarkup, references::Range links, PlainLine& out) {
  int position = 0;
  for (int next = links.first; out.length < kMaxPlain; ++pos) {
    const uint8_t b = ByteAt(pos);
    const Face& face = faces[b];
    if (face.item == Item::LineEnd) return;
    if (face.item == Item::Tab || face.item == Item::Phrase) {
      AppendChars(out, face.chars.data(), face.width);
    } else if (face.item != Item::Markup || keepMarkup) {
      AppendRepeated(out, b, 1);
    }
    position += PlainWidth(face);
    next = AppendAddresses(position, links, next, out);
  }
}

// ---- Drawing ----

// Puts characters into the row from col in one attribute; the caller keeps them inside the planes.
void Put(Row& row, int col, uint8_t attr, const char* chars, int count) {
  std::memcpy(row.chars.data() + col - 1, chars, count);
  std::memset(row.attrs.data() + col - 1, attr, count);
}

void Fill(Row& row, int col, uint8_t attr, uint8_t ch, int count) {
  std::memset(row.chars.data() + col - 1, ch, count);
  std::memset(row.attrs.data() + col - 1, attr, count);
}

uint8_t RunAttr(const Row& row, const CellRun& run) { return row.marked ? row.lineAttr : run.attr; }

void ApplyMarkup(Row& row, uint8_t code) {
  if (!row.marked) row.attr = row.look->*kMarkupAttrs[code];
}

// The columns 1 to col - 1, never beyond column 80: the visible rest of the item that crossed the
// left edge.
int CrossingRest(const Row& row) { return std::min(row.col - 1, kColumns); }

void DrawCellLine(Row& row, int pos, bool ownAttrs) {
  CellRun run{row.look->text, kBlank, 0};
  const int side = row.look->sideOffset;
  row.col = 1;
  if (side > 0) {
    int width = 0;
    while (width <= side) {
      if (!ReadRun(pos, ownAttrs, run)) return;
      width += run.count;
    }
    row.col = width - side + 1;
    Fill(row, 1, RunAttr(row, run), run.ch, CrossingRest(row));
  }
  while (row.col <= kColumns && ReadRun(pos, ownAttrs, run)) {
    const int width = std::min<int>(run.count, kRowEnd - row.col);
    Fill(row, row.col, RunAttr(row, run), run.ch, width);
    row.col += width;
  }
}

// Skips the part of a text line that the sideways offset hides; returns where drawing goes on, or
// the line's end when the whole line is hidden. A phrase that crosses the left edge shows its
// visible end; the rest of any other item is blank.
int SkipHiddenText(Row& row, int pos, const TextCoding& coding) {
  const int side = row.look->sideOffset;
  int width = std::min<int>(MarginWidth(), kColumns);
  const Face* face = &(*coding.faces)[kBlank];
  while (width <= side) {
    const uint8_t b = ByteAt(pos);
    face = &FaceOf(b, coding);
    if (face->item == Item::LineEnd) {
      row.col = 1;
      return pos;
    }
    if (face->item == Item::Markup) ApplyMarkup(row, b);
    width += face->width;
    ++pos;
  }
  row.col = width - side + 1;
  const int rest = CrossingRest(row);
  Fill(row, 1, row.attr, kBlank, rest);
  if (face->item == Item::Phrase) {
    const int shown = std::min<int>(rest, face->width);
    Put(row, rest - shown + 1, row.attr, face->chars.data() + face->width - shown, shown);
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
void DrawTextItems(Row& row, int pos, const TextCoding& coding) {
  for (;; ++pos) {
    const uint8_t b = ByteAt(pos);
    const Face& face = FaceOf(b, coding);
    if (face.width > 0 && row.col <= kColumns) {
      Put(row, row.col, row.attr, face.chars.data(), kMaxFaceWidth);
      if (face.item != Item::Tab && row.col + face.width > kRowEnd) row.textCut = true;
      row.col += face.width;
      continue;
    }
    switch (face.item) {
      case Item::LineEnd:
        return;
      case Item::Markup:
        ApplyMarkup(row, b);
        break;
      case Item::Phrase:
        row.textCut = row.textCut || face.width > 0;
        row.col += face.width;
        break;
      case Item::Tab:
        row.col += face.width;
        break;
      case Item::Char:
      case Item::FormFeed:
      case Item::PageBreak:
        if (row.col > kColumns) {
          row.textCut = ShowsMore(pos, coding);
          return;
        }
        break;
    }
  }
}

// With no sideways offset the margin's blanks come first, in the line attribute.
void DrawTextLine(Row& row, int pos, const TextCoding& coding) {
  if (row.look->sideOffset > 0) {
    pos = SkipHiddenText(row, pos, coding);
  } else {
    const int margin = std::min<int>(MarginWidth(), kColumns);
    Fill(row, 1, row.lineAttr, kBlank, margin);
    row.col = margin + 1;
  }
  DrawTextItems(row, pos, coding);
}

// The right marker, the blanks behind the line and the left marker, all in the current attribute.
void FinishRow(Row& row) {
  if (row.textCut) Fill(row, kColumns, row.attr, kRightMarker, 1);
  const int col = std::min(row.col, kRowEnd);
  Fill(row, col, row.attr, kBlank, kRowEnd - col);
  if (row.look->sideOffset > 0) Fill(row, 1, row.attr, kLeftMarker, 1);
}

// ---- References on the row ----

// Paints the reference over the row's screen columns of the document columns from behind
// `startWidth` up to `endWidth` (a marked line's only when it is the selected one), the markers
// left as they are, and notes where it shows.
void PaintReference(Row& row, int index, int startWidth, int endWidth, RowReferences* shown) {
  const int side = row.look->sideOffset;
  const int firstCol = std::max(startWidth + 1 - side, side > 0 ? 2 : 1);
  const int lastCol = std::min(endWidth - side, row.textCut ? kColumns - 1 : kColumns);
  if (firstCol > lastCol) return;
  const bool selected = index == row.look->selectedReference;
  if (selected || !row.marked) {
    std::memset(row.attrs.data() + firstCol - 1, selected ? row.look->selected : row.look->reference, lastCol - firstCol + 1);
  }
  if (shown && shown->count < kColumns) shown->items[shown->count++] = {index, uint8_t(firstCol), uint8_t(lastCol)};
}

// Walks the line from its first byte (pos, behind a literal mark) as the row was drawn, keeping
// the position in the plain text with markup kept beside the document column, and paints each
// of the line's references where its text lies.
void PaintReferences(Row& row, int n, int pos, const TextCoding& coding, RowReferences* shown) {
  const references::Range range = references::OnLine(n);
  if (range.empty()) return;
  const int shownFrom = ShownStart(pos);
  int position = 0;
  int width = std::min<int>(MarginWidth(), kColumns);
  int next = range.first;
  references::Reference reference = references::At(next);
  int startWidth = -1;
  for (;; ++pos) {
    while (next < range.end) {
      if (startWidth < 0 && position < reference.first) break;
      if (startWidth < 0) startWidth = width;
      if (position < reference.end) break;
      if (references::Known(reference)) PaintReference(row, next, startWidth, width, shown);
      startWidth = -1;
      if (++next < range.end) reference = references::At(next);
    }
    if (next == range.end) return;
    const Face& face = FaceOf(ByteAt(pos), coding);
    if (face.item == Item::LineEnd) {
      if (startWidth >= 0 && references::Known(reference)) PaintReference(row, next, startWidth, width, shown);
      return;
    }
    position += PlainWidth(face);
    if (pos >= shownFrom) width += face.width;
  }
}

// Composes line n's row: nothing but blanks for a line outside the document.
void ComposeRow(Row& row, int n, RowReferences* shown) {
  if (!LineExists(n)) {
    Fill(row, 1, row.lineAttr, kBlank, kColumns);
    return;
  }
  int pos = LineStart(n);
  const bool literal = PhraseCoded() && ByteAt(pos) == kLiteralMark;
  if (literal) ++pos;
  const uint8_t first = ByteAt(pos);
  if (first == kCellLineAttrs || first == kCellLinePlain) {
    DrawCellLine(row, pos + 1, first == kCellLineAttrs);
    FinishRow(row);
    return;
  }
  const TextCoding coding = CodingOf(PhraseCoded() && !literal);
  DrawTextLine(row, ShownStart(pos), coding);
  FinishRow(row);
  PaintReferences(row, n, pos, coding, shown);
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
  const bool literal = PhraseCoded() && first == kLiteralMark;
  if (literal) ++pos;
  const references::Range links = keepMarkup ? references::OnLine(n) : references::Range{0, 0};
  AppendText(pos, *CodingOf(PhraseCoded() && !literal).faces, keepMarkup, links, out);
}

void DecodeRow(int n, const RowLook& look, bool marked, RowCells& cells, RowReferences* shown) {
  const uint8_t lineAttr = marked ? look.marked : look.text;
  Row row{{}, {}, &look, 1, lineAttr, lineAttr, marked, false};
  if (shown) shown->count = 0;
  ComposeRow(row, n, shown);
  for (int i = 0; i < kColumns; ++i) {
    cells[2 * i] = row.chars[i];
    cells[2 * i + 1] = row.attrs[i];
  }
}

}  // namespace decode
