// The references to the document package: a writable copy of the header, the text block in place.
#include "document/package.h"

#include <cstring>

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

}  // namespace document
