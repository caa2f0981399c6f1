// The output range question and the output lines of a range.
#include "commands/range.h"

#include <algorithm>

#include "document/decode.h"
#include "document/package.h"
#include "view/question.h"
#include "view/status.h"
#include "view/view_state.h"

namespace range {

namespace {

// Asks which lines are to go out, turns the answer into an inclusive line range, and builds the
// lines one at a time. ChooseOutputRange stops a growing block before it asks, so the answer M
// reads block limits that no longer move. For each line, decoding also decides whether it is left
// out, and MakeOutputLine then puts the margin in front of what is kept.
constexpr std::string_view kRangeQuestion =
    " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) S ";
// The literal is split because C is a hex digit: joined, \x1BC would be read as a single escape.
constexpr std::string_view kRangeAnswers = "\r\x1B" "CMSW";
constexpr std::string_view kNoBlock = "No text has been marked.  Press \"B\" to mark a block";

// The range of an answer; none for Esc, or for M without a marked block.
std::optional<OutputRange> RangeOf(uint8_t answer) {
  const view_state::ViewState& view = view_state::view;
  if (answer == '\r' || answer == 'S') {
    if (document::SectionStartCount() == 0) return OutputRange{1, document::LineCount()};
    const auto first = static_cast<uint16_t>(view_state::CurrentSectionFirst());
    return OutputRange{first, static_cast<uint16_t>(view_state::CurrentSectionLast())};
  }
  if (answer == 'W') return OutputRange{1, document::LineCount()};
  if (answer == 'C') return OutputRange{view.topLine, static_cast<uint16_t>(view_state::LastVisibleLine())};
  if (answer == 'M' && view.blockOn) return OutputRange{view.blockFirst, view.blockLast};
  return std::nullopt;
}

}  // namespace

std::optional<OutputRange> ChooseOutputRange() {
  view_state::view.blockGrowing = false;
  const uint8_t answer = question::AskOnBottomRow(kRangeQuestion, kRangeAnswers, true);
  const std::optional<OutputRange> range = RangeOf(answer);
  // Esc gives no range either, so the key has to tell a cancel from a missing block.
  if (answer == 'M' && !range) status::ShowMessage(kNoBlock);
  return range;
}

bool DecodeOutputText(int n, decode::PlainLine& plain) {
  decode::DecodePlainLine(n, true, plain);
  // Cells can spell the tag out as ordinary content, so a cell line is kept even when its text
  // starts with it.
  return plain.cellLine || !plain.text().starts_with(document::kScreenOnlyTag);
}

bool MakeOutputLine(int n, OutputLine& line) {
  decode::PlainLine plain;
  if (!DecodeOutputText(n, plain)) return false;
  const std::string_view margin = document::MarginBlanks();
  const std::size_t marginLength = std::min(margin.size(), line.chars.size());
  // The margin counts against the 255 characters: with a margin of 3, a line of 255 keeps 252. The
  // sum therefore fits the uint8_t length.
  const std::size_t textLength = std::min<std::size_t>(plain.length, line.chars.size() - marginLength);
  std::copy_n(margin.begin(), marginLength, line.chars.begin());
  std::copy_n(plain.chars.begin(), textLength, line.chars.begin() + marginLength);
  line.length = static_cast<uint8_t>(marginLength + textLength);
  return true;
}

}  // namespace range
