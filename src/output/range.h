// The part of the document that printing and sending to a file put out, the text of each of its
// lines, and the bottom-row questions that both commands ask.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "main/startup.h"

namespace output {

// Lines firstLine to lastLine, both included, counted from 1; empty when firstLine > lastLine.
struct OutputRange {
  uint16_t firstLine;
  uint16_t lastLine;
};

// One line as it goes out: the margin's blanks, then the line's plain text with its markup codes,
// at most 255 characters.
struct OutputLine {
  std::array<char, 255> chars;
  uint8_t length = 0;
  std::string_view text() const { return {chars.data(), length}; }
};

// The question that AskOnBottomRow shows while it waits, drawn again after a change of the
// screen's size; empty when none waits.
extern std::string_view askedQuestion;
extern bool askedBlankRow;

void InitOutputRange();  // no question waiting

// Asks for the whole document, the section, the screen or the marked block; nothing when the
// reader cancelled, or chose a block when none is marked. Fixes a block that is still growing,
// whatever the answer. Ends with the status rows redrawn.
std::optional<OutputRange> ChooseOutputRange();
// The output line of line n; false when the line is left out (a screen-only line).
bool MakeOutputLine(int n, OutputLine& line);

// Writes the question from column 1 of the bottom row in messageAttr (blanking the row first when
// asked), with the cursor shown on its next-to-last column, where the offered answer stands.
// Reads keys until one of `answers` comes (letters upper-cased, extended keys ignored) and returns
// it, with the cursor hidden, the console in the scheme's text attribute and the status rows redrawn.
uint8_t AskOnBottomRow(std::string_view question, std::string_view answers, bool blankRow = false);

}  // namespace output
