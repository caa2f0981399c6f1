// Questions on the bottom row: a choice among keys, and a line of text to type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace question {

inline constexpr int kPromptFieldLength = 37;

struct Question {
  std::string_view text;     // written from column 1 of the bottom row, the offered answer near its end
  std::string_view answers;  // the keys that answer: characters, letters upper-case
  uint8_t attr;              // of the text, and the console's while the question shows
  bool blankRow = false;     // the bottom row is blanked first
  int answerBack = 2;        // the cursor stands this many columns before the text's end
  bool extendedAnswers = false;  // an extended key whose scan code is an answer answers too
};

// Shows the question with the cursor on the offered answer and reads keys, upper-cased, until an
// answer comes; returns it with the cursor hidden, the console in the scheme's text attribute and
// the status rows redrawn. A change of the screen's size meanwhile redraws the page and the
// question.
uint8_t Ask(const Question& question);

// The usual question: in the message attribute, extended keys no answer.
uint8_t AskOnBottomRow(std::string_view text, std::string_view answers, bool blankRow = false);

// Asks on the bottom row: " " + prompt, then a field of kPromptFieldLength characters that
// starts with initial. Gives back the edited text (initial after Esc) and the key that ended the
// edit (Esc: cancel). Ends with the cursor hidden at the top left, the console in the scheme's
// text attribute and the status rows redrawn (the page too when the screen changed its size
// meanwhile).
void BottomPrompt(std::string_view prompt, std::string_view initial, std::string& text, uint8_t& endKey);

}  // namespace question
