// Tests of the renderer under an emulated terminal: after any frames, scrolled or not, the screen
// shows the last frame's cells exactly; and the bytes of the everyday cases stay few.
#include "platform/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_testing.h"
#include "platform/text_memory.h"

namespace {

namespace terminal = platform::terminal;
namespace render = terminal::render;
namespace backend = platform::backend;
namespace text_memory = platform::text_memory;
using terminal_testing::Emulator;

constexpr int kRows = 25;
constexpr uint8_t kText = 0x07;
constexpr uint8_t kStatus = 0x30;

// A text memory with its frame's settings, and the scrolls since the last Present.
struct Screen {
  std::array<uint8_t, text_memory::kTextMemoryBytes> cells;
  int rows = kRows;
  bool brightBackgrounds = false;
  bool monochrome = false;
  bool cursorVisible = false;
  bool cursorBlock = false;
  int cursorRow = 0, cursorColumn = 0;
  std::vector<backend::Scroll> scrolls;
  std::vector<backend::LinkMark> links;
  std::string sent;  // the bytes of the last Present

  Screen() { Fill(0, kRows - 1, ' ', kText); }

  uint8_t* At(int row, int column) { return cells.data() + row * text_memory::kRowBytes + column * 2; }
  void Put(int row, int column, uint8_t ch, uint8_t attr) {
    At(row, column)[0] = ch;
    At(row, column)[1] = attr;
  }
  void Write(int row, int column, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && column + int(i) < text_memory::kColumns; ++i) {
      Put(row, column + int(i), text[i], attr);
    }
  }
  void Fill(int top, int bottom, uint8_t ch, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = 0; column < text_memory::kColumns; ++column) Put(row, column, ch, attr);
    }
  }
  // As the console scrolls a window of whole rows, and notes it for the display.
  void Scroll(int top, int bottom, int lines, uint8_t fill) {
    const int count = std::min(std::abs(lines), bottom - top + 1);
    for (int step = 0; step < count; ++step) {
      if (lines > 0) {
        std::copy(At(top + 1, 0), At(bottom + 1, 0), At(top, 0));
        Fill(bottom, bottom, ' ', fill);
      } else {
        std::copy_backward(At(top, 0), At(bottom, 0), At(bottom + 1, 0));
        Fill(top, top, ' ', fill);
      }
    }
    scrolls.push_back({top, bottom, lines, fill});
  }

  // Presents the screen; the bytes go to the emulator. Returns how many there were.
  size_t PresentTo(Emulator& emulator) {
    const backend::Frame frame{.cells = cells.data(),
                               .rows = rows,
                               .cursorRow = uint8_t(cursorRow),
                               .cursorColumn = uint8_t(cursorColumn),
                               .cursorVisible = cursorVisible,
                               .cursorBlock = cursorBlock,
                               .brightBackgrounds = brightBackgrounds,
                               .monochrome = monochrome,
                               .scrolls = scrolls.data(),
                               .scrollCount = int(scrolls.size()),
                               .bell = false,
                               .links = links.data(),
                               .linkCount = int(links.size())};
    render::Present(frame, std::min(rows, terminal::cursor::rows));
    scrolls.clear();
    sent = terminal::output::bytes;
    emulator.TakeOutput();
    return sent.size();
  }
};

// Bytes for a failure message, control characters shown as \e, \r, \n, \b or \xNN.
std::string Printable(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20) {
      text += c;
    } else if (c == '\x1b' || c == '\r' || c == '\n' || c == '\b') {
      text += c == '\x1b' ? "\\e" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\b";
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      text += std::string("\\x") + kHex[u >> 4] + kHex[u & 0xF];
    }
  }
  return text;
}

std::string Describe(const VTermScreenCell& cell) {
  return "U+" + std::to_string(cell.chars[0]) + " fg " + std::to_string(terminal_testing::ColourIndex(cell.fg)) +
         " bg " + std::to_string(terminal_testing::ColourIndex(cell.bg)) + " bold " + std::to_string(cell.attrs.bold) +
         " blink " + std::to_string(cell.attrs.blink) + " reverse " + std::to_string(cell.attrs.reverse) +
         " underline " + std::to_string(cell.attrs.underline);
}

