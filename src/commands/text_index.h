// The plain text of every line, upper-cased as the searches compare it, in one block: read once
// when a search as you type or a filter begins, so that each typed character looks through the
// whole document without decoding it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text_index {

struct TextIndex {
  std::string text;              // each line's text followed by a NUL, which no typed text holds
  std::vector<uint32_t> starts;  // where line n begins is starts[n - 1]; one more for the end
};

// Every line of the document, markup left out as the search leaves it out.
void ReadDocument(TextIndex& index);

std::size_t LineStart(const TextIndex& index, int n);
std::string_view Line(const TextIndex& index, int n);
// The line that holds the offset.
int LineAt(const TextIndex& index, std::size_t offset);

}  // namespace text_index
