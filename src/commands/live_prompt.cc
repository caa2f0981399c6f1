// The bottom-row prompt of the searches that follow the text as it is typed.
#include "commands/live_prompt.h"

#include "platform/pc/bios.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/question.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/window.h"

namespace live_prompt {

namespace {

using input::kBackspace;
using input::kEnter;
using input::kEsc;
using input::kTab;

constexpr int kColumns = bios::kColumns;

// The prompt that shows, drawn again after a change of the screen's size.
const LivePrompt* shown = nullptr;

// The row in the message colours: label and text, the note ending one column before the edge,
// the cursor behind the text.
void Draw() {
  std::string row(shown->label);
  row += shown->text;
  const std::size_t noteAt = kColumns - 1 - std::min<std::size_t>(shown->note.size(), kColumns - 1);
  row.resize(std::max(row.size(), noteAt), ' ');
  row.resize(noteAt, ' ');
  row += shown->note;
  row.resize(kColumns, ' ');
  screen::WriteText(1, window::BottomRow(), schemes::state.messageAttr, row);
  popups::GotoCursor(static_cast<int>(shown->label.size() + shown->text.size()) + 1, window::BottomRow());
  input::SetEditCursor();
}

void RedrawWithPrompt() {
  page::RedrawView();
  Draw();
}

// Carries out one key; false when the key left the prompt as it was.
bool Edit(LivePrompt& prompt, uint8_t key, bool extended) {
  if (input::IsEditable(key, extended)) {
    if (prompt.text.size() >= static_cast<std::size_t>(question::kPromptFieldLength)) return false;
    prompt.text += static_cast<char>(key);
  } else if (!extended && key == kBackspace) {
    if (prompt.text.empty()) return false;
    prompt.text.pop_back();
  } else if (!extended && key == kTab) {
    prompt.wholeDocument = !prompt.wholeDocument;
  } else {
    return false;
  }
  return true;
}

uint8_t ReadUntilEnd(LivePrompt& prompt) {
  for (;;) {
    const uint8_t key = input::ReadKeyCode();
    const bool extended = input::state.extendedKey;
    if (!extended && (key == kEnter || key == kEsc)) return key;
    if (!Edit(prompt, key, extended)) continue;
    prompt.changed(prompt);
    Draw();
  }
}

}  // namespace

uint8_t Run(LivePrompt& prompt) {
  shown = &prompt;
  prompt.changed(prompt);
  Draw();
  const uint8_t end = resize::WhileRedrawing(RedrawWithPrompt, [&] { return ReadUntilEnd(prompt); });
  popups::CursorOff();
  shown = nullptr;
  return end;
}

}  // namespace live_prompt
