// The real programs in pseudo-terminals of 80x25, 132x43 and 200x60, pressing the keys that the
// terminal benchmark presses: after every key each cell of the emulated terminal is the cell that
// the same document run in this process on the headless back end has in its text memory, read as
// the terminal back end reads an attribute; the columns beyond the viewer's 80 are the terminal's
// own blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "harness.h"
#include "largest_package.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/pc/bios.h"
#include "platform/pc/environment.h"
#include "platform/terminal/terminal_style.h"
#include "pty_terminal.h"

namespace {

namespace fs = std::filesystem;
namespace terminal = platform::terminal;
using e2e::Terminal;

constexpr int kQuietMs = 30;  // the answer to a key is over when the program has been silent this long

// How a cell looks: its character, its colours (palette numbers, -1 the terminal's own) and
// attributes.
struct Look {
  char32_t ch = ' ';
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool operator==(const Look&) const = default;
};

bool PlainBlank(const Look& look) { return look.ch == ' ' && !look.reverse && !look.underline; }

// The look as the eye sees it: a blank that is neither reversed nor underlined shows only its
// background, whatever the foreground, bold or blinking.
Look Seen(Look look) {
  if (look.ch == 0) look.ch = ' ';
  if (PlainBlank(look)) {
    look.fg = -1;
    look.bold = look.blink = false;
  }
  return look;
}

using Screen = std::vector<std::vector<Look>>;  // rows of cells, from 0

Screen Blank(int rows, int columns) { return Screen(size_t(rows), std::vector<Look>(size_t(columns))); }

Look ShownAt(const Terminal& t, int row, int column) {
  const VTermScreenCell cell = e2e::CellAt(t, column + 1, row + 1);
  return Seen({cell.chars[0], e2e::ColourIndex(cell.fg), e2e::ColourIndex(cell.bg), bool(cell.attrs.bold),
               bool(cell.attrs.blink), bool(cell.attrs.reverse), bool(cell.attrs.underline)});
}

Screen Shown(const Terminal& t) {
  Screen screen = Blank(t.rows, t.columns);
  for (int row = 0; row < t.rows; ++row) {
    for (int column = 0; column < t.columns; ++column) screen[row][column] = ShownAt(t, row, column);
  }
  return screen;
}

// ---- The viewer's own screen: the document run in this process -----------------------------------

// The screen of the headless run on a terminal of the size, each attribute read as the back end
// reads it on xterm-256color (16 colours). The viewer's screens have bright backgrounds, so that
// the back end's own rule for blinking (never half the screen) does not come in.
Screen Intended(int rows, int columns) {
  const bool bright = bios::BrightBackgrounds();
  const bool mono = bios::VideoMode() == bios::kMonoTextMode;
  Screen screen = Blank(rows, columns);
  for (int row = 0; row < std::min(rows, bios::ScreenRows()); ++row) {
    for (int column = 0; column < bios::kColumns; ++column) {
      const uint8_t ch = headless::CharAt(column + 1, row + 1);
      const terminal::CellStyle style = terminal::ReadAttribute(headless::AttrAt(column + 1, row + 1),
                                                                terminal::Palette::kSixteen, bright, mono);
      screen[row][column] = Seen({cp437::ToUnicode(style.invisible ? ' ' : ch), style.fg, style.bg, style.bold,
                                  style.blink, style.reverse, style.underline});
    }
  }
  return screen;
}

// A key as the terminal sends it and as the PC keyboard gives it to the viewer.
struct Key {
  const char* name;
  VTermKey terminalKey;  // a named key, or else
  char32_t ch;           // a character
  VTermModifier mod;
  keys::PcKey pc;
};

const Key kEnter{"Enter", VTERM_KEY_ENTER, 0, VTERM_MOD_NONE, {'\r', 0}};
const Key kPgDn{"PgDn", VTERM_KEY_PAGEDOWN, 0, VTERM_MOD_NONE, {0, keys::kPgDn}};
const Key kDown{"Down", VTERM_KEY_DOWN, 0, VTERM_MOD_NONE, {0, keys::kDown}};
const Key kUp{"Up", VTERM_KEY_UP, 0, VTERM_MOD_NONE, {0, keys::kUp}};
const Key kHome{"Home", VTERM_KEY_HOME, 0, VTERM_MOD_NONE, {0, keys::kHome}};
const Key kEnd{"End", VTERM_KEY_END, 0, VTERM_MOD_NONE, {0, keys::kEnd}};
const Key kAltC{"Alt-C", VTERM_KEY_NONE, 'c', VTERM_MOD_ALT, {0, keys::kAltC}};

// The viewer of the program's document in this process, one key at a time. Until the first
// screen is over (a section menu), each key starts the viewer again with all keys so far.
class HeadlessViewer {
 public:
  HeadlessViewer(std::string_view source, const std::string& program, int rows)
      : program_(program), rows_(rows) {
    harness::UsePackage(source);
    Start();
  }
  void Press(const Key& key) {
    pressed_.push_back(key.pc);
    if (!inMainLoop_) return Start();
    keys::Push(key.pc);
    RunMainLoop();
  }

