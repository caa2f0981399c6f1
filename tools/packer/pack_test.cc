#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/format.h"
#include "packer/packer.h"
#include "packer/packer_testing.h"

namespace packer {
namespace {

namespace off = document::offset;
using namespace std::string_literals;
using packer_testing::CodeOf;
using packer_testing::DecodeLine;
using packer_testing::StoredLine;
using packer_testing::TableWith;
using packer_testing::Word;

const PhraseTableBytes& SmallTable() {
  // "-C" and "[X" are in the table on purpose: they match the marks of special lines, which must
  // stay plain all the same. The table is built once, on first use.
  static const PhraseTableBytes table = TableWith({"the ", "he", "-C", "[X"});
  return table;
}

TEST(Pack, LaysOutLinesOffsetsAndFlags) {
  const Document doc = Parse("doc.txt",
                             "@margin 4\n@text\n"
                             "the theme\n"
                             "Café the \n"
                             "@cells 1F:x*13\n"
                             "\n"
                             "-C-the end\n");
  const Package p = Pack(doc, SmallTable());
  const char the = CodeOf(SmallTable(), "the ");
  const char he = CodeOf(SmallTable(), "he");
  // The stored lines take 6, 11, 7, 1 and 8 bytes with their CRs, which gives the offsets 0, 6,
  // 17, 24 and 25. The second line is literal because no phrase carries 82h, so its "the " stays
  // plain too.
  const std::string text = std::string{the, 't', he, 'm', 'e', '\r'} + "\x01" "Caf\x82 the \r" + "\x1B\x1Fx\0\0" "3\r"s + "\r" +
                           std::string{'-', 'C', '-', the, 'e', 'n', 'd', '\r'};
  // The length is passed because the text holds 00h bytes, which would end a C string early.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.text.data()), text.size()), text);
  EXPECT_EQ(p.text[text.size()], 0);
  EXPECT_EQ(Word(p, off::lineCount), 5);
  const int offsets[] = {0, 6, 17, 24, 25};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(Word(p, off::lineCount + 2 * n), offsets[n - 1]) << n;
  EXPECT_EQ(p.header[off::phraseCoded], 1);
  EXPECT_EQ(p.header[off::marginWidth], 4);
  EXPECT_EQ(p.header[0], 1);
  EXPECT_EQ(p.codedBytes, text.size());
  EXPECT_EQ(p.plainBytes, 10u + 10 + 7 + 1 + 11);
}

TEST(Pack, WithoutPhraseCodingStoresTheTextAsItStands) {
  const Document doc = Parse("doc.txt", "@phrases off\n@text\nthe theme\n{x:01}Café\n@literal the\n");
  const Package p = Pack(doc, SmallTable());
  EXPECT_EQ(p.header[off::phraseCoded], 0);
  EXPECT_EQ(StoredLine(p, 1), "the theme");
  EXPECT_EQ(StoredLine(p, 2), "\x01" "Caf\x82");
  EXPECT_EQ(StoredLine(p, 3), "the");
  // With no phrases and no literal marks both sums count the same bytes, each line's CR included.
  EXPECT_EQ(p.codedBytes, p.plainBytes);
}

TEST(Pack, CodesLinesWithCharacters127To254WhenThePhrasesCarryThem) {
  const PhraseTableBytes table = TableWith({"\x82 ", "he"});
  // The UTF-8 pair C3h A9h is "é", 82h in code page 437. Only the first line has the blank that
  // completes the phrase; the second falls back to literal, and the third is literal by request
  // although phrases could carry it.
  const Package p = Pack(Parse("doc.txt", "@text\nCaf\xC3\xA9 he\nCaf\xC3\xA9\n@literal Caf\xC3\xA9 he\n"), table);
  EXPECT_EQ(StoredLine(p, 1), std::string("Caf") + CodeOf(table, "\x82 ") + CodeOf(table, "he"));
  EXPECT_EQ(StoredLine(p, 2), "\x01" "Caf\x82");
  EXPECT_EQ(StoredLine(p, 3), "\x01" "Caf\x82 he");
}

// Lines of 255 plain bytes, each 256 with its CR: 252 of them fill the text block exactly.
std::string FullText(int lines) {
  std::string source = "@phrases off\n@text\n";
  // Phrase coding is off, so each line is stored at its full length: 252 times 256 is 64,512.
  for (int i = 0; i < lines; ++i) source += std::string(255, char('a' + i % 26)) + "\n";
  return source;
}

TEST(Pack, FillsTheTextBlockToItsLastByte) {
  const Package p = Pack(Parse("full.txt", FullText(252)), SmallTable());
  EXPECT_EQ(p.codedBytes, std::size_t(kTextBytes));
  EXPECT_EQ(p.text[kTextBytes - 1], document::kLineEnd);
}

TEST(Pack, RefusesTextOverTheBlockNamingTheLineThatDoesNotFit) {
  try {
    Pack(Parse("full.txt", FullText(253)), SmallTable());
    ADD_FAILURE() << "no error";
  } catch (const PackError& e) {
    EXPECT_EQ(e.file, "full.txt");
    EXPECT_EQ(e.line, 2 + 253);
    EXPECT_NE(std::string(e.what()).find("64,512 bytes"), std::string::npos) << e.what();
  }
}

// The bytes of the text block from `at`, `count` of them.
std::string TextBytesAt(const Package& p, std::size_t at, std::size_t count) {
  return {reinterpret_cast<const char*>(p.text.data()) + at, count};
}

TEST(Pack, ReferencesGoIntoATableBehindTheLastLine) {
  const Document doc = Parse("doc.txt",
                             "@text\n"
                             "@section Intro\n"
                             "{tab}{b}{see Keys}keys the{/see} {url https://x.org}site{/url}\n"
                             "@section Keys\n"
                             "{url mailto:a@x.org}mail{/url} {url https://x.org}again{/url}\n");
  const Package p = Pack(doc, SmallTable());
  const std::size_t at = Word(p, off::referenceTable);
  EXPECT_EQ(at, p.codedBytes);
  EXPECT_EQ(p.text[at - 1], document::kLineEnd);
  const std::size_t addresses = at + 2 + 4 * document::kReferenceEntryBytes;
  const auto word = [](std::size_t v) { return std::string{char(v), char(v >> 8)}; };
  // line, first, end, kind, target: positions in the plain text with markup kept, a TAB 8 wide
  const std::string expected = word(4) +
                               word(1) + "\x09\x11\x01" + word(2) +
                               word(1) + "\x12\x16\x02" + word(addresses) +
                               word(2) + "\x00\x04\x02"s + word(addresses + 14) +
                               word(2) + "\x05\x0A\x02" + word(addresses) +
                               "\x0Dhttps://x.org" "\x0Emailto:a@x.org";
  EXPECT_EQ(TextBytesAt(p, at, expected.size() + 1), expected + '\0');
  // The phrase "the " stands in the line no more: it would reach across the reference's end.
  EXPECT_EQ(DecodeLine(p, SmallTable(), 1), doc.lines[0].bytes);
  EXPECT_EQ(StoredLine(p, 1).find(CodeOf(SmallTable(), "the ")), std::string_view::npos);
}

TEST(Pack, WithoutReferencesNothingFollowsTheLastLine) {
  const Package p = Pack(Parse("doc.txt", "@text\n@section A\nthe {{see A}}\n"), SmallTable());
  EXPECT_EQ(Word(p, off::referenceTable), 0);
  for (std::size_t at = p.codedBytes; at < std::size_t(kTextBytes); ++at) ASSERT_EQ(p.text[at], 0) << at;
}

TEST(Pack, RefusesATableThatDoesNotFitBehindTheText) {
  std::string source = FullText(251);
  source += "{url https://x.org}" + std::string(200, 'z') + "{/url}" + "{url https://" + std::string(240, 'y') + "}z{/url}\n";
  try {
    Pack(Parse("full.txt", source), SmallTable());
    ADD_FAILURE() << "no error";
  } catch (const PackError& e) {
    EXPECT_EQ(e.line, 0);
    EXPECT_NE(std::string(e.what()).find("reference table"), std::string::npos) << e.what();
  }
}

// A header without its line offsets, which follow the lengths that the lines are coded to.
std::array<uint8_t, kHeaderBytes> WithoutLineOffsets(std::array<uint8_t, kHeaderBytes> header) {
  std::fill_n(header.begin() + off::lineCount + 2, 2 * document::kMaxLines, 0);
  return header;
}

// A source without its references and links: their braces taken out, their text left.
std::string WithoutReferences(std::string source) {
  for (std::string_view open : {"{see ", "{url "}) {
    for (std::size_t at; (at = source.find(open)) != std::string::npos;) source.erase(at, source.find('}', at) - at + 1);
  }
  for (std::string_view close : {"{/see}", "{/url}"}) {
    for (std::size_t at; (at = source.find(close)) != std::string::npos;) source.erase(at, close.size());
  }
  return source;
}

// The documents' references change nothing but their own package, and that only by the table and
// the phrases that would have reached across a reference's end: the phrase table is the one the
// text alone gives, the other packages are byte for byte those of the text alone, and every line
// decodes to the same bytes.
TEST(Pack, TheDocumentsReferencesChangeOnlyTheirTable) {
  std::vector<Document> docs, bare;
  for (const char* name : {"bookview.txt", "formview.txt", "agentview.txt"}) {
    const auto source = packer_testing::PackagesSource(name);
    if (!source) GTEST_SKIP() << "no document sources in " << PACKAGES_DIR;
    docs.push_back(Parse(name, *source));
    bare.push_back(Parse(name, WithoutReferences(*source)));
  }
  const PhraseTableBytes table = ChoosePhrases(docs);
  ASSERT_EQ(table, ChoosePhrases(bare));
  for (std::size_t d = 0; d < docs.size(); ++d) {
    SCOPED_TRACE(docs[d].file);
    Package p = Pack(docs[d], table);
    const Package q = Pack(bare[d], table);
    ASSERT_EQ(Word(q, off::referenceTable), 0);
    bool referenced = false;
    for (const SourceLine& line : docs[d].lines) referenced = referenced || !line.references.empty();
    EXPECT_EQ(Word(p, off::referenceTable) != 0, referenced);
    for (std::size_t n = 1; n <= docs[d].lines.size(); ++n) EXPECT_EQ(DecodeLine(p, table, int(n)), DecodeLine(q, table, int(n))) << n;
    if (!referenced) {
      EXPECT_EQ(p.header, q.header);
      EXPECT_EQ(p.text, q.text);
      continue;
    }
    p.header[off::referenceTable] = p.header[off::referenceTable + 1] = 0;
    EXPECT_EQ(WithoutLineOffsets(p.header), WithoutLineOffsets(q.header));
  }
}

// Every line of the real documents, packed with the table chosen for all of them, decodes back to
// its bytes, and no coding changes what kind of line it is.
TEST(Pack, RealDocumentsDecodeBackToEveryLine) {
  std::vector<Document> docs;
  for (const char* name : {"bookview.txt", "formview.txt", "agentview.txt"}) {
    // A source that cannot be had is left out; the test is skipped only when none is found.
    if (const auto source = packer_testing::PackagesSource(name)) docs.push_back(Parse(name, *source));
  }
  if (docs.empty()) GTEST_SKIP() << "no document sources in " << PACKAGES_DIR;
  const PhraseTableBytes table = ChoosePhrases(docs);
  for (const Document& doc : docs) {
    const Package p = Pack(doc, table);
    ASSERT_EQ(Word(p, off::lineCount), doc.lines.size());
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
      const SourceLine& line = doc.lines[i];
      const int n = int(i + 1);
      const std::string_view stored = StoredLine(p, n);
      SCOPED_TRACE(doc.file + ":" + std::to_string(line.sourceLine));
      if (line.cell) {
        // Cell lines are never phrase-coded, so they are compared as stored, without decoding.
        EXPECT_EQ(stored, line.bytes);
        continue;
      }
      EXPECT_EQ(DecodeLine(p, table, n), line.bytes);
      // Without phrase coding a leading 01h is an ordinary character, so the flag must be checked
      // before taking it for the mark.
      const bool marked = doc.phraseCoded && !stored.empty() && uint8_t(stored[0]) == document::kLiteralMark;
      const std::string_view raw = marked ? stored.substr(1) : stored;
      if (line.bytes.starts_with("-C-")) {
        EXPECT_TRUE(raw.starts_with("-C-"));
      }
      if (line.bytes.starts_with("[X")) {
        // Without a "]" the search gives npos, and adding 1 wraps it to 0, so the comparison below
        // is between empty strings.
        const std::size_t tag = line.bytes.find(']') + 1;
        EXPECT_EQ(raw.substr(0, tag), line.bytes.substr(0, tag));
      }
      if (!stored.empty()) {
        // A text line starting with one of these two bytes would be read as a cell line.
        EXPECT_NE(uint8_t(stored[0]), document::kCellLineAttrs);
        EXPECT_NE(uint8_t(stored[0]), document::kCellLinePlain);
        if (marked && !line.literal) {
          // stored literally only because the phrases do not carry all its characters 127 to 254
          EXPECT_TRUE(std::any_of(line.bytes.begin(), line.bytes.end(), [](char c) { return uint8_t(c) >= 0x7F && uint8_t(c) <= 0xFE; }));
        }
        if (line.literal) {
          EXPECT_EQ(uint8_t(stored[0]), document::kLiteralMark);
        }
      }
    }
  }
}

}  // namespace
}  // namespace packer
