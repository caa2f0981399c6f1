// Text-line braces, cell runs and character conversion of the document sources.
#include "packer/notation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "document/format.h"
#include "packer/cp437.h"
#include "packer/message.h"

namespace packer::notation {

namespace {

constexpr int kMaxRunCount = 255;  // a count is one byte

struct Brace {
  std::string_view name;
  uint8_t byte;
};

constexpr std::array<Brace, 8> kBraces{{
    {"tab", document::kTab},
    {"b", document::kBoldOn},
    {"/b", document::kBoldOff},
    {"i", document::kItalicOn},
    {"/i", document::kItalicOff},
    {"u", document::kUnderlineOn},
    {"/u", document::kUnderlineOff},
    {"ff", document::kFormFeed},
}};

// Bytes that mean something else than their glyph inside a text line.
constexpr std::array<uint8_t, 9> kTextControls{
    document::kTab,     document::kFormFeed,  document::kLineEnd,
    document::kBoldOn,  document::kBoldOff,   document::kItalicOn,
    document::kItalicOff, document::kUnderlineOn, document::kUnderlineOff};

bool IsTextControl(uint8_t b) {
  for (uint8_t c : kTextControls) {
    if (c == b) return true;
  }
  return false;
}

// A source character for a message: as written, and its code point.
std::string Quoted(std::string_view written, char32_t c) {
  return Str("'", written, "' (U+", c > 0xFFFF ? Hex2(c >> 16) : "", Hex2(c >> 8 & 0xFF), Hex2(c & 0xFF), ")");
}

// Reads one source character at text[pos] and gives its bytes: its own byte, else its nearest
// form, noted in folds; pos moves past it.
std::string ConvertChar(std::string_view text, std::size_t& pos, Folds& folds) {
  const std::size_t start = pos;
  const std::optional<char32_t> c = cp437::NextChar(text, pos);
  if (!c) throw NotationError(Str("bad UTF-8 byte ", Hex2(uint8_t(text[pos])), "h"));
  if (const std::optional<uint8_t> b = cp437::ByteOf(*c)) return std::string(1, char(*b));
  const std::string written = Quoted(text.substr(start, pos - start), *c);
  const std::string_view form = cp437::NearestForm(*c);
  if (form.empty()) throw NotationError(Str("character ", written, " has no code page 437 form"));
  folds.push_back(Str(written, " written as '", form, "'"));
  return std::string(form);
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace

std::optional<uint8_t> HexByte(std::string_view digits) {
  if (digits.size() != 2) return std::nullopt;
  const auto high = HexDigit(digits[0]);
  const auto low = HexDigit(digits[1]);
  if (!high || !low) return std::nullopt;
  return uint8_t(*high << 4 | *low);
}

std::optional<int> Decimal(std::string_view digits, int most) {
  if (digits.empty()) return std::nullopt;
  long long value = 0;  // at most `most` before each step, so ten times it and a digit still fit
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > most) return std::nullopt;
  }
  return int(value);
}

namespace {

// "{x:HH}" at text[pos]: its byte, pos moved past the closing brace.
uint8_t ByteByCode(std::string_view text, std::size_t& pos) {
  const std::string_view rest = text.substr(pos);
  const std::optional<uint8_t> b = rest.size() >= 6 && rest[5] == '}' ? HexByte(rest.substr(3, 2)) : std::nullopt;
  if (!b) throw NotationError(Str("bad byte code '", rest.substr(0, rest.find('}') + 1), "': write {x:HH} with two hexadecimal digits"));
  pos += 6;
  return *b;
}

// A brace at text[pos] in a text line: its byte, pos moved past the notation.
uint8_t BraceByte(std::string_view text, std::size_t& pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("{{")) {
    pos += 2;
    return '{';
  }
  if (rest.starts_with("{x:")) {
    const uint8_t b = ByteByCode(text, pos);
    if (b == document::kLineEnd) throw NotationError("{x:0D} is not allowed: byte 0Dh ends a line");
    return b;
  }
  const std::size_t close = rest.find('}');
  if (close != std::string_view::npos) {
    for (const Brace& brace : kBraces) {
      if (rest.substr(1, close - 1) == brace.name) {
        pos += close + 1;
        return brace.byte;
      }
    }
  }
  throw NotationError(Str("unknown notation '", rest.substr(0, close == std::string_view::npos ? 1 : close + 1), "': write {{ for a left brace"));
}

}  // namespace

