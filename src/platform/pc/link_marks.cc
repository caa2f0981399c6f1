// The link marks of the shown text memory, each with a copy of the cells it was made on.
#include "platform/pc/link_marks.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/text_memory.h"

namespace platform::link_marks {

namespace {

using text_memory::kColumns;
using text_memory::kRowBytes;

// Keeps marks oldest first, each with a snapshot of its cells, and compares the snapshot with the
// screen to tell which marks show. The snapshot has room for a full row, the longest a clipped
// mark can be.
struct Kept {
  backend::LinkMark mark;
  std::array<uint8_t, kRowBytes> cells;  // the marked cells as they were, count * 2 bytes
};

std::array<Kept, kMaxMarks> kept{};
int keptCount = 0;
// Backs the span that Holding returns, so the next call overwrites it.
std::array<backend::LinkMark, kMaxMarks> holding{};

// The row test comes first, so that cells past `rows` are not read.
bool Holds(const Kept& k, const uint8_t* cells, int rows) {
  const backend::LinkMark& m = k.mark;
  return m.row < rows && std::memcmp(cells + m.row * kRowBytes + m.column * 2, k.cells.data(), m.count * 2) == 0;
}

// Keeps the order of the remaining marks, on which dropping the oldest relies.
void RemoveIf(auto gone) {
  keptCount = static_cast<int>(std::remove_if(kept.begin(), kept.begin() + keptCount, gone) - kept.begin());
}

// Room for one more mark: the ones that no longer hold go, else the oldest.
void MakeRoom() {
  const uint8_t* cells = bios::ShownTextMemory();
  RemoveIf([&](const Kept& k) { return !Holds(k, cells, text_memory::kMaxRows); });
  if (keptCount < kMaxMarks) return;
  std::move(kept.begin() + 1, kept.begin() + keptCount, kept.begin());
  --keptCount;
}

}  // namespace

void Init() { keptCount = 0; }

void Mark(int row, int column, int count, std::string_view address) {
  if (row < 0 || row >= text_memory::kMaxRows || column < 0 || column >= kColumns || count <= 0) return;
  count = std::min(count, kColumns - column);
  // Sharing one cell is enough: a new mark on columns 9 to 18 removes an old one on 17 to 24
  // whole.
  RemoveIf([&](const Kept& k) {
    return k.mark.row == row && k.mark.column < column + count && column < k.mark.column + k.mark.count;
  });
  if (keptCount == kMaxMarks) MakeRoom();
  Kept& k = kept[keptCount++];
  k.mark = {row, column, count, address};
  // The cells must already show the link's text, since this copy is what later frames are compared
  // with.
  std::memcpy(k.cells.data(), bios::ShownTextMemory() + row * kRowBytes + column * 2, count * 2);
}

void FollowScroll(int top, int bottom, int lines) {
  // Mark refuses negative rows, so -1 cannot be a real one.
  constexpr int kGone = -1;
  for (int i = 0; i < keptCount; ++i) {
    backend::LinkMark& m = kept[i].mark;
    if (m.row < top || m.row > bottom) continue;
    m.row -= lines;
    // With top 1 and one line up, row 2 becomes 1 and stays; the next such scroll makes it 0 and
    // the mark goes.
    if (m.row < top || m.row > bottom) m.row = kGone;
  }
  RemoveIf([](const Kept& k) { return k.mark.row == kGone; });
}

std::span<const backend::LinkMark> Holding(const uint8_t* cells, int rows) {
  int count = 0;
  for (int i = 0; i < keptCount; ++i) {
    // A mark that fails here stays in `kept`, so it can show again later.
    if (Holds(kept[i], cells, rows)) holding[count++] = kept[i].mark;
  }
  return {holding.data(), static_cast<std::size_t>(count)};
}

}  // namespace platform::link_marks

namespace dos {

void MarkLink(int col, int row, int count, std::string_view address) {
  // Turns positions counted from 1 into ones from 0 and swaps their order: column 5, row 3 becomes
  // row 2, column 4.
  platform::link_marks::Mark(row - 1, col - 1, count, address);
}

}  // namespace dos
