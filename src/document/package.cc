// The references to the document package: a writable copy of the header, the text block in place.
#include "document/package.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bios.h"
#include "platform/dos.h"

namespace document {

uint8_t* DocHeader = nullptr;
const uint8_t* DocText = nullptr;

// Each call takes a new copy from the heap; start-up makes the one call of a run.
void AttachPackage(const PackageImage& package) {
  auto* copy = static_cast<uint8_t*>(dos::HeapAllocate(kHeaderBytes));
  std::memcpy(copy, package.header, kHeaderBytes);
  DocHeader = copy;
  DocText = package.text;
}

std::string_view PackageTitle(const PackageImage& package) {
  return SlotString(package.header + offset::title);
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
