// Choosing the phrase table: a greedy pick by estimated savings that fills the length classes in
// step with their quotas, then swaps that are kept only when the exact optimal coding of all the
// text gets shorter.
#include <algorithm>
#include <array>
#include <span>

#include "document/format.h"
#include "packer/phrase_corpus.h"

namespace packer {

namespace {

using corpus::Corpus;
using corpus::Occurrence;

constexpr int kClasses = 5;
constexpr std::array<int, kClasses> kQuota{5, 19, 24, 38, 42};  // phrases of 6, 5, 4, 3, 2 characters
constexpr int kCandidatesPerLength = 500;
// Work the swaps may take, in codings of every segment: a fixed amount, so that the result is the
// same on every run and the time grows only with the text. The first round brings most.
constexpr long kSwapWork = 80;
constexpr int kSwapsTried = 16;    // best outside candidates tried per class and round
constexpr int kWeakestTried = 8;   // least useful phrases of a class offered for a swap

int LengthOf(int cls) { return corpus::kMaxLength - cls; }
int ClassOf(std::size_t length) { return corpus::kMaxLength - int(length); }

// The table being searched for, with the exact cost of the text under it.
struct Search {
  const Corpus& c;
  std::array<std::vector<int32_t>, kClasses> candidatesOf;  // every candidate, by class
  std::vector<uint8_t> chosen;                   // per candidate
  std::array<std::vector<int32_t>, kClasses> members;
  std::vector<int> segmentCost;                  // per segment, under the current table
  long total = 0;                                // weighted sum of segmentCost
  std::vector<uint32_t> mark;                    // per segment, for collecting unions
  uint32_t markRound = 0;
  long work = 0;  // segments coded so far by Change
};

Search StartSearch(const Corpus& c) {
  Search s{c, {}, std::vector<uint8_t>(c.candidates.size(), 0), {}, {}, 0, std::vector<uint32_t>(corpus::SegmentCount(c), 0), 0};
  for (int32_t id = 0; id < int32_t(c.candidates.size()); ++id) s.candidatesOf[ClassOf(c.candidates[id].size())].push_back(id);
  for (uint32_t seg = 0; seg < corpus::SegmentCount(c); ++seg) {
    s.segmentCost.push_back(corpus::SegmentCost(c, seg, s.chosen));
    s.total += long(s.segmentCost.back()) * c.segments[seg].weight;
  }
  return s;
}

constexpr int32_t kNone = -1;

// Segments of candidate id, ascending.
std::span<const uint32_t> SegmentsOf(const Corpus& c, int32_t id) {
  return {c.segmentList.data() + c.segmentStart[id], c.segmentList.data() + c.segmentStart[id + 1]};
}

// Change of the total when candidate `in` joins the table and member `out` leaves it (either may
// be kNone); the change is kept only with `keep`.
long Change(Search& s, int32_t in, int32_t out, bool keep) {
  for (int32_t id : {in, out}) {
    if (id != kNone) s.chosen[id] ^= 1;
  }
  ++s.markRound;
  long change = 0;
  for (int32_t id : {in, out}) {
    if (id == kNone) continue;
    for (uint32_t seg : SegmentsOf(s.c, id)) {
      if (s.mark[seg] == s.markRound) continue;
      s.mark[seg] = s.markRound;
      const int cost = corpus::SegmentCost(s.c, seg, s.chosen);
      ++s.work;
      change += long(cost - s.segmentCost[seg]) * s.c.segments[seg].weight;
      if (keep) s.segmentCost[seg] = cost;
    }
  }
  if (keep) {
    s.total += change;
    if (in != kNone) s.members[ClassOf(s.c.candidates[in].size())].push_back(in);
    if (out != kNone) std::erase(s.members[ClassOf(s.c.candidates[out].size())], out);
  } else {
    for (int32_t id : {in, out}) {
      if (id != kNone) s.chosen[id] ^= 1;
    }
  }
  return change;
}

// Adds sign times segment seg's part of every outside candidate's estimated gain under the
// current table: the bytes the candidate would save used alone at each of its occurrences, summed.
// Bytes 7Fh to FEh count as plain here, so that each of the phrases that together carry them
// earns its share, although the line gains only once all are there.
void AddGains(const Search& s, uint32_t seg, long sign, std::vector<long>& gain) {
  const Corpus& c = s.c;
  const corpus::Segment& segment = c.segments[seg];
  corpus::Costs before, after;
  corpus::CostsToEnd(c, seg, s.chosen, true, after);
  const long weight = sign * segment.weight;
  const Occurrence* o = c.occurrences.data() + segment.firstOccurrence;
  const Occurrence* last = c.occurrences.data() + c.segments[seg + 1].firstOccurrence;
  // before[i]: the fewest bytes the bytes up to i code to.
  std::fill(before.begin() + 1, before.begin() + segment.length + corpus::kMaxLength + 1, corpus::kUncodable);
  before[0] = 0;
  for (uint32_t i = 0; i < segment.length; ++i) {
    before[i + 1] = std::min(before[i + 1], before[i] + 1);
    for (; o < last && o->offset == i; ++o) {
      if (s.chosen[o->candidate]) {
        before[i + o->length] = std::min(before[i + o->length], before[i] + 1);
      } else {
        const int g = after[0] - (before[i] + 1 + after[i + o->length]);
        if (g > 0) gain[o->candidate] += g * weight;
      }
    }
  }
}

// Adds segment seg's part of every member's saving: the bytes it saves in the optimal coding
// (the longest phrase taken on a tie).
void AddSavings(const Search& s, uint32_t seg, std::vector<long>& saving) {
  const Corpus& c = s.c;
  corpus::Costs after;
  corpus::CostsToEnd(c, seg, s.chosen, false, after);
  if (after[0] >= corpus::LiteralCost(c.segments[seg])) return;  // stored literally: no phrase used
  const uint32_t n = c.segments[seg].length;
  const Occurrence* o = c.occurrences.data() + c.segments[seg].firstOccurrence;
  const Occurrence* last = c.occurrences.data() + c.segments[seg + 1].firstOccurrence;
  for (uint32_t i = 0; i < n;) {
    while (o < last && o->offset < i) ++o;
    const Occurrence* end = o;
    while (end < last && end->offset == i) ++end;
    uint32_t step = 1;
    for (const Occurrence* p = end; p > o; --p) {
      if (s.chosen[p[-1].candidate] && after[i] == after[i + p[-1].length] + 1) {
        saving[p[-1].candidate] += long(p[-1].length - 1) * c.segments[seg].weight;
        step = p[-1].length;
        break;
      }
    }
    i += step;
  }
}

struct Scores {
  std::vector<long> gain;    // outside candidates: estimated bytes saved if added
  std::vector<long> saving;  // members: bytes saved in the optimal coding
};

Scores Score(const Search& s) {
  Scores scores{std::vector<long>(s.c.candidates.size(), 0), std::vector<long>(s.c.candidates.size(), 0)};
  for (uint32_t seg = 0; seg < corpus::SegmentCount(s.c); ++seg) {
    AddGains(s, seg, 1, scores.gain);
    AddSavings(s, seg, scores.saving);
  }
  return scores;
}

// The outside candidates of a class, best estimated gain first (earlier candidates on a tie).
std::vector<int32_t> BestOutside(const Search& s, const std::vector<long>& gain, int cls, int count) {
  std::vector<int32_t> best;
  for (int32_t id : s.candidatesOf[cls]) {
    if (!s.chosen[id] && gain[id] > 0) best.push_back(id);
  }
  const auto better = [&](int32_t a, int32_t b) { return gain[a] != gain[b] ? gain[a] > gain[b] : a < b; };
  const std::size_t keep = std::min(best.size(), std::size_t(count));
  std::partial_sort(best.begin(), best.begin() + keep, best.end(), better);
  best.resize(keep);
  return best;
}

// Adds one phrase at a time, the best by estimated gain in the class that is least full for its
// quota, so that every class is chosen knowing the others as they grow. The gains are kept up to
// date segment by segment: only the segments holding the new phrase change.
void PickGreedily(Search& s) {
  std::vector<long> gain(s.c.candidates.size(), 0);
  for (uint32_t seg = 0; seg < corpus::SegmentCount(s.c); ++seg) AddGains(s, seg, 1, gain);
  std::array<bool, kClasses> exhausted{};
  while (true) {
    int cls = -1;
    for (int k = 0; k < kClasses; ++k) {
      if (exhausted[k] || int(s.members[k].size()) == kQuota[k]) continue;
      if (cls < 0 || s.members[k].size() * kQuota[cls] < s.members[cls].size() * kQuota[k]) cls = k;
    }
    if (cls < 0) return;
    const std::vector<int32_t> best = BestOutside(s, gain, cls, 1);
    if (best.empty()) {
      exhausted[cls] = true;
      continue;
    }
    const int32_t id = best[0];
    for (uint32_t seg : SegmentsOf(s.c, id)) AddGains(s, seg, -1, gain);
    Change(s, id, kNone, true);
    for (uint32_t seg : SegmentsOf(s.c, id)) AddGains(s, seg, 1, gain);
  }
}

// A candidate with the exact change of the total that adding or removing it alone makes.
struct Priced {
  long change;
  int32_t id;
  bool operator<(const Priced& o) const { return change != o.change ? change < o.change : id < o.id; }
};

// The members of a class that save least, with their exact loss when they leave, least first.
std::vector<Priced> Weakest(Search& s, const Scores& scores, int cls) {
  std::vector<int32_t> weak = s.members[cls];
  const auto bySaving = [&](int32_t a, int32_t b) { return scores.saving[a] != scores.saving[b] ? scores.saving[a] < scores.saving[b] : a < b; };
  const std::size_t keep = std::min(weak.size(), std::size_t(kWeakestTried));
  std::partial_sort(weak.begin(), weak.begin() + keep, weak.end(), bySaving);
  std::vector<Priced> priced;
  for (std::size_t i = 0; i < keep; ++i) priced.push_back({Change(s, kNone, weak[i], false), weak[i]});
  std::sort(priced.begin(), priced.end());
  return priced;
}

// The outside candidates of a class with the best estimated gain, with their exact change when
// they join, best first.
std::vector<Priced> Strongest(Search& s, const Scores& scores, int cls) {
  std::vector<Priced> priced;
  for (int32_t id : BestOutside(s, scores.gain, cls, kSwapsTried)) priced.push_back({Change(s, id, kNone, false), id});
  std::sort(priced.begin(), priced.end());
  return priced;
}

// Swaps strong outside candidates for weak members of the same class, each candidate for the
// weakest member whose swap shrinks the exact total (the two may interact, so every pair is
// tried), until the work reaches `limit`; true when some swap was kept.
bool SwapRound(Search& s, long limit) {
  const Scores scores = Score(s);
  bool improved = false;
  for (int cls = 0; cls < kClasses; ++cls) {
    std::vector<Priced> weak = Weakest(s, scores, cls);
    for (const Priced& in : Strongest(s, scores, cls)) {
      for (auto out = weak.begin(); out != weak.end(); ++out) {
        if (s.work >= limit) return improved;
        if (Change(s, in.id, out->id, false) >= 0) continue;
        Change(s, in.id, out->id, true);
        weak.erase(out);
        improved = true;
        break;
      }
    }
  }
  return improved;
}

// The table: each class in order of its phrases' bytes, topped up with phrases of one repeated
// character when there are too few candidates.
PhraseTableBytes TableOf(const Search& s) {
  PhraseTableBytes table{};
  int k = 0;
  for (int cls = 0; cls < kClasses; ++cls) {
    std::vector<std::string> phrases;
    for (int32_t id : s.members[cls]) phrases.push_back(s.c.candidates[id]);
    std::sort(phrases.begin(), phrases.end());
    for (char filler = '!'; int(phrases.size()) < kQuota[cls]; ++filler) {
      const std::string phrase(LengthOf(cls), filler);
      if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(phrase);
    }
    for (const std::string& phrase : phrases) {
      table[k][0] = uint8_t(phrase.size());
      std::copy(phrase.begin(), phrase.end(), table[k].begin() + 1);
      ++k;
    }
  }
  return table;
}

}  // namespace

PhraseTableBytes ChoosePhrases(const std::vector<Document>& documents) {
  const Corpus c = corpus::Build(documents, kCandidatesPerLength);
  Search s = StartSearch(c);
  PickGreedily(s);
  const long limit = s.work + kSwapWork * long(corpus::SegmentCount(c));
  while (s.work < limit && SwapRound(s, limit)) {
  }
  return TableOf(s);
}

}  // namespace packer