namespace {

// The openings and closings of references and links.
struct MarkBrace {
  document::ReferenceKind kind;
  std::string_view open;   // followed by the target and "}"
  std::string_view close;
  std::string_view what;
};
constexpr std::array<MarkBrace, 2> kMarkBraces{{
    {document::ReferenceKind::kSection, "{see ", "{/see}", "reference"},
    {document::ReferenceKind::kLink, "{url ", "{/url}", "link"},
}};

const MarkBrace& BraceOf(document::ReferenceKind kind) {
  return *std::ranges::find(kMarkBraces, kind, &MarkBrace::kind);
}

// An address as the viewer shows it and a terminal opens it: printable ASCII after a known scheme.
void CheckAddress(std::string_view address) {
  const bool known = std::ranges::any_of(document::kAddressSchemes, [&](std::string_view scheme) {
    return address.size() > scheme.size() && address.starts_with(scheme);
  });
  if (!known) throw NotationError(Str("the link's address '", address, "' must begin with http://, https:// or mailto: and go on"));
  if (address.size() > std::size_t(document::kMaxAddressLength)) {
    throw NotationError(Str("the link's address has ", address.size(), " characters, at most 255 fit"));
  }
  for (char c : address) {
    if (uint8_t(c) <= 0x20 || uint8_t(c) >= 0x7F) {
      throw NotationError(Str("the link's address holds '", std::string(1, c), "': write an address of printable ASCII, blanks and other characters %-escaped"));
    }
  }
}

// The reference or link that opens at text[pos], if one does: its mark begun at the byte `at`,
// pos moved past the opening.
std::optional<Mark> OpenMark(std::string_view text, std::size_t& pos, std::size_t at, Folds& folds) {
  const std::string_view rest = text.substr(pos);
  for (const MarkBrace& brace : kMarkBraces) {
    if (!rest.starts_with(brace.open)) continue;
    const std::size_t close = rest.find('}');
    if (close == std::string_view::npos) throw NotationError(Str("the ", brace.what, " '", rest, "' lacks its '}'"));
    const std::string_view target = rest.substr(brace.open.size(), close - brace.open.size());
    pos += close + 1;
    if (brace.kind == document::ReferenceKind::kLink) {
      CheckAddress(target);
      return Mark{brace.kind, std::string(target), at, at};
    }
    if (target.find_first_not_of(' ') == std::string_view::npos) throw NotationError("a reference needs a section's title: {see TITLE}text{/see}");
    return Mark{brace.kind, PlainString(target, folds), at, at};
  }
  return std::nullopt;
}

// The closing of a reference or link at text[pos], if one is there.
const MarkBrace* ClosingAt(std::string_view text, std::size_t pos) {
  const auto found = std::ranges::find_if(kMarkBraces, [&](const MarkBrace& b) { return text.substr(pos).starts_with(b.close); });
  return found == kMarkBraces.end() ? nullptr : &*found;
}

// A reference or link closed at the byte `at`: its text must hold something.
void CloseMark(std::optional<Mark>& open, const MarkBrace& closing, std::size_t at, std::vector<Mark>& marks) {
  if (!open) throw NotationError(Str("'", closing.close, "' closes no ", closing.what));
  if (open->kind != closing.kind) throw NotationError(Str("the ", BraceOf(open->kind).what, " is closed with '", closing.close, "', not '", BraceOf(open->kind).close, "'"));
  if (at == open->first) throw NotationError(Str("the ", closing.what, " has no text before '", closing.close, "'"));
  open->end = at;
  marks.push_back(std::move(*open));
  open.reset();
}

}  // namespace

MarkedText TextBytes(std::string_view text, Folds& folds) {
  MarkedText line;
  std::string& bytes = line.bytes;
  std::optional<Mark> open;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '{') {
      if (const MarkBrace* closing = ClosingAt(text, pos)) {
        CloseMark(open, *closing, bytes.size(), line.marks);
        pos += closing->close.size();
        continue;
      }
      const std::size_t at = pos;
      if (std::optional<Mark> mark = OpenMark(text, pos, bytes.size(), folds)) {
        if (open) throw NotationError(Str("'", text.substr(at, pos - at), "' stands inside another ", BraceOf(open->kind).what));
        open = std::move(mark);
        continue;
      }
      bytes += char(BraceByte(text, pos));
      continue;
    }
    const std::size_t start = pos;
    const std::string converted = ConvertChar(text, pos, folds);
    const uint8_t b = uint8_t(converted[0]);  // a folded form is printable ASCII
    if (uint8_t(text[start]) >= 0x80 && IsTextControl(b)) {
      throw NotationError(Str("'", text.substr(start, pos - start), "' cannot stand in a text line: its byte ", Hex2(b),
                                "h is a control code there; write {x:", Hex2(b), "} for the code"));
    }
    bytes += converted;
  }
  if (open) throw NotationError(Str("the ", BraceOf(open->kind).what, " is not closed with '", BraceOf(open->kind).close, "' on its line"));
  return line;
}