// What the emulator shows at a cell differs from what the cell should look like: the empty string
// when it does not. A blank shows only its background (and reverse or underline, where set).
std::string Difference(const Emulator& emulator, int row, int column, uint8_t ch, uint8_t attr, const Screen& screen) {
  terminal::CellStyle style = terminal::ReadAttribute(attr, render::palette, screen.brightBackgrounds, screen.monochrome);
  style.blink = style.blink && render::blinking;
  const VTermScreenCell cell = emulator.Cell(row, column);
  const uint8_t glyph = style.invisible || ch == 0 ? ' ' : ch;
  const int shown = cell.chars[0] == 0 ? ' ' : cp437::FromUnicode(cell.chars[0]);
  const bool blank = glyph == ' ';
  const bool same = shown == glyph && terminal_testing::ColourIndex(cell.bg) == style.bg &&
                    bool(cell.attrs.reverse) == style.reverse && bool(cell.attrs.underline) == style.underline &&
                    (blank || (terminal_testing::ColourIndex(cell.fg) == style.fg &&
                               bool(cell.attrs.bold) == style.bold && bool(cell.attrs.blink) == style.blink));
  if (same) return "";
  return "row " + std::to_string(row) + " column " + std::to_string(column) + ": wanted code " + std::to_string(glyph) +
         " attribute " + std::to_string(attr) + ", shows " + Describe(cell);
}

// The emulator shows every cell of the screen, the terminal's own blank beyond it, and the cursor.
::testing::AssertionResult ShowsScreen(const Emulator& emulator, Screen& screen, int terminalRows,
                                       int terminalColumns) {
  for (int row = 0; row < terminalRows; ++row) {
    for (int column = 0; column < terminalColumns; ++column) {
      if (row >= screen.rows || column >= text_memory::kColumns) {
        const VTermScreenCell cell = emulator.Cell(row, column);
        if ((cell.chars[0] != 0 && cell.chars[0] != ' ') || terminal_testing::ColourIndex(cell.bg) != -1) {
          return ::testing::AssertionFailure()
                 << "row " << row << " column " << column
                 << " beyond the screen is not the terminal's own blank: " << Describe(cell);
        }
        continue;
      }
      const std::string difference =
          Difference(emulator, row, column, screen.At(row, column)[0], screen.At(row, column)[1], screen);
      if (!difference.empty()) return ::testing::AssertionFailure() << difference;
    }
  }
  const bool canHide = terminal::output::Has(terminal::output::kHideCursor);
  if (canHide && emulator.cursorVisible != screen.cursorVisible) {
    return ::testing::AssertionFailure() << "cursor visible " << emulator.cursorVisible;
  }
  const VTermPos cursor = emulator.Cursor();
  if (screen.cursorVisible && (cursor.row != screen.cursorRow || cursor.col != screen.cursorColumn)) {
    return ::testing::AssertionFailure() << "cursor at " << cursor.row << "," << cursor.col << " not "
                                         << screen.cursorRow << "," << screen.cursorColumn;
  }
  return ::testing::AssertionSuccess();
}

// ---- Any frames, on every kind of terminal ---------------------------------------------------------

struct TerminalCase {
  const char* name;
  const char* type;
  int rows, columns;
  bool brightBackgrounds;
  bool monochrome;
};

void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

constexpr uint8_t kCharacters[] = {'a',  'b',  'Z',  '0',  ' ',  ' ',  0x00, 0xC4, 0xCD,
                                   0xB0, 0xB1, 0xB2, 0xDB, 0xFF, 0x01, 0x7F, 0xE1};
constexpr uint8_t kAttributes[] = {0x07, 0x07, 0x0F, 0x1F, 0x1E, 0x17, 0x30, 0x4E, 0x70, 0x00,
                                   0x01, 0x09, 0x87, 0xF1, 0x9E, 0x77, 0x71, 0x2A, 0x4F};

struct Changes {
  std::mt19937 random{20240601};
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  uint8_t Character() { return kCharacters[Below(sizeof kCharacters)]; }
  uint8_t Attribute() { return kAttributes[Below(sizeof kAttributes)]; }

  // One of the kinds of change the viewer makes, at random.
  void Apply(Screen& s) {
    const int row = Below(s.rows);
    switch (Below(8)) {
      case 0:  // scattered cells
        for (int n = Below(12); n >= 0; --n) s.Put(Below(s.rows), Below(text_memory::kColumns), Character(), Attribute());
        break;
      case 1: {  // a line of text with a blank tail in its attribute
        const uint8_t attr = Attribute();
        s.Fill(row, row, ' ', attr);
        for (int column = Below(4), end = column + Below(text_memory::kColumns); column < std::min(end, 80); ++column) {
          s.Put(row, column, Below(5) == 0 ? ' ' : uint8_t('a' + Below(26)), attr);
        }
        break;
      }
      case 2: {  // a run of one character: a frame's line, a shade
        const int from = Below(text_memory::kColumns);
        const int to = from + Below(text_memory::kColumns - from);
        const uint8_t ch = Character(), attr = Attribute();
        for (int column = from; column <= to; ++column) s.Put(row, column, ch, attr);
        break;
      }
      // The console scrolls a window of whole rows, and new text comes into it; half the time the
      // viewer's text window, which scrolls again and again.
      case 3: {
        const bool textWindow = Below(2) == 0;
        const int top = textWindow ? 1 : Below(s.rows);
        const int bottom = textWindow ? s.rows - 2 : top + Below(s.rows - top);
        const int lines = (Below(2) == 0 ? 1 : -1) * (1 + Below(Below(4) == 0 ? 4 : 1));
        for (int n = 1 + Below(2); n > 0; --n) s.Scroll(top, bottom, lines, Attribute());
        s.Write(lines > 0 ? bottom : top, Below(6), "new text", s.At(top, 0)[1]);
        break;
      }
      case 4: {  // a bar of other attributes over the same characters
        for (int column = Below(40), end = column + Below(40); column < end; ++column) {
          s.At(row, column)[1] = Attribute();
        }
        break;
      }
      case 5:  // all new
        for (int r = 0; r < s.rows; ++r) {
          for (int column = 0; column < text_memory::kColumns; ++column) s.Put(r, column, Character(), Attribute());
        }
        break;
      case 6:  // the cursor
        s.cursorVisible = Below(2) == 0;
        s.cursorBlock = Below(2) == 0;
        s.cursorRow = Below(s.rows);
        s.cursorColumn = Below(text_memory::kColumns);
        break;
      default:  // nothing
        break;
    }
  }
};

class RendererOnTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(RendererOnTerminal, ShowsEveryFrameExactly) {
  const TerminalCase& c = GetParam();
  ASSERT_TRUE(terminal_testing::UseTerminal(c.type, c.rows, c.columns));
  Emulator emulator(c.rows, c.columns);
  Screen screen;
  screen.rows = std::min(c.rows, kRows);  // as the viewer's rows follow a terminal of 24
  screen.brightBackgrounds = c.brightBackgrounds;
  screen.monochrome = c.monochrome;
  Changes changes;
  for (int step = 0; step < 400; ++step) {
    for (int n = 1 + changes.Below(3); n > 0; --n) changes.Apply(screen);
    screen.PresentTo(emulator);
    ASSERT_TRUE(ShowsScreen(emulator, screen, c.rows, c.columns)) << "after frame " << step;
  }
}

constexpr TerminalCase kTerminalCases[] = {
    // name, type, rows, columns, bright backgrounds, mode 7
    {"Xterm256", "xterm-256color", 25, 80, false, false},
    {"Xterm256BrightBackgrounds", "xterm-256color", 25, 80, true, false},
    {"Xterm256Mode7", "xterm-256color", 25, 80, false, true},
    {"XtermWideAndTall", "xterm-256color", 30, 100, false, false},
    {"Xterm200x60Mode7", "xterm-256color", 60, 200, false, true},
    {"ScreenWideAndTall", "screen", 43, 132, false, false},
    {"Xterm8", "xterm", 25, 80, true, false},
    {"Vt100", "vt100", 25, 80, false, false},
    {"Linux", "linux", 25, 80, false, false},
    {"Screen", "screen", 25, 80, false, false},
    {"BuiltIn", terminal_testing::kBuiltIn, 24, 80, false, false},
};

INSTANTIATE_TEST_SUITE_P(Terminals, RendererOnTerminal, ::testing::ValuesIn(kTerminalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The bytes of everyday cases -------------------------------------------------------------------

// A page of the viewer: status rows at the top and bottom, text between.
class ViewerPage : public ::testing::Test {
 protected:
  Emulator emulator;
  Screen screen;

  void SetUp() override {
    ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color"));
    screen.Fill(0, 0, ' ', kStatus);
    screen.Write(0, 1, "Manual", kStatus);
    screen.Fill(kRows - 1, kRows - 1, ' ', kStatus);
    screen.Write(kRows - 1, 3, "   23", kStatus);
    for (int row = 1; row < kRows - 1; ++row) {
      screen.Write(row, 4, "line " + std::to_string(row) + " of the text", kText);
    }
    screen.PresentTo(emulator);
  }

  // The viewer's Down: the text rows move up, a new line at the bottom, the position one more.
  size_t Down(const std::string& line, const std::string& position) {
    screen.Scroll(1, kRows - 2, 1, kText);
    screen.Write(kRows - 2, 4, line, kText);
    screen.Write(kRows - 1, 3, position, kStatus);
    return screen.PresentTo(emulator);
  }
};

TEST_F(ViewerPage, NothingChangedSendsNothing) { EXPECT_EQ(screen.PresentTo(emulator), 0u); }

TEST_F(ViewerPage, DownScrollsTheTerminalAndSendsOnlyTheNewLineAndTheDigit) {
  const std::string line = "the next line of the text";
  const int scrolls = emulator.scrolls;
  Down(line, "   24");
  const size_t bytes = Down(line + " again", "   25");
  EXPECT_EQ(emulator.scrolls, scrolls + 2);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  // The text's colours (8 bytes), the scroll and the move to the new line (at most 10), the line,
  // a cursor address (7), the status colours (8), one digit: the scroll region stays set from the
  // first Down, and the row that came free is blank in the text's colours already.
  EXPECT_LE(bytes, line.size() + 6 + 34) << Printable(screen.sent);
}

// The scroll is weighed with the move to what comes next: an index at the region's edge where the
// row that came free is written, SU or SD (which leave the cursor) where it stays blank.
TEST_F(ViewerPage, AScrollIsChosenWithTheMoveThatFollowsIt) {
  Down("the next line of the text", "   24");
  Down("one more line", "   25");
  EXPECT_EQ(screen.sent.find("\x1b[S"), std::string::npos) << Printable(screen.sent);
  EXPECT_NE(screen.sent.find("\x1b[A\n"), std::string::npos) << Printable(screen.sent);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));

  screen.Scroll(1, kRows - 2, -1, kText);
  screen.Write(1, 4, "the line before", kText);
  screen.PresentTo(emulator);
  EXPECT_NE(screen.sent.find("\x1b[2H\x1bM"), std::string::npos) << Printable(screen.sent);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));

  screen.Scroll(1, kRows - 2, 1, kText);
  screen.Write(kRows - 1, 3, "   26", kStatus);
  screen.PresentTo(emulator);
  EXPECT_EQ(screen.sent.substr(0, 3), "\x1b[S") << Printable(screen.sent);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

