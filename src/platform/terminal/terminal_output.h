// The bytes for the terminal: its terminfo description read once, each capability put in its
// shortest form, all gathered in one buffer that goes out with one write.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::terminal::output {

// Capabilities without parameters.
enum Plain {
  kCarriageReturn,    // cr
  kCursorDown,        // cud1
  kCursorUp,          // cuu1
  kCursorRight,       // cuf1
  kCursorLeft,        // cub1
  kScrollForward,     // ind: at the bottom of the scroll region its rows move up
  kScrollReverse,     // ri: at the top of the scroll region its rows move down
  kInsertLine,        // il1
  kDeleteLine,        // dl1
  kClearToLineEnd,    // el
  kClearToScreenEnd,  // ed
  kClearScreen,       // clear: the cursor goes to the top left corner
  kResetAttributes,   // sgr0, with whatever else the terminal resets with it (the character set)
  kHideCursor,        // civis
  kNormalCursor,      // cnorm
  kVisibleCursor,     // cvvis
  kResetCursorShape,  // Se
  kEnterAlternate,    // smcup
  kExitAlternate,     // rmcup
  kEnterLineDrawing,  // smacs
  kExitLineDrawing,   // rmacs
  kEnableLineDrawing,  // enacs: the line-drawing set designated (as G1) for smacs to shift to
  kPlainCount
};

// Capabilities with one number.
enum Param {
  kCursorDownBy,     // cud
  kCursorUpBy,       // cuu
  kCursorRightBy,    // cuf
  kCursorLeftBy,     // cub
  kColumn,           // hpa, from 0
  kRow,              // vpa, from 0
  kInsertLines,      // il
  kDeleteLines,      // dl
  kScrollForwardBy,  // indn
  kScrollReverseBy,  // rin
  kCursorShape,      // Ss: DECSCUSR's shape number
  kEraseCharacters,  // ech: cells from the cursor on erased, the cursor staying
  kParamCount
};

// A capability with its parameters as ECMA-48 writes them: ESC [ number final. Such forms are
// written here without terminfo's interpreter, and in their shortest form.
struct ControlForm {
  bool plain = false;  // the capability has this form
  char final = 0;
  int offset = 0;  // added to the parameter (terminfo's %i)
};

// A character attribute of SGR: its parameter (e.g. "1", "97") when the terminal's capability is
// ESC [ parameter m, so that several combine into one sequence; else the capability itself.
// Both empty: the terminal cannot show it.
struct Rendition {
  std::string parameter;
  std::string sequence;
};

inline constexpr int kColours = 16;

struct Capabilities {
  bool autoMargins = false;      // am: writing the last column moves on to the next row
  bool lateWrap = false;         // xenl: ... only when the next character comes
  bool backgroundErase = false;  // bce: erased cells take the current background
  // The terminal sets DEC private modes (CSI ? n h): its visual bell flips the screen's reverse
  // video (CSI ? 5 h), or another of its capabilities sets such a mode, as every VT100 does.
  bool decPrivateModes = false;
  int colours = 0;
  int defaultRows = 0;  // lines and cols of the description, for when the size is unknown
  int defaultColumns = 0;
  std::array<std::string, kPlainCount> plain;  // empty when the terminal has it not
  std::array<std::string, kParamCount> param;  // terminfo's own strings
  std::array<ControlForm, kParamCount> paramForm;
  std::string cursorAddress;  // cup
  ControlForm cursorAddressForm;
  std::string scrollRegion;  // csr
  ControlForm scrollRegionForm;
  bool repeat = false;             // rep as ECMA-48's REP (ESC [ n b), used after ASCII characters only
  Rendition reset;                 // SGR 0 within sgr0, or sgr0 itself
  Rendition bold, blink, reverse, underline;
  std::string setForeground;  // setaf
  std::string setBackground;  // setab
  // The colours' renditions by ANSI colour number, as Foreground and Background have read them.
  std::array<std::optional<Rendition>, kColours> foreground, background;
};

extern Capabilities caps;
extern std::string bytes;  // what goes to the terminal at the next Send

// A short string built off the buffer, to be weighed against another before either is put.
struct Piece {
  std::array<char, 96> text;
  int length = 0;
  bool overflowed = false;  // a part did not fit: the piece is unusable
  void Add(std::string_view part);
  std::string_view View() const { return {text.data(), static_cast<size_t>(length)}; }
};

// The parts are a few bytes each: copied byte by byte, in place, rather than by a call.
inline void Piece::Add(std::string_view part) {
  if (part.size() > text.size() - static_cast<size_t>(length)) {
    overflowed = true;
    return;
  }
  std::copy(part.begin(), part.end(), text.begin() + length);
  length += static_cast<int>(part.size());
}

// The way of the fewest bytes among ways of writing the same thing, by their lengths (-1: a way
// that cannot be taken, nor one too long for a piece); the first of equal ones; -1 when there is
// none.
int Shortest(std::span<const int> lengths);

void Init();  // the buffer empty; the capabilities as they are

enum class Description {
  kRead,                // the capabilities are the type's
  kUnknown,             // terminfo has no entry for the type (or no type is set): nothing read
  kNoCursorAddressing,  // the type cannot move the cursor to a given cell (dumb, hardcopy)
};
// Reads terminfo's description of the terminal type (null: $TERM).
Description Load(const char* type);
// Takes the built-in description of the ANSI and xterm subset that every terminal emulator of
// today speaks (16 colours, the alternate screen, DEC line drawing), for a type that terminfo
// does not know.
void LoadBuiltIn();
// A string capability of the description as terminfo has it; null when it has none.
const char* TerminfoString(const char* capability);

bool Has(Plain capability);
bool Has(Param capability);
void Put(std::string_view text);
void Put(Plain capability);
// Appends the capability with its number to the piece; false, adding nothing, when the terminal
// has it not.
bool Add(Piece& piece, Param capability, int number);
// Appends the capability `times` times; false when the terminal has it not or it does not fit.
bool AddTimes(Piece& piece, Plain capability, int times);
bool AddCursorAddress(Piece& piece, int row, int column);  // from 0
// The bytes that Add, AddTimes and AddCursorAddress would add; -1 when the terminal has it not.
int Length(Param capability, int number);
int TimesLength(Plain capability, int times);
int CursorAddressLength(int row, int column);
// csr, rows from 0; the whole screen in the shortest form the terminal knows.
void PutScrollRegion(int top, int bottom, bool wholeScreen);
bool Has(const Rendition& rendition);
const Rendition& Foreground(int colour);  // ANSI colour number 0-15
const Rendition& Background(int colour);
// REP: the last character written, an ASCII one, again `times` more times; only when caps.repeat.
void PutRepeat(int times);
int RepeatLength(int times);
// Writes the buffer to standard output and empties it.
void Send();
// For the tests: runs after each write to the terminal, as a signal that arrives then would.
extern void (*afterWrite)();

}  // namespace platform::terminal::output
