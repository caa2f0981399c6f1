// Tests of printing, byte for byte as the printer gets them: job openings, pages, page breaks,
// printer commands, line drawing, the page-length question, pausing and cancelling.
#include "commands/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/printer.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using viewer_testing::Key;
using viewer_testing::PushKeys;

constexpr uint8_t kEsc = 0x1B;
constexpr std::string_view kEpson66 = "\x1B" "CB";
constexpr std::string_view kHp66 = "\x1B&l66P";
constexpr std::string_view kFormFeed = "\f";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string EmptyLines(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += "\r\n";
  return lines;
}

// The page number right-aligned in 73 columns with its full stop, then five empty lines.
std::string Header(int page) {
  std::array<char, 96> line{};
  std::snprintf(line.data(), line.size(), "%73d.", page);
  return line.data() + EmptyLines(6);
}

std::string Lines(int first, int last) {
  std::string lines;
  for (int n = first; n <= last; ++n) lines += "Line " + std::to_string(n) + "\r\n";
  return lines;
}

// A printer file of its own for every test.
class Printing : public testing::Test {
 protected:
  void TearDown() override { headless::Reset(); }

  void Start(std::string_view source) {
    viewer_testing::StartViewer(source);
    ASSERT_TRUE(dos::ConfigurePrinter("file:" + Printed().string()));
  }
  void StartNumbered(int lines) { Start(harness::NumberedLines(lines, "@title Test")); }

  fs::path Printed() const { return dir / "printer.prn"; }

  // Runs one job with the keys and gives what the printer got; the job runs to its end, or until
  // it waits for a key that the script does not have.
  std::string Print(std::initializer_list<Key> keys) {
    PushKeys(keys);
    try {
      print::PrintText();
    } catch (const headless::ScriptEnded&) {
      dos::PrinterEndJob();
    }
    return Contents(Printed());
  }

  // The whole document on the printer chosen, at the page length typed (Enter: 66), with the
  // answers to the two questions.
  std::string PrintWhole(uint8_t kind, std::string_view length = "", uint8_t pause = 'N', uint8_t alt = 'N') {
    PushKeys({{kind}, {'W'}});
    headless::PushText(length);
    return Print({{'\r'}, {pause}, {alt}});
  }

  harness::ScratchDir scratch{"print"};
  const fs::path& dir = scratch.path;
};

TEST_F(Printing, AJobOpensWithThePageLengthOfItsPrinter) {
  const struct {
    uint8_t kind;
    std::string_view opening;
  } cases[] = {{'H', kHp66}, {'h', kHp66}, {'E', kEpson66}, {'\r', kEpson66}};
  for (const auto& c : cases) {
    StartNumbered(3);
    const std::string printed = PrintWhole(c.kind);
    EXPECT_EQ(printed.substr(0, c.opening.size()), c.opening) << c.kind;
    EXPECT_EQ(printed.substr(c.opening.size(), 80), Header(1).substr(0, 80)) << c.kind;
    fs::remove(Printed());
  }
}

// Three lines on a page of 66: the header, the lines, and the page filled up, without a form feed.
TEST_F(Printing, TheLastPageIsFilledUp) {
  StartNumbered(3);
  EXPECT_EQ(PrintWhole('E'), std::string(kEpson66) + Header(1) + Lines(1, 3) + EmptyLines(57));
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
}

TEST_F(Printing, FullPagesEndInTheWayOfTheirPrinter) {
  const struct {
    uint8_t kind;
    int lines;
    std::string_view length;
    std::string expected;
  } cases[] = {
      {'H', 55, "", std::string(kHp66) + Header(1) + Lines(1, 54) + EmptyLines(6) + Header(2) + Lines(55, 55) + EmptyLines(59)},
      {'E', 55, "", std::string(kEpson66) + Header(1) + Lines(1, 54) + "\f" + Header(2) + Lines(55, 55) + EmptyLines(59)},
      {'E', 2, "13", "\x1B" "C\x0D" + Header(1) + Lines(1, 1) + "\f" + Header(2) + Lines(2, 2) + EmptyLines(6)},
      {'H', 2, "13", "\x1B&l13P" + Header(1) + Lines(1, 1) + EmptyLines(6) + Header(2) + Lines(2, 2) + EmptyLines(6)},
      {'E', 188, "199", "\x1B" "C\xC7" + Header(1) + Lines(1, 187) + "\f" + Header(2) + Lines(188, 188) + EmptyLines(192)},
  };
  for (const auto& c : cases) {
    StartNumbered(c.lines);
    EXPECT_EQ(PrintWhole(c.kind, c.length), c.expected) << c.kind << c.lines << c.length;
    fs::remove(Printed());
  }
}