// The blanks of the margin are written again from the line's start where that is shorter than a
// move past them, in the pen that the text after them needs anyway.
TEST_F(ViewerPage, UnchangedCellsBeforeAChangeAreWrittenAgainWhenShorter) {
  screen.Write(7, 2, "LINE 7", 0x0F);
  screen.Write(8, 2, "LINE 8", kText);
  screen.PresentTo(emulator);
  EXPECT_NE(screen.sent.find("LINE 7\r\n\x1b[37m  LINE 8"), std::string::npos) << Printable(screen.sent);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

TEST_F(ViewerPage, UpScrollsTheOtherWay) {
  const int scrolls = emulator.scrolls;
  screen.Scroll(1, kRows - 2, -1, kText);
  screen.Write(1, 4, "the line before", kText);
  const size_t bytes = screen.PresentTo(emulator);
  EXPECT_EQ(emulator.scrolls, scrolls + 1);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  EXPECT_LE(bytes, std::string("the line before").size() + 30);
}

// REP follows ASCII characters only, and only while the terminal may repeat at all.
TEST_F(ViewerPage, ARowOfOneAsciiCharacterIsSentAsOneCharacterRepeated) {
  const struct {
    uint8_t ch;
    bool repeatAllowed;
    bool repeated;
  } cases[] = {{'-', true, true}, {0xCD, true, false}, {0xB0, true, false}, {'-', false, false}};
  for (const auto& c : cases) {
    terminal::output::caps.repeat = c.repeatAllowed;
    for (int column = 0; column < 80; ++column) screen.Put(5, column, c.ch, 0x1F);
    screen.PresentTo(emulator);
    EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80)) << int(c.ch);
    EXPECT_EQ(screen.sent.find("\x1b[79b") != std::string::npos, c.repeated) << int(c.ch) << Printable(screen.sent);
    screen.Fill(5, 5, ' ', kText);
    screen.PresentTo(emulator);
  }
}

// A run of blanks that ends just before a row's 80th cell: where that is the terminal's last
// column, the run's last blank is written as itself (libvterm wraps the next character after a
// repeat that stops there); on a wider terminal the repeat covers the whole run.
TEST(RepeatBeforeTheLastColumn, OnlyTheTerminalsOwnLastColumnShortensTheRepeat) {
  const struct {
    int columns;
    const char* wanted;
  } cases[] = {{80, "| \x1b[76b |"}, {132, "| \x1b[77b|"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color", kRows, c.columns));
    Emulator emulator(kRows, c.columns);
    Screen screen;
    screen.Fill(0, kRows - 1, ' ', kText);
    screen.PresentTo(emulator);
    screen.Write(5, 0, "|" + std::string(78, ' ') + "|", 0x1F);
    screen.PresentTo(emulator);
    EXPECT_NE(screen.sent.find(c.wanted), std::string::npos) << c.columns << Printable(screen.sent);
    EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, c.columns)) << c.columns;
  }
}

TEST_F(ViewerPage, AShorterLineIsErasedToItsEnd) {
  screen.Fill(3, 3, ' ', kText);
  screen.Write(3, 4, "short", kText);
  const size_t bytes = screen.PresentTo(emulator);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  // A cursor address (6), the text's colours (8), the five letters, EL (3).
  EXPECT_LE(bytes, 22u) << Printable(screen.sent);
}

