// Tests of the key C: the text of the block or of the screen on the terminal's clipboard, the
// note on the bottom row, a copy cut at a line's end, and the copy turned off.
#include "commands/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/dump.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"
#include "view/page.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Key;
using viewer_testing::Press;

// The note behind the position on the bottom row, its trailing blanks cut.
std::string Note() {
  const std::string row = headless::RowText(25).substr(14);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string NumberedText(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "Line " + std::to_string(n) + "\n";
  return text;
}

void MarkBlock(int first, int last) {
  view.blockOn = true;
  view.blockGrowing = false;
  view.blockFirst = static_cast<uint16_t>(first);
  view.blockLast = static_cast<uint16_t>(last);
  page::DrawPage();
}

const std::vector<std::string> kNothingSent;

TEST(CopyTest, TheScreensLinesWhenNoBlockIsShown) {
  viewer_testing::StartNumbered(100);
  view.topLine = 40;
  Press({Key{'c'}});
  EXPECT_EQ(headless::ClipboardTexts(), std::vector<std::string>{NumberedText(40, 62)});
  EXPECT_EQ(Note(), "23 lines sent to the terminal's clipboard");
  Press({Key{' '}});
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
  EXPECT_EQ(Note().substr(0, 8), "\x18/\x19, PgU") << "the note goes at the next key";
}

TEST(CopyTest, TheMarkedBlockWhereverTheScreenIs) {
  viewer_testing::StartNumbered(100);
  MarkBlock(7, 7);
  view.topLine = 50;
  Press({Key{'C'}});
  EXPECT_EQ(headless::ClipboardTexts(), std::vector<std::string>{"Line 7\n"});
  EXPECT_EQ(Note(), "1 line sent to the terminal's clipboard");
}

// Markup, tags, tabs, the margin, cell lines, page breaks: as the document as text writes them,
// a line of the screen alone left out, in UTF-8.
TEST(CopyTest, TheTextIsWhatTheDocumentAsTextGives) {
  viewer_testing::StartViewer(
      "@margin 3\n@text\nPlain é\n{b}Bold{/b} and {i}italic{/i}\n[X:prog]A program line\n\tTabbed\n"
      "-C-Only on the screen\n@cells 1E:░*4 07:x*2\n~Next page\n");
  MarkBlock(1, 8);
  dump::WriteLines(1, 8);
  Press({Key{'c'}});
  ASSERT_EQ(headless::ClipboardTexts().size(), 1u);
  EXPECT_EQ(headless::ClipboardTexts()[0], headless::StandardOutput());
  EXPECT_NE(headless::ClipboardTexts()[0].find("   Bold and italic\n   A program line\n"), std::string::npos);
  EXPECT_NE(headless::ClipboardTexts()[0].find("░░░░xx\n"), std::string::npos);
  EXPECT_EQ(headless::ClipboardTexts()[0].find("Only on the screen"), std::string::npos);
  EXPECT_NE(headless::ClipboardTexts()[0].find("\fNext page\n"), std::string::npos);
  EXPECT_EQ(Note(), "7 lines sent to the terminal's clipboard");
}

TEST(CopyTest, EmptyLinesAreLineEndsAndABlockOfScreenLinesSendsNothing) {
  viewer_testing::StartViewer("@text\nText\n\n\n-C-Screen only\n-C-Screen only\n");
  MarkBlock(2, 3);
  Press({Key{'c'}});
  EXPECT_EQ(headless::ClipboardTexts(), std::vector<std::string>{"\n\n"});
  EXPECT_EQ(Note(), "2 lines sent to the terminal's clipboard");

  MarkBlock(4, 5);
  Press({Key{'c'}});
  EXPECT_EQ(headless::ClipboardTexts().size(), 1u) << "nothing more sent";
  EXPECT_EQ(Note(), "No line to copy");
}

// 1000 lines of 24 tabs (192 blanks) and a number: 378 of them, of 198 bytes with the line end,
// fit into the 75,000 bytes that make 100,000 of base64; the text ends with the last of them.
TEST(CopyTest, ABlockOverTheLimitIsCutAtALinesEnd) {
  std::string source = "@text\n";
  std::string tabs;
  for (int i = 0; i < 24; ++i) tabs += "{tab}";
  for (int n = 1; n <= 1000; ++n) source += tabs + std::to_string(10000 + n) + "\n";
  viewer_testing::StartViewer(source);
  MarkBlock(1, 1000);
  Press({Key{'c'}});
  ASSERT_EQ(headless::ClipboardTexts().size(), 1u);
  const std::string& text = headless::ClipboardTexts()[0];
  ASSERT_TRUE(text.starts_with(std::string(192, ' ') + "10001\n"));
  EXPECT_EQ(text.size(), 378u * 198);
  EXPECT_TRUE(text.ends_with(std::string(192, ' ') + "10378\n"));
  EXPECT_EQ(Note(), "378 of 1000 lines sent: the most that one copy carries");
}

TEST(CopyTest, UnderAFilterTheLinesItShows) {
  viewer_testing::StartNumbered(100);
  viewer_testing::PushKeys({Key{'&'}});
  headless::PushText("line 7\r");
  Press({Key{'c'}});
  EXPECT_EQ(headless::ClipboardTexts(), std::vector<std::string>{"Line 7\n" + NumberedText(70, 79)});
}

TEST(CopyTest, TurnedOffSendsNothingAndSaysSo) {
  viewer_testing::StartNumbered(100);
  platform::display::clipboardOn = false;
  Press({Key{'c'}});
  EXPECT_EQ(headless::ClipboardTexts(), kNothingSent);
  EXPECT_EQ(Note(), "Copying to the clipboard is off (VIEWER_CLIPBOARD=off)");
}

}  // namespace
