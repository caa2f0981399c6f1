// The text window: lines of the document drawn on their rows from the view's top line.
#pragma once

namespace page {

// Paints all 80 cells of row r with line n in the current scheme, marked when the marked block
// holds it, its hits marked while a search marks them. Never moves the cursor.
void DrawLine(int n, int r);
// DrawLine for every text row, rows 2 to the row above the bottom row, from topLine (under a
// filter, the lines it shows).
void DrawPage();
// The status rows and the whole text window, as after any pop-up or prompt.
void RedrawView();
// The reference whose text text row r shows on column col: its index in the reference table; -1
// where none shows.
int ReferenceAt(int col, int r);

}  // namespace page