TEST_F(ViewerPage, ThePositionDigitAloneIsOneMoveAndOneCharacter) {
  screen.Write(kRows - 1, 3, "   24", kStatus);
  EXPECT_LE(screen.PresentTo(emulator), 16u);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

TEST_F(ViewerPage, AFrameAfterInvalidatingIsPaintedWhole) {
  Emulator fresh;  // as a terminal that lost its contents and modes (a stop and a continue)
  terminal::pen::Reset();
  terminal::cursor::Init(kRows, 80);
  render::Invalidate();
  screen.PresentTo(fresh);
  EXPECT_TRUE(ShowsScreen(fresh, screen, kRows, 80));
}

// Another process wrote over the viewer's screen and moved the cursor and the colours: the
// renderer cannot know, but after a repaint the screen is the viewer's again, every cell of it.
TEST_F(ViewerPage, ARepaintWipesOutWhatWasWrittenBehindTheViewersBack) {
  emulator.Feed("\x1b[5;10Hstray output\x1b[41;1m\x1b[12;1Hmore of it\x1b[2;3H");
  ASSERT_FALSE(ShowsScreen(emulator, screen, kRows, 80));
  EXPECT_EQ(screen.PresentTo(emulator), 0u) << "nothing changed in the text memory";
  backend::Repaint();
  screen.PresentTo(emulator);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

// A scheme whose text has bit 7 set, where bit 7 blinks: a whole page of blinking text cannot be
// read, so nothing blinks; a few marked cells on a plain page do.
TEST_F(ViewerPage, OnlyAFewCellsBlinkNeverTheWholeScreen) {
  screen.Fill(1, kRows - 2, 'x', 0x9F);
  screen.PresentTo(emulator);
  EXPECT_FALSE(emulator.Cell(5, 5).attrs.blink);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  screen.Fill(1, kRows - 2, 'x', 0x1F);
  screen.Write(5, 5, "mark", 0x9F);
  screen.PresentTo(emulator);
  EXPECT_TRUE(emulator.Cell(5, 5).attrs.blink);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

TEST_F(ViewerPage, CursorShapeFollowsTheFrame) {
  screen.cursorVisible = true;
  screen.cursorRow = kRows - 1;
  screen.cursorColumn = 14;
  screen.PresentTo(emulator);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  EXPECT_EQ(emulator.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  screen.cursorBlock = true;
  screen.PresentTo(emulator);
  EXPECT_EQ(emulator.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
  screen.cursorVisible = false;
  screen.PresentTo(emulator);
  EXPECT_FALSE(emulator.cursorVisible);
}

// ---- Erasing what is blank ---------------------------------------------------------------------------

// A screen full of text in the attribute (read as mode 7 reads it where `monochrome`: the
// terminal's own colours), presented to a terminal of the type and size; then the change, whose
// bytes must contain `wanted` and none of `unwanted`, and leave the screen exact.
struct EraseCase {
  const char* name;
  const char* type;
  int columns;
  uint8_t attr;
  bool monochrome;
  void (*change)(Screen&, uint8_t attr);
  std::vector<std::string> wanted;
  std::vector<std::string> unwanted;
};

void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.name; }

void ShortenRow(Screen& s, uint8_t attr) {
  s.Fill(3, 3, ' ', attr);
  s.Write(3, 0, "short", attr);
}
void BlankBottomRows(Screen& s, uint8_t attr) { s.Fill(10, kRows - 1, ' ', attr); }
void BlankAllButTheTopRow(Screen& s, uint8_t attr) {
  s.Fill(0, kRows - 1, ' ', attr);
  s.Write(0, 1, "Manual", attr);
}

constexpr uint8_t kBlueText = 0x17;

const EraseCase kEraseCases[] = {
    // EL where what it leaves beyond the 80 columns is right; else ECH over the tail alone.
    {"TailOwnBackground", "xterm-256color", 80, kText, true, ShortenRow, {"\x1b[4Hshort\x1b[K"}, {}},
    {"TailColouredWithBce", "xterm-256color", 80, kBlueText, false, ShortenRow, {"\x1b[4Hshort\x1b[K"}, {"X"}},
    {"TailOwnBackgroundWide", "xterm-256color", 132, kText, true, ShortenRow, {"\x1b[4Hshort\x1b[K"}, {}},
    {"TailColouredWide", "xterm-256color", 132, kBlueText, false, ShortenRow, {"\x1b[4Hshort\x1b[75X"}, {"\x1b[K"}},
    // Without bce an erase leaves the terminal's own background: coloured blanks are written.
    {"TailOwnBackgroundWithoutBce", "screen", 80, kText, true, ShortenRow, {"\x1b[4Hshort\x1b[K"}, {}},
    {"TailColouredWithoutBce", "screen", 80, kBlueText, false, ShortenRow, {std::string(75, ' ')}, {"\x1b[K", "X"}},
    // One ED for the blank rows at the bottom where what it leaves beyond the 80 columns is right.
    {"BottomRows", "xterm-256color", 80, kText, false, BlankBottomRows, {"\x1b[11H\x1b[J"}, {"\x1b[K"}},
    {"BottomRowsOwnBackgroundWide", "xterm-256color", 200, kText, true, BlankBottomRows, {"\x1b[11H\x1b[J"}, {"\x1b[K"}},
    {"BottomRowsColouredWide", "xterm-256color", 200, kBlueText, false, BlankBottomRows, {"\x1b[11H\x1b[80X\n"},
     {"\x1b[J"}},
    // A screen that is mostly blank: cleared, then what is not blank written.
    {"MostlyBlank", "xterm-256color", 80, kText, false, BlankAllButTheTopRow, {"\x1b[H\x1b[2J Manual"}, {"\x1b[K"}},
    {"MostlyBlankOwnBackgroundWide", "xterm-256color", 132, kText, true, BlankAllButTheTopRow,
     {"\x1b[H\x1b[2J Manual"}, {}},
    {"MostlyBlankWithoutBce", "screen", 80, kBlueText, false, BlankAllButTheTopRow, {},
     {"\x1b[2J", "\x1b[J", "\x1b[K"}},
};

class BlankErased : public ::testing::TestWithParam<EraseCase> {};

TEST_P(BlankErased, ByTheCheapestCorrectWay) {
  const EraseCase& c = GetParam();
  ASSERT_TRUE(terminal_testing::UseTerminal(c.type, kRows, c.columns));
  Emulator emulator(kRows, c.columns);
  Screen screen;
  screen.monochrome = c.monochrome;
  screen.Fill(0, kRows - 1, 'x', c.attr);
  screen.PresentTo(emulator);
  c.change(screen, c.attr);
  screen.PresentTo(emulator);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, c.columns));
  for (const std::string& bytes : c.wanted) EXPECT_NE(screen.sent.find(bytes), std::string::npos) << Printable(screen.sent);
  for (const std::string& bytes : c.unwanted) EXPECT_EQ(screen.sent.find(bytes), std::string::npos) << Printable(screen.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankErased, ::testing::ValuesIn(kEraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Character sets other than UTF-8 --------------------------------------------------------------

// The bytes of an ISO-8859-1 terminal as the UTF-8 emulator reads them.
std::string Latin1AsUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += char(0xC0 | byte >> 6);
      text += char(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// The set is the one that the locale's name carries, LC_ALL first, then LC_CTYPE, then LANG; a
// name without one is the C locale's ASCII.
TEST(RendererInCharacterSets, TheSetIsTheLocaleNamesOwn) {
  using terminal::charset::kAscii;
  using terminal::charset::kUtf8;
  const terminal::charset::Set latin1 = terminal::charset::FromCodeset("ISO-8859-1");
  const struct {
    const char *all, *ctype, *lang;
    terminal::charset::Set set;
  } cases[] = {{"", "", "C.UTF-8", kUtf8},
               {"", "en_US.ISO-8859-1", "C.UTF-8", latin1},
               {"C.UTF-8", "en_US.ISO-8859-1", "", kUtf8},
               {"", "", "de_DE.utf8@euro", kUtf8},
               {"", "", "ru_RU.KOI8-R", terminal::charset::FromCodeset("KOI8-R")},
               {"C", "", "C.UTF-8", kAscii},
               {"", "", "", kAscii}};
  for (const auto& c : cases) {
    setenv("LC_ALL", c.all, 1);
    setenv("LC_CTYPE", c.ctype, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_TRUE(terminal::charset::OfLocale() == c.set) << c.all << " " << c.ctype << " " << c.lang;
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
}

// Each character goes out as the set's own where it has one, else frames and shades in the
// terminal's line-drawing set, else an ASCII stand-in; nothing else reaches the terminal.
TEST(RendererInCharacterSets, CharactersAreTheSetsOwnOrLineDrawingOrAsciiStandIns) {
  constexpr uint8_t kCodes[] = {'A', 0x82, 0xC9, 0xCD, 0xBA, 0xB1, 0xAE, 0xAF, 0xE0, 0xDC, 0x15, 0x01};
  const struct {
    const char* name;
    terminal::charset::Set set;
    std::u32string shown;
  } cases[] = {
      {"Latin1", terminal::charset::FromCodeset("ISO-8859-1"), U"A\u00e9\u250c\u2500\u2502\u2592\u00ab\u00bba#\u00a7o"},
      {"Ascii", terminal::charset::kAscii, U"Ae\u250c\u2500\u2502\u2592<>a#So"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color", kRows, 80, c.set));
    Emulator emulator;
    Screen screen;
    for (size_t i = 0; i < std::size(kCodes); ++i) screen.Put(3, int(i), kCodes[i], kText);
    screen.PresentTo(emulator);  // the set's bytes, which `shown` reads as that set's terminal
    Emulator shown;
    shown.Feed(c.set == terminal::charset::FromCodeset("ISO-8859-1") ? Latin1AsUtf8(screen.sent) : screen.sent);
    for (size_t i = 0; i < std::size(kCodes); ++i) {
      EXPECT_EQ(uint32_t(shown.Cell(3, int(i)).chars[0]), uint32_t(c.shown[i])) << c.name << " code " << int(kCodes[i]);
    }
    if (c.set == terminal::charset::kAscii) {
      EXPECT_TRUE(std::ranges::none_of(screen.sent, [](char b) { return uint8_t(b) >= 0x80; })) << c.name;
    }
    terminal::output::bytes.clear();
    terminal::charset::LeaveLineDrawing();
    shown.Feed(terminal::output::bytes + "\x1b[4;13Hq");
    EXPECT_EQ(uint32_t(shown.Cell(3, int(std::size(kCodes))).chars[0]), uint32_t('q')) << c.name << ": normal set again";
  }
}

// What the glyphs put, from an empty output.
template <typename Puts>
std::string PutBytes(Puts puts) {
  terminal::output::bytes.clear();
  puts();
  return std::exchange(terminal::output::bytes, {});
}

// The line-drawing set is enabled with the entry's enacs before its first smacs, and again once the
// terminal has been taken anew (the shell and its programs may have designated another set).
TEST(RendererInCharacterSets, LineDrawingIsEnabledBeforeItsFirstUseSinceTheTerminalWasTaken) {
  const struct {
    const char* type;
    std::string first;  // two frame glyphs and a letter
    std::string taken;  // a frame glyph once the terminal was taken anew
  } cases[] = {
      {"xterm-256color", "\x1b(0qq\x1b(BA", "\x1b(0q"},
      {"screen", "\x1b(B\x1b)0\x0eqq\x0f" "A", "\x1b(B\x1b)0\x0eq"},
      {"linux", "\x1b)0\x0eqq\x0f" "A", "\x1b)0\x0eq"},
      {"vt100", "\x1b(B\x1b)0\x0eqq\x0f" "A", "\x1b(B\x1b)0\x0eq"},
  };
  const auto frame = [] { return terminal::charset::Of(0xC4); };
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal(c.type, kRows, 80, terminal::charset::kAscii)) << c.type;
    EXPECT_EQ(PutBytes([&] {
                terminal::charset::Put(frame());
                terminal::charset::Put(frame());
                terminal::charset::Put(terminal::charset::Of('A'));
              }),
              c.first)
        << c.type;
    terminal::charset::Taken();
    EXPECT_EQ(PutBytes([&] { terminal::charset::Put(frame()); }), c.taken) << c.type;
  }
}

// Once a program has had the terminal, G0 and G1 are designated ASCII and shifted in before the
// next character, or as the terminal is given back, and the line-drawing set enabled again; a
// terminal that designates no sets (its line drawing an attribute) gets none of it.
TEST(RendererInCharacterSets, TheSetsAreResetAfterAProgram) {
  const struct {
    const char* type;
    std::string reset;
  } cases[] = {
      {"xterm-256color", "\x1b(B\x1b)B\x0f"},
      {"screen", "\x1b(B\x1b)B\x0f\x1b(B\x1b)0"},
      {"linux", "\x1b(B\x1b)B\x0f\x1b)0"},
      {"ansi", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal(c.type, kRows, 80, terminal::charset::kUtf8)) << c.type;
    terminal::charset::Forget();
    EXPECT_EQ(PutBytes([] { terminal::charset::Put(terminal::charset::Of('A')); }), c.reset + "A") << c.type;
    EXPECT_EQ(PutBytes([] { terminal::charset::Put(terminal::charset::Of('A')); }), "A") << c.type;
    terminal::charset::Forget();
    EXPECT_EQ(PutBytes([] { terminal::charset::LeaveLineDrawing(); }), c.reset) << c.type;
  }
}

// ---- Hyperlinks -------------------------------------------------------------------------------------

constexpr std::string_view kAddress = "https://example.org/a?b=1";
const std::string kOpening = "\x1b]8;;" + std::string(kAddress) + "\x1b\\";
const std::string kClosing = "\x1b]8;;\x1b\\";

// The viewer's page with a link on its fourth row, hyperlinks shown or not.
class LinkedPage : public ViewerPage {
 protected:
  void Start(bool hyperlinks) {
    render::Init(terminal::PaletteFor(terminal::output::caps.colours), hyperlinks);
    screen.Write(3, 10, "the site", 0x0B);
    screen.links = {{3, 10, 8, kAddress}};
    screen.PresentTo(emulator);
  }
  size_t Count(std::string_view text) const {
    size_t count = 0;
    for (size_t at = screen.sent.find(text); at != std::string::npos; at = screen.sent.find(text, at + 1)) ++count;
    return count;
  }
};

TEST_F(LinkedPage, ALinksCellsGoOutOnceBetweenTheOpeningAndTheClosing) {
  Start(true);
  const size_t opening = screen.sent.find(kOpening);
  ASSERT_NE(opening, std::string::npos) << Printable(screen.sent);
  EXPECT_NE(screen.sent.find("the site" + kClosing, opening), std::string::npos) << Printable(screen.sent);
  EXPECT_EQ(Count("the site"), 1u);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
  EXPECT_EQ(screen.PresentTo(emulator), 0u);
}

TEST_F(LinkedPage, WithoutHyperlinksNoOpeningIsSent) {
  Start(false);
  EXPECT_EQ(screen.sent.find("\x1b]8"), std::string::npos) << Printable(screen.sent);
  EXPECT_EQ(Count("the site"), 1u);
  screen.links.clear();
  EXPECT_EQ(screen.PresentTo(emulator), 0u);
}

// The link follows the cells that show it: a new text is written once, inside the link; cells
// whose mark went are written again without one; a scroll carries the link along with its row.
TEST_F(LinkedPage, TheLinkFollowsTheCellsThatShowIt) {
  Start(true);
  screen.Write(3, 10, "THE PAGE", 0x0B);
  screen.PresentTo(emulator);
  EXPECT_EQ(Count("THE PAGE"), 1u) << Printable(screen.sent);
  EXPECT_NE(screen.sent.find(kOpening), std::string::npos) << Printable(screen.sent);
  screen.links.clear();
  screen.PresentTo(emulator);
  EXPECT_EQ(screen.sent.find("\x1b]8;;h"), std::string::npos) << Printable(screen.sent);
  EXPECT_NE(screen.sent.find("THE PAGE"), std::string::npos) << Printable(screen.sent);
  screen.links = {{3, 10, 8, kAddress}};
  screen.PresentTo(emulator);
  EXPECT_EQ(Count(kOpening), 1u);
  screen.Scroll(1, kRows - 2, 1, kText);
  screen.links = {{2, 10, 8, kAddress}};
  screen.PresentTo(emulator);
  EXPECT_EQ(screen.sent.find("\x1b]8"), std::string::npos) << Printable(screen.sent);
  EXPECT_TRUE(ShowsScreen(emulator, screen, kRows, 80));
}

TEST(Hyperlinks, ShownUnlessOnTheLinuxConsoleOrOnATypeWithoutColoursOrTheSettingSaysOtherwise) {
  namespace backend = platform::backend;
  const struct {
    const char* type;
    backend::Links setting;
    bool shown;
  } cases[] = {
      {"xterm-256color", backend::Links::kAuto, true}, {"screen", backend::Links::kAuto, true},
      {"linux", backend::Links::kAuto, false},         {"vt100", backend::Links::kAuto, false},
      {"xterm-256color", backend::Links::kOff, false}, {"linux", backend::Links::kOn, true},
      {"vt100", backend::Links::kOn, true},
  };
  const char* type = getenv("TERM");
  const std::string kept = type == nullptr ? "" : type;
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal(c.type)) << c.type;
    setenv("TERM", c.type, 1);
    backend::ShowLinks(c.setting);
    EXPECT_EQ(render::hyperlinks, c.shown) << c.type << " " << int(c.setting);
  }
  setenv("TERM", kept.c_str(), 1);
}

}  // namespace

// The one-byte sets of other locales: a character that the set has goes out as its own byte
// (frames too, where the set has them), typed bytes come back as their code page 437 characters.
TEST(RendererInCharacterSets, OtherOneByteSetsUseTheirOwnBytes) {
  const struct {
    const char* codeset;
    uint8_t code;
    std::string bytes;  // empty: not the set's own
    int typed;          // the code that the byte typed gives back
  } cases[] = {
      {"ISO-8859-15", 0x82, "\xE9", 0x82}, {"ISO-8859-15", 0xCD, "", -1},   {"CP1252", 0x82, "\xE9", 0x82},
      {"IBM866", 0xCD, "\xCD", 0xCD},      {"IBM866", 0xE0, "", -1},         {"KOI8-R", 0xC4, "\x80", 0xC4},
      {"ANSI_X3.4-1968", 0x82, "", -1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color", kRows, 80, terminal::charset::FromCodeset(c.codeset)));
    const terminal::charset::Glyph glyph = terminal::charset::Of(c.code);
    if (c.bytes.empty()) {
      EXPECT_TRUE(glyph.lineDrawing || (glyph.bytes.size() == 1 && uint8_t(glyph.bytes[0]) < 0x80))
          << c.codeset << " code " << int(c.code) << ": line drawing or a stand-in";
    } else {
      EXPECT_EQ(glyph.bytes, c.bytes) << c.codeset << " code " << int(c.code);
      EXPECT_FALSE(glyph.lineDrawing) << c.codeset;
      EXPECT_EQ(terminal::charset::FromTyped(uint8_t(c.bytes[0])), c.typed) << c.codeset;
    }
  }
}
