// The package slot of the runtime viewer: the place in the program where the packer writes a
// document, its phrase table and its header, so that the document stays part of the program. The
// help slot beside it is where the packer writes a help text.
#pragma once

#include "document/format.h"

namespace package_slot {

// The packer has filled the slot: the program holds a document.
bool Filled();
// The help slot, empty or filled.
const document::HelpSlot& Help();

}  // namespace package_slot
