// The status rows around the text window, bottom-row messages, and small writing services.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

// The viewer's dialog-result byte: 27 when the reader cancelled a question, 0 otherwise.
extern uint8_t dialogResult;

void InitStatus();  // dialogResult = 0

// Redraws the top row and the bottom row completely, then the position. Never moves the cursor.
void DrawStatusLine();
// The last visible line and the percentage on the bottom row, the section name on the top row.
void ShowPosition();
void ShowSectionName(int k);
// The text on the bottom row in messageAttr with ".  Press any key.  ", a key wait, then the
// status rows again.
void ShowMessage(std::string_view text);
// Writes at the console cursor in the console's text attribute and moves the cursor behind the
// text. Assumes the console window is the whole screen.
void WriteAtCursor(std::string_view text);
// Writes the text centred between columns x1 and x2, or from x1 when it does not fit.
void WriteCentredAttr(int x1, int x2, int row, uint8_t attr, std::string_view text);
void ResetConsoleAttr();

}  // namespace viewer
