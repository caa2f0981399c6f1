// State of the console input: the key taken from the queue but not yet read, and the second half
// of an extended key.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace dos {

extern std::optional<keys::PcKey> lookahead;  // taken by KeyAvailable, handed out by ReadKey
extern std::optional<uint8_t> pendingScan;    // the scan code that follows a 0 from ReadKey

void InitKeyboard();  // nothing held, the key queue and the decoder cleared

}  // namespace dos
