// Time of the packer's work (parse, choice of the phrase table, packing) for the largest documents
// the package holds, on English-like text, and for the three real documents.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "packer/packer.h"
#include "packer/viewer.h"

namespace {

// Common English words, most frequent first; rarer made-up words follow them.
constexpr std::array<std::string_view, 123> kCommonWords{
    "the", "of", "and", "to", "a", "in", "is", "it", "you", "that", "he", "was", "for", "on", "are", "with",
    "as", "his", "they", "be", "at", "one", "have", "this", "from", "or", "had", "by", "not", "word", "but",
    "what", "some", "we", "can", "out", "other", "were", "all", "there", "when", "up", "use", "your", "how",
    "said", "an", "each", "she", "which", "do", "their", "time", "if", "will", "way", "about", "many", "then",
    "them", "write", "would", "like", "so", "these", "her", "long", "make", "thing", "see", "him", "two",
    "has", "look", "more", "day", "could", "go", "come", "did", "number", "sound", "no", "most", "people",
    "my", "over", "know", "water", "than", "call", "first", "who", "may", "down", "side", "been", "now",
    "find", "any", "new", "work", "part", "take", "get", "place", "made", "live", "where", "after", "back",
    "little", "only", "round", "man", "year", "came", "show", "every", "good", "me", "give", "our"};
constexpr std::string_view kConsonants = "tnshrdlcmwfgypbvkjxqz";
constexpr std::string_view kVowels = "eaoiuy";

// A fixed sequence of numbers: the same text every run.
struct Numbers {
  uint32_t state = 12345;
  uint32_t Next(uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  }
};

// A letter of the set, the first ones much more often than the last.
char Letter(Numbers& numbers, std::string_view set) { return set[numbers.Next(numbers.Next(uint32_t(set.size())) + 1)]; }

// A word by a rank drawn as in English text, about one in two of them among the common words;
// the rarer ranks are made-up words of alternating consonants and vowels, the same for one rank.
std::string Word(Numbers& numbers) {
  const uint32_t rank = uint32_t(std::exp(double(numbers.Next(1 << 20)) / (1 << 20) * std::log(20000.0))) - 1;
  if (rank < kCommonWords.size()) return std::string(kCommonWords[rank]);
  Numbers spelling{rank};
  std::string word;
  for (uint32_t i = 0, length = spelling.Next(8) + 3; i < length; ++i) word += Letter(spelling, i % 2 ? kVowels : kConsonants);
  return word;
}

// Paragraphs of sentences wrapped at 72 columns, with sections and some bold words, until the body
// holds plainBytes bytes.
std::string Prose(std::size_t plainBytes) {
  Numbers numbers;
  std::string source = "@title Synthetic manual\n@margin 2\n@text\n";
  std::size_t body = 0;
  int sections = 0;
  std::string line;
  const auto endLine = [&] {
    source += line + "\n";
    body += line.size() + 1;
    line.clear();
  };
  for (int paragraph = 0; body < plainBytes; ++paragraph) {
    if (paragraph % 40 == 0 && sections < 56) source += "@section Part " + std::to_string(++sections) + "\n";
    for (uint32_t sentence = numbers.Next(5) + 2; sentence > 0; --sentence) {
      for (uint32_t w = 0, words = numbers.Next(14) + 4; w < words; ++w) {
        std::string word = Word(numbers);
        if (w == 0) word[0] = char(word[0] - 'a' + 'A');
        if (numbers.Next(60) == 0) word = "{b}" + word + "{/b}";
        word += w + 1 == words ? "." : numbers.Next(9) == 0 ? "," : "";
        if (line.size() + word.size() + 1 > 72) endLine();
        line += (line.empty() ? "" : " ") + word;
      }
    }
    endLine();
    endLine();
  }
  return source;
}

// One word per line, 16,800 lines: the most lines a package holds, nearly filling its text block.
std::string WordList() {
  Numbers numbers;
  std::string source = "@text\n";
  for (int i = 0; i < 16800; ++i) source += Word(numbers) + "\n";
  return source;
}

void PackAll(benchmark::State& state, const std::vector<std::pair<std::string, std::string>>& sources) {
  std::size_t plain = 0, coded = 0;
  for (auto _ : state) {
    std::vector<packer::Document> docs;
    for (const auto& [name, text] : sources) docs.push_back(packer::Parse(name, text));
    const packer::PhraseTableBytes table = packer::ChoosePhrases(docs);
    plain = coded = 0;
    for (const packer::Document& doc : docs) {
      const packer::Package package = packer::Pack(doc, table);
      plain += package.plainBytes;
      coded += package.codedBytes;
    }
    benchmark::DoNotOptimize(coded);
  }
  state.counters["plain"] = double(plain);
  state.counters["coded"] = double(coded);
  state.counters["percent"] = 100.0 * double(coded) / double(plain);
}

void BM_ProseFillingTheTextBlock(benchmark::State& state) {
  const std::string source = Prose(115000);
  try {
    PackAll(state, {{"prose.txt", source}});
  } catch (const packer::PackError& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_ProseFillingTheTextBlock)->Unit(benchmark::kMillisecond);

void BM_SixteenThousandEightHundredLines(benchmark::State& state) {
  const std::string source = WordList();
  try {
    PackAll(state, {{"words.txt", source}});
  } catch (const packer::PackError& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_SixteenThousandEightHundredLines)->Unit(benchmark::kMillisecond);

void BM_TheThreeDocuments(benchmark::State& state) {
  const std::filesystem::path packages = std::filesystem::path(__FILE__).parent_path().parent_path() / "packages";
  std::vector<std::pair<std::string, std::string>> sources;
  for (const char* name : {"bookview.txt", "formview.txt", "agentview.txt"}) {
    std::ifstream in(packages / name, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    sources.emplace_back(name, text.str());
  }
  if (sources.empty()) {
    state.SkipWithError("no document sources");
    return;
  }
  try {
    PackAll(state, sources);
  } catch (const packer::PackError& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_TheThreeDocuments)->Unit(benchmark::kMillisecond);

// packer --viewer for the largest documents: the source written to a file, packed with a table of
// its own, and the runtime viewer of the build copied with the slot filled.
void WriteViewer(benchmark::State& state, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "packer-bench-viewer";
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "largest.txt").string();
  std::ofstream(source, std::ios::binary) << text;
  const std::string program = (dir / "largest").string();
  try {
    for (auto _ : state) packer::viewer::WriteViewer(program, source, VIEWER_BIN_DIR "/viewer-runtime");
    state.counters["programBytes"] = double(std::filesystem::file_size(program));
  } catch (const packer::PackError& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove_all(dir);
}

void BM_ViewerOfProseFillingTheTextBlock(benchmark::State& state) { WriteViewer(state, Prose(115000)); }
BENCHMARK(BM_ViewerOfProseFillingTheTextBlock)->Unit(benchmark::kMillisecond);

void BM_ViewerOfSixteenThousandEightHundredLines(benchmark::State& state) { WriteViewer(state, WordList()); }
BENCHMARK(BM_ViewerOfSixteenThousandEightHundredLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
