// The text window: lines of the document drawn on their rows from the view's top line.
#include "view/page.h"

#include "document/decode.h"
#include "toolkit/screen.h"
#include "view/hit_marks.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace page {

namespace {

bool IsMarked(int n) {
  const view_state::ViewState& view = view_state::view;
  return view.blockOn && view.blockFirst <= n && n <= view.blockLast;
}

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

}  // namespace

void DrawLine(int n, int r) {
  decode::RowCells cells;
  decode::DecodeRow(n, CurrentLook(), IsMarked(n), cells);
  hit_marks::MarkHits(n, cells);
  screen::WriteCells(1, r, cells.data(), bios::kColumns);
}

void DrawPage() {
  for (int r = 2; r <= window::BottomRow() - 1; ++r) DrawLine(shown_lines::LineOnRow(r), r);
}

void RedrawView() {
  status::DrawStatusLine();
  DrawPage();
}

}  // namespace page
