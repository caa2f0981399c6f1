// Collecting the codable runs of the documents and indexing their candidate phrases.
#include "packer/phrase_corpus.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "document/package.h"
#include "packer/line_coding.h"

namespace packer::corpus {

namespace {

// Runs of phrase characters in the codable part of one line, each at least two long.
void AddRuns(std::map<std::string, int>& runs, std::string_view line, uint8_t pageBreak) {
  std::size_t i = coding::CodableStart(line);
  while (i < line.size()) {
    while (i < line.size() && !coding::PhraseChar(uint8_t(line[i]), pageBreak)) ++i;
    std::size_t end = i;
    while (end < line.size() && coding::PhraseChar(uint8_t(line[end]), pageBreak)) ++end;
    if (end - i >= std::size_t(kMinLength)) ++runs[std::string(line.substr(i, end - i))];
    i = end;
  }
}

uint64_t Key(std::string_view text) {
  uint64_t key = text.size();
  for (char ch : text) key = key << 8 | uint8_t(ch);
  return key;
}

// Every substring of 2 to 6 characters of the runs, numbered in order of first occurrence.
struct Substrings {
  std::vector<Occurrence> all;  // by run, offset, length
  std::vector<uint32_t> runStart;  // run r's substrings start at all[runStart[r]]
  std::vector<long> count;      // weighted occurrences, overlaps included
  std::vector<std::string_view> text;
};

Substrings NumberSubstrings(const std::vector<std::string>& runs, const std::vector<int>& weights) {
  Substrings subs;
  std::unordered_map<uint64_t, int32_t> ids;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    subs.runStart.push_back(uint32_t(subs.all.size()));
    const std::string_view run = runs[r];
    for (std::size_t i = 0; i < run.size(); ++i) {
      for (std::size_t length = kMinLength; length <= std::size_t(kMaxLength) && i + length <= run.size(); ++length) {
        const std::string_view text = run.substr(i, length);
        const auto [it, fresh] = ids.try_emplace(Key(text), int32_t(subs.count.size()));
        if (fresh) {
          subs.count.push_back(0);
          subs.text.push_back(text);
        }
        subs.count[it->second] += weights[r];
        subs.all.push_back({uint8_t(i), uint8_t(length), it->second});
      }
    }
  }
  subs.runStart.push_back(uint32_t(subs.all.size()));
  return subs;
}

// Which substrings become candidates: for each length the perLength with most occurrences (the
// earlier on a tie), none that occurs only once.
std::vector<uint8_t> Promising(const Substrings& subs, int perLength) {
  std::array<std::vector<int32_t>, kMaxLength + 1> byLength;
  for (int32_t id = 0; id < int32_t(subs.count.size()); ++id) {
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
      if (list.empty() || list.back() != s) list.push_back(s);
    }
  }
  c.segmentStart.push_back(0);
  for (const std::vector<uint32_t>& list : lists) {
    c.segmentList.insert(c.segmentList.end(), list.begin(), list.end());
    c.segmentStart.push_back(uint32_t(c.segmentList.size()));
  }
}

}  // namespace

Corpus Build(const std::vector<Document>& documents, int perLength) {
  std::map<std::string, int> runs;
  for (const Document& doc : documents) {
    if (!doc.phraseCoded) continue;
    const uint8_t pageBreak = doc.header[document::offset::pageBreakChar];
    for (const SourceLine& line : doc.lines) {
      if (!line.cell && !line.literal) AddRuns(runs, line.bytes, pageBreak);
    }
  }
  Corpus c;
  std::vector<int> weights;
  for (const auto& [run, weight] : runs) {
    c.runs.push_back(run);
    weights.push_back(weight);
  }
  const Substrings subs = NumberSubstrings(c.runs, weights);
  const std::vector<uint8_t> kept = Promising(subs, perLength);
  std::vector<int32_t> renumber(subs.count.size(), -1);
  for (std::size_t r = 0; r < c.runs.size(); ++r) {
    c.segments.push_back({uint32_t(c.runs[r].size()), weights[r], uint32_t(c.occurrences.size())});
    for (uint32_t k = subs.runStart[r]; k < subs.runStart[r + 1]; ++k) {
      const Occurrence& o = subs.all[k];
      if (!kept[o.candidate]) continue;
      if (renumber[o.candidate] < 0) {
        renumber[o.candidate] = int32_t(c.candidates.size());
        c.candidates.emplace_back(subs.text[o.candidate]);
      }
      c.occurrences.push_back({o.offset, o.length, renumber[o.candidate]});
    }
  }
  c.segments.push_back({0, 0, uint32_t(c.occurrences.size())});
  ListSegments(c);
  return c;
}

void CostsToEnd(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen, Costs& costs) {
  const Segment& seg = c.segments[s];
  const Occurrence* first = c.occurrences.data() + seg.firstOccurrence;
  const Occurrence* o = c.occurrences.data() + c.segments[s + 1].firstOccurrence;
  costs[seg.length] = 0;
  for (uint32_t i = seg.length; i-- > 0;) {
    costs[i] = costs[i + 1] + 1;
    for (; o > first && o[-1].offset == i; --o) {
      if (chosen[o[-1].candidate]) costs[i] = std::min(costs[i], costs[i + o[-1].length] + 1);
    }
  }
}

int SegmentCost(const Corpus& c, uint32_t s, const std::vector<uint8_t>& chosen) {
  Costs costs;
  CostsToEnd(c, s, chosen, costs);
  return costs[0];
}

}  // namespace packer::corpus
