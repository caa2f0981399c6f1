// The package slot and the help slot of the runtime viewer: empty as built, filled by the packer
// in a copy of the program. The built-in package and the phrase table are the package slot's. The
// slots are writable data, so that no reading of them can be settled when the runtime is compiled.
#include "app/package_slot.h"

#include "document/package.h"

namespace {

document::PackageSlot slot{document::kEmptySlotMarker, {}, {}, {}};
document::HelpSlot helpSlot{document::kEmptyHelpSlotMarker, 0, {}};

}  // namespace

document::PackageImage document::builtInPackage{slot.header.data(), slot.text.data()};
const document::PhraseTableArray& document::PhraseTable = slot.phrases;

namespace package_slot {

bool Filled() { return slot.marker == document::kFilledSlotMarker; }

const document::HelpSlot& Help() { return helpSlot; }

}  // namespace package_slot
