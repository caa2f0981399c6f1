// The text that phrases can shorten, indexed for fast exact scoring of phrase tables: the codable
// part of every text line of the documents once, with how often it occurs, and where in it the
// candidate phrases occur.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "packer/line_coding.h"
#include "packer/packer.h"

namespace packer::corpus {

inline constexpr int kMinLength = 2;
inline constexpr int kMaxLength = 6;
inline constexpr int kMaxSegment = 255;
using coding::kUncodable;

// One occurrence of a candidate inside a segment.
struct Occurrence {
  uint8_t offset;  // from the segment's start
  uint8_t length;
  int32_t candidate;
};

// The codable part of a line (after a "-C-" or a program tag), as the line codes it.
struct Segment {
  uint32_t begin;            // in Corpus::text
  uint32_t length;           // at most kMaxSegment
  int weight;                // how many lines have this part
  bool mustCover;            // holds bytes 7Fh to FEh, which only phrases can carry
  uint32_t firstOccurrence;  // its occurrences are occurrences[firstOccurrence .. next segment's)
};

struct Corpus {
  std::string text;                     // the distinct segments one after another
  std::vector<Segment> segments;        // plus an empty one that ends the last
  std::vector<Occurrence> occurrences;  // by segment, then offset, then length
  std::vector<std::string> candidates;  // in order of first occurrence
  // The segments each candidate occurs in, ascending: those of candidate c are
  // segmentList[segmentStart[c] .. segmentStart[c + 1]).
  std::vector<uint32_t> segmentStart;
  std::vector<uint32_t> segmentList;
};

// The codable parts of the text lines of the phrase-coded documents that phrase coding may
// change (not literal lines, not cell lines), with the perLength most frequent substrings of
// phrase characters of each length that occur at least twice as candidates. Since a phrase saves
// at most its length less one byte per occurrence, the rarer ones could hardly earn a place.
Corpus Build(const std::vector<Document>& documents, int perLength);

inline std::size_t SegmentCount(const Corpus& c) { return c.segments.size() - 1; }

// Per position i of a segment: the fewest bytes its bytes from i to the end code to, kUncodable
// or more when no coding exists.
using Costs = std::array<int, kMaxSegment + kMaxLength + 1>;

// The costs of segment s when the candidates with chosen[c] != 0 are the phrases; `relaxed` lets
// bytes 7Fh to FEh stand plainly too, as if the phrases still missing for them were there.
void CostsToEnd(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen, bool relaxed, Costs& costs);

// Whether byte i of segment s may be stored plainly in a coded line.
inline bool Plain(const Corpus& c, const Segment& seg, uint32_t i) {
  return !seg.mustCover || !coding::IsPhraseCode(uint8_t(c.text[seg.begin + i]));
}

// Bytes segment s takes stored as a literal line rather than coded: the mark and every byte.
inline int LiteralCost(const Segment& seg) { return int(seg.length) + 1; }

// Fewest bytes segment s takes when the candidates with chosen[c] != 0 are the phrases: coded, or
// as a literal line when no coding carries its bytes 7Fh to FEh.
int SegmentCost(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen);

}  // namespace packer::corpus
