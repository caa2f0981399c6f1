// The fuzz targets: one entry for each parser of outside input, each taking any bytes. The fuzzers
// call them (fuzz_main.cc), and the ordinary tests replay the corpora through the same entries.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

namespace fuzz {

using Bytes = std::span<const uint8_t>;

// Terminal bytes through the key decoder, fed as the terminal back end feeds them.
void KeyDecoder(Bytes data);
// Keys (00h and a scan code: an extended key) through the line editor, up to Enter.
void LineEditor(Bytes data);
// A sound package changed by 4-byte patches (a 3-byte offset into the header and text blocks, the
// byte written); the header check, and every line through the decoders when it passes.
void PackageDecoders(Bytes data);
// A source in the packer's notation, parsed and packed.
void SourceParser(Bytes data);
// NUL-separated fields: the adapter, video mode, printer and expanded memory settings, then the
// command line's arguments; through the platform's start, the command line's questions and the
// scheme argument.
void Settings(Bytes data);
// The bytes as the help file (the first byte chooses the screen's rows, 24 to 50), shown by the
// help viewer.
void HelpFile(Bytes data);
// A terminfo parameterised string expanded with numbers: the first byte chooses how many (0 to 9),
// four bytes each (little-endian) follow, and the rest is the string.
void ParameterStrings(Bytes data);

struct Target {
  std::string_view name;
  void (*run)(Bytes data);
};
inline void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
inline constexpr std::array<Target, 7> kTargets{{
    {"key_decoder", KeyDecoder},
    {"line_editor", LineEditor},
    {"package_decoders", PackageDecoders},
    {"source_parser", SourceParser},
    {"settings", Settings},
    {"help_file", HelpFile},
    {"parameter_strings", ParameterStrings},
}};

}  // namespace fuzz
