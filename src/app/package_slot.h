// The package slot of the runtime viewer: the place in the program where the packer writes a
// document, its phrase table and its header, so that the document stays part of the program.
#pragma once

namespace package_slot {

// The packer has filled the slot: the program holds a document.
bool Filled();

}  // namespace package_slot
