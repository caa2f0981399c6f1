/*
 * Checks the line coder against small hand-made phrase tables, where the best coding can be worked
 * out by hand. Each EncodeLine test builds a table, turns it into a Matcher for a given page-break
 * character and compares the coded line with expected codes, or expands it again with Expand. The
 * cases cover the choice of phrases, the bytes that must stay plain, the characters that only a
 * phrase can carry, and cuts that no phrase may cross.
 */
#include "packer/line_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "packer/packer_testing.h"

namespace packer::coding {
namespace {

using packer_testing::CodeOf;
using packer_testing::TableWith;

// Expands phrase codes back, as every decoder of a coded line does.
std::string Expand(std::string_view coded, const PhraseTableBytes& table) {
  std::string plain;
  for (char ch : coded) {
    const uint8_t b = uint8_t(ch);
    if (b >= document::kFirstPhraseCode && b <= document::kLastPhraseCode) {
      const auto& entry = table[b - document::kFirstPhraseCode];
      // Byte 0 of an entry is the length, so the characters start one byte further on.
      plain.append(reinterpret_cast<const char*>(entry.data()) + 1, entry[0]);
    } else {
      plain += ch;
    }
  }
  return plain;
}

TEST(EncodeLine, TheShortestCodingBeatsLongestMatchFirst) {
  // Longest match first takes "abcd" and leaves "efghi" plain: 6 bytes. "abc" + "defghi" is 2.
  const PhraseTableBytes table = TableWith({"abcd", "abc", "defghi"});
  const Matcher m = MakeMatcher(table, '~');
  const std::string coded = EncodeLine("abcdefghi", m).value();
  const std::string shortest{CodeOf(table, "abc"), CodeOf(table, "defghi")};
  EXPECT_EQ(coded, shortest);
}

TEST(EncodeLine, KeepsTheBytesThatMarkALineKindPlain) {
  // These phrases match inside or across the markers, so a coder that ignored the plain start
  // would use them.
  const PhraseTableBytes table = TableWith({"-C", "C-", "[X", "X:", "go]", "Label", "ab"});
  const Matcher m = MakeMatcher(table, '~');
  const struct {
    std::string_view line;
    std::string_view plainPrefix;
  } cases[] = {
      {"-C-ab", "-C-"},
      {"[Xgo]Label", "[Xgo]"},
      {"[X:ab]ab", "[X:ab]"},
      {"-Cab", ""},  // not a screen-only line: codes may start it
  };
  for (const auto& c : cases) {
    const std::string coded = EncodeLine(c.line, m).value();
    EXPECT_TRUE(coded.starts_with(c.plainPrefix)) << c.line;
    EXPECT_EQ(Expand(coded, table), c.line);
    // Strictly shorter: the part after the marker really was coded, so the prefix did not stay
    // plain merely because no phrase was used.
    EXPECT_LT(coded.size(), c.line.size()) << c.line;
  }
}

TEST(EncodeLine, PhrasesNeverCoverMarkupTabsOrThePageBreak) {
  // Such phrases could exist in a table made elsewhere; the coder must not use them.
  PhraseTableBytes table = TableWith({"a~", "b|", "ab"});
  // Written straight into the table: a length, then up to six characters padded with zeros.
  table[127] = {2, 'a', '\t', 0, 0, 0, 0};
  table[126] = {2, 'a', '\x06', 0, 0, 0, 0};
  table[125] = {2, 0xB0, 0xB0, 0, 0, 0, 0};
  const Matcher tilde = MakeMatcher(table, '~');
  // With "~" as the page break the "a~" entry is dropped as well, so no phrase is left that
  // matches and the line comes back unchanged.
  EXPECT_EQ(EncodeLine("a~a\ta\x06", tilde), "a~a\ta\x06");
  EXPECT_EQ(EncodeLine("b|", tilde), std::string{CodeOf(table, "b|")});
  // The same table with the other page-break character: now "a~" may be used and "b|" may not, so
  // a matcher belongs to one document's setting.
  const Matcher bar = MakeMatcher(table, '|');
  EXPECT_EQ(EncodeLine("a~b|", bar), std::string{CodeOf(table, "a~")} + "b|");
}

TEST(EncodeLine, CarriesCharacters127To254OnlyInsidePhrases) {
  const PhraseTableBytes table = TableWith({"\x82 ", "\xC4\xC4", "\xC4\xC4\xC4", "ab"});
  const Matcher m = MakeMatcher(table, '~');
  const std::string e = {CodeOf(table, "\x82 ")}, two = {CodeOf(table, "\xC4\xC4")};
  EXPECT_EQ(EncodeLine("Caf\x82 ab", m), "Caf" + e + CodeOf(table, "ab"));
  // Taking the longest phrase first would use 3 + 3 and strand one byte that cannot stand plain.
  const std::string rule(7, '\xC4');  // 2 + 2 + 3
  EXPECT_EQ(EncodeLine(rule, m).value().size(), 3u);
  EXPECT_EQ(Expand(EncodeLine(rule, m).value(), table), rule);
  EXPECT_EQ(EncodeLine("a\xFF", m), "a\xFF");  // FFh is never a phrase code
  // In turn: the phrase needs a blank after 82h, a single C4h has no phrase, 80h has none at all,
  // the tag must stay plain although a phrase matches inside it, and one C4h is left after the
  // screen-only mark.
  for (std::string_view uncovered : {"Caf\x82", "\xC4", "x\x80 ", "[X\x82 :a]b", "-C-\xC4"}) {
    EXPECT_EQ(EncodeLine(uncovered, m), std::nullopt) << uncovered;
  }
  EXPECT_EQ(EncodeLine("-C-\xC4\xC4", m), "-C-" + two);
}

TEST(EncodeLine, ExpandsBackToTheLine) {
  const PhraseTableBytes table = TableWith({"the ", " the", "he", "th", "e ", " a", "ing ", "tion", "  ", "   ", "and"});
  const Matcher m = MakeMatcher(table, '~');
  // Includes the empty line, tabs and bold codes, a page-break character and both kinds of plain
  // start.
  for (std::string_view line : {"the theme of the thing", "  and   and", "", "x", "\tthe\x06 bold the\x05", "tion~tion",
                                "-C-the screen", "[Xthe:the]the"}) {
    const std::string coded = EncodeLine(line, m).value();
    EXPECT_EQ(Expand(coded, table), line);
    // Plain bytes cost one each, so phrases can only shorten a line.
    EXPECT_LE(coded.size(), line.size());
  }
}

// A reference's text begins and ends between two codes: no phrase reaches across either end.
TEST(EncodeLine, NoPhraseReachesAcrossACut) {
  const PhraseTableBytes table = TableWith({"see th", "the", "he ", "end"});
  const Matcher m = MakeMatcher(table, '~');
  const std::string_view line = "see the end";
  // Without cuts "see th" wins, for 4 bytes in all, though it ends in the middle of "the".
  EXPECT_EQ(EncodeLine(line, m).value(), (std::string{CodeOf(table, "see th"), 'e', ' ', CodeOf(table, "end")}));
  const std::size_t cuts[] = {4, 7};  // around "the"
  // "the" fills bytes 4 to 6, so it touches both cuts without crossing them; "see th" would cross
  // the first and "he " the second.
  EXPECT_EQ(EncodeLine(line, m, cuts).value(), (std::string("see ") + CodeOf(table, "the") + ' ' + CodeOf(table, "end")));
  const std::size_t inside[] = {5};  // "t|he": neither "see th" nor "the" may stand
  const std::string coded = EncodeLine(line, m, inside).value();
  // "he " begins exactly on the cut at 5 and is therefore allowed.
  EXPECT_EQ(coded, (std::string("see t") + CodeOf(table, "he ") + CodeOf(table, "end")));
  EXPECT_EQ(Expand(coded, table), line);
}

TEST(CodableStart, AfterTheScreenOnlyMarkOrTheProgramTag) {
  EXPECT_EQ(CodableStart("-C-text"), 3u);
  // The tag ends at the first "]", so the later one belongs to the codable text.
  EXPECT_EQ(CodableStart("[Xa:b]c]"), 6u);
  EXPECT_EQ(CodableStart("-C text"), 0u);
  // A lower-case x opens no program tag.
  EXPECT_EQ(CodableStart("[x]"), 0u);
  EXPECT_EQ(CodableStart(""), 0u);
}

}  // namespace
}  // namespace packer::coding
