// Keys for the whole program and the one-row line editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace input {

// Ordinary keys the program acts on, by their character.
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kCtrlL = 0x0C;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kCtrlS = 0x13;
inline constexpr uint8_t kEsc = 0x1B;

// Scan codes of the extended keys the program acts on, as the keyboard names them.
using keys::ScanCode;
using enum keys::ScanCode;

struct InputState {
  bool extendedKey = false;  // the last key read was an extended key: its byte is a scan code
  bool typedCapital = false;  // the last key ReadUpperKey read was a capital letter as typed
  bool insertMode = true;
  bool monoInput = false;
};
extern InputState state;
// The console output's retrace wait as InitInput chose it: on when no EGA or VGA probe answered.

void InitInput();
uint8_t ReadKeyCode();
// The next key, upper-cased (a scan code too: Alt-F1's 68h becomes Up's 48h).
uint8_t ReadUpperKey();
// The characters the line editor takes as typed text (an ordinary key from blank to right brace).
bool IsEditable(uint8_t key, bool extended);
void ConsoleWriteAt(int col, int row, std::string_view text);
void SetEditCursor();
std::string UpperCase(std::string_view text);
// Edits one line in the field of maxLen cells (at most 255) at (col, row) through the console
// output; an initial text longer than the field is cut to it. Returns the text and, in key, the key
// that ended the edit (Enter, Esc, or Up and Down with extendedKey set).
std::string EditLine(int col, int row, uint16_t maxLen, std::string_view initial, uint8_t& key);
void PromptLine(int col, int row, uint8_t maxLen, std::string_view prompt, std::string& text, uint8_t& key);

}  // namespace input
