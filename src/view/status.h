// The status rows around the text window, bottom-row messages, and small writing services.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace status {

void InitStatus();  // no help hint
// Whether the top row offers F1: only when the help file was found.
void ShowHelpHint(bool shown);

// Redraws the top row and the bottom row completely, then the position. Never moves the cursor.
void DrawStatusLine();
// The last visible line and the percentage on the bottom row (under a filter, the filter instead),
// the section name on the top row.
void ShowPosition();
void ShowSectionName(int k);
// The key of the hint of the status rows that shows on the cell (row 1 or the bottom row): F1,
// <M>enu, <I>nfo, <H>elp, the arrows, PgUp, Dn, Hm, End, <F>ind, <R>epeat, <P>rint, <T>o file and
// <Q>uit; nothing where no hint shows, as where a note or a filter covers the row.
struct HintKey {
  uint8_t key;
  bool extended;
};
std::optional<HintKey> HintAt(int col, int row);
// The text on the bottom row in messageAttr with ".  Press any key.  ", a key wait, then the
// status rows again.
void ShowMessage(std::string_view text);
// A note on the bottom row behind the position, in messageAttr, without a key wait: it stays
// until the position is shown after the next key.
void ShowNote(std::string_view text);
// Writes at the console cursor in the console's text attribute and moves the cursor behind the
// text. Assumes the console window is the whole screen.
void WriteAtCursor(std::string_view text);
void ResetConsoleAttr();

}  // namespace status
