// Key reading with the extended-key flag, and the one-row line editor over the console output.
#include "toolkit/input.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"

namespace input {

// Reads keys from the DOS console and runs a one-row editor with them. ReadKeyCode waits for a key
// and notes in the shared state whether it was extended; the next read replaces that flag, so it
// must be tested first. EditLine loops over these reads: typed characters go to Type, other keys
// are looked up in two tables of actions, and an ending key leaves the loop after its action. An
// Edit lasts for one call, while insert mode stays in the shared state between calls.
InputState state;

namespace {


constexpr uint8_t kFirstEditable = 32;
constexpr uint8_t kLastEditable = 125;
constexpr uint8_t kWhiteOnBlue = 0x1F;
constexpr uint8_t kBlackOnGrey = 0x70;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kWhite = 0x0F;
constexpr std::size_t kMaxText = 255;

// One EditLine call: the text, the field's place and the edit position (1 to length + 1).
struct Edit {
  std::string text;
  std::string initial;
  int firstCol;
  int row;
  int maxLen;
  int pos;
};

int Length(const Edit& e) { return static_cast<int>(e.text.size()); }

void PlaceEditCursor(const Edit& e) { dos::GotoXY(e.firstCol + e.pos - 1, e.row); }

// Writes from the field's first column: the text, then `blanks` blanks.
void RewriteField(const Edit& e, int blanks) {
  dos::GotoXY(e.firstCol, e.row);
  dos::Write(e.text);
  dos::Write(std::string(std::max(blanks, 0), ' '));
}

// Removes the character at pos (none behind the text), wipes the cell the text no longer covers,
// and puts the cursor back.
void DeleteAtPos(Edit& e) {
  if (e.pos <= Length(e)) e.text.erase(e.pos - 1, 1);
  RewriteField(e, 1);
  PlaceEditCursor(e);
}

// Steps left and deletes there: with "abc" and pos 4, pos becomes 3 and index 2 goes, leaving
// "ab".
void Backspace(Edit& e) {
  if (e.pos <= 1) return;
  --e.pos;
  DeleteAtPos(e);
}

// Leaves pos as it was, because Esc also ends the edit. The blanks reach the field's end, so
// nothing of a longer edit stays visible: "abc" in 10 cells gets 7.
void Restore(Edit& e) {
  e.text = e.initial;
  RewriteField(e, e.maxLen - Length(e));
}

void ToggleInsert(Edit&) { state.insertMode = !state.insertMode; }

void Left(Edit& e) {
  if (e.pos == 1) return;
  --e.pos;
  PlaceEditCursor(e);
}

void Right(Edit& e) {
  // Stops on the last cell of a full field: with "abcde" in 5 cells pos goes no further than 5,
  // though EditLine starts such a text at 6.
  if (e.pos >= e.maxLen || e.pos >= Length(e) + 1) return;
  ++e.pos;
  PlaceEditCursor(e);
}

void Home(Edit& e) {
  e.pos = 1;
  PlaceEditCursor(e);
}

// Behind the text, or on its last character when it fills the field; a field of no cells keeps the
// position at 1.
void End(Edit& e) {
  e.pos = Length(e) < e.maxLen ? Length(e) + 1 : std::max(Length(e), 1);
  PlaceEditCursor(e);
}

struct KeyAction {
  uint8_t key;
  void (*run)(Edit&);
};

constexpr std::array<KeyAction, 2> kControlKeys{{{kBackspace, Backspace}, {kEsc, Restore}}};
constexpr std::array<KeyAction, 6> kExtendedKeys{{
    {kDel, DeleteAtPos},
    {kIns, ToggleInsert},
    {kLeft, Left},
    {kRight, Right},
    {kHome, Home},
    {kEnd, End},
}};

void RunKeyAction(Edit& e, uint8_t key, bool extended) {
  // The flag picks the table because one byte can mean two keys: 48h is both Up's scan code and
  // the letter H. A key without an entry, such as Enter, changes nothing here.
  const std::span<const KeyAction> table = extended ? std::span<const KeyAction>(kExtendedKeys) : kControlKeys;
  const auto action = std::find_if(table.begin(), table.end(), [key](const KeyAction& a) { return a.key == key; });
  if (action != table.end()) action->run(e);
}

bool EndsEdit(uint8_t key, bool extended) {
  return extended ? key == kUp || key == kDown : key == kEnter || key == kEsc;
}

// The first typed character replaces the proposed text.
void DiscardProposal(Edit& e) {
  e.text.clear();
  e.pos = 1;
  dos::GotoXY(e.firstCol, e.row);
  dos::Write(std::string(e.maxLen, ' '));
  // Overwrite writes at the console cursor without placing it first, so it must be back on the
  // first cell.
  dos::GotoXY(e.firstCol, e.row);
}

void Overwrite(Edit& e, char ch) {
  // In a full field pos stays on the last cell, so further keys replace it: "abcdef" typed into 5
  // cells gives "abcdf".
  if (e.pos == Length(e) + 1) {
    e.text += ch;
  } else {
    e.text[e.pos - 1] = ch;
  }
  dos::Write({&ch, 1});
  if (e.pos < e.maxLen) ++e.pos;
  PlaceEditCursor(e);
}

void Insert(Edit& e, char ch) {
  if (Length(e) >= e.maxLen) return;
  e.text.insert(e.text.begin() + (e.pos - 1), ch);
  RewriteField(e, 0);
  if (e.pos < e.maxLen) ++e.pos;
  PlaceEditCursor(e);
}

void Type(Edit& e, uint8_t key) {
  // True for a field of no cells, and for a full one until the cursor moves back, since EditLine
  // starts at length + 1. Without this test Overwrite would append beyond maxLen.
  if (e.pos > e.maxLen) return;
  const char ch = static_cast<char>(key);
  if (state.insertMode) {
    Insert(e, ch);
  } else {
    Overwrite(e, ch);
  }
}

}  // namespace

bool IsEditable(uint8_t key, bool extended) { return !extended && key >= kFirstEditable && key <= kLastEditable; }

void InitInput() {
  state.extendedKey = false;
  state.typedCapital = false;
  state.insertMode = true;
  state.monoInput = bios::VideoMode() == bios::kMonoTextMode;
}

uint8_t ReadKeyCode() {
  do {
    dos::Idle();
  } while (!dos::KeyAvailable());
  const uint8_t ch = dos::ReadKey();
  // A zero byte announces an extended key, whose scan code is the next byte.
  state.extendedKey = ch == 0;
  return state.extendedKey ? dos::ReadKey() : ch;
}

void ConsoleWriteAt(int col, int row, std::string_view text) {
  dos::GotoXY(col, row);
  dos::Write(text);
}

void SetEditCursor() {
  if (state.monoInput) {
    popups::SetCursorShape(bios::kMonoUnderlineTop, bios::kMonoUnderlineBottom);
  } else {
    popups::SetCursorShape(bios::kColourUnderlineTop, bios::kColourUnderlineBottom);
  }
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

uint8_t ReadUpperKey() {
  const char key = static_cast<char>(ReadKeyCode());
  // Tested before upper-casing, which would make a and A alike. The flag keeps out scan codes that
  // equal a capital's byte.
  state.typedCapital = !state.extendedKey && key >= 'A' && key <= 'Z';
  return static_cast<uint8_t>(UpperCase(std::string_view(&key, 1)).front());
}

std::string EditLine(int col, int row, uint16_t maxLen, std::string_view initial, uint8_t& key) {
  Edit e;
  e.maxLen = std::min<int>(maxLen, kMaxText);
  e.initial = std::string(initial.substr(0, e.maxLen));
  e.text = e.initial;
  dos::GotoXY(col, row);
  e.firstCol = dos::WhereX();
  e.row = dos::WhereY();
  ConsoleWriteAt(e.firstCol, e.row, e.text);
  SetEditCursor();
  e.pos = Length(e) + 1;
  bool firstKey = true;
  for (;;) {
    key = ReadKeyCode();
    const bool editable = IsEditable(key, state.extendedKey);
    if (firstKey && editable) DiscardProposal(e);
    firstKey = false;
    if (editable) {
      Type(e, key);
    } else {
      RunKeyAction(e, key, state.extendedKey);
    }
    // Checked after the action, so that Esc has put the initial text back before it is returned.
    if (EndsEdit(key, state.extendedKey)) return e.text;
  }
}

void PromptLine(int col, int row, uint8_t maxLen, std::string_view prompt, std::string& text, uint8_t& key) {
  dos::GotoXY(col, row);
  const uint8_t callerAttr = dos::TextAttr();
  // Keeps the caller's background but not its top bit: CEh gives 40h, and with white 4Fh.
  dos::SetTextAttr(static_cast<uint8_t>((callerAttr & kBackgroundBits) | kWhite));
  dos::Write(prompt);
  dos::SetTextAttr(state.monoInput ? kBlackOnGrey : kWhiteOnBlue);
  dos::Write(std::string(maxLen, ' '));
  text = EditLine(col + static_cast<int>(prompt.size()), row, maxLen, text, key);
  dos::SetTextAttr(callerAttr);
  ConsoleWriteAt(col, row, std::string(prompt) + text);
  // Wipes the cells behind the text in the caller's colours; the minimum keeps the unsigned
  // subtraction from wrapping.
  dos::Write(std::string(maxLen - std::min<std::size_t>(text.size(), maxLen), ' '));
}

}  // namespace input
