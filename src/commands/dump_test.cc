// Tests of the document as text: each kind of line as the page shows it, the lines that printing
// leaves out, page breaks, sections named by number or title, and a standard output that fails.
#include "commands/dump.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"

namespace {

// The text of the whole document of the source; the headless display's glyphs are UTF-8.
std::string Dumped(const std::string& source) {
  harness::UsePackage(source);
  harness::StartClean();
  dump::WriteLines(1, document::LineCount());
  return headless::StandardOutput();
}

struct DumpCase {
  const char* name;
  std::string source;
  std::string text;
};

void PrintTo(const DumpCase& c, std::ostream* out) { *out << c.name; }

class DumpedDocument : public testing::TestWithParam<DumpCase> {};

TEST_P(DumpedDocument, IsTheTextOfEveryPrintedLineAsThePageShowsIt) {
  EXPECT_EQ(Dumped(GetParam().source), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DumpedDocument,
    testing::Values(
        DumpCase{"MarginTabsAndMarkup",
                 "@margin 3\n@text\nPlain {b}bold{/b}, {i}italic{/i}, {u}under{/u}.\n{tab}Tab\n\nEnd\n",
                 "   Plain bold, italic, under.\n           Tab\n   \n   End\n"},
        // A cell line stands at the first column, as on the page; its control characters are blanks.
        DumpCase{"CellLinesWithoutTheMargin",
                 "@margin 2\n@text\n@cells 1E:\u2554*1 1E:\u2550*3 1E:\u2557*1\n@cells-plain x*2 {x:01}*1 y*1\nText\n",
                 "\u2554\u2550\u2550\u2550\u2557\nxx y\n  Text\n"},
        DumpCase{"ProgramLinesWithoutTheirTags",
                 "@margin 1\n@text\n[X -P:date]  Show the date\n[X:ls -l]\nAfter\n",
                 "   Show the date\n \n After\n"},
        // Left out as printing leaves them out; a cell line that begins so is no screen-only line.
        DumpCase{"ScreenOnlyLinesLeftOut",
                 "@text\nBefore\n-C-Only on the screen\n@cells-plain -*1 C*1 -*1 x*1\nAfter\n",
                 "Before\n-C-x\nAfter\n"},
        DumpCase{"PageBreaksAsFormFeeds",
                 "@margin 2\n@text\nOne\n~Two\nA{ff}B\n", "  One\n  \fTwo\n  A\fB\n"},
        // The page-break character of the document is the one that stands for a new page; in a cell
        // line it is a character like any other.
        DumpCase{"TheDocumentsOwnPageBreakCharacter",
                 "@page-break #\n@text\nTilde ~ stays\n#Next\n@cells-plain #*2\n", "Tilde ~ stays\n\fNext\n##\n"},
        DumpCase{"CodePage437CharactersInTheDisplaysSet",
                 "@text\nCaf\u00e9 \u00abquoted\u00bb \u2591\u2592\u2593 \u00a7{x:01}\n",
                 "Caf\u00e9 \u00abquoted\u00bb \u2591\u2592\u2593 \u00a7\u263a\n"},
        DumpCase{"PhrasesOff", "@phrases off\n@text\nthe the {b}the{/b}\n", "the the the\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// 6,000 numbered lines behind a margin of 10: more text than one block of output.
constexpr int kLongLines = 6000;
constexpr std::string_view kLongHeader = "@margin 10";

std::string LongText() {
  std::string text;
  for (int n = 1; n <= kLongLines; ++n) text += "          Line " + std::to_string(n) + "\n";
  return text;
}

// Every line in order, nothing lost between the blocks.
TEST(DumpText, ALongDocumentGoesOutWholeAndInOrder) {
  EXPECT_EQ(Dumped(harness::NumberedLines(kLongLines, kLongHeader)), LongText());
}

struct FailureCase {
  const char* name;
  int error;
  int exitCode;
  const char* message;  // on standard error
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailingOutput : public testing::TestWithParam<FailureCase> {};

// A reader that goes away (`| head`) ends the program quietly with 0; a full disk with 1. Nothing
// is written after the failure, in the first block or a later one.
TEST_P(FailingOutput, EndsTheProgram) {
  for (const std::size_t taken : {10, 70000}) {
    harness::UsePackage(harness::NumberedLines(kLongLines, kLongHeader));
    harness::StartClean();
    headless::FailTextAfter(static_cast<int64_t>(taken), GetParam().error);
    testing::internal::CaptureStderr();
    try {
      dump::WriteLines(1, document::LineCount());
      ADD_FAILURE() << "the program went on";
    } catch (const headless::ProgramEnded& end) {
      EXPECT_EQ(end.exitCode, GetParam().exitCode);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().message);
    EXPECT_EQ(headless::StandardOutput(), LongText().substr(0, taken));
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, FailingOutput,
                         testing::Values(FailureCase{"BrokenPipe", EPIPE, 0, ""},
                                         FailureCase{"DiskFull", ENOSPC, 1,
                                                     "viewer: standard output: No space left on device\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Sections : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::pair<std::string, int>> sections{
        {"Welcome", 3}, {"Keys at a glance", 5}, {"Keys your terminal may not send", 6}};
    for (int k = 4; k <= 11; ++k) sections.emplace_back("Part " + std::to_string(k), 3 + k);
    harness::UsePackage(harness::NumberedLines(20, "", sections));
    harness::StartClean();
  }
};

TEST_F(Sections, AreFoundByNumberOrByTheStartOfTheirTitle) {
  const std::vector<std::pair<std::string, int>> words{
      {"1", 1},     {"3", 3},       {"11", 11}, {"011", 11}, {"12", 0},     {"0", 0},
      {"99999999999999999999", 0},  {"keys", 2}, {"KEYS Y", 3}, {"w", 1},  {"Welcome!", 0},
      {"x", 0},     {"", 0},        {"-1", 0},  {"part 1", 10}};
  for (const auto& [word, section] : words) EXPECT_EQ(dump::FindSection(word), section) << "'" << word << "'";
}

TEST_F(Sections, AreListedWithTheirNumbersAligned) {
  EXPECT_EQ(dump::SectionList(),
            " 1  Welcome\n 2  Keys at a glance\n 3  Keys your terminal may not send\n 4  Part 4\n 5  Part 5\n"
            " 6  Part 6\n 7  Part 7\n 8  Part 8\n 9  Part 9\n10  Part 10\n11  Part 11\n");
}

// A section's lines as printing takes them: from its start to the next one's; the last to the end.
// The lines before the first section belong to none.
TEST_F(Sections, GoOutFromTheirStartToTheNextOne) {
  dump::WriteSection(1);
  EXPECT_EQ(headless::StandardOutput(), "Line 3\nLine 4\n");
  dump::WriteSection(11);
  EXPECT_EQ(headless::StandardOutput(), "Line 3\nLine 4\nLine 14\nLine 15\nLine 16\nLine 17\nLine 18\nLine 19\nLine 20\n");
}

TEST(SectionsOfADocumentWithout, AreNone) {
  harness::UsePackage(harness::NumberedLines(3));
  harness::StartClean();
  EXPECT_EQ(dump::SectionCount(), 0);
  EXPECT_EQ(dump::FindSection("1"), 0);
  EXPECT_EQ(dump::SectionList(), "");
}

}  // namespace
