// One-byte character sets of terminals: the Unicode character of each byte from 80h to FFh (ASCII
// below), by the set's name as nl_langinfo(CODESET) gives it, letters and digits only, upper case.
#pragma once

#include <array>
#include <string_view>

namespace platform::charset_tables {

using UpperHalf = std::array<char32_t, 128>;  // 0: the byte shows no character

struct NamedSet {
  std::string_view name;
  const UpperHalf* upper;
};
extern const std::array<NamedSet, 46> kSets;

}  // namespace platform::charset_tables
