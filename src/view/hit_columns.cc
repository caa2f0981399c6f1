// Where the characters of a line's plain text show on the page, and the sideways offset that
// brings found characters into view.
#include "view/hit_columns.h"

#include <algorithm>
#include <string_view>

#include "document/package.h"
#include "platform/pc/bios.h"
#include "view/view_state.h"

namespace hit_columns {

namespace {

constexpr int kColumns = bios::kColumns;
// The columns of context kept beside a span the view scrolls to.
constexpr int kSideContext = 8;

// The last screen column that surely shows the line's text with sideways offset s: column 80
// holds the "»" marker when a text line goes on beyond it.
int LastSureColumn(const decode::PlainLine& plain, const Columns& columns, int s) {
  const auto shown = std::find_if(columns.rend() - plain.length, columns.rend(), [](int col) { return col > 0; });
  const int lastColumn = shown == columns.rend() ? 0 : *shown;
  return !plain.cellLine && lastColumn > s + kColumns ? kColumns - 1 : kColumns;
}

}  // namespace

Columns ShownColumns(const decode::PlainLine& plain) {
  Columns columns{};
  const std::string_view text = plain.text();
  if (plain.cellLine) {
    for (std::size_t i = 0; i < text.size(); ++i) columns[i] = static_cast<int>(i) + 1;
    return columns;
  }
  const char pageBreak = static_cast<char>(document::PageBreakChar());
  int col = std::min<int>(document::MarginWidth(), kColumns);
  for (std::size_t i = document::HiddenPrefixLength(text); i < text.size(); ++i) {
    if (text[i] != pageBreak) columns[i] = ++col;
  }
  return columns;
}

bool FoundSpan(const Columns& columns, int position, int length, int& first, int& last) {
  first = 0;
  last = 0;
  for (int i = 0; i < length; ++i) {
    const int col = columns[position - 1 + i];
    if (col == 0) continue;
    if (first == 0) first = col;
    last = col;
  }
  return first > 0;
}

bool ColumnShown(int col, int s, int lastScreenColumn) {
  const int screenCol = col - s;
  return screenCol >= (s == 0 ? 1 : 2) && screenCol <= lastScreenColumn;
}

int OffsetShowing(const decode::PlainLine& plain, const Columns& columns, int first, int last) {
  const int s = view_state::view.sideOffset;
  const int sureEnd = LastSureColumn(plain, columns, s);
  if (ColumnShown(first, s, sureEnd) && ColumnShown(last, s, sureEnd)) return s;
  if (last <= LastSureColumn(plain, columns, 0)) return 0;
  const int wanted = last - s > sureEnd ? last - kColumns + kSideContext : first - 2 - kSideContext;
  return std::clamp<int>(wanted, 0, view_state::kMaxSideOffset);
}

uint8_t ShownAs(char ch) { return ch == document::kFormFeed ? ' ' : static_cast<uint8_t>(ch); }

}  // namespace hit_columns