 private:
  void Start() {
    harness::StartClean(rows_);
    char* argv[] = {program_.data()};
    // The program's name; its folder is this test's, the build folder, where the help file is that
    // the program finds along PATH.
    dos::SetCommandLine(1, argv);
    for (const keys::PcKey& key : pressed_) keys::Push(key);
    try {
      startup::StartUp();
    } catch (const headless::ScriptEnded&) {
      return;
    }
    inMainLoop_ = true;
    RunMainLoop();
  }
  static void RunMainLoop() {
    try {
      mainloop::MainLoop();
    } catch (const headless::ScriptEnded&) {
    }
  }

  std::string program_;
  int rows_;
  std::vector<keys::PcKey> pressed_;
  bool inMainLoop_ = false;
};

// ---- The comparison ------------------------------------------------------------------------------

std::string Text(const std::vector<Look>& row) {
  std::string text;
  for (const Look& look : row) e2e::AppendUtf8(text, look.ch);
  return text;
}

std::string Colour(int index) { return index < 0 ? "own" : std::to_string(index); }

std::string Describe(const Look& look) {
  std::string text = "fg " + Colour(look.fg) + " bg " + Colour(look.bg);
  for (const auto& [set, name] : {std::pair{look.bold, " bold"}, {look.blink, " blink"}, {look.reverse, " reverse"},
                                  {look.underline, " underline"}}) {
    if (set) text += name;
  }
  return text;
}

// The row's looks in runs of columns (from 1): "1-80 fg 7 bg 1, 81-132 fg own bg own". A blank that
// shows only its background belongs to the run around it.
std::string Styles(const std::vector<Look>& row) {
  std::string text;
  for (size_t from = 0; from < row.size();) {
    Look style = row[from];
    size_t to = from + 1;
    for (; to < row.size(); ++to) {
      const Look& next = row[to];
      if (Describe(next) == Describe(style)) continue;
      if (next.bg != style.bg) break;
      if (PlainBlank(next)) continue;
      if (!PlainBlank(style) || next.reverse || next.underline) break;
      style = next;  // the blanks so far take the look of the first cell that shows more
    }
    text += (from > 0 ? ", " : "") + std::to_string(from + 1) + "-" + std::to_string(to) + " " + Describe(style);
    from = to;
  }
  return text;
}

constexpr int kMostRowsShown = 12;

// The rows that differ (the first few), each wanted and shown with a mark under the differing
// cells; empty when the screens are the same.
std::string Differences(const Screen& wanted, const Screen& shown) {
  std::string text;
  int differing = 0;
  for (size_t row = 0; row < wanted.size(); ++row) {
    if (wanted[row] == shown[row] || ++differing > kMostRowsShown) continue;
    std::string marks;
    for (size_t column = 0; column < wanted[row].size(); ++column) {
      marks += wanted[row][column] == shown[row][column] ? ' ' : '^';
    }
    text += "row " + std::to_string(row + 1) + ":\n  wanted |" + Text(wanted[row]) + "|\n  shown  |" +
            Text(shown[row]) + "|\n         " + marks + "\n  wanted " + Styles(wanted[row]) + "\n  shown  " +
            Styles(shown[row]) + "\n";
  }
  if (differing > kMostRowsShown) text += std::to_string(differing - kMostRowsShown) + " more rows differ\n";
  return text;
}

// The terminal shows the viewer's screen, and its cursor only where the viewer has one.
::testing::AssertionResult ShowsIntended(Terminal& t, const std::string& after) {
  const Screen wanted = Intended(t.rows, t.columns);
  const bios::CursorState cursor = bios::ReadCursor();
  const bool cursorVisible = (cursor.startLine & bios::kCursorHidden) == 0;
  const auto same = [&] {
    const VTermPos at = e2e::CursorAt(t);
    return Shown(t) == wanted && t.cursorVisible == cursorVisible &&
           (!cursorVisible || (at.row == cursor.row + 1 && at.col == cursor.column + 1));
  };
  // The screen may pass through the intended one on its way: it must still be so once the
  // program has said all it had to say about the key.
  e2e::WaitUntil(t, same);
  e2e::DrainUntilQuiet(t, kQuietMs);
  if (same()) return ::testing::AssertionSuccess();
  const VTermPos at = e2e::CursorAt(t);
  return ::testing::AssertionFailure() << "after " << after << " the terminal of " << t.columns << "x" << t.rows
                                       << " differs from the viewer's screen:\n"
                                       << Differences(wanted, Shown(t)) << "cursor shown " << t.cursorVisible
                                       << " at row " << at.row << " column " << at.col << ", wanted shown "
                                       << cursorVisible << " at row " << cursor.row + 1 << " column "
                                       << cursor.column + 1;
}

// ---- The documents, the sizes and the keys ---------------------------------------------------------

// The manual as bookview holds it, or the largest document, written into a viewer by the packer.
enum class Document { kManual, kLargest };

struct Setting {
  const char* name;
  Document document;
  int rows, columns;
  const char* variable = nullptr;  // set in the program's environment too ("NAME=value")
};

void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.name; }

