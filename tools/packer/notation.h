// The source notation of document lines: text with braces, cell runs, header strings, all to
// code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"

namespace packer::notation {

// A fault in one line's notation; the caller names the file and line.
struct NotationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The characters that code page 437 lacks and that were written in their nearest form there
// (cp437::NearestForm): a note for each time, "'–' (U+2013) written as '-'".
using Folds = std::vector<std::string>;

// A reference ({see TITLE}text{/see}) or a link ({url ADDRESS}text{/url}) of a text line: what it
// names, as written (the title converted to code page 437), and where its text lies in the bytes.
struct Mark {
  document::ReferenceKind kind;
  std::string target;
  std::size_t first;  // the text's first byte
  std::size_t end;    // the byte behind its last
};

struct MarkedText {
  std::string bytes;
  std::vector<Mark> marks;
};

// The bytes of a text line: TAB and {tab}, the markup braces, {ff}, {x:HH}, {{, other characters
// converted to code page 437, or folded to their nearest form there; the references and links,
// which give no bytes of their own, beside them. A reference or link holds text, stands inside no
// other and ends on its line; an address begins with one of document::kAddressSchemes and holds
// only printable ASCII. Throws NotationError.
MarkedText TextBytes(std::string_view text, Folds& folds);

// The bytes of a cell line from its runs ("AA:C*N ..." with attributes, "C*N ..." without), the
// leading 1Bh or 00h included, fields escaped where the format needs it; a run's character is
// folded only to a form of one byte. Throws NotationError.
std::string CellBytes(std::string_view runs, bool withAttributes, Folds& folds);

// A header string: characters converted to code page 437 or folded, no brace notation. Throws
// NotationError.
std::string PlainString(std::string_view text, Folds& folds);

// The value of exactly two hexadecimal digits (either case).
std::optional<uint8_t> HexByte(std::string_view digits);

// The value of decimal digits (at least one, nothing else) when it is at most `most` (0 or more);
// any number of digits is read without overflow.
std::optional<int> Decimal(std::string_view digits, int most);

// The plain width of a text line's bytes: TAB counts 8, every other byte 1.
int PlainWidth(std::string_view bytes);

}  // namespace packer::notation
