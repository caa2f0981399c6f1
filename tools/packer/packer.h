// The packer: turns document sources into packages, choosing one phrase table for all of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"

namespace packer {

inline constexpr int kHeaderBytes = document::kHeaderBytes;
inline constexpr int kTextBytes = document::kTextBytes;

using PhraseTableBytes = std::array<std::array<uint8_t, document::kPhraseEntryBytes>, document::kPhraseCount>;

// A bad source: names the file and the line (1-based; 0 when the fault is the document as a whole).
struct PackError : std::runtime_error {
  PackError(std::string file, int line, const std::string& message);
  std::string file;
  int line;
};

// A reference to a section, or a link to an address, in a text line: where its text lies in the
// line's bytes, and what it names.
struct SourceReference {
  document::ReferenceKind kind;
  std::string target;  // the section's title as the source writes it, or the address
  std::size_t first;   // the byte of the line where the text begins
  std::size_t end;     // the byte behind the text
  int sourceLine;      // where it came from, for messages
  int section = 0;     // the section named, once every title is known
};

// One document line as the package stores it before phrase coding: its bytes (without the CR), and
// whether it must be stored as a literal line whatever the phrases (written with @literal, or
// starting with byte 01h). A line holding characters 127 to 254 is phrase-coded when the phrases
// carry every one of them, and stored as a literal line otherwise (Pack decides).
struct SourceLine {
  std::string bytes;
  int sourceLine;  // where it came from, for messages
  bool literal;    // stored behind the literal mark: no phrase codes
  bool cell;       // a cell line (starts with 1Bh or 00h)
  std::vector<SourceReference> references;  // in the order of their text
};

// A parsed source: header fields and lines, nothing coded yet.
struct Document {
  std::string file;
  std::array<uint8_t, kHeaderBytes> header{};  // every field but lineCount, lineOffsets and phraseCoded
  bool phraseCoded = true;
  std::vector<SourceLine> lines;
  std::string warnings;  // "FILE:LINE: warning: ..." lines for the author: the characters folded
};

struct Package {
  std::array<uint8_t, kHeaderBytes> header{};
  std::array<uint8_t, kTextBytes> text{};
  std::size_t plainBytes = 0;  // bytes of the text with every line stored plainly (CRs included)
  std::size_t codedBytes = 0;  // bytes of the text as packed (CRs included)
};

// The most bytes a source can take and still fit a package, however it is written: every byte of
// the text block a code for a phrase of the longest length (a phrase entry's bytes but its length
// byte), and the header's bytes, each written in the longest notation of one byte, {x:HH}.
inline constexpr std::size_t kLongestByteNotation = 6;
inline constexpr std::size_t kMaxSourceBytes =
    kLongestByteNotation * ((document::kPhraseEntryBytes - 1) * std::size_t(kTextBytes) + kHeaderBytes);

// The bytes of a source file. Throws PackError naming it when it cannot be read ("cannot read the
// source: reason") or holds more than kMaxSourceBytes.
std::string ReadSource(const std::string& file);
// Parses a source (UTF-8, the notation of packages/README.md): any line that the format can hold.
// Throws PackError.
Document Parse(std::string_view file, std::string_view source);
// An author's source read and parsed, each program line checked as the viewer will read it: no
// option but -P and -S, two at most, and a program named. Throws PackError.
Document ReadDocument(const std::string& file);
// Chooses the phrase table that makes these documents' coded text smallest. Deterministic.
PhraseTableBytes ChoosePhrases(const std::vector<Document>& documents);
// Codes every text line optimally for the table and builds both blocks. Throws PackError when the
// result breaks a limit of the format (too many bytes, for example).
Package Pack(const Document& document, const PhraseTableBytes& table);

// "FILE: N lines, P bytes plain, C bytes coded (X%)" and a line end.
std::string SizeReport(const Document& document, const Package& package);

// Source files for the build: `<name>_package.cc` defining document::builtInPackage, and
// `phrase_table.cc` defining document::PhraseTable.
std::string PackageSource(const Package& package);
std::string PhraseTableSource(const PhraseTableBytes& table);

}  // namespace packer
