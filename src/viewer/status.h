// The status rows around the text window, bottom-row messages, and small writing services.
#pragma once

#include <cstdint>
#include <string_view>

namespace viewer {

// The viewer's dialog-result byte: 27 when the reader cancelled a question, 0 otherwise.
extern uint8_t dialogResult;

void DrawStatusLine();
void ShowPosition();
void ShowSectionName(int k);
void ShowMessage(std::string_view text);
void WriteAtCursor(std::string_view text);
void WriteCentredAttr(int x1, int x2, int row, uint8_t attr, std::string_view text);
void ResetConsoleAttr();

}  // namespace viewer
