// The text that phrases can shorten, indexed for fast exact scoring of phrase tables: every run of
// phrase characters of the documents once, with how often it occurs, and where in it the candidate
// phrases occur.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "packer/packer.h"

namespace packer::corpus {

inline constexpr int kMinLength = 2;
inline constexpr int kMaxLength = 6;
inline constexpr int kMaxSegment = 255;

// One occurrence of a candidate inside a segment.
struct Occurrence {
  uint8_t offset;  // from the segment's start
  uint8_t length;
  int32_t candidate;
};

struct Segment {
  uint32_t length;  // at most kMaxSegment
  int weight;       // how many times the run occurs in the documents
  uint32_t firstOccurrence;  // its occurrences are occurrences[firstOccurrence .. next segment's)
};

struct Corpus {
  std::vector<std::string> runs;        // the distinct runs, ascending
  std::vector<Segment> segments;        // one per run, plus an empty one that ends the last
  std::vector<Occurrence> occurrences;  // by segment, then offset, then length
  std::vector<std::string> candidates;  // in order of first occurrence
  // The segments each candidate occurs in, ascending: those of candidate c are
  // segmentList[segmentStart[c] .. segmentStart[c + 1]).
  std::vector<uint32_t> segmentStart;
  std::vector<uint32_t> segmentList;
};

// The runs of phrase characters in the codable part of every text line of the phrase-coded
// documents (literal and cell lines have none), with the perLength most frequent substrings of
// each length that occur at least twice as candidates. Since a phrase saves at most its length
// less one byte per occurrence, the rarer ones could hardly earn a place in the table.
Corpus Build(const std::vector<Document>& documents, int perLength);

inline std::size_t SegmentCount(const Corpus& c) { return c.segments.size() - 1; }

// Per position i of a segment: the fewest bytes its characters from i to the end code to.
using Costs = std::array<int, kMaxSegment + kMaxLength + 1>;

// The costs of segment s when the candidates with chosen[c] != 0 are the phrases.
void CostsToEnd(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen, Costs& costs);

// Fewest bytes segment s codes to when the candidates with chosen[c] != 0 are the phrases.
int SegmentCost(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen);

}  // namespace packer::corpus
