// The references to the document package: a writable copy of the header, the text block in place.
#include "document/package.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace document {

uint8_t* DocHeader = nullptr;
const uint8_t* DocText = nullptr;

namespace {

// Bytes that are all zero: the first one, and each equal to the one before it (one comparison of
// the library's, fast over a block, rather than a loop over its bytes).
bool AllZero(const uint8_t* bytes, std::size_t count) {
  return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

// Copies onto zeros a block at a time, leaving out the blocks of zeros: the heap's pages under the
// empty part of a table (most of the line offsets of a short document) are then never written,
// and a start does not make them.
void CopyOntoZeros(uint8_t* to, const uint8_t* from, std::size_t bytes) {
  constexpr std::size_t kBlockBytes = 4096;
  for (std::size_t at = 0; at < bytes; at += kBlockBytes) {
    const std::size_t count = std::min(kBlockBytes, bytes - at);
    if (!AllZero(from + at, count)) std::memcpy(to + at, from + at, count);
  }
}

}  // namespace

// Each call takes a new copy from the heap; start-up makes the one call of a run.
void AttachPackage(const PackageImage& package) {
  auto* copy = static_cast<uint8_t*>(dos::HeapAllocateZeroed(kHeaderBytes));
  CopyOntoZeros(copy, package.header, kHeaderBytes);
  DocHeader = copy;
  DocText = package.text;
}

std::string_view PackageTitle(const PackageImage& package) {
  return SlotString(package.header + offset::title);
}

namespace {

uint16_t WordAt(const uint8_t* header, int offset) { return uint16_t(header[offset] | header[offset + 1] << 8); }

// A count byte of the header, and the most it may be.
struct CountField {
  int offset;
  int most;
  std::string_view fault;
};
constexpr std::array kCountFields{
    CountField{offset::schemeNumber, kSchemeCount - 1, "its colour scheme number is above 18"},
    CountField{offset::titleLineCount, kMaxTitleLines, "it has more than 3 title lines"},
    CountField{offset::sectionCount, kMaxSections, "it has more than 56 section titles"},
    CountField{offset::sectionStartCount, kMaxSectionStarts, "it has more than 140 section starts"},
    CountField{offset::infoLineCount, kMaxInfoLines, "it has more than 10 information lines"},
};

// A row of string slots: the first slot's offset, the slot size, and how many slots are read.
struct SlotRow {
  int first;
  int slot;
  int count;
};

bool SlotsFit(const uint8_t* header, SlotRow row) {
  for (int i = 0; i < row.count; ++i) {
    if (header[row.first + row.slot * i] >= row.slot) return false;
  }
  return true;
}

// Every line offset below kTextBytes, a whole number of 256 bytes: each offset's high byte is
// compared alone, the one check of a start that reads the whole table.
bool LineOffsetsFit(const uint8_t* header) {
  static_assert(kTextBytes % 256 == 0);
  constexpr uint8_t kFirstHighByteOutside = kTextBytes / 256;
  const int lines = WordAt(header, offset::lineCount);
  const uint8_t* high = header + offset::lineCount + 3;  // line 1's offset's high byte
  for (int n = 0; n < lines; ++n) {
    if (high[2 * n] >= kFirstHighByteOutside) return false;
  }
  return true;
}

}  // namespace

std::string_view HeaderFault(const uint8_t* header) {
  for (const CountField& field : kCountFields) {
    if (header[field.offset] > field.most) return field.fault;
  }
  if (WordAt(header, offset::lineCount) > kMaxLines) return "it has more than 16800 lines";
  if (!LineOffsetsFit(header)) return "a line begins outside its text";
  const SlotRow slots[] = {
      {offset::title, kTitleSlot, 1},
      {offset::titleLines, kTitleLineSlot, kMaxTitleLines},
      {SectionTitleOffset(1), kSectionTitleSlot, header[offset::sectionCount]},
      {offset::infoLineBase + kInfoLineSlot, kInfoLineSlot, header[offset::infoLineCount]},
  };
  for (const SlotRow& row : slots) {
    if (!SlotsFit(header, row)) return "a title or information line is longer than its slot";
  }
  return {};
}

std::string_view MarginBlanks() {
  static constexpr std::array<char, bios::kColumns> kBlanks = [] {
    std::array<char, bios::kColumns> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  return {kBlanks.data(), std::min<std::size_t>(MarginWidth(), kBlanks.size())};
}

}  // namespace document
