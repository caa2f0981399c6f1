// The bottom-row prompt of the searches that follow the text as it is typed: after each typed
// character, Backspace and Tab, its owner moves the view and says on the prompt's right end what
// the text found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace live_prompt {

struct LivePrompt {
  std::string_view label;     // written from column 1, before the text
  std::string text;           // as typed, at most as long as the search's own prompt takes
  bool wholeDocument = true;  // Tab switches between the whole document and the current section
  std::string note;           // right-aligned at the row's end: what the text found
  void (*changed)(LivePrompt& prompt) = nullptr;  // after each change of the text or the scope
};

// Shows the prompt and edits it until Enter or Esc, which it gives back: typed characters append,
// Backspace removes the last one, Tab switches the scope, every other key is ignored. Ends with the
// cursor hidden and the status rows not yet redrawn.
uint8_t Run(LivePrompt& prompt);

}  // namespace live_prompt
