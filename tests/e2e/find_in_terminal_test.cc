// The search as you type and the filter in the real program, in a pseudo-terminal of 80x25 under
// an emulated terminal: what the screen shows as the text is typed, the colours of the hits, the
// steps from hit to hit, and the filtered lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

using e2e::kMenuHint;

// agentview, past its section menu to the first page, in colour or with NO_COLOR.
void StartAgentview(Terminal& t, bool colour = true) {
  std::vector<std::string> env{"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
  if (!colour) env.push_back("NO_COLOR=1");
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/agentview", {}, env));
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Press(t, VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(t, " <Q>uit "));
}

::testing::AssertionResult BottomRowStartsWith(Terminal& t, const std::string& text) {
  if (e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).starts_with(text); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bottom row never began with \"" << text << "\"; the screen:\n"
                                       << ScreenDump(t);
}

::testing::AssertionResult BottomRowEndsWith(Terminal& t, const std::string& text) {
  const auto ends = [&] {
    std::string row = Row(t, e2e::kRows);
    row.erase(row.find_last_not_of(' ') + 1);
    return row.ends_with(text);
  };
  if (e2e::WaitUntil(t, ends)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bottom row never ended with \"" << text << "\"; the screen:\n"
                                       << ScreenDump(t);
}

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The text row and column (from 1) where the text first shows, or {0, 0}.
std::pair<int, int> Find(const Terminal& t, const std::string& text) {
  for (int row = 2; row < e2e::kRows; ++row) {
    const std::size_t at = Row(t, row).find(text);
    if (at != std::string::npos) return {row, static_cast<int>(at) + 1};
  }
  return {0, 0};
}

int Background(const Terminal& t, std::pair<int, int> at) {
  return e2e::ColourIndex(e2e::CellAt(t, at.second, at.first).bg);
}

TEST(FindInTerminal, SlashFollowsTheTypedTextMarksEveryHitAndNStepsThroughThem) {
  Terminal t;
  StartAgentview(t);
  e2e::Send(t, "/");
  ASSERT_TRUE(BottomRowStartsWith(t, " Search: "));
  e2e::Send(t, "quillmore");
  ASSERT_TRUE(BottomRowEndsWith(t, "1/2"));
  const std::pair<int, int> current = Find(t, "Quillmore");
  const std::pair<int, int> other = Find(t, "quillmore");
  ASSERT_GT(current.first, 0) << ScreenDump(t);
  ASSERT_GT(other.first, current.first) << ScreenDump(t);
  // The current hit black on yellow, the other on cyan, the text around them on the scheme's blue.
  EXPECT_EQ(Background(t, current), 11);
  EXPECT_EQ(Background(t, {current.first, current.second + 8}), 11);
  EXPECT_EQ(Background(t, other), 6);
  EXPECT_EQ(Background(t, {other.first, other.second - 1}), 4);

  e2e::Send(t, "\r");
  ASSERT_TRUE(BottomRowStartsWith(t, " L: "));
  e2e::Send(t, "n");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).substr(14).starts_with("2/2"); })) << ScreenDump(t);
  EXPECT_EQ(Background(t, current), 6);
  EXPECT_EQ(Background(t, other), 11);
  e2e::Send(t, "n");
  ASSERT_TRUE(Shows(t, "Search wrapped to the top  1/2"));
  e2e::Send(t, "N");
  ASSERT_TRUE(Shows(t, "Search wrapped to the bottom  2/2"));

  // Esc takes the marks away.
  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Background(t, other) == 4; })) << ScreenDump(t);
  EXPECT_EQ(Background(t, current), 4);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

// Without colours the found text is reversed and the current hit reversed and bold.
TEST(FindInTerminal, TheCurrentHitStandsApartWithoutColours) {
  Terminal t;
  StartAgentview(t, false);
  e2e::Send(t, "/quillmore");
  ASSERT_TRUE(BottomRowEndsWith(t, "1/2"));
  const VTermScreenCell current = e2e::CellAt(t, Find(t, "Quillmore").second, Find(t, "Quillmore").first);
  const VTermScreenCell other = e2e::CellAt(t, Find(t, "quillmore").second, Find(t, "quillmore").first);
  EXPECT_TRUE(current.attrs.reverse);
  EXPECT_TRUE(current.attrs.bold);
  EXPECT_TRUE(other.attrs.reverse);
  EXPECT_FALSE(other.attrs.bold);
  e2e::Send(t, "\r");
  ASSERT_TRUE(BottomRowStartsWith(t, " L: "));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

TEST(FindInTerminal, AmpersandShowsOnlyTheLinesThatHoldTheText) {
  Terminal t;
  StartAgentview(t);
  e2e::Send(t, "&territory");
  ASSERT_TRUE(BottomRowEndsWith(t, " lines"));
  e2e::Send(t, "\r");
  ASSERT_TRUE(BottomRowStartsWith(t, " Filter: territory, "));
  for (int row = 2; row < e2e::kRows; ++row) {
    EXPECT_NE(Lower(Row(t, row)).find("territory"), std::string::npos) << "row " << row << ":\n" << ScreenDump(t);
  }
  const std::string third = Row(t, 3);
  e2e::Press(t, VTERM_KEY_DOWN);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 2) == third; })) << ScreenDump(t);

  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BottomRowStartsWith(t, " L: "));
  EXPECT_EQ(Row(t, 2), third);
  EXPECT_EQ(Lower(Row(t, 3)).find("territory"), std::string::npos) << ScreenDump(t);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

}  // namespace
