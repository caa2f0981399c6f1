// The upper-cased plain text of every line in one block.
#include "commands/text_index.h"

#include <algorithm>

#include "document/decode.h"
#include "document/package.h"
#include "toolkit/input.h"

namespace text_index {

namespace {

// Decodes every line once into one string of upper-cased text, then answers from the table of line
// starts alone which text a line has and which line an offset falls in.
constexpr char kLineEnd = '\0';

}  // namespace

void ReadDocument(TextIndex& index) {
  const int count = document::LineCount();
  index.text.clear();
  index.starts.clear();
  index.starts.reserve(count + 1);
  decode::PlainLine plain;
  for (int n = 1; n <= count; ++n) {
    index.starts.push_back(static_cast<uint32_t>(index.text.size()));
    decode::DecodePlainLine(n, false, plain);
    index.text += input::UpperCase(plain.text());
    index.text += kLineEnd;
  }
  index.starts.push_back(static_cast<uint32_t>(index.text.size()));
}

std::size_t LineStart(const TextIndex& index, int n) { return index.starts[n - 1]; }

std::string_view Line(const TextIndex& index, int n) {
  return std::string_view(index.text).substr(index.starts[n - 1], index.starts[n] - index.starts[n - 1] - 1);
}

int LineAt(const TextIndex& index, std::size_t offset) {
  const auto after = std::ranges::upper_bound(index.starts, offset);
  return static_cast<int>(after - index.starts.begin());
}

}  // namespace text_index
