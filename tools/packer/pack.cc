// Building a package: every line coded and laid out in the text block, the offsets in the header.
#include <algorithm>
#include <iomanip>

#include "document/format.h"
#include "packer/line_coding.h"
#include "packer/message.h"
#include "packer/packer.h"

namespace packer {

namespace {

// The bytes a line is stored as, without its CR: a text line phrase-coded where it can be, else
// behind the literal mark.
std::string StoredLine(const Document& doc, const SourceLine& line, const coding::Matcher& matcher) {
  // Cell lines are recognised by their own first byte, and without phrase coding the literal mark
  // has no meaning, so neither gets one, even for a line marked literal.
  if (line.cell || !doc.phraseCoded) return line.bytes;
  if (!line.literal) {
    if (std::optional<std::string> coded = coding::EncodeLine(line.bytes, matcher)) return *std::move(coded);
  }
  return char(document::kLiteralMark) + line.bytes;
}

// Stores a word low byte first: 64,512 (FC00h) becomes 00h FCh. Higher bits are dropped, so the
// value must be below 65,536.
void PutWord(std::array<uint8_t, kHeaderBytes>& header, int at, std::size_t value) {
  header[at] = uint8_t(value);
  header[at + 1] = uint8_t(value >> 8);
}

}  // namespace

Package Pack(const Document& doc, const PhraseTableBytes& table) {
  Package package;
  package.header = doc.header;
  const coding::Matcher matcher = coding::MakeMatcher(table, doc.header[document::offset::pageBreakChar]);
  std::size_t at = 0;
  for (std::size_t n = 0; n < doc.lines.size(); ++n) {
    const SourceLine& line = doc.lines[n];
    const std::string stored = StoredLine(doc, line, matcher);
    // The extra 1 is the line's CR. Testing before the copy keeps it inside the block, and a text
    // that ends exactly on the last byte still fits.
    if (at + stored.size() + 1 > std::size_t(kTextBytes)) {
      throw PackError(doc.file, line.sourceLine, Str("the text is over 64,512 bytes once coded (line ", n + 1, " of the document does not fit)"));
    }
    PutWord(package.header, document::offset::lineCount + 2 * int(n + 1), at);
    std::copy(stored.begin(), stored.end(), package.text.begin() + at);
    at += stored.size();
    package.text[at++] = document::kLineEnd;
    package.plainBytes += line.bytes.size() + 1;
  }
  PutWord(package.header, document::offset::lineCount, doc.lines.size());
  package.header[document::offset::phraseCoded] = doc.phraseCoded ? 1 : 0;
  package.codedBytes = at;
  return package;
}

std::string SizeReport(const Document& document, const Package& package) {
  const std::size_t lines = document.lines.size();
  // A document without lines has 0 plain bytes, and the dash avoids dividing by it. Otherwise 50
  // coded bytes of 80 plain give 62.5%; both sums count each line's CR.
  const std::string percent =
      package.plainBytes == 0
          ? "-"
          : Str(std::fixed, std::setprecision(1), 100.0 * double(package.codedBytes) / double(package.plainBytes), "%");
  return Str(document.file, ": ", lines, lines == 1 ? " line, " : " lines, ", package.plainBytes, " bytes plain, ",
             package.codedBytes, " bytes coded (", percent, ")\n");
}

}  // namespace packer
