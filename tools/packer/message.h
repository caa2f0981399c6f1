// Building the packer's messages and generated text from pieces.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

namespace packer {

// The pieces streamed one after another.
template <typename... Pieces>
std::string Str(const Pieces&... pieces) {
  std::ostringstream out;
  (out << ... << pieces);
  return out.str();
}

// Byte b as two upper-case hexadecimal digits.
inline std::string Hex2(unsigned b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4 & 15], kDigits[b & 15]};
}

}  // namespace packer
