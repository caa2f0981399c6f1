// The text window: lines of the document drawn on their rows from the view's top line.
#include "view/page.h"

#include "document/decode.h"
#include "document/references.h"
#include "platform/pc/dos.h"
#include "toolkit/screen.h"
#include "view/hit_marks.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace page {

namespace {

// Both ends belong to the block. With blockOn set, a first line greater than the last marks
// nothing.
bool IsMarked(int n) {
  const view_state::ViewState& view = view_state::view;
  return view.blockOn && view.blockFirst <= n && n <= view.blockLast;
}

// The values go by position, so their order must follow RowLook. The look is gathered anew for
// each row, so a changed scheme, offset or selection shows at the next draw.
decode::RowLook CurrentLook() {
  const schemes::ColourScheme& scheme = schemes::state.scheme;
  return {scheme.text,
          scheme.bold,
          scheme.italic,
          scheme.underline,
          schemes::state.markedAttr,
          view_state::view.sideOffset,
          schemes::state.referenceAttr,
          schemes::state.selectedAttr,
          view_state::view.selectedReference};
}

// The cells of the row's links marked, for a terminal that lets the reader open them.
void MarkLinks(const decode::RowReferences& shown, int r) {
  // Both columns are inclusive: 10 to 14 makes 5 cells.
  for (int i = 0; i < shown.count; ++i) {
    const decode::ShownReference& at = shown.items[i];
    const references::Reference reference = references::At(at.index);
    if (reference.kind != document::ReferenceKind::kLink) continue;
    dos::MarkLink(at.firstCol, r, at.lastCol - at.firstCol + 1, references::Address(reference));
  }
}

}  // namespace

// MarkHits changes attributes in the decoded cells, so it must run after DecodeRow and before
// WriteCells.
void DrawLine(int n, int r) {
  decode::RowCells cells;
  decode::RowReferences shown;
  decode::DecodeRow(n, CurrentLook(), IsMarked(n), cells, &shown);
  hit_marks::MarkHits(n, cells);
  screen::WriteCells(1, r, cells.data(), bios::kColumns);
  MarkLinks(shown, r);
}

// With the bottom row at 25 this draws rows 2 to 24.
void DrawPage() {
  for (int r = 2; r <= window::BottomRow() - 1; ++r) DrawLine(shown_lines::LineOnRow(r), r);
}

void RedrawView() {
  status::DrawStatusLine();
  DrawPage();
}

// Decodes the row again instead of keeping what was drawn. It needs the same look, since the
// sideways offset decides the columns; the block mark can be false because the cells are
// discarded. Should two references share a column, the first listed wins.
int ReferenceAt(int col, int r) {
  decode::RowCells cells;
  decode::RowReferences shown;
  decode::DecodeRow(shown_lines::LineOnRow(r), CurrentLook(), false, cells, &shown);
  for (int i = 0; i < shown.count; ++i) {
    if (col >= shown.items[i].firstCol && col <= shown.items[i].lastCol) return shown.items[i].index;
  }
  return -1;
}

}  // namespace page
