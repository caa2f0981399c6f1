/*
 * Packs small parsed documents and checks the stored lines, the offset words, the flags and the
 * byte counts, then the exact limit of the text block. The small cases compare with bytes written
 * out by hand. The last test takes the real document sources, chooses one table for all of them
 * and decodes every text line back, so it covers parsing, phrase choice and packing together.
 */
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
