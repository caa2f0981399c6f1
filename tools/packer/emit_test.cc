/*
 * Checks that the generated C++ sources carry the exact bytes they were made from, by reading the
 * numbers back from the text without compiling it. For a package, ListAfter collects the numbers
 * of each block's brace list and ExpectListHolds compares them with the packed block. For the
 * phrase table, the expected text of each entry is built and compared in table order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packer/packer.h"
#include "packer/packer_testing.h"

namespace packer {
namespace {

// The numbers of the brace list that follows `name` in a generated source.
std::vector<int> ListAfter(const std::string& source, const std::string& name) {
  std::size_t pos = source.find('{', source.find(name));
  // The first closing brace ends the list, so this suits only lists without nested braces.
  const std::size_t end = source.find('}', pos);
  std::vector<int> numbers;
  while (++pos < end) {
    if (isdigit(uint8_t(source[pos]))) {
      std::size_t used = 0;
      numbers.push_back(std::stoi(source.substr(pos), &used));
      // Moves to the number's last digit, as the loop itself steps on: for "12, 7" stoi uses 2
      // characters and pos ends on the "2".
      pos += used - 1;
    }
  }
  return numbers;
}

// A list may be shorter than its block: C++ fills the remaining elements with zero, so the block
// must be zero there.
template <std::size_t N>
void ExpectListHolds(const std::vector<int>& list, const std::array<uint8_t, N>& block) {
  ASSERT_LE(list.size(), N);
  for (std::size_t i = 0; i < N; ++i) EXPECT_EQ(i < list.size() ? list[i] : 0, block[i]) << i;
}

TEST(PackageSource, DefinesTheBuiltInPackageWithBothBlocksExactly) {
  const Document doc = Parse("doc.txt", "@title T\n@print printer\n@text\nthe text\n@cells 07:{x:00}*1\n");
  const Package p = Pack(doc, packer_testing::TableWith({"th", "e "}));
  const std::string source = PackageSource(p);
  EXPECT_NE(source.find("#include \"document/package.h\""), std::string::npos);
  EXPECT_NE(source.find("document::PackageImage document::builtInPackage{header, text};"), std::string::npos);
  ExpectListHolds(ListAfter(source, "header[document::kHeaderBytes] ="), p.header);
  ExpectListHolds(ListAfter(source, "text[document::kTextBytes] ="), p.text);
}

TEST(PhraseTableSource, DefinesTheTableEntryByEntry) {
  // The phrase "{}" must appear as the numbers 123 and 125, so its braces cannot upset the search
  // for entry bounds.
  const PhraseTableBytes table = packer_testing::TableWith({"abcdef", "ab", "{}"});
  const std::string source = PhraseTableSource(table);
  EXPECT_NE(source.find("#include \"document/package.h\""), std::string::npos);
  EXPECT_NE(source.find("const document::PhraseTableArray table{{"), std::string::npos);
  EXPECT_NE(source.find("const document::PhraseTableArray& document::PhraseTable = table;"), std::string::npos);
  // Steps past the 7 characters of "table{{", so the next brace found opens the first entry.
  std::size_t pos = source.find("table{{") + 7;
  for (const auto& entry : table) {
    pos = source.find("{", pos);
    const std::size_t end = source.find("}", pos);
    std::string expected = "{";
    for (std::size_t i = 0; i < entry.size(); ++i) expected += (i ? ", " : "") + std::to_string(entry[i]);
    EXPECT_EQ(source.substr(pos, end - pos), expected);
    pos = end;
  }
}

}  // namespace
}  // namespace packer
