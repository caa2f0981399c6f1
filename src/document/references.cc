// Reading the reference table behind the document's last line.
#include "document/references.h"

#include <algorithm>

#include "document/package.h"

namespace references {

namespace {

using document::DocText;
using document::kTextBytes;

// Only the upper bound is checked, so pos must not be negative.
uint8_t ByteAt(int pos) { return pos < kTextBytes ? DocText[pos] : 0; }
int WordAt(int pos) { return ByteAt(pos) | ByteAt(pos + 1) << 8; }

int TableStart() { return document::HeaderWord(document::offset::referenceTable); }
// A two-byte count precedes the entries: with 7-byte entries and a table at 100, entry 2 lies at
// 116.
int EntryAt(int i) { return TableStart() + 2 + document::kReferenceEntryBytes * i; }

}  // namespace

int Count() {
  const int start = TableStart();
  if (start == 0 || start + 2 > kTextBytes) return 0;
  // The stored count is cut to the whole entries that fit: with 9 bytes left in the block, 255
  // becomes (9 - 2) / 7 = 1.
  return std::min(WordAt(start), (kTextBytes - start - 2) / document::kReferenceEntryBytes);
}

// The index is not checked against Count(), and the kind is cast as stored, so it may be one that
// Known rejects.
Reference At(int i) {
  const int at = EntryAt(i);
  return {uint16_t(WordAt(at)), ByteAt(at + 2), ByteAt(at + 3), document::ReferenceKind(ByteAt(at + 4)),
          uint16_t(WordAt(at + 5))};
}

Range OnLines(int first, int last) {
  const int count = Count();
  // The table is in the order of its lines: the first entry of a line is found by halving.
  const auto firstAtOrAfter = [&](int line) {
    int low = 0, high = count;
    while (low < high) {
      const int middle = (low + high) / 2;
      if (WordAt(EntryAt(middle)) < line) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };
  return {firstAtOrAfter(first), firstAtOrAfter(last + 1)};
}

std::string_view Address(const Reference& reference) {
  if (reference.kind != document::ReferenceKind::kLink || reference.target >= kTextBytes) return {};
  // The byte at target is the length and the characters follow; the result is a view into the text
  // block, cut at its end.
  const int length = std::min<int>(DocText[reference.target], kTextBytes - reference.target - 1);
  return {reinterpret_cast<const char*>(DocText + reference.target + 1), std::size_t(length)};
}

int TargetLine(const Reference& reference) {
  if (reference.kind != document::ReferenceKind::kSection) return 0;
  if (reference.target < 1 || reference.target > document::SectionStartCount()) return 0;
  return document::SectionStart(reference.target);
}

}  // namespace references