namespace {

// Appends one field of a cell run; 0Dh and 00h always as escapes, so no bare CR ends the line
// early and no bare 00h can be taken for the start of an escape.
void AppendField(std::string& out, uint8_t value) {
  if (value == document::kLineEnd) {
    out.append("\0\0" "3", 3);
  } else if (value == 0) {
    out.append("\0\0" "0", 3);
  } else {
    out += char(value);
  }
}

// The run character at runs[pos]: one character, {x:HH} or {{.
uint8_t RunChar(std::string_view runs, std::size_t& pos, Folds& folds) {
  if (pos >= runs.size()) throw NotationError("a cell run lacks its character");
  const std::string_view rest = runs.substr(pos);
  if (rest.starts_with("{x:")) return ByteByCode(runs, pos);
  if (rest.starts_with("{{")) {
    pos += 2;
    return '{';
  }
  const std::size_t start = pos;
  const std::string converted = ConvertChar(runs, pos, folds);
  if (converted.size() > 1) {
    throw NotationError(Str("'", runs.substr(start, pos - start), "' cannot be a cell's character: its nearest code page 437 form '",
                            converted, "' is more than one"));
  }
  return uint8_t(converted[0]);
}

// The run count at runs[pos]: 1 to 255, up to the next blank.
int RunCount(std::string_view runs, std::size_t& pos) {
  const std::size_t end = std::min(runs.find(' ', pos), runs.size());
  const std::string_view digits = runs.substr(pos, end - pos);
  const std::optional<int> count = Decimal(digits, kMaxRunCount);
  if (!count || *count < 1) throw NotationError(Str("bad run count '", digits, "' (1 to 255)"));
  pos = end;
  return *count;
}

void Expect(std::string_view runs, std::size_t& pos, char c, std::string_view what) {
  if (pos >= runs.size() || runs[pos] != c) throw NotationError(Str("a cell run needs '", c, "' ", what));
  ++pos;
}

}  // namespace

std::string CellBytes(std::string_view runs, bool withAttributes, Folds& folds) {
  for (const MarkBrace& brace : kMarkBraces) {
    if (runs.find(brace.open) != std::string_view::npos) throw NotationError(Str("a cell line cannot hold a ", brace.what, ": its cells are not text"));
  }
  std::string bytes(1, char(withAttributes ? document::kCellLineAttrs : document::kCellLinePlain));
  int cells = 0;
  std::size_t pos = 0;
  while (true) {
    while (pos < runs.size() && runs[pos] == ' ') ++pos;
    if (pos == runs.size()) break;
    if (withAttributes) {
      const std::optional<uint8_t> attr = HexByte(runs.substr(pos, 2));
      if (!attr) throw NotationError(Str("bad attribute '", runs.substr(pos, 2), "': write two hexadecimal digits"));
      pos += 2;
      Expect(runs, pos, ':', "after its attribute");
      AppendField(bytes, *attr);
    }
    AppendField(bytes, RunChar(runs, pos, folds));
    Expect(runs, pos, '*', "after its character");
    const int count = RunCount(runs, pos);
    AppendField(bytes, uint8_t(count));
    cells += count;
  }
  if (cells == 0) throw NotationError("a cell line needs at least one run");
  if (cells > 255) throw NotationError(Str("the cell line has ", cells, " cells, more than 255"));
  return bytes;
}

std::string PlainString(std::string_view text, Folds& folds) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < text.size()) bytes += ConvertChar(text, pos, folds);
  return bytes;
}

int PlainWidth(std::string_view bytes) {
  int width = 0;
  for (char b : bytes) width += b == char(document::kTab) ? 8 : 1;
  return width;
}

}  // namespace packer::notation