// A refused answer asks for the range again and then offers the page length it leaves; an accepted
// one goes on to the next question.
TEST_F(Printing, ThePageLengthQuestion) {
  const struct {
    std::string typed;
    bool accepted;
    int pageLength;  // accepted, or offered again
  } cases[] = {
      {"12", false, 12},          {"13", true, 13},      {"199", true, 199},    {"200", false, 200},
      {"abc", false, 66},         {"$C7", true, 199},    {"$c8", false, 200},   {" +20", true, 20},
      {"-20", false, -20},        {"20 ", false, 66},    {"--20", false, 66},   {"+$14", true, 20},
      {"$", false, 66},           {"", true, 66},        {"40000", false, 66},  {"-32768", false, -32768},
      {"000000013", false, 1},    {"12345678", false, 66},
  };
  for (const auto& c : cases) {
    StartNumbered(3);
    PushKeys({{'E'}, {'W'}});
    headless::PushText(c.typed + "\r");
    // Refused: the range question takes W and Esc ends the page-length question. Accepted: the
    // pause question ignores both.
    const std::string printed = Print({{'W'}, {kEsc}, {'\r'}, {'\r'}});
    EXPECT_EQ(print::state.pageLength, c.pageLength) << c.typed;
    EXPECT_EQ(printed.empty(), !c.accepted) << c.typed;
    fs::remove(Printed());
  }
}

TEST_F(Printing, PageBreaksInsideLines) {
  const struct {
    const char* name;
    uint8_t kind;
    const char* source;
    std::string expected;  // after the page-length command
  } cases[] = {
      {"PageBreakCharacterInFirstAndLaterLines", 'E', "@text\nA~B\nC~D\nE~F~G\n",
       Header(1) + "AB\r\nC\f" + Header(2) + "D\r\nE\f" + Header(3) + "FG\r\n" + EmptyLines(59)},
      {"FormFeedIsAlwaysABreakAlsoOnHp", 'H', "@text\n{ff}G\nH{ff}I\n",
       Header(1) + "\f" + Header(2) + "G\r\nH\f" + Header(3) + "I\r\n" + EmptyLines(59)},
      {"NoBreakJustBeforeTheFirstSection", 'E', "@text\nx\ny~z\n@section Only\nw~v\n",
       Header(1) + "x\r\nyz\r\nw\f" + Header(2) + "v\r\n" + EmptyLines(59)},
  };
  for (const auto& c : cases) {
    Start(c.source);
    const std::string printed = PrintWhole(c.kind);
    const std::string opening(c.kind == 'H' ? kHp66 : kEpson66);
    EXPECT_EQ(printed, opening + c.expected) << c.name;
    fs::remove(Printed());
  }
}

TEST_F(Printing, MarkupBecomesThePrintersCommands) {
  const struct {
    uint8_t kind;
    std::string line;
  } cases[] = {
      {'E', std::string("\x1B" "EBold\x1B" "F \x1B" "4It\x1B" "5 \x1B-\x01Un\x1B-\x00", 24)},
      {'H', "\x1B(s5BBold\x1B(s0B \x1B(s1SIt\x1B(s0S \x1B&dDUn\x1B&d@"},
  };
  for (const auto& c : cases) {
    Start("@text\n{b}Bold{/b} {i}It{/i} {u}Un{/u}\n");
    const std::string printed = PrintWhole(c.kind);
    const std::size_t body = std::string(c.kind == 'H' ? kHp66 : kEpson66).size() + Header(1).size();
    EXPECT_EQ(printed.substr(body, c.line.size() + 2), c.line + "\r\n") << c.kind;
    fs::remove(Printed());
  }
}

