// Collecting the codable parts of the documents' lines and indexing their candidate phrases.
#include "packer/phrase_corpus.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "document/format.h"
#include "packer/line_coding.h"

namespace packer::corpus {

namespace {

// A codable part and the page-break character of its document, which phrases may not hold.
using Part = std::pair<uint8_t, std::string>;

// The length goes in front of the bytes, so two texts share a key only if they are equal. Six
// bytes and the length take 56 bits, which fits; ab gives 026162h.
uint64_t Key(std::string_view text) {
  uint64_t key = text.size();
  for (char ch : text) key = key << 8 | uint8_t(ch);
  return key;
}

// Every substring of 2 to 6 phrase characters of the parts, numbered in order of first occurrence.
struct Substrings {
  std::vector<Occurrence> all;     // by part, offset, length
  std::vector<uint32_t> partStart;  // part p's substrings start at all[partStart[p]]
  std::vector<long> count;         // weighted occurrences, overlaps included
  // These views point into the strings of the map given to NumberSubstrings, which must outlive
  // them.
  std::vector<std::string_view> text;
};

Substrings NumberSubstrings(const std::map<Part, int>& parts) {
  Substrings subs;
  std::unordered_map<uint64_t, int32_t> ids;
  for (const auto& [part, weight] : parts) {
    subs.partStart.push_back(uint32_t(subs.all.size()));
    const auto& [pageBreak, bytes] = part;
    const std::string_view line = bytes;
    for (std::size_t i = 0; i < line.size(); ++i) {
      for (std::size_t length = 1; length <= std::size_t(kMaxLength) && i + length <= line.size(); ++length) {
        if (!coding::PhraseChar(uint8_t(line[i + length - 1]), pageBreak)) break;
        if (length < std::size_t(kMinLength)) continue;
        const std::string_view text = line.substr(i, length);
        const auto [it, fresh] = ids.try_emplace(Key(text), int32_t(subs.count.size()));
        if (fresh) {
          subs.count.push_back(0);
          subs.text.push_back(text);
        }
        subs.count[it->second] += weight;
        // The loops yield occurrences by part, offset and length. CostsToEnd depends on this
        // order, which Build keeps when it filters them.
        subs.all.push_back({uint8_t(i), uint8_t(length), it->second});
      }
    }
  }
  subs.partStart.push_back(uint32_t(subs.all.size()));
  return subs;
}

// Which substrings become candidates: for each length the perLength with most occurrences (the
// earlier on a tie), none that occurs only once.
std::vector<uint8_t> Promising(const Substrings& subs, int perLength) {
  std::array<std::vector<int32_t>, kMaxLength + 1> byLength;
  for (int32_t id = 0; id < int32_t(subs.count.size()); ++id) {
    // The count is weighted, so a substring found once in a part that two lines share passes too.
    if (subs.count[id] >= 2) byLength[subs.text[id].size()].push_back(id);
  }
  std::vector<uint8_t> kept(subs.count.size(), 0);
  const auto more = [&subs](int32_t a, int32_t b) { return subs.count[a] != subs.count[b] ? subs.count[a] > subs.count[b] : a < b; };
  for (std::vector<int32_t>& ids : byLength) {
    const std::size_t keep = std::min(ids.size(), std::size_t(perLength));
    std::partial_sort(ids.begin(), ids.begin() + keep, ids.end(), more);
    for (std::size_t i = 0; i < keep; ++i) kept[ids[i]] = 1;
  }
  return kept;
}

// The segment lists of the candidates, each ascending and without repeats.
void ListSegments(Corpus& c) {
  std::vector<std::vector<uint32_t>> lists(c.candidates.size());
  for (uint32_t s = 0; s < SegmentCount(c); ++s) {
    for (uint32_t k = c.segments[s].firstOccurrence; k < c.segments[s + 1].firstOccurrence; ++k) {
      std::vector<uint32_t>& list = lists[c.occurrences[k].candidate];
      // Segments come in ascending order, so a look at the last entry is enough to drop repeats
      // within one segment.
      if (list.empty() || list.back() != s) list.push_back(s);
    }
  }
  // Lists {0, 2} and {1} become segmentList 0, 2, 1 with segmentStart 0, 2, 3; the extra last
  // entry ends the last list.
  c.segmentStart.push_back(0);
  for (const std::vector<uint32_t>& list : lists) {
    c.segmentList.insert(c.segmentList.end(), list.begin(), list.end());
    c.segmentStart.push_back(uint32_t(c.segmentList.size()));
  }
}

}  // namespace

Corpus Build(const std::vector<Document>& documents, int perLength) {
  // The map merges equal parts that share a page-break character and sorts them, so the numbering
  // of segments and candidates does not depend on the order of the documents.
  std::map<Part, int> parts;
  for (const Document& doc : documents) {
    if (!doc.phraseCoded) continue;
    const uint8_t pageBreak = doc.header[document::offset::pageBreakChar];
    for (const SourceLine& line : doc.lines) {
      if (line.cell || line.literal || !coding::PlainStartKept(line.bytes)) continue;
      ++parts[{pageBreak, line.bytes.substr(coding::CodableStart(line.bytes))}];
    }
  }
  const Substrings subs = NumberSubstrings(parts);
  const std::vector<uint8_t> kept = Promising(subs, perLength);
  std::vector<int32_t> renumber(subs.count.size(), -1);
  Corpus c;
  // Counts along with the map's order, in which NumberSubstrings also filled partStart.
  uint32_t p = 0;
  for (const auto& [part, weight] : parts) {
    const std::string& bytes = part.second;
    const bool mustCover = std::any_of(bytes.begin(), bytes.end(), [](char b) { return coding::IsPhraseCode(uint8_t(b)); });
    c.segments.push_back({uint32_t(c.text.size()), uint32_t(bytes.size()), weight, mustCover, uint32_t(c.occurrences.size())});
    c.text += bytes;
    for (uint32_t k = subs.partStart[p]; k < subs.partStart[p + 1]; ++k) {
      const Occurrence& o = subs.all[k];
      if (!kept[o.candidate]) continue;
      if (renumber[o.candidate] < 0) {
        renumber[o.candidate] = int32_t(c.candidates.size());
        // The text is copied, since the view would dangle once the local map is gone.
        c.candidates.emplace_back(subs.text[o.candidate]);
      }
      c.occurrences.push_back({o.offset, o.length, renumber[o.candidate]});
    }
    ++p;
  }
  // This closing segment gives the last real one an end for its occurrences. ListSegments reads
  // it, so it must be added before that call.
  c.segments.push_back({uint32_t(c.text.size()), 0, 0, false, uint32_t(c.occurrences.size())});
  ListSegments(c);
  return c;
}

// Works from the end to the start, so costs[i] builds on later positions already settled: one byte
// for a plain character or for a chosen phrase that starts at i, plus the cost of what follows.
// For the text "the" with that phrase chosen, costs[3] to costs[1] are 0, 1, 2 and costs[0] is
// min(2 + 1, 0 + 1) = 1.
void CostsToEnd(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen, bool relaxed, Costs& costs) {
  const Segment& seg = c.segments[s];
  const Occurrence* first = c.occurrences.data() + seg.firstOccurrence;
  const Occurrence* o = c.occurrences.data() + c.segments[s + 1].firstOccurrence;
  costs[seg.length] = 0;
  for (uint32_t i = seg.length; i-- > 0;) {
    costs[i] = relaxed || Plain(c, seg, i) ? costs[i + 1] + 1 : kUncodable;
    // Steps back over the occurrences at i whether chosen or not, so that the next round finds o
    // just after those with a smaller offset.
    for (; o > first && o[-1].offset == i; --o) {
      if (chosen[o[-1].candidate]) costs[i] = std::min(costs[i], costs[i + o[-1].length] + 1);
    }
  }
}

int SegmentCost(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen) {
  Costs costs;
  CostsToEnd(c, s, chosen, false, costs);
  // A possible coding takes at most the segment's length, so the literal form with its extra byte
  // wins only where no coding exists: ten bytes code to at most 10, against 11 as a literal line.
  return std::min(costs[0], LiteralCost(c.segments[s]));
}

}  // namespace packer::corpus
