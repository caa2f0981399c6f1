// The terminal's clipboard: text put on it with OSC 52, in the form that reaches the terminal
// through a multiplexer.
#pragma once

#include <string>
#include <string_view>

namespace platform::terminal::clipboard {

// Where the program runs: straight on the terminal, or inside GNU screen (STY set and not TMUX),
// which keeps OSC 52 to itself but hands on what comes in its passthrough. (tmux takes OSC 52
// itself and passes it on where its set-clipboard option allows.)
enum class Route { kDirect, kThroughScreen };
Route RouteOfEnvironment();

// ESC ] 52 ; c ; the text in base64 ST. Through screen: the same ended by BEL, cut into pieces of
// kScreenPiece bytes, each in a passthrough string of its own (ESC P ... ESC \), short enough for
// screen's buffer of such strings.
inline constexpr std::size_t kScreenPiece = 76;
std::string Sequence(std::string_view text, Route route);

}  // namespace platform::terminal::clipboard
