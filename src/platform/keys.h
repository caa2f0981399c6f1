// PC keys: the queue the console input reads, and the decoder that turns terminal bytes into keys.
#pragma once

#include <cstdint>

namespace keys {

// A key as the PC keyboard gives it: an ordinary key has its character (ch != 0); an extended key
// has ch == 0 and its scan code. A click of the mouse comes as the extended code kClick with the
// cell it was made on.
struct PcKey {
  uint8_t ch;
  uint8_t scan;
  uint8_t column = 0;  // of a click: the screen cell, from 1
  uint8_t row = 0;
};

// Scan codes of extended keys, as the PC keyboard gives them: the keys alone, and the modified
// forms that the viewer acts on.
enum ScanCode : uint8_t {
  kShiftTab = 0x0F,
  kAltC = 0x2E,
  kF1 = 0x3B,
  kF10 = 0x44,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kShiftF1 = 0x54,
  kShiftF3 = 0x56,
  kCtrlLeft = 0x73,
  kCtrlRight = 0x74,
  kCtrlPgDn = 0x76,
  kCtrlPgUp = 0x84,
  kF11 = 0x85,
  kF12 = 0x86,
  // No key of a PC keyboard gives it (nor a letter, when upper-cased): a press of the mouse's first
  // button, which a terminal reports where the viewer asks it to.
  kClick = 0xF0,
};
// The scan code of function key n (1 to 10) alone.
constexpr uint8_t FunctionKey(int n) { return uint8_t(kF1 + n - 1); }

// Ctrl-C: Ctrl-Break, which ends the program when the console reads it.
inline constexpr uint8_t kCtrlBreakChar = 0x03;

// Keys pushed beyond it are dropped, as the BIOS buffer drops them; a back end feeds no more bytes
// than FeedRoom allows, and keeps the rest for later.
inline constexpr int kQueueCapacity = 256;

void Clear();
void Push(PcKey key);
bool Pop(PcKey& key);  // false when the queue is empty
bool Empty();

// Byte-by-byte decoder of what a terminal sends. Feed each byte with the time it arrived; call
// Flush with the current time when no byte came, so that a lone Esc becomes Esc once
// kEscTimeoutMs have passed. Decoded keys go to the queue (Push). Ctrl-C (03h) and Ctrl-Z (1Ah)
// come out as ordinary keys; a back end that gives them other meanings acts before feeding them.
// The mouse's reports in the SGR form (ESC [ < button ; column ; row M, m on a release) become
// keys: a press of the first button on a cell of the text memory a click, the wheel
// kWheelLines times Up or Down; other buttons, releases and cells are dropped.
inline constexpr int kWheelLines = 3;
inline constexpr int kEscTimeoutMs = 40;
// How many bytes may be fed (and Flush called) without a key being dropped: the queue's room less
// the bytes of an unfinished sequence that the decoder holds, each of which may yet become a key.
// A byte fed gives at most one key of its own, and a sequence no more keys than it has bytes.
int FeedRoom();
void ResetDecoder();  // forgets bytes of an unfinished sequence; keeps the added sequences
void Feed(uint8_t byte, uint64_t nowMs);
void Flush(uint64_t nowMs);
// Milliseconds until Flush must be called for a pending sequence, or -1 when none is pending.
int PendingTimeout(uint64_t nowMs);
// Adds a terminal's own sequence for a key (from its terminfo entry) to the decoder's table; it
// takes precedence over the built-in reading of the same bytes. Only sequences that begin with Esc
// are taken.
void AddSequence(const char* sequence, PcKey key);
void RemoveAddedSequences();  // back to the built-in table alone

}  // namespace keys
