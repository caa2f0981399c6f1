// The terminal's clipboard: text in base64 inside OSC 52, whole or in screen's passthrough.
#include "platform/terminal/terminal_clipboard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform::terminal::clipboard {

namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::string_view kStart = "\x1b]52;c;";  // c: the clipboard, rather than the primary selection
constexpr std::string_view kStringEnd = "\x1b\\";  // ST
constexpr std::string_view kBell = "\a";           // ends OSC too, and leaves ST to the passthrough
constexpr std::string_view kPassthroughStart = "\x1bP";

// Each turn packs three bytes into 24 bits and cuts them into four 6-bit digits. "a\n" becomes
// 610A00h, whose digits 24, 16 and 40 give "YQo", and "=" fills the fourth place. Empty text gives
// an empty string.
std::string Base64(std::string_view text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, text.size() - i);
    uint32_t group = 0;
    // The cast to uint8_t keeps a char of 80h or more from sign-extending over the bytes already
    // in the group.
    for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < count ? uint8_t(text[i + k]) : 0);
    // count bytes fill count + 1 digits; the rest is padding.
    for (std::size_t k = 0; k < 4; ++k) out += k <= count ? kBase64[(group >> (18 - 6 * k)) & 0x3F] : kPad;
  }
  return out;
}

// A variable set to an empty value counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

Route RouteOfEnvironment() { return Set("STY") && !Set("TMUX") ? Route::kThroughScreen : Route::kDirect; }

std::string Sequence(std::string_view text, Route route) {
  const std::string encoded = Base64(text);
  if (route == Route::kDirect) return std::string(kStart) + encoded + std::string(kStringEnd);
  // ST here would end the passthrough string early, so BEL closes the OSC.
  const std::string osc = std::string(kStart) + encoded + std::string(kBell);
  std::string out;
  // The last piece may be shorter, as append stops at the end of osc: 1000 characters make 1344
  // bytes, 17 full pieces and one of 52.
  for (std::size_t at = 0; at < osc.size(); at += kScreenPiece) {
    out.append(kPassthroughStart).append(osc, at, kScreenPiece).append(kStringEnd);
  }
  return out;
}

}  // namespace platform::terminal::clipboard
