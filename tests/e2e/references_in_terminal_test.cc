// References and links in the real program, in a pseudo-terminal under an emulated terminal: ]
// selects, Enter follows a reference to its section, Backspace goes back; a link goes out as a
// hyperlink (OSC 8) where the terminal is one to show it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

// Two sections: "Start" from line 1, with a reference on line 3 and a link on line 4; "The end"
// from line 60.
std::string Source() {
  std::string source = "@title Refs\n@text\n@section Start\nFirst line\nSecond line\n";
  source += "Go {see the END}to the end{/see} now\n";
  source += "Read {url https://example.org/docs}the docs{/url} there\n";
  for (int n = 5; n < 60; ++n) source += "Line " + std::to_string(n) + "\n";
  source += "@section The end\nThe last section\n";
  return source;
}

class ReferencesInTerminal : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/viewer-references-XXXXXX";
    root_ = mkdtemp(pattern.data());
    std::ofstream(root_ / "refs.txt") << Source();
    const std::string command = "'" VIEWER_BIN_DIR "/docpack' --viewer '" + (root_ / "refs").string() + "' '" +
                                (root_ / "refs.txt").string() + "' --runtime '" VIEWER_BIN_DIR "/viewer-runtime' --no-help >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Starts the viewer past its section menu, on its first page; TERM=xterm-256color unless `more`
  // names another.
  void StartOnFirstPage(Terminal& t, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    env.insert(env.end(), more.begin(), more.end());
    if (std::ranges::none_of(env, [](const std::string& entry) { return entry.starts_with("TERM="); })) {
      env.push_back("TERM=xterm-256color");
    }
    ASSERT_TRUE(e2e::Start(t, (root_ / "refs").string(), {}, env));
    ASSERT_TRUE(Shows(t, "The end"));
    e2e::Send(t, "c");
    ASSERT_TRUE(Shows(t, "Second line"));
  }
  fs::path root_;
};

// The colours of the cell: foreground and background palette numbers.
std::pair<int, int> Colours(const Terminal& t, int col, int row) {
  const VTermScreenCell cell = e2e::CellAt(t, col, row);
  return {e2e::ColourIndex(cell.fg), e2e::ColourIndex(cell.bg)};
}

TEST_F(ReferencesInTerminal, FollowsAReferenceToItsSectionAndGoesBackToTheViewItLeft) {
  Terminal t;
  StartOnFirstPage(t);
  const std::pair<int, int> plain = Colours(t, 1, 4);
  const std::pair<int, int> reference = Colours(t, 4, 4);  // "to the end" on row 4
  EXPECT_NE(reference, plain);
  e2e::Send(t, "]");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Colours(t, 4, 4) != reference; })) << ScreenDump(t);
  const std::pair<int, int> selected = Colours(t, 4, 4);
  EXPECT_NE(Row(t, e2e::kRows).find("The end"), std::string::npos) << ScreenDump(t);
  e2e::Send(t, "\r");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 2).starts_with("The last section"); })) << ScreenDump(t);
  EXPECT_NE(Row(t, 1).find("The end"), std::string::npos) << Row(t, 1);
  e2e::Send(t, "\x7f");  // Backspace, as the terminal sends it
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 2).starts_with("First line"); })) << ScreenDump(t);
  EXPECT_EQ(Colours(t, 4, 4), selected);  // the reference that was followed, selected again
  e2e::Send(t, "\x7f");
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).starts_with("  There is no earlier place to go back to."); }))
      << ScreenDump(t);
  e2e::Send(t, " q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

TEST_F(ReferencesInTerminal, ALinkIsAHyperlinkWhereTheTerminalShowsOne) {
  const std::string opening = "\x1b]8;;https://example.org/docs\x1b\\";
  const struct {
    std::vector<std::string> env;
    bool hyperlink;
  } cases[] = {
      {{}, true},
      {{"VIEWER_LINKS=off"}, false},
      {{"TERM=linux"}, false},
      {{"TERM=linux", "VIEWER_LINKS=on"}, true},
  };
  for (const auto& c : cases) {
    Terminal t;
    StartOnFirstPage(t, c.env);
    EXPECT_EQ(Row(t, 5).substr(0, 23), "Read the docs there    ") << ScreenDump(t);
    EXPECT_EQ(t.transcript.find(opening) != std::string::npos, c.hyperlink) << (c.env.empty() ? "" : c.env.back());
    e2e::Send(t, "]]");  // the link: its address on the bottom row; Enter tells where to open it
    ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).find("https://example.org/docs") != std::string::npos; }))
        << ScreenDump(t);
    e2e::Send(t, "\r");
    EXPECT_TRUE(e2e::WaitUntil(t, [&] {
      return Row(t, e2e::kRows).starts_with("  Open it from your terminal: https://example.org/docs.  Press any key.");
    })) << ScreenDump(t);
    e2e::Send(t, " q");
    e2e::ExpectExitCode(t, 0);
  }
}

TEST_F(ReferencesInTerminal, AValueOfVIEWER_LINKSThatMeansNothingIsRefusedBeforeTheTerminalIsTouched) {
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, (root_ / "refs").string(), {}, {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "VIEWER_LINKS=yes"}));
  e2e::ExpectExitCode(t, 1);
  EXPECT_NE(t.transcript.find("VIEWER_LINKS=\"yes\" is not understood"), std::string::npos) << t.transcript;
  EXPECT_FALSE(t.altScreen);
}

}  // namespace
