// The package slot of the runtime viewer: empty as built, filled by the packer in a copy of the
// program. The built-in package and the phrase table are the slot's. The slot is writable data,
// so that no reading of it can be settled when the runtime is compiled.
#include "app/package_slot.h"

#include "document/package.h"

namespace {

document::PackageSlot slot{document::kEmptySlotMarker, {}, {}, {}};

}  // namespace

document::PackageImage document::builtInPackage{slot.header.data(), slot.text.data()};
const document::PhraseTableArray& document::PhraseTable = slot.phrases;

namespace package_slot {

bool Filled() { return slot.marker == document::kFilledSlotMarker; }

}  // namespace package_slot
