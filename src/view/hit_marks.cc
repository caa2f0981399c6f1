// The hits of a text marked on every row the page draws.
#include "view/hit_marks.h"

#include <algorithm>
#include <array>

#include "platform/pc/bios.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/hit_columns.h"
#include "view/view_state.h"

namespace hit_marks {

HitMarks marks;

namespace {

// Light backgrounds for the current hit, the first that the scheme and the found text leave free:
// yellow, green, magenta, red, cyan, light grey. One more than the attributes that can take one.
constexpr std::array<uint8_t, 6> kCurrentBackgrounds{0xE, 0xA, 0xD, 0xC, 0xB, 0x7};
// On a monochrome display: reversed and bright, else bright, else underlined.
constexpr std::array<uint8_t, 3> kMonoCurrent{0x78, 0x0F, 0x01};

uint8_t Background(uint8_t attr) { return attr >> 4; }

// Writes attr into the cells that show the hit's characters, each only where the cell shows the
// character itself.
void MarkHit(const decode::PlainLine& plain, const hit_columns::Columns& columns, std::size_t at, uint8_t attr,
             decode::RowCells& cells) {
  const int s = view_state::view.sideOffset;
  for (std::size_t i = at; i < at + marks.key.size(); ++i) {
    const int col = columns[i];
    if (col == 0 || !hit_columns::ColumnShown(col, s, bios::kColumns)) continue;
    const std::size_t cell = static_cast<std::size_t>(col - s - 1) * 2;
    if (cells[cell] == hit_columns::ShownAs(plain.chars[i])) cells[cell + 1] = attr;
  }
}

}  // namespace

void InitHitMarks() { marks = HitMarks{}; }

std::size_t NextHit(std::string_view upperText, std::string_view key, std::size_t from) {
  return key.empty() ? std::string_view::npos : upperText.find(key, from);
}

uint8_t CurrentHitAttr(const schemes::ColourScheme& scheme, uint8_t foundAttr, bool colour) {
  const std::array<uint8_t, 5> taken{scheme.text, scheme.bold, scheme.italic, scheme.underline, foundAttr};
  static_assert(kCurrentBackgrounds.size() > taken.size());
  if (!colour) {
    const auto free = std::ranges::find_if(kMonoCurrent, [&](uint8_t attr) { return std::ranges::find(taken, attr) == taken.end(); });
    return free == kMonoCurrent.end() ? kMonoCurrent.front() : *free;
  }
  const auto free = std::ranges::find_if(kCurrentBackgrounds, [&](uint8_t background) {
    return std::ranges::none_of(taken, [&](uint8_t attr) { return Background(attr) == background; });
  });
  return static_cast<uint8_t>(*free << 4 | (foundAttr & 0x0F));
}

void MarkHits(int n, decode::RowCells& cells) {
  if (marks.key.empty() || n < marks.firstLine || n > marks.lastLine) return;
  decode::PlainLine plain;
  decode::DecodePlainLine(n, false, plain);
  const std::string upper = input::UpperCase(plain.text());
  const hit_columns::Columns columns = hit_columns::ShownColumns(plain);
  const uint8_t current = CurrentHitAttr(schemes::state.scheme, marks.foundAttr, screen::IsColourDisplay());
  for (std::size_t at = NextHit(upper, marks.key, 0); at != std::string_view::npos; at = NextHit(upper, marks.key, at + marks.key.size())) {
    const bool isCurrent = n == marks.currentLine && static_cast<int>(at) + 1 == marks.currentPosition;
    MarkHit(plain, columns, at, isCurrent ? current : marks.foundAttr, cells);
  }
}

}  // namespace hit_marks
