// What the platform asks of a display back end (terminal or headless). Only src/platform uses it.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::backend {

// Rows top..bottom (from 0) of the text memory moved by `lines` rows: up when positive (row
// top + lines became row top), down when negative; the rows that came free were blanked in
// attribute `fill`.
struct Scroll {
  int top;
  int bottom;
  int lines;
  uint8_t fill;
  bool operator==(const Scroll&) const = default;
};
inline constexpr int kMaxScrolls = 16;

// Cells of a row that show a link to an address outside the document: a display that knows
// hyperlinks lets the reader open the address from them.
struct LinkMark {
  int row;     // from 0
  int column;  // from 0
  int count;
  std::string_view address;  // printable ASCII; the same address is the same characters' place
  bool operator==(const LinkMark&) const = default;
};

struct Frame {
  const uint8_t* cells;    // text memory of the current mode
  int rows;
  uint8_t cursorRow;       // from 0
  uint8_t cursorColumn;    // from 0
  bool cursorVisible;
  bool cursorBlock;        // a tall shape (block) rather than an underline
  bool brightBackgrounds;  // attribute bit 7: bright background (true) or blinking (false)
  bool monochrome;         // mode 7: the attribute is read as a monochrome adapter reads it
  // The scrolls of the text memory since the last Present, oldest first: a back end may move what
  // it shows along with them before it looks for the cells that changed.
  const Scroll* scrolls;
  int scrollCount;
  bool bell;  // the console was sent a bell since the last Present
  // The links on the cells, none overlapping another (a back end may leave them aside).
  const LinkMark* links = nullptr;
  int linkCount = 0;
};

void Open(int argc, char** argv);
void Close();               // gives the display back; harmless when it is not held
int Rows();                 // current rows of the display (at least bios::kMinRows once open)
bool HasColours();          // decides the default adapter: colour VGA or monochrome
// Whether the display may send a run of one character as the character and a count (REP), where
// it can; it may until told otherwise.
void AllowRepeat(bool allowed);
// How the display shows the frame's links: as links that the reader opens from it (kOn), as their
// cells alone (kOff), or as the display judges best for itself (kAuto, until told otherwise).
enum class Links : uint8_t { kAuto, kOn, kOff };
void ShowLinks(Links links);
void Present(const Frame& frame);  // shows what changed since the last call
// The next Present paints the whole display from the frame, whatever the display shows now (such
// as the output of another process written over it), as after a resize.
void Repaint();
// Whether the display reports the mouse's clicks and wheel as keys (keys.h) while it is held; it
// does not until told, and then keeps its own selection of text.
void ReportMouse(bool on);
// Puts the text (UTF-8) on the clipboard of the terminal that shows the display, which may take
// it or not (nothing tells which); nothing while the display is not held.
void SendToClipboard(std::string_view text);
// Waits up to timeoutMs (-1: no limit) for input and turns what arrives into PC keys with
// keys::Push. Returns false when nothing came.
bool Poll(int timeoutMs);
void PauseMs(int milliseconds);
void StandardOutput(const char* bytes, int length);  // after Close when the display is held

// ---- The document as text on standard output, the display not taken ------------------------------
// Whether Open can take the display. The terminal back end needs standard output to be a terminal,
// and keys from standard input or, where that is not a terminal, from the controlling terminal
// (/dev/tty), which Open then reads them from.
bool CanOpen();
// A code page 437 character as text in the character set that the display shows: UTF-8, the
// one-byte set's own character, or an ASCII stand-in; never the terminal's line-drawing set.
std::string_view TextGlyph(uint8_t code);
// Writes the bytes to standard output at once: 0 when all went out, else the system's error number
// (EPIPE when nobody reads them any more: a broken pipe does not end the program).
int WriteText(std::string_view bytes);

// ---- A program that the viewer runs (dos::Execute) ------------------------------------------------
// Hands the display to the program: the terminal as it was before Open, the frame's characters on
// its normal screen, cleared, in its own colours, the cursor where the frame has it.
void LendDisplay(const Frame& frame);
// After the program: keys are read raw again, and the display, still lent, counts as showing the
// frame, so that Present draws only what differs from it.
void TakeInputBack(const Frame& frame);
// Ends the lending: what a program may have set is reset and the display taken as at Open;
// everything is repainted at the next Present. Harmless when nothing is lent.
void ReclaimDisplay();
// The signal dispositions found at Open put back (an end asked for before is acted on first,
// through dos::Terminate), and the back end's own taken again.
void RestoreSignals();
void TakeSignals();

}  // namespace platform::backend
