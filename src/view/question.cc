// Questions on the bottom row: a choice among keys, and a line of text to type.
#include "view/question.h"

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/status.h"
#include "view/window.h"

namespace question {

namespace {

// The question that Ask shows while it waits, drawn again after a change of the screen's size;
// its texts are kept here, so that it can be drawn again even after its caller's strings are gone.
Question asked{};
std::string askedText;
std::string askedAnswers;

void Keep(const Question& question) {
  askedText = question.text;
  askedAnswers = question.answers;
  asked = question;
  asked.text = askedText;
  asked.answers = askedAnswers;
}

void DrawAsked() {
  const int row = window::BottomRow();
  dos::SetTextAttr(asked.attr);
  popups::GotoCursor(1, row);
  if (asked.blankRow) screen::WriteText(1, row, asked.attr, screen::RepeatChar(' ', bios::kColumns));
  status::WriteAtCursor(asked.text);
  popups::GotoCursor(popups::CursorCol() - asked.answerBack, row);
  popups::CursorOn();
}

void RedrawWithAsked() {
  page::RedrawView();
  DrawAsked();
}

uint8_t ReadAnswer() {
  for (;;) {
    const uint8_t key = input::ReadUpperKey();
    if (input::state.extendedKey && !asked.extendedAnswers) continue;
    if (asked.answers.find(static_cast<char>(key)) != std::string_view::npos) return key;
  }
}

}  // namespace

uint8_t Ask(const Question& question) {
  Keep(question);
  DrawAsked();
  const uint8_t answer = resize::WhileRedrawing(RedrawWithAsked, ReadAnswer);
  popups::CursorOff();
  status::ResetConsoleAttr();
  status::DrawStatusLine();
  return answer;
}

uint8_t AskOnBottomRow(std::string_view text, std::string_view answers, bool blankRow) {
  return Ask({text, answers, schemes::state.messageAttr, blankRow});
}

void BottomPrompt(std::string_view prompt, std::string_view initial, std::string& text, uint8_t& endKey) {
  const int rows = window::Rows();
  dos::SetTextAttr(schemes::state.messageAttr);
  text = std::string(initial);
  input::PromptLine(1, rows, kPromptFieldLength, " " + std::string(prompt), text, endKey);
  if (endKey == input::kEsc) text = std::string(initial);
  popups::CursorOff();
  popups::GotoCursor(1, 1);
  status::ResetConsoleAttr();
  if (window::Rows() == rows) {
    status::DrawStatusLine();
  } else {
    page::RedrawView();
  }
}

}  // namespace question
