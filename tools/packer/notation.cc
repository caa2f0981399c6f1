// Text-line braces, cell runs and character conversion of the document sources.
#include "packer/notation.h"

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

std::string TextBytes(std::string_view text, Folds& folds) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '{') {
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
  return bytes;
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
