// terminfo's parameterised strings (cup, setaf, sgr, ...) expanded with numbers, by the rules of the
// system's terminfo library: the whole % language of the manual, and the strings of termcap's form
// (%d without %p, the first two numbers pushed in reverse order).
//
// What differs, on purpose: the variables %PA-%PZ live for one expansion only, like %Pa-%Pz
// (nothing here sets one in one expansion and reads it in another); after %:, + is printf's flag
// as the manual says; and a string that the library would misread gives no expansion at all.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform::terminal::params {

inline constexpr int kParameters = 9;             // %p1 to %p9
inline constexpr size_t kLongestExpansion = 1024;  // far above any terminal's control sequence

// The capability with the numbers as %p1, %p2, ... (those not given are 0; past nine are unused);
// its padding ($<5>) kept. Empty, as for a capability the terminal lacks, when the capability asks
// for a string parameter (%s, %l), its conditionals are unbalanced, it pops more than it pushed or
// pushes more than the stack holds, or its expansion would be longer than kLongestExpansion. A
// character 0 from %c ends the expansion there, as the library's C string ends (its value 0 gives
// 0200, as there). A division by 0 gives 0, as in the library.
std::string Expand(std::string_view capability, std::span<const int> numbers);

}  // namespace platform::terminal::params
