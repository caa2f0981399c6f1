// Shortest phrase coding of a text line by dynamic programming over its positions.
#include "packer/line_coding.h"

#include <algorithm>
#include <cstring>

#include "document/format.h"

namespace packer::coding {

bool PhraseChar(uint8_t b, uint8_t pageBreak) { return b >= 0x20 && b != pageBreak; }

bool IsPhraseCode(uint8_t b) { return b >= document::kFirstPhraseCode && b <= document::kLastPhraseCode; }

std::size_t CodableStart(std::string_view line) { return document::HiddenPrefixLength(line); }

bool PlainStartKept(std::string_view line) {
  const std::string_view start = line.substr(0, CodableStart(line));
  return std::none_of(start.begin(), start.end(), [](char b) { return IsPhraseCode(uint8_t(b)); });
}

// The matcher keeps a pointer to the table, so the table must outlive it.
Matcher MakeMatcher(const PhraseTableBytes& table, uint8_t pageBreak) {
  Matcher m;
  m.table = &table;
  for (int k = 0; k < document::kPhraseCount; ++k) {
    const auto& entry = table[k];
    const int length = entry[0];
    // The length is checked before the loop reads any characters, which keeps the index within the
    // entry; one unfit character then drops the whole phrase.
    bool usable = length >= 2 && length <= 6;
    for (int i = 1; usable && i <= length; ++i) usable = PhraseChar(entry[i], pageBreak);
    if (usable) m.byFirst[entry[1]].push_back(uint8_t(k));
  }
  return m;
}

namespace {

// Whether a phrase over the bytes from i, `length` of them, would reach across a cut.
bool CrossesACut(std::size_t i, std::size_t length, std::span<const std::size_t> cuts) {
  // Both comparisons are strict, so a phrase may begin or end exactly on a cut.
  return std::ranges::any_of(cuts, [&](std::size_t cut) { return i < cut && cut < i + length; });
}

}  // namespace

std::optional<std::string> EncodeLine(std::string_view line, const Matcher& matcher, std::span<const std::size_t> cuts) {
  const std::size_t start = CodableStart(line);
  const std::size_t n = line.size();
  // cost[i]: fewest bytes for line[i..n); step[i]: the entry used at i, or -1 for a plain byte.
  std::array<int, 257> cost{};
  // 257 slots cover a line of 255 bytes and the position after its end, whose zero cost is where
  // the recursion starts.
  std::array<int16_t, 257> step{};
  for (std::size_t i = n; i-- > start;) {
    // A byte in the phrase code range would be expanded if left plain. Costs added on top of
    // kUncodable keep the sum above it, with no overflow for a line of 255 bytes.
    cost[i] = IsPhraseCode(uint8_t(line[i])) ? kUncodable : cost[i + 1] + 1;
    step[i] = -1;
    for (uint8_t k : matcher.byFirst[uint8_t(line[i])]) {
      const auto& entry = (*matcher.table)[k];
      const std::size_t length = entry[0];
      if (i + length > n || std::memcmp(line.data() + i, entry.data() + 1, length) != 0 || CrossesACut(i, length, cuts)) continue;
      // With phrases "abc", "abcd" and "defghi", "abcdefghi" costs 2 through "abc" (cost[3] is 1)
      // and 6 through "abcd" (cost[4] is 5). On a tie the earlier choice stays.
      if (cost[i + length] + 1 < cost[i]) {
        cost[i] = cost[i + length] + 1;
        step[i] = int16_t(k);
      }
    }
  }
  if (cost[start] >= kUncodable || !PlainStartKept(line)) return std::nullopt;
  std::string coded(line.substr(0, start));
  for (std::size_t i = start; i < n;) {
    // The steps were chosen from the end backwards, so following them forwards from start yields
    // the cheapest coding.
    if (step[i] < 0) {
      coded += line[i++];
    } else {
      coded += char(document::kFirstPhraseCode + step[i]);
      i += (*matcher.table)[step[i]][0];
    }
  }
  return coded;
}

}  // namespace packer::coding
