// Building a package: every line coded and laid out in the text block, the offsets in the header.
#include <algorithm>
#include <iomanip>
#include <map>

#include "document/format.h"
#include "packer/line_coding.h"
#include "packer/message.h"
#include "packer/notation.h"
#include "packer/packer.h"

namespace packer {

namespace {

// The bytes where the line's references begin and end.
std::vector<std::size_t> Cuts(const SourceLine& line) {
  // A flat list, two positions for each reference: references at 4 to 13 and 14 to 20 give 4, 13,
  // 14, 20. The encoder gets them so that no phrase reaches across a reference's edge.
  std::vector<std::size_t> cuts;
  for (const SourceReference& reference : line.references) cuts.insert(cuts.end(), {reference.first, reference.end});
  return cuts;
}

// The bytes a line is stored as, without its CR: a text line phrase-coded where it can be, else
// behind the literal mark.
std::string StoredLine(const Document& doc, const SourceLine& line, const coding::Matcher& matcher) {
  // This comes before the literal test, so a literal line in a document without phrase coding gets
  // no mark in front.
  if (line.cell || !doc.phraseCoded) return line.bytes;
  if (!line.literal) {
    // No value means that the phrases cannot carry this line; it then falls through to the literal
    // form, one byte longer than the plain line.
    if (std::optional<std::string> coded = coding::EncodeLine(line.bytes, matcher, Cuts(line))) return *std::move(coded);
  }
  return char(document::kLiteralMark) + line.bytes;
}

template <std::size_t N>
void PutWord(std::array<uint8_t, N>& block, std::size_t at, std::size_t value) {
  // Low byte first. Bits above the sixteenth are dropped, so the value must be below 65,536;
  // offsets into the text block are, as it holds 64,512 bytes.
  block[at] = uint8_t(value);
  block[at + 1] = uint8_t(value >> 8);
}

// The reference table's bytes when it starts at `at` in the text block: the count, the entries,
// then every address once.
std::string ReferenceTable(const Document& doc, std::size_t at) {
  std::string entries, addresses;
  std::map<std::string, std::size_t> addressAt;
  std::size_t count = 0;
  // The references are counted first because the addresses lie behind the entries, and an entry
  // needs its address's position before the later entries exist.
  for (const SourceLine& line : doc.lines) count += line.references.size();
  const std::size_t addressesAt = at + 2 + count * document::kReferenceEntryBytes;
  const auto word = [](std::string& out, std::size_t value) { out += {char(value), char(value >> 8)}; };
  word(entries, count);
  for (std::size_t n = 0; n < doc.lines.size(); ++n) {
    const SourceLine& line = doc.lines[n];
    for (const SourceReference& reference : line.references) {
      // A section reference stores its section's number here, a link the position of its address.
      std::size_t target = std::size_t(reference.section);
      if (reference.kind == document::ReferenceKind::kLink) {
        // Positions count from the start of the text block, not of the table. A new address takes
        // the current end of the list; a repeated one gets the position found before and adds
        // nothing.
        const auto [found, added] = addressAt.try_emplace(reference.target, addressesAt + addresses.size());
        if (added) addresses += char(reference.target.size()) + reference.target;
        target = found->second;
      }
      word(entries, n + 1);
      // Positions are stored as widths, not byte indexes: behind a TAB and one markup byte the
      // text starts at 8 + 1 = 9. Each goes into a single byte.
      entries += char(notation::PlainWidth(std::string_view(line.bytes).substr(0, reference.first)));
      entries += char(notation::PlainWidth(std::string_view(line.bytes).substr(0, reference.end)));
      entries += char(reference.kind);
      word(entries, target);
    }
  }
  // Without references even the zero count is left out, and Pack then writes no table offset.
  return count == 0 ? std::string() : entries + addresses;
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
    // The 1 is for the line's CR. Checking before the copy keeps the writes inside the block, and
    // a text that fills it exactly is accepted.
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
  // Built only now, since its address positions depend on where the coded text ends. The table is
  // not counted in codedBytes.
  const std::string references = ReferenceTable(doc, at);
  if (at + references.size() > std::size_t(kTextBytes)) {
    throw PackError(doc.file, 0, Str("the text and its reference table are over 64,512 bytes once coded (", at + references.size(), " bytes)"));
  }
  if (!references.empty()) {
    // The offset is never 0 when a table exists, as the line holding the reference comes before
    // it.
    PutWord(package.header, document::offset::referenceTable, at);
    std::copy(references.begin(), references.end(), package.text.begin() + at);
  }
  return package;
}

std::string SizeReport(const Document& document, const Package& package) {
  const std::size_t lines = document.lines.size();
  // A document without lines has 0 plain bytes and shows "-" instead of a division by zero; 33
  // coded of 39 plain bytes shows 84.6%.
  const std::string percent =
      package.plainBytes == 0
          ? "-"
          : Str(std::fixed, std::setprecision(1), 100.0 * double(package.codedBytes) / double(package.plainBytes), "%");
  return Str(document.file, ": ", lines, lines == 1 ? " line, " : " lines, ", package.plainBytes, " bytes plain, ",
             package.codedBytes, " bytes coded (", percent, ")\n");
}

}  // namespace packer
