// Building the packer's messages and generated text from pieces.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

namespace packer {

// The pieces streamed one after another; bytes (uint8_t) are written as numbers.
template <typename... Pieces>
std::string Str(const Pieces&... pieces) {
  std::ostringstream out;
  const auto put = [&out](const auto& piece) {
    if constexpr (std::is_same_v<std::decay_t<decltype(piece)>, uint8_t>) {
      out << int(piece);
    } else {
      out << piece;
    }
  };
  (put(pieces), ...);
  return out.str();
}

// Byte b as two upper-case hexadecimal digits.
inline std::string Hex2(unsigned b) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4 & 15], kDigits[b & 15]};
}

}  // namespace packer