TEST_F(Printing, AlternativeLineDrawingReplacesLinesAndCornersOnlyAndIsKept) {
  const std::string frame = "\xDA\xC4\xC2\xC4\xBF\xB3\xBA\xCD\xC9\xBC\xC5\xD5";
  const std::string opening = std::string(kEpson66) + Header(1);
  Start("@text\n\u250C\u2500\u252C\u2500\u2510\u2502\u2551\u2550\u2554\u255D\u253C\u2552\n");
  EXPECT_EQ(PrintWhole('E', "", 'N', 'Y').substr(opening.size(), 14), "+-\xC2-+||-+++\xD5\r\n");
  EXPECT_TRUE(print::state.altLineDrawing);
  fs::remove(Printed());
  EXPECT_EQ(PrintWhole('E', "", 'N', '\r').substr(opening.size(), 14), "+-\xC2-+||-+++\xD5\r\n");
  fs::remove(Printed());
  EXPECT_EQ(PrintWhole('E', "", 'N', 'N').substr(opening.size(), 14), frame + "\r\n");
}

// Esc between lines ends the job at once, without the end of the page; other keys are lost.
TEST_F(Printing, EscBetweenLinesEndsTheJob) {
  StartNumbered(5);
  PushKeys({{'E'}, {'W'}, {'\r'}, {'N'}, {'N'}, {'x'}, {kEsc}});
  print::PrintText();
  EXPECT_EQ(Contents(Printed()), std::string(kEpson66) + Header(1) + Lines(1, 1));
  EXPECT_EQ(headless::PendingKeys(), 0);
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
}

TEST_F(Printing, PausingAsksBeforeEachNextPageAndKeepsTheAnswer) {
  StartNumbered(3);
  const std::string page1 = "\x1B" "C\x0D" + Header(1) + Lines(1, 1) + "\f";
  EXPECT_EQ(PrintWhole('E', "13", 'Y'), page1);  // the page is out before the question
  EXPECT_EQ(harness::Trimmed(25).substr(0, 34), " Continue with next page ? (Y/N) Y");
  fs::remove(Printed());
  // Enter takes the offered Y; N ends the job at the next page and is offered from then on. Each
  // look at the keyboard between lines takes a key of its own (x), which is lost.
  PushKeys({{'E'}, {'W'}});
  headless::PushText("13");
  EXPECT_EQ(Print({{'\r'}, {'Y'}, {'N'}, {'x'}, {'x'}, {'\r'}, {'x'}, {'n'}}), page1 + Header(2) + Lines(2, 2) + "\f");
  EXPECT_FALSE(print::state.continueAnswer);
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
  fs::remove(Printed());
  PrintWhole('E', "13", 'Y');
  EXPECT_EQ(harness::Trimmed(25).substr(0, 34), " Continue with next page ? (Y/N) N");
}

TEST_F(Printing, CancelledQuestionsSendNothing) {
  const std::vector<std::vector<Key>> cases{{{kEsc}}, {{'E'}, {kEsc}}, {{'E'}, {'W'}, {kEsc}}};
  for (const std::vector<Key>& keys : cases) {
    StartNumbered(3);
    for (const Key& key : keys) PushKeys({key});
    print::PrintText();
    EXPECT_EQ(Contents(Printed()), "") << keys.size();
    EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
  }
}

TEST_F(Printing, APrinterThatIsNotReadySaysSo) {
  for (const std::string setting : {"", "file:/no/such/directory/printer.prn"}) {
    StartNumbered(3);
    ASSERT_TRUE(dos::ConfigurePrinter(setting));
    EXPECT_EQ(Print({}), "");
    EXPECT_EQ(harness::Trimmed(25).substr(0, 38), "  Printer not ready.  Press any key.  ") << setting;
  }
}

TEST_F(Printing, AJobThePrinterDidNotTakeWholeIsToldAfterIt) {
  const fs::path spooler = dir / "refuses";
  std::ofstream(spooler) << "#!/bin/sh\ncat >/dev/null\necho 'lp: no such queue: office' >&2\nexit 1\n";
  fs::permissions(spooler, fs::perms::owner_all);
  StartNumbered(3);
  ASSERT_TRUE(dos::ConfigurePrinter("command:" + spooler.string()));
  PrintWhole('E');
  const std::string message = "  The printout failed: lp: no such queue: office.  Press any key.  ";
  EXPECT_EQ(headless::RowText(25).substr(0, message.size()), message);

  StartNumbered(3);  // a good job stays silent
  PrintWhole('E');
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
}

}  // namespace