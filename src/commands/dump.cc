// The document as text: each line decoded as output decodes it, its characters written through a
// table of their glyphs in the display's character set, into blocks of about 64 KB; or in UTF-8,
// into one text of a given size.
#include "commands/dump.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "commands/range.h"
#include "document/decode.h"
#include "document/package.h"
#include "platform/cp437.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "view/view_state.h"

namespace dump {

namespace {

constexpr std::size_t kGlyphRoom = 4;  // the longest glyph is 3 bytes of UTF-8
constexpr char kNewPage = '\f';
constexpr char kLineEnd = '\n';
constexpr std::size_t kBlockBytes = 64 * 1024;
// The most that one line can take: the margin, every character at the glyph's room, the line end.
constexpr std::size_t kLineRoom =
    bios::kColumns + std::tuple_size_v<decltype(decode::PlainLine::chars)> * kGlyphRoom + 1;

// A character as the text writes it.
struct Glyph {
  std::array<char, kGlyphRoom> bytes{};
  uint8_t length = 0;
};
using GlyphTable = std::array<Glyph, 256>;

Glyph GlyphOf(std::string_view text) {
  Glyph glyph;
  glyph.length = static_cast<uint8_t>(std::min(text.size(), kGlyphRoom));
  std::copy_n(text.begin(), glyph.length, glyph.bytes.begin());
  return glyph;
}

// The characters of a cell line as the display's set writes them; those of a text line the same,
// but the markup codes as nothing and the form feed and the page-break character as a form feed.
struct Glyphs {
  GlyphTable cellLine;
  GlyphTable textLine;
};

// The glyphs of a character set: the display's (dos::TextGlyph) or UTF-8's (cp437::ToUtf8).
using GlyphSet = std::string_view (*)(uint8_t code);

Glyphs ReadGlyphs(GlyphSet set = dos::TextGlyph) {
  Glyphs glyphs;
  for (int code = 0; code < 256; ++code) glyphs.cellLine[code] = GlyphOf(set(static_cast<uint8_t>(code)));
  glyphs.textLine = glyphs.cellLine;
  for (const uint8_t code : document::kMarkupCodes) glyphs.textLine[code] = Glyph{};
  const Glyph newPage = GlyphOf({&kNewPage, 1});
  glyphs.textLine[document::kFormFeed] = newPage;
  glyphs.textLine[document::PageBreakChar()] = newPage;
  return glyphs;
}

// Every glyph's room is copied and the end moved by its length: the block keeps kGlyphRoom to spare.
char* PutChars(std::string_view chars, const GlyphTable& table, char* out) {
  for (const char c : chars) {
    const Glyph& glyph = table[static_cast<uint8_t>(c)];
    std::memcpy(out, glyph.bytes.data(), kGlyphRoom);
    out += glyph.length;
  }
  return out;
}

// Line n's text at out, which has kLineRoom bytes; the end of what was put there.
char* PutLine(int n, const Glyphs& glyphs, char* out) {
  decode::PlainLine plain;
  if (!range::DecodeOutputText(n, plain)) return out;
  std::string_view text = plain.text();
  if (plain.cellLine) {
    out = PutChars(text, glyphs.cellLine, out);
  } else {
    const std::string_view margin = document::MarginBlanks();
    out = std::copy(margin.begin(), margin.end(), out);
    text.remove_prefix(document::HiddenPrefixLength(text));
    out = PutChars(text, glyphs.textLine, out);
  }
  *out++ = kLineEnd;
  return out;
}

// The title of section k without its trailing blanks, in the display's set.
std::string TitleText(int k, const GlyphTable& table) {
  std::string_view title = document::SectionTitle(k);
  while (title.ends_with(' ')) title.remove_suffix(1);
  std::string text(title.size() * kGlyphRoom + kGlyphRoom, '\0');
  text.resize(static_cast<std::size_t>(PutChars(title, table, text.data()) - text.data()));
  return text;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool BeginsCaseBlind(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool IsNumber(std::string_view word) {
  return !word.empty() && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
}

// The section of that number; 0 when the document has none.
int NumberedSection(std::string_view digits) {
  int number = 0;
  for (const char c : digits) {
    number = number * 10 + (c - '0');
    if (number > SectionCount()) return 0;
  }
  return number;
}

}  // namespace

void WriteLines(int first, int last) {
  const Glyphs glyphs = ReadGlyphs();
  std::array<char, kBlockBytes + kLineRoom + kGlyphRoom> block;
  char* end = block.data();
  for (int n = first; n <= last; ++n) {
    end = PutLine(n, glyphs, end);
    if (end - block.data() < static_cast<std::ptrdiff_t>(kBlockBytes)) continue;
    dos::WriteText({block.data(), static_cast<std::size_t>(end - block.data())});
    end = block.data();
  }
  dos::WriteText({block.data(), static_cast<std::size_t>(end - block.data())});
}

Utf8Lines LinesInUtf8(int first, int last, std::size_t limit) {
  const Glyphs glyphs = ReadGlyphs(cp437::ToUtf8);
  Utf8Lines result;
  std::array<char, kLineRoom + kGlyphRoom> line;
  for (int n = first; n <= last; ++n) {
    const auto length = static_cast<std::size_t>(PutLine(n, glyphs, line.data()) - line.data());
    if (length == 0) continue;  // a line that printing leaves out
    if (result.linesLeftOut == 0 && result.text.size() + length <= limit) {
      result.text.append(line.data(), length);
      ++result.lines;
    } else {
      ++result.linesLeftOut;
    }
  }
  return result;
}

void WriteSection(int k) { WriteLines(document::SectionStart(k), view_state::SectionLast(k)); }

int SectionCount() { return std::min(document::SectionCount(), document::SectionStartCount()); }

int FindSection(std::string_view word) {
  if (IsNumber(word)) return NumberedSection(word);
  if (word.empty()) return 0;
  const GlyphTable table = ReadGlyphs().cellLine;
  for (int k = 1; k <= SectionCount(); ++k) {
    if (BeginsCaseBlind(TitleText(k, table), word)) return k;
  }
  return 0;
}

std::string SectionList() {
  const GlyphTable table = ReadGlyphs().cellLine;
  std::string list;
  for (int k = 1; k <= SectionCount(); ++k) {
    list += (k < 10 ? " " : "") + std::to_string(k) + "  " + TitleText(k, table) + "\n";
  }
  return list;
}

}  // namespace dump
