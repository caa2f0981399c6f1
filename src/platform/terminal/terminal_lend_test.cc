// Tests of the terminal lent to a program that the viewer runs, under an emulated terminal: the
// viewer's text on the normal screen before it, only the viewer's own changes drawn over its output
// after it, and whatever it left set reset when the viewer takes the terminal back or ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_testing.h"
#include "platform/text_memory.h"

namespace {

namespace terminal = platform::terminal;
namespace backend = platform::backend;
namespace text_memory = platform::text_memory;
using terminal_testing::Emulator;

constexpr int kRows = 25;
constexpr uint8_t kPromptAttr = 0x0E;
const std::string kPrompt = "Press any key to return to text viewer";

std::string RowText(const Emulator& emulator, int row) {
  std::string text;
  for (int column = 0; column < text_memory::kColumns; ++column) {
    const uint32_t ch = emulator.Cell(row, column).chars[0];
    text += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The text memory with its cursor, as the viewer leaves it around a program.
struct Memory {
  std::array<uint8_t, text_memory::kTextMemoryBytes> cells;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;

  Memory() {
    for (int i = 0; i < text_memory::kTextMemoryBytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  void Write(int row, int column, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells[row * text_memory::kRowBytes + (column + i) * 2] = static_cast<uint8_t>(text[i]);
      cells[row * text_memory::kRowBytes + (column + i) * 2 + 1] = attr;
    }
  }
  backend::Frame Frame() const {
    return {.cells = cells.data(),
            .rows = kRows,
            .cursorRow = uint8_t(cursorRow),
            .cursorColumn = uint8_t(cursorColumn),
            .cursorVisible = cursorVisible,
            .cursorBlock = false,
            .brightBackgrounds = true,
            .monochrome = false,
            .scrolls = nullptr,
            .scrollCount = 0,
            .bell = false};
  }
};

// What the back end writes to standard output while `call` runs, taken off it into a string.
template <typename Call>
std::string Written(Call call) {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK) != 0) return "";
  std::fflush(stdout);
  const int standardOutput = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  call();
  dup2(standardOutput, STDOUT_FILENO);
  close(standardOutput);
  close(ends[1]);
  std::string bytes;
  std::array<char, 4096> chunk;
  for (ssize_t n; (n = read(ends[0], chunk.data(), chunk.size())) > 0;) bytes.append(chunk.data(), size_t(n));
  close(ends[0]);
  return bytes;
}

// The viewer holds the terminal with a page on it; then "Executing PROG" is all the text memory
// holds, the cursor on the row below, and the terminal is lent for PROG, which writes its output.
class LentTerminal : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color", kRows));
    emulator.EnableAlternateScreen();
    emulator.Feed(terminal::output::caps.plain[terminal::output::kEnterAlternate]);  // as at Open
    terminal::held = true;
    Memory page;
    for (int row = 0; row < kRows; ++row) page.Write(row, 0, "page text", 0x1F);
    Through([&] { backend::Present(page.Frame()); });
    memory.Write(0, 0, "Executing PROG", 0x07);
    memory.cursorRow = 1;
    Through([&] { backend::LendDisplay(memory.Frame()); });
  }
  void TearDown() override {
    Through([] { terminal::GiveBack(); });
  }
  // Runs the back end's call; what it sends, and what it leaves to send, reach the emulator.
  template <typename Call>
  std::string Through(Call call) {
    std::string bytes = Written(call) + terminal::output::bytes;
    terminal::output::bytes.clear();
    emulator.Feed(bytes);
    return bytes;
  }
  // A program that leaves the alternate screen, mouse reporting and a hidden cursor; the viewer
  // then shows its prompt.
  void ProgramLeavesItsModesAndThePromptIsShown() {
    ProgramWrites("\x1b[?1049h\x1b[?1000h\x1b[?1006h\x1b[?25lprogram screen");
    memory.Write(kRows - 1, 21, kPrompt, kPromptAttr);
    Through([&] { backend::Present(memory.Frame()); });
  }
  // PROG's output, and the modes it leaves set; the viewer then reads keys again.
  void ProgramWrites(std::string_view output) {
    emulator.Feed(output);
    EXPECT_EQ(Through([&] { backend::TakeInputBack(memory.Frame()); }), "");
  }

  Emulator emulator{kRows};
  Memory memory;
};

TEST_F(LentTerminal, TheTextMemoryIsShownOnTheNormalScreenForTheProgram) {
  EXPECT_FALSE(emulator.altScreen);
  EXPECT_TRUE(emulator.cursorVisible);
  EXPECT_EQ(RowText(emulator, 0), "Executing PROG");
  for (int row = 1; row < kRows; ++row) EXPECT_EQ(RowText(emulator, row), "") << row;
  EXPECT_EQ(emulator.Cursor().row, 1);
  EXPECT_EQ(emulator.Cursor().col, 0);
}

// After the program only the prompt is drawn: its output stays around it.
TEST_F(LentTerminal, AfterTheProgramOnlyWhatTheViewerWritesIsDrawn) {
  ProgramWrites("first line\r\nsecond line\r\n\x1b[31m");
  memory.Write(kRows - 1, 21, kPrompt, kPromptAttr);
  memory.cursorVisible = false;
  const std::string sent = Through([&] { backend::Present(memory.Frame()); });
  EXPECT_LT(sent.size(), kPrompt.size() + 40) << sent;
  EXPECT_EQ(RowText(emulator, 1), "first line");
  EXPECT_EQ(RowText(emulator, 2), "second line");
  EXPECT_EQ(RowText(emulator, kRows - 1), std::string(21, ' ') + kPrompt);
  EXPECT_EQ(terminal_testing::ColourIndex(emulator.Cell(kRows - 1, 21).fg), 11);
  EXPECT_FALSE(emulator.altScreen);
  EXPECT_FALSE(emulator.cursorVisible);
}

// The viewer takes its screen back: the program's mouse reporting, hidden cursor and alternate
// screen are gone, and the viewer's screen is painted anew on its own alternate screen.
TEST_F(LentTerminal, TheReclaimResetsWhatTheProgramLeftAndRepaints) {
  ProgramLeavesItsModesAndThePromptIsShown();
  Through([] { backend::ReclaimDisplay(); });
  terminal::cursor::Init(kRows, text_memory::kColumns);  // the size that the emulator has
  Through([&] { backend::Present(memory.Frame()); });
  EXPECT_EQ(emulator.mouse, 0);
  EXPECT_TRUE(emulator.altScreen);
  EXPECT_TRUE(emulator.cursorVisible);
  EXPECT_EQ(RowText(emulator, 0), "Executing PROG");
  EXPECT_EQ(RowText(emulator, 1), "");
  EXPECT_EQ(RowText(emulator, kRows - 1), std::string(21, ' ') + kPrompt);
  EXPECT_EQ(Through([] { backend::ReclaimDisplay(); }), "");  // nothing lent any more: harmless
}

// The viewer ends while the terminal is lent: it is given back from what the program left, on the
// normal screen, the shell to carry on below it.
TEST_F(LentTerminal, TheEndGivesTheTerminalBackFromWhatTheProgramLeft) {
  ProgramLeavesItsModesAndThePromptIsShown();
  Through([] { terminal::GiveBack(); });
  EXPECT_EQ(emulator.mouse, 0);
  EXPECT_FALSE(emulator.altScreen);
  EXPECT_TRUE(emulator.cursorVisible);
  EXPECT_EQ(emulator.Cursor().row, kRows - 1);
  EXPECT_EQ(emulator.Cursor().col, 0);
}

}  // namespace