// The benchmark's drills: a key pressed `presses` times, in runs of `run` presses that each begin
// with the reset key, when there is one.
struct Drill {
  const Key& key;
  const Key* reset;
  int run;
  int presses;
};

const Drill kDrills[] = {
    {kPgDn, &kHome, 3, 3}, {kDown, &kHome, 3, 3}, {kUp, &kEnd, 3, 3},
    {kHome, &kEnd, 1, 2},  {kEnd, &kHome, 1, 2},  {kAltC, nullptr, 19, 19},  // every scheme, back to the first
};

class ScreensInTerminal : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    const Setting& setting = GetParam();
    if (setting.document == Document::kManual) {
      std::ifstream file(VIEWER_SOURCE_DIR "/packages/bookview.txt");
      source_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      program_ = VIEWER_BIN_DIR "/bookview";
      toFirstPage_ = &kEnter;
    } else {
      source_ = bench::LargestSource(bench::LargestLongLines());
      const fs::path sourceFile = scratch_.path / "largest.txt";
      std::ofstream(sourceFile) << source_;
      program_ = (scratch_.path / "largest").string();
      const std::string pack =
          VIEWER_BIN_DIR "/docpack --viewer '" + program_ + "' '" + sourceFile.string() + "' >/dev/null";
      ASSERT_EQ(std::system(pack.c_str()), 0);
    }
  }

  harness::ScratchDir scratch_{"screens"};
  std::string source_;
  std::string program_;
  const Key* toFirstPage_ = nullptr;
};

// Presses the key in the terminal and in the headless viewer; the terminal then shows the viewer's screen.
::testing::AssertionResult PressInBoth(Terminal& t, HeadlessViewer& viewer, const Key& key, const std::string& after) {
  if (key.terminalKey != VTERM_KEY_NONE) {
    e2e::Press(t, key.terminalKey, key.mod);
  } else {
    e2e::PressChar(t, key.ch, key.mod);
  }
  viewer.Press(key);
  return ShowsIntended(t, after);
}

TEST_P(ScreensInTerminal, EveryCellIsTheViewersOwnAfterEveryBenchmarkKey) {
  const Setting& setting = GetParam();
  Terminal t;
  t.rows = setting.rows;
  t.columns = setting.columns;
  std::vector<std::string> environment{"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
  if (setting.variable != nullptr) environment.emplace_back(setting.variable);
  ASSERT_TRUE(e2e::Start(t, program_, {}, environment));
  HeadlessViewer viewer(source_, program_, setting.rows);
  ASSERT_TRUE(ShowsIntended(t, "the start"));
  if (toFirstPage_ != nullptr) {
    ASSERT_TRUE(PressInBoth(t, viewer, *toFirstPage_, toFirstPage_->name));
  }
  for (const Drill& drill : kDrills) {
    for (int n = 0; n < drill.presses; ++n) {
      if (drill.reset != nullptr && n % drill.run == 0) {
        ASSERT_TRUE(
            PressInBoth(t, viewer, *drill.reset, std::string(drill.reset->name) + " before " + drill.key.name));
      }
      ASSERT_TRUE(PressInBoth(t, viewer, drill.key,
                              drill.key.name + std::string(" ") + std::to_string(n + 1) + " of " +
                                  std::to_string(drill.presses)));
    }
  }
}

constexpr Setting kSettings[] = {
    {"Manual80x25", Document::kManual, 25, 80},    {"Manual132x43", Document::kManual, 43, 132},
    {"Manual200x60", Document::kManual, 60, 200},  {"Largest80x25", Document::kLargest, 25, 80},
    {"Largest132x43", Document::kLargest, 43, 132}, {"Largest200x60", Document::kLargest, 60, 200},
    // as the benchmark measures it too: runs of a character written out, not repeated by REP
    {"Manual80x25WithoutRepeat", Document::kManual, 25, 80, "VIEWER_REPEAT=off"},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensInTerminal, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
