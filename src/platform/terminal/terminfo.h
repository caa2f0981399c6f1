// The terminal type's compiled terminfo entry, found as the system's terminfo library finds it and
// held as the file's bytes; each capability is looked up by its short name ("am", "colors", "cup",
// "Ss"), the standard ones and the entry's extended ones alike.
#pragma once

#include <string_view>
#include <vector>

namespace platform::terminfo {

// Finds and reads the compiled entry of the terminal type, in place of the one held before. False
// when there is none, when the name could lead out of the directories searched, or when the file is
// damaged; then nothing is held.
bool Load(const char* type);

bool Flag(std::string_view name);
int Number(std::string_view name);          // -1 when absent or cancelled
const char* String(std::string_view name);  // nullptr when absent or cancelled; valid until the next Load

enum class Kind { kFlag, kNumber, kString };

// The names of the standard capabilities of a kind, in the order the compiled entries hold them.
std::vector<std::string_view> StandardNames(Kind kind);

}  // namespace platform::terminfo
