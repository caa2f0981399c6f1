// A program run in a pseudo-terminal and shown by an emulated terminal (libvterm): keys pressed as
// a terminal sends them, the screen read back cell by cell, and how the program left the terminal.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct Terminal {
  int rows = kRows;  // the size: set before Start, changed by Resize
  int columns = kColumns;
  pid_t pid = -1;
  int master = -1;         // our side of the pseudo-terminal
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  termios termiosAtStart{};  // the pseudo-terminal's modes before the program started
  std::string transcript;  // every byte the program wrote to the terminal
  bool altScreen = false;  // as the program last set it
  bool cursorVisible = true;
  bool reverseScreen = false;  // the whole screen in reverse video (DECSCNM)
  std::vector<std::string> scrollback;  // rows scrolled off the top of the normal screen, oldest first
  int scrolls = 0;         // times the terminal moved rows up or down (scrolling, line insert or delete)
  bool outputEnded = false;  // every holder of the program's side has closed it
  std::optional<int> waitStatus;  // set once the program has been reaped
  rusage usage{};          // the program's CPU and more, once reaped

  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();  // kills and reaps a program still running
};

// Starts the program in a pseudo-terminal of t.rows by t.columns (80x25 unless set) in directory cwd with exactly the environment
// env ("NAME=value" entries). False when the pseudo-terminal could not be opened.
bool Start(Terminal& t, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, const std::string& cwd = "/");

// Waits at most timeoutMs for output and takes in everything available. Returns the number of
// bytes read: 0 when none came in time or the output has ended.
int Pump(Terminal& t, int timeoutMs);
// Takes in output until done() holds, at most timeoutMs; true when it holds.
bool WaitUntil(Terminal& t, const std::function<bool()>& done, int timeoutMs = 5000);
// WaitUntil the screen shows text anywhere (text in UTF-8, within one row).
bool WaitForText(Terminal& t, std::string_view text, int timeoutMs = 5000);
// Takes in output until none has come for quietMs, at most timeoutMs. Returns the bytes read.
int DrainUntilQuiet(Terminal& t, int quietMs, int timeoutMs = 5000);
// Takes in the rest of the output and reaps the program, at most timeoutMs. The wait status, or
// nothing when the program has not ended in time.
std::optional<int> WaitForExit(Terminal& t, int timeoutMs = 5000);

// Gives the pseudo-terminal and the emulated terminal a new size; the program gets SIGWINCH.
void Resize(Terminal& t, int rows, int columns);

// Sends bytes as typed on the keyboard.
void Send(Terminal& t, std::string_view bytes);
// Presses a key the way the emulated terminal encodes it in its current modes (cursor keys in
// application mode once the program has asked for it).
void Press(Terminal& t, VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
void PressChar(Terminal& t, char32_t ch, VTermModifier mod = VTERM_MOD_NONE);
// The mouse's first button pressed and released on the cell (column and row from 1), and the wheel
// turned one notch, as the emulated terminal reports them in its current modes: only once the
// program has asked for the mouse's reports.
void Click(Terminal& t, int col, int row);
void Wheel(Terminal& t, int col, int row, bool up);

// Appends the character c as UTF-8.
void AppendUtf8(std::string& out, uint32_t c);
// The text of a row (from 1) as UTF-8, all its cells, empty cells as blanks.
std::string Row(const Terminal& t, int row);
// The whole screen, rows joined by line ends: for failure messages.
std::string ScreenDump(const Terminal& t);
// Every row that the normal screen still holds or scrolled off its top, oldest first, trailing
// blanks cut, and the blank rows at the bottom of the screen left out.
std::vector<std::string> Lines(const Terminal& t);
VTermScreenCell CellAt(const Terminal& t, int col, int row);  // columns and rows from 1
VTermPos CursorAt(const Terminal& t);  // column and row from 1
// The palette number (0-255) of a cell colour, or -1 for the terminal's own colour or a direct one.
int ColourIndex(const VTermColor& colour);

// The last setting of DEC private mode `mode` (CSI ? ... h or l) in the bytes, or nothing when the
// bytes never set or reset it.
std::optional<bool> LastDecMode(std::string_view bytes, int mode);

}  // namespace e2e
