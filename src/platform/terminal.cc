// The terminal back end's screen: the terminal taken and given back, and the text memory shown on
// it through ncurses, cell by cell where it changed.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "platform/terminal_style.h"

namespace platform::terminal {

bool held = false;

namespace {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 25;
constexpr int kStartFailureExitCode = 1;
constexpr std::string_view kEnlargeMessage = "Please enlarge the terminal to 80x25";

// DECSET 1007: in the alternate screen the mouse wheel sends Up and Down, and the terminal keeps
// its own text selection.
constexpr std::string_view kAlternateScrollOn = "\x1b[?1007h";
constexpr std::string_view kAlternateScrollOff = "\x1b[?1007l";

// curs_set's shapes: hidden, normal (taken as the underline) and very visible (the block).
constexpr int kCursorHidden = 0;
constexpr int kCursorUnderline = 1;
constexpr int kCursorBlock = 2;
// The shapes of DECSCUSR, for terminals that can set the shape itself (terminfo Ss).
constexpr int kSteadyBlock = 2;
constexpr int kSteadyUnderline = 4;

SCREEN* screen = nullptr;
Palette palette = Palette::kNone;
bool closeAtExit = false;
const char* setCursorShape = nullptr;    // Ss, when the terminal has it
const char* resetCursorShape = nullptr;  // Se

// What the terminal shows: the cells last presented, and how they were read.
std::array<uint8_t, bios::kTextMemoryBytes> shown;
bool shownValid = false;
int shownRows = 0;
bool shownBrightBackgrounds = false;
bool shownMonochrome = false;
int shownCursor = -1;

std::string keptOutput;  // standard output while the terminal is held

// Colour pairs, allocated as attributes need them: pairCache[(fg + 1) * 17 + bg + 1], 0 for none yet.
constexpr int kColourChoices = 17;  // the terminal's own colour (-1) and the 16 colours
std::array<short, kColourChoices * kColourChoices> pairCache;
int nextPair = 1;

constexpr std::array<std::pair<bool CellStyle::*, attr_t>, 4> kStyleAttributes{{
    {&CellStyle::bold, A_BOLD},
    {&CellStyle::blink, A_BLINK},
    {&CellStyle::reverse, A_REVERSE},
    {&CellStyle::underline, A_UNDERLINE},
}};

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

bool ReadWindowSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

[[noreturn]] void RefuseToStart(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartFailureExitCode);
}

// A terminal whose size is known and too small is not taken at all.
void RefuseSmallTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    RefuseToStart("This viewer needs a terminal: its standard input and output must not be redirected.");
  }
  int columns = 0, rows = 0;
  if (ReadWindowSize(columns, rows) && (columns < kMinColumns || rows < kMinRows)) {
    RefuseToStart("This viewer needs a terminal of at least 80 columns and 25 rows; this one has " +
                  std::to_string(columns) + " x " + std::to_string(rows) + ".");
  }
}

// The glyphs go out as UTF-8, and keys come in as UTF-8, whatever the locale says.
void UseUtf8Characters() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
  }
}

// Raw input: every key comes as bytes, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z included, all eight bits.
void SetInputModes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // the decoder reads the escape sequences itself
  typeahead(-1);          // never break off an update to look at input
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
    modes.c_iflag &= ~(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_cflag |= CS8;
    tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
  }
  def_prog_mode();
}

