// Tests of the sequence that puts text on the terminal's clipboard: OSC 52 with the text in
// base64, straight or in GNU screen's passthrough, and the route the environment gives.
#include "platform/terminal/terminal_clipboard.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>

namespace {

namespace clipboard = platform::terminal::clipboard;
using clipboard::Route;

TEST(ClipboardSequence, IsOsc52WithTheTextInBase64) {
  const struct {
    std::string_view text;
    std::string_view sequence;
  } cases[] = {
      {"", "\x1b]52;c;\x1b\\"},
      {"a\n", "\x1b]52;c;YQo=\x1b\\"},
      {"ab\n", "\x1b]52;c;YWIK\x1b\\"},
      {"Line 1\nLine 2\n", "\x1b]52;c;TGluZSAxCkxpbmUgMgo=\x1b\\"},
      {"\xC3\xA9\xE2\x94\x80\n", "\x1b]52;c;w6nilIAK\x1b\\"},  // UTF-8 as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clipboard::Sequence(c.text, Route::kDirect), c.sequence) << testing::PrintToString(c.text);
  }
}

// Each piece is a passthrough string of its own; their contents one after another are the OSC,
// ended by BEL, which leaves ST to end the passthrough.
TEST(ClipboardSequence, ThroughScreenComesInPassthroughPiecesOfAtMost76Bytes) {
  EXPECT_EQ(clipboard::Sequence("Hi\n", Route::kThroughScreen), "\x1bP\x1b]52;c;SGkK\a\x1b\\");

  const std::string text(1000, 'x');
  const std::string direct = clipboard::Sequence(text, Route::kDirect);
  const std::string osc = direct.substr(0, direct.size() - 2) + "\a";
  const std::string through = clipboard::Sequence(text, Route::kThroughScreen);
  std::string contents;
  int pieces = 0;
  for (std::size_t at = 0; at < through.size(); ++pieces) {
    ASSERT_EQ(through.compare(at, 2, "\x1bP"), 0) << "piece " << pieces;
    const std::size_t end = through.find("\x1b\\", at + 2);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at - 2, clipboard::kScreenPiece);
    contents += through.substr(at + 2, end - at - 2);
    at = end + 2;
  }
  EXPECT_EQ(contents, osc);
  EXPECT_EQ(pieces, int((osc.size() + clipboard::kScreenPiece - 1) / clipboard::kScreenPiece));
}

// Inside tmux the sequence goes straight (tmux takes it itself), also in a tmux started in screen.
TEST(ClipboardRoute, IsThroughScreenOnlyInsideScreenAndOutsideTmux) {
  const struct {
    const char* tmux;
    const char* sty;
    Route route;
  } cases[] = {
      {nullptr, nullptr, Route::kDirect},
      {"/tmp/tmux-1000/default,1,0", nullptr, Route::kDirect},
      {nullptr, "1234.pts-0.host", Route::kThroughScreen},
      {"/tmp/tmux-1000/default,1,0", "1234.pts-0.host", Route::kDirect},
      {nullptr, "", Route::kDirect},
  };
  for (const auto& c : cases) {
    c.tmux ? setenv("TMUX", c.tmux, 1) : unsetenv("TMUX");
    c.sty ? setenv("STY", c.sty, 1) : unsetenv("STY");
    EXPECT_EQ(clipboard::RouteOfEnvironment(), c.route) << (c.tmux ? c.tmux : "-") << " " << (c.sty ? c.sty : "-");
  }
  unsetenv("TMUX");
  unsetenv("STY");
}

}  // namespace
