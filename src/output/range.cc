// The output range question, the output lines of a range, and the bottom-row questions of the
// output commands.
#include "output/range.h"

#include <algorithm>

#include "document/decode.h"
#include "document/package.h"
#include "platform/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "viewer/mainloop.h"
#include "viewer/schemes.h"
#include "viewer/status.h"
#include "viewer/view_state.h"

namespace output {

// Turns a one-key answer on the bottom row into a range of lines, and builds the text of a single
// output line. ChooseOutputRange asks through AskOnBottomRow and maps the answer with RangeOf;
// MakeOutputLine is independent of the question and takes its margin from start-up. The waiting
// question is kept in the two variables here, where a redraw during the key wait finds it.
std::string_view askedQuestion;
bool askedBlankRow = false;

namespace {

constexpr int kColumns = 80;
constexpr int kAnswerBack = 2;  // from behind the offered answer back onto its letter
constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) S ";
// The literal is split because \x1B directly followed by C would be read as one longer hex escape.
constexpr std::string_view kRangeAnswers = "\r\x1B" "CMSW";
constexpr std::string_view kNoBlock = "No text has been marked.  Press \"B\" to mark a block";
constexpr std::string_view kScreenOnlyTag = "-C-";

int BottomRow() { return startup::screenRows; }

void DrawQuestion() {
  dos::SetTextAttr(viewer::messageAttr);
  popups::GotoCursor(1, BottomRow());
  if (askedBlankRow) screen::WriteText(1, BottomRow(), viewer::messageAttr, screen::RepeatChar(' ', kColumns));
  viewer::WriteAtCursor(askedQuestion);
  // kRangeQuestion fills columns 1 to 71 and leaves the cursor in 72; two back is 70, the offered
  // S.
  popups::GotoCursor(popups::CursorCol() - kAnswerBack, BottomRow());
  popups::CursorOn();
}

void RedrawWithQuestion() {
  viewer::RedrawView();
  DrawQuestion();
}

uint8_t ReadAnswer(std::string_view answers) {
  for (;;) {
    const uint8_t key = viewer::ReadUpperKey();
    // The extended code of the right arrow, 4Dh, is also the letter M, so without the flag check
    // an arrow key could count as an answer.
    if (!input::extendedKey && answers.find(static_cast<char>(key)) != std::string_view::npos) return key;
  }
}

// The range of an answer; none for Esc, or for M without a marked block.
std::optional<OutputRange> RangeOf(uint8_t answer) {
  const viewer::ViewState& view = viewer::view;
  if (answer == '\r' || answer == 'S') {
    // A document without section starts counts as one section.
    if (document::sectionStartCount() == 0) return OutputRange{1, document::lineCount()};
    const auto first = static_cast<uint16_t>(viewer::CurrentSectionFirst());
    return OutputRange{first, static_cast<uint16_t>(viewer::CurrentSectionLast())};
  }
  if (answer == 'W') return OutputRange{1, document::lineCount()};
  if (answer == 'C') return OutputRange{view.topLine, static_cast<uint16_t>(viewer::LastVisibleLine())};
  if (answer == 'M' && view.blockOn) return OutputRange{view.blockFirst, view.blockLast};
  return std::nullopt;
}

}  // namespace

std::optional<OutputRange> ChooseOutputRange() {
  viewer::view.blockGrowing = false;
  const uint8_t answer = AskOnBottomRow(kRangeQuestion, kRangeAnswers, true);
  const std::optional<OutputRange> range = RangeOf(answer);
  if (answer == 'M' && !range) viewer::ShowMessage(kNoBlock);
  return range;
}

bool MakeOutputLine(int n, OutputLine& line) {
  document::PlainLine plain;
  document::DecodePlainLine(n, true, plain);
  if (!plain.cellLine && plain.text().starts_with(kScreenOnlyTag)) return false;
  const std::string_view margin = startup::marginString;
  const std::size_t marginLength = std::min(margin.size(), line.chars.size());
  // The margin gets its room first and the text is cut to what remains: a margin of 5 leaves 250
  // of the 255 characters, so the sum fits the length byte.
  const std::size_t textLength = std::min<std::size_t>(plain.length, line.chars.size() - marginLength);
  std::copy_n(margin.begin(), marginLength, line.chars.begin());
  std::copy_n(plain.chars.begin(), textLength, line.chars.begin() + marginLength);
  line.length = static_cast<uint8_t>(marginLength + textLength);
  return true;
}

void InitOutputRange() {
  askedQuestion = {};
  askedBlankRow = false;
}

uint8_t AskOnBottomRow(std::string_view question, std::string_view answers, bool blankRow) {
  // Stored before drawing because DrawQuestion reads both from here. The view only borrows the
  // caller's text, which must last until the answer comes.
  askedQuestion = question;
  askedBlankRow = blankRow;
  DrawQuestion();
  const uint8_t answer = startup::WhileRedrawing(RedrawWithQuestion, [answers] { return ReadAnswer(answers); });
  askedQuestion = {};
  popups::CursorOff();
  viewer::ResetConsoleAttr();
  viewer::DrawStatusLine();
  return answer;
}

}  // namespace output
