// Test helpers of the packer: a plain decoder of packed lines, written from the package format
// independently of the viewer, and sources read from the packages folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"
#include "packer/packer.h"

namespace packer_testing {

inline uint16_t Word(const packer::Package& p, int at) { return uint16_t(p.header[at] | p.header[at + 1] << 8); }

// The stored bytes of line n (1-based) without its CR.
inline std::string_view StoredLine(const packer::Package& p, int n) {
  const std::size_t start = Word(p, document::offset::lineCount + 2 * n);
  std::size_t end = start;
  while (p.text[end] != document::kLineEnd) ++end;
  return {reinterpret_cast<const char*>(p.text.data()) + start, end - start};
}

// Reads one cell-run field at line[pos]: an escape 00h 00h d or one byte.
inline uint8_t CellField(std::string_view line, std::size_t& pos) {
  static constexpr std::string_view kEscapes = "\t\n\r\x1a\x1b";  // d = '1' .. '5'
  if (pos + 1 < line.size() && line[pos] == 0 && line[pos + 1] == 0) {
    const char d = pos + 2 < line.size() ? line[pos + 2] : 0;
    pos += 3;
    return d >= '1' && d <= '5' ? uint8_t(kEscapes[d - '1']) : 0;
  }
  return uint8_t(line[pos++]);
}

// Line n decoded back to the bytes it had before coding: phrase codes become their phrases, the
// literal mark goes; a cell line gives its runs' characters, attributes dropped.
inline std::string DecodeLine(const packer::Package& p, const packer::PhraseTableBytes& table, int n) {
  std::string_view line = StoredLine(p, n);
  std::string plain;
  if (!line.empty() && (uint8_t(line[0]) == document::kCellLineAttrs || uint8_t(line[0]) == document::kCellLinePlain)) {
    const bool attrs = uint8_t(line[0]) == document::kCellLineAttrs;
    std::size_t pos = 1;
    while (pos < line.size()) {
      if (attrs) CellField(line, pos);
      const uint8_t c = CellField(line, pos);
      plain.append(CellField(line, pos), char(c));
    }
    return plain;
  }
  const bool coded = p.header[document::offset::phraseCoded] != 0;
  const bool literal = coded && !line.empty() && uint8_t(line[0]) == document::kLiteralMark;
  if (literal) line.remove_prefix(1);
  for (char ch : line) {
    const uint8_t b = uint8_t(ch);
    if (coded && !literal && b >= document::kFirstPhraseCode && b <= document::kLastPhraseCode) {
      const auto& entry = table[b - document::kFirstPhraseCode];
      plain.append(reinterpret_cast<const char*>(entry.data()) + 1, entry[0]);
    } else {
      plain += ch;
    }
  }
  return plain;
}

// A table holding the given phrases (at most as many of each length as the quotas allow); the
// other entries are of the right lengths but made of byte 01h, which no phrase may contain.
inline packer::PhraseTableBytes TableWith(const std::vector<std::string>& phrases) {
  static constexpr int kQuota[] = {5, 19, 24, 38, 42};
  packer::PhraseTableBytes table{};
  int k = 0;
  for (int cls = 0; cls < 5; ++cls) {
    const int length = 6 - cls;
    int used = 0;
    for (const std::string& phrase : phrases) {
      if (int(phrase.size()) != length) continue;
      table[k][0] = uint8_t(length);
      std::copy(phrase.begin(), phrase.end(), table[k].begin() + 1);
      ++k, ++used;
    }
    for (; used < kQuota[cls]; ++used, ++k) {
      table[k][0] = uint8_t(length);
      std::fill(table[k].begin() + 1, table[k].begin() + 1 + length, 1);
    }
  }
  return table;
}

// The code of a phrase in the table (0 when it is not there).
inline char CodeOf(const packer::PhraseTableBytes& table, std::string_view phrase) {
  for (int k = 0; k < document::kPhraseCount; ++k) {
    if (std::string_view(reinterpret_cast<const char*>(table[k].data()) + 1, table[k][0]) == phrase) {
      return char(document::kFirstPhraseCode + k);
    }
  }
  return 0;
}

// The text of a source in the packages folder, or nullopt when it is not there.
inline std::optional<std::string> PackagesSource(std::string_view name) {
  std::ifstream in(std::string(PACKAGES_DIR) + "/" + std::string(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace packer_testing