// Updates may scroll the terminal's lines instead of writing them again; the window itself never
// scrolls, so the bottom right cell can be written.
void SetOutputModes() {
  idlok(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  setCursorShape = TerminfoString("Ss");
  resetCursorShape = TerminfoString("Se");
}

void SetUpColours() {
  palette = Palette::kNone;
  if (!has_colors() || start_color() != OK) return;
  use_default_colors();  // beyond the 80 columns the terminal keeps its own background
  if (COLORS >= 16) {
    palette = Palette::kSixteen;
  } else if (COLORS >= 8) {
    palette = Palette::kEight;
  }
  pairCache.fill(0);
  nextPair = 1;
}

// The colour pair for a foreground and background; when the terminal has no pair left, one that
// at least has the background.
short PairFor(int fg, int bg) {
  if (fg < 0 && bg < 0) return 0;
  short& cached = pairCache[(fg + 1) * kColourChoices + bg + 1];
  if (cached != 0) return cached;
  const short pair = static_cast<short>(nextPair);
  if (nextPair < COLOR_PAIRS && init_pair(pair, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
    ++nextPair;
    cached = pair;
    return pair;
  }
  for (int otherFg = 0; otherFg < kColourChoices; ++otherFg) {
    const short sameBackground = pairCache[otherFg * kColourChoices + bg + 1];
    if (sameBackground != 0) return sameBackground;
  }
  return 0;
}

void DrawCell(int row, int column, uint8_t ch, uint8_t attr, bool brightBackgrounds, bool monochrome) {
  const CellStyle style = ReadAttribute(attr, palette, brightBackgrounds, monochrome);
  attr_t attributes = A_NORMAL;
  for (const auto& [flag, attribute] : kStyleAttributes) {
    if (style.*flag) attributes |= attribute;
  }
  const wchar_t glyph[2] = {style.invisible ? L' ' : cp437::ToWide(ch), L'\0'};
  cchar_t cell;
  setcchar(&cell, glyph, attributes, PairFor(style.fg, style.bg), nullptr);
  mvwadd_wch(stdscr, row, column, &cell);
}

void ShowCursor(int shape) {
  if (shape == shownCursor) return;
  if (shape != kCursorHidden && setCursorShape != nullptr) {
    putp(tiparm(setCursorShape, shape == kCursorBlock ? kSteadyBlock : kSteadyUnderline));
    curs_set(kCursorUnderline);
  } else {
    curs_set(shape);
  }
  shownCursor = shape;
}

void PlaceCursor(const backend::Frame& frame, int rows) {
  if (!frame.cursorVisible || frame.cursorRow >= rows || frame.cursorColumn >= bios::kColumns) {
    ShowCursor(kCursorHidden);
    return;
  }
  ShowCursor(frame.cursorBlock ? kCursorBlock : kCursorUnderline);
  wmove(stdscr, frame.cursorRow, frame.cursorColumn);
}

bool TooSmall() { return COLS < kMinColumns || LINES < kMinRows; }

void ShowEnlargeMessage() {
  werase(stdscr);
  const int length = std::min(static_cast<int>(kEnlargeMessage.size()), COLS);
  mvwaddnstr(stdscr, LINES / 2, std::max(0, (COLS - length) / 2), kEnlargeMessage.data(), length);
  ShowCursor(kCursorHidden);
  wrefresh(stdscr);
  shownValid = false;
}

// Starts a full repaint when the last one cannot be built on.
void CheckShownCells(const backend::Frame& frame, int rows) {
  if (shownValid && rows == shownRows && frame.brightBackgrounds == shownBrightBackgrounds &&
      frame.monochrome == shownMonochrome) {
    return;
  }
  werase(stdscr);
  shownValid = false;
  shownRows = rows;
  shownBrightBackgrounds = frame.brightBackgrounds;
  shownMonochrome = frame.monochrome;
}

}  // namespace

const char* TerminfoString(const char* capability) {
  const char* value = tigetstr(capability);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

void GiveBack() {
  if (!held) return;
  WriteAll(kAlternateScrollOff);
  if (resetCursorShape != nullptr) putp(resetCursorShape);
  curs_set(kCursorUnderline);
  shownCursor = -1;
  endwin();
  held = false;
}

void TakeBack() {
  held = true;
  shownCursor = -1;
  reset_prog_mode();
  WriteAll(kAlternateScrollOn);
  FollowSize();
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void FollowSize() {
  int columns = 0, rows = 0;
  if (!ReadWindowSize(columns, rows) || (columns == COLS && rows == LINES)) return;
  resizeterm(rows, columns);
  shownValid = false;
}

}  // namespace platform::terminal

namespace platform::backend {

void Open(int /*argc*/, char** /*argv*/) {
  if (terminal::held) return;
  if (terminal::screen != nullptr) {  // given back for a while, as for a program run from the viewer
    terminal::TakeBack();
    terminal::StartInput();
    return;
  }
  terminal::RefuseSmallTerminal();
  terminal::UseUtf8Characters();
  terminal::screen = newterm(nullptr, stdout, stdin);
  if (terminal::screen == nullptr) {
    const char* type = std::getenv("TERM");
    const std::string name = type != nullptr ? type : "";
    terminal::RefuseToStart("This viewer does not know the terminal type \"" + name + "\".");
  }
  set_term(terminal::screen);
  terminal::SetInputModes();
  terminal::SetOutputModes();
  terminal::SetUpColours();
  terminal::held = true;
  terminal::shownValid = false;
  terminal::WriteAll(terminal::kAlternateScrollOn);
  terminal::StartInput();
  if (!terminal::closeAtExit) {
    std::atexit(Close);
    terminal::closeAtExit = true;
  }
}

void Close() {
  if (terminal::held) {
    terminal::StopInput();
    terminal::GiveBack();
  }
  terminal::WriteAll(terminal::keptOutput);
  terminal::keptOutput.clear();
}

int Rows() { return std::max(LINES, terminal::kMinRows); }

bool HasColours() { return terminal::palette != terminal::Palette::kNone; }

void Present(const Frame& frame) {
  if (!terminal::held) return;
  if (terminal::TooSmall()) return terminal::ShowEnlargeMessage();
  const int rows = std::min({frame.rows, LINES, bios::kMaxRows});
  terminal::CheckShownCells(frame, rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < bios::kColumns; ++column) {
      const int offset = row * bios::kRowBytes + column * 2;
      const uint8_t ch = frame.cells[offset];
      const uint8_t attr = frame.cells[offset + 1];
      const bool unchanged = terminal::shown[offset] == ch && terminal::shown[offset + 1] == attr;
      if (terminal::shownValid && unchanged) continue;
      terminal::DrawCell(row, column, ch, attr, frame.brightBackgrounds, frame.monochrome);
      terminal::shown[offset] = ch;
      terminal::shown[offset + 1] = attr;
    }
  }
  terminal::shownValid = true;
  terminal::PlaceCursor(frame, rows);
  wrefresh(stdscr);
}

void StandardOutput(const char* bytes, int length) {
  const std::string_view text(bytes, static_cast<size_t>(std::max(length, 0)));
  if (terminal::held) {
    terminal::keptOutput += text;
  } else {
    terminal::WriteAll(text);
  }
}

}  // namespace platform::backend
