/*
 * Checks the table ChoosePhrases returns in three ways: its form, its repeatability, and how short
 * the documents become when Pack uses it. Documents supplies a built-in prose text plus whichever
 * package sources can be found, so what some tests measure depends on the machine.
 * ExpectValidTable judges the form, while FrequencyTable builds a simpler rival table whose result
 * CodedBytes sets against that of the chosen one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/format.h"
#include "packer/packer.h"
#include "packer/packer_testing.h"

namespace packer {
namespace {

// The page-break character is set to | here, which leaves the ~ in the last line as ordinary text
// that phrases may hold.
const std::string kProse =
    "@page-break |\n@text\n"
    "The viewer shows the document on the screen, and the reader moves through the text\n"
    "with the keys. The section menu lists the sections of the document; the reader\n"
    "chooses one of them and the viewer shows its first page. Searching for a word\n"
    "finds the next line that holds it, in the whole document or in the section.\n"
    "{b}Printing{/b} sends the text to the printer, one page after another; sending\n"
    "writes the same lines to a file.\tThe ~ is an ordinary character here.\n";

std::vector<Document> Documents() {
  std::vector<Document> docs{Parse("prose.txt", kProse)};
  for (const char* name : {"bookview.txt", "formview.txt", "agentview.txt"}) {
    if (const auto source = packer_testing::PackagesSource(name)) docs.push_back(Parse(name, *source));
  }
  return docs;
}

// Every entry has the length its place demands, holds only characters from 20h up that are not a
// page-break character, and appears once.
void ExpectValidTable(const PhraseTableBytes& table, const std::set<uint8_t>& pageBreaks) {
  // The quotas for lengths 6 down to 2 add up to 5 + 19 + 24 + 38 + 42 = 128, so k walks through
  // entries 0 to 127 and entry 5 is the first of length 5.
  const int lengths[] = {6, 5, 4, 3, 2};
  const int quotas[] = {5, 19, 24, 38, 42};
  std::set<std::string> seen;
  int k = 0;
  for (int cls = 0; cls < 5; ++cls) {
    for (int i = 0; i < quotas[cls]; ++i, ++k) {
      ASSERT_EQ(table[k][0], lengths[cls]) << "entry " << k;
      const std::string phrase(table[k].begin() + 1, table[k].begin() + 1 + table[k][0]);
      for (char c : phrase) {
        EXPECT_TRUE(uint8_t(c) >= 0x20 && !pageBreaks.contains(uint8_t(c))) << "entry " << k;
      }
      // Byte 0 holds the length, so a phrase of 3 fills bytes 1 to 3 and the bytes from 4 on must
      // be zero.
      for (std::size_t j = phrase.size() + 1; j < table[k].size(); ++j) EXPECT_EQ(table[k][j], 0) << "entry " << k;
      EXPECT_TRUE(seen.insert(phrase).second) << "twice: " << phrase;
    }
  }
}

TEST(ChoosePhrases, FillsEveryQuotaWithValidPhrases) {
  const std::vector<Document> docs = Documents();
  // One table serves all the documents together, so a phrase may hold the page-break character of
  // none of them.
  std::set<uint8_t> pageBreaks{'|'};
  if (docs.size() > 1) pageBreaks.insert('~');  // the real documents break pages at '~'
  ExpectValidTable(ChoosePhrases(docs), pageBreaks);
}

TEST(ChoosePhrases, GivesAFullTableEvenWithoutText) {
  ExpectValidTable(ChoosePhrases({}), {});
  ExpectValidTable(ChoosePhrases({Parse("tiny.txt", "@text\nab ab ab\n")}), {'~'});
  ExpectValidTable(ChoosePhrases({Parse("off.txt", "@phrases off\n@text\nthe the the the\n")}), {'~'});
}

TEST(ChoosePhrases, DocumentsWithoutPhraseCodingDoNotSway) {
  const Document prose = Parse("prose.txt", kProse);
  const Document off = Parse("off.txt", "@phrases off\n@text\nzzzzzz qqqqqq zzzzzz qqqqqq zzzzzz qqqqqq\n");
  // Runs of z and q would rank high if the second document were counted, so equal tables show that
  // it was left out.
  EXPECT_EQ(ChoosePhrases({prose}), ChoosePhrases({prose, off}));
}

TEST(ChoosePhrases, SameSourcesGiveTheSameBytes) {
  const std::vector<Document> first = Documents();
  const std::vector<Document> second = Documents();
  const PhraseTableBytes table = ChoosePhrases(first);
  ASSERT_EQ(table, ChoosePhrases(second));
  for (std::size_t i = 0; i < first.size(); ++i) {
    const Package a = Pack(first[i], table);
    const Package b = Pack(second[i], table);
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(PackageSource(a), PackageSource(b));
  }
}

// The table a plain pick makes: for each length the substrings with most occurrences times
// length less one, counted in the text lines.
PhraseTableBytes FrequencyTable(const std::vector<Document>& docs) {
  std::map<std::string, long> counts;
  for (const Document& doc : docs) {
    for (const SourceLine& line : doc.lines) {
      if (line.cell || line.literal) continue;
      // Each start position counts by itself, so overlapping occurrences add up: aaaa gives aa
      // three times, though a coded line could use it only twice.
      for (std::size_t i = 0; i < line.bytes.size(); ++i) {
        for (std::size_t length = 2; length <= 6 && i + length <= line.bytes.size(); ++length) {
          const std::string phrase = line.bytes.substr(i, length);
          if (std::all_of(phrase.begin(), phrase.end(), [](char c) { return c >= ' ' && c < '~'; })) ++counts[phrase];
        }
      }
    }
  }
  std::vector<std::string> phrases;
  const int quotas[] = {5, 19, 24, 38, 42};
  for (int cls = 0; cls < 5; ++cls) {
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& [phrase, count] : counts) {
      // The score is negated so that the ascending sort puts the highest first, with equal scores
      // in order of the phrase. A phrase of 4 seen 10 times gets -30.
      if (int(phrase.size()) == 6 - cls) ranked.emplace_back(-count * long(phrase.size() - 1), phrase);
    }
    std::sort(ranked.begin(), ranked.end());
    for (int i = 0; i < quotas[cls] && i < int(ranked.size()); ++i) phrases.push_back(ranked[i].second);
  }
  return packer_testing::TableWith(phrases);
}

std::size_t CodedBytes(const std::vector<Document>& docs, const PhraseTableBytes& table) {
  std::size_t total = 0;
  for (const Document& doc : docs) total += Pack(doc, table).codedBytes;
  return total;
}

TEST(ChoosePhrases, CodesFarShorterThanAPickByFrequency) {
  const std::vector<Document> docs = Documents();
  // Both tables are measured on the documents they were made from. If the frequency table codes
  // them to 10000 bytes, the chosen one must stay below 9300.
  EXPECT_LT(double(CodedBytes(docs, ChoosePhrases(docs))), 0.93 * double(CodedBytes(docs, FrequencyTable(docs))));
}

TEST(ChoosePhrases, CodesTheManualToAtMost55PercentOfItsPlainText) {
  std::vector<Document> docs;
  for (const char* name : {"bookview.txt", "formview.txt", "agentview.txt"}) {
    if (const auto source = packer_testing::PackagesSource(name)) docs.push_back(Parse(name, *source));
  }
  // The names are tried in a fixed order and a missing source is passed over, so the manual was
  // found only if it stands first.
  if (docs.empty() || docs[0].file != "bookview.txt") GTEST_SKIP() << "no manual in " << PACKAGES_DIR;
  const Package manual = Pack(docs[0], ChoosePhrases(docs));
  EXPECT_LE(double(manual.codedBytes), 0.55 * double(manual.plainBytes)) << manual.codedBytes << " of " << manual.plainBytes;
}

}  // namespace
}  // namespace packer
