// Tests of reading the reference table: the references of lines, what they name, and tables that
// point outside the text block.
#include "document/references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/package.h"
#include "harness.h"

namespace {

using document::kTextBytes;

class ReferencesTest : public ::testing::Test {
 protected:
  void TearDown() override { document::builtInPackage = {}; }

  void UseSource(const std::string& source) {
    harness::UsePackage(source);
    harness::StartClean();
  }

  // The package's own blocks with the table's offset and its first bytes changed.
  void UseRawTable(uint16_t at, const std::string& bytes) {
    header_.assign(document::kHeaderBytes, 0);
    text_.assign(kTextBytes, 0);
    text_[0] = document::kLineEnd;
    header_[document::offset::lineCount] = 1;
    header_[document::offset::referenceTable] = uint8_t(at);
    header_[document::offset::referenceTable + 1] = uint8_t(at >> 8);
    std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), kTextBytes - at), text_.begin() + at);
    document::builtInPackage = {header_.data(), text_.data()};
    harness::StartClean();
  }

  std::vector<uint8_t> header_;
  std::vector<uint8_t> text_;
};

TEST_F(ReferencesTest, EachLinesReferencesInTheOrderOfTheirText) {
  UseSource(
      "@text\n@section One\nnone\n{see Two}a{/see} {url https://x.org}b{/url}\nnone\n"
      "@section Two\n{url https://x.org}c{/url}\n");
  ASSERT_EQ(references::Count(), 3);
  const struct {
    int first, last;
    references::Range range;
  } cases[] = {{1, 1, {0, 0}}, {2, 2, {0, 2}}, {3, 3, {2, 2}}, {4, 4, {2, 3}}, {1, 4, {0, 3}}, {3, 9, {2, 3}}, {5, 9, {3, 3}}};
  for (const auto& c : cases) {
    const references::Range range = references::OnLines(c.first, c.last);
    EXPECT_EQ(range.first, c.range.first) << c.first << "-" << c.last;
    EXPECT_EQ(range.end, c.range.end) << c.first << "-" << c.last;
  }
  EXPECT_EQ(references::TargetLine(references::At(0)), 4);
  EXPECT_EQ(references::Address(references::At(0)), "");
  EXPECT_EQ(references::TargetLine(references::At(1)), 0);
  EXPECT_EQ(references::Address(references::At(1)), "https://x.org");
  EXPECT_EQ(references::At(2).target, references::At(1).target);  // one address stored once
  EXPECT_EQ(references::At(1).first, 2);
  EXPECT_EQ(references::At(1).end, 3);
}

TEST_F(ReferencesTest, ADocumentWithoutATableHasNoReferences) {
  UseSource("@text\n@section One\nplain\n");
  EXPECT_EQ(references::Count(), 0);
  EXPECT_TRUE(references::OnLines(1, 1).empty());
}

// A table read from a package that breaks the format gives what lies inside the text block and
// nothing beyond it.
TEST_F(ReferencesTest, ATablePastTheTextBlocksEndIsCutAtIt) {
  const std::string entry = std::string("\x01\x00\x00\x01\x02\xF0\xFB", 7);  // line 1, a link at FBF0h
  UseRawTable(kTextBytes - 1, "\x05");
  EXPECT_EQ(references::Count(), 0);
  UseRawTable(kTextBytes - 2 - 7, std::string("\xFF\x00", 2) + entry);
  EXPECT_EQ(references::Count(), 1);
  EXPECT_EQ(references::Address(references::At(0)), "");
  UseRawTable(kTextBytes - 2 - 7, std::string("\x01\x00", 2) + std::string("\x01\x00\x00\x01\x02\xFF\xFB", 7));
  EXPECT_EQ(references::Address(references::At(0)).size(), 0u);  // FBFFh: its length byte is the block's last
  const references::Reference section{1, 0, 1, document::ReferenceKind::kSection, 7};
  EXPECT_EQ(references::TargetLine(section), 0);  // no section 7
}

}  // namespace
