// Searching the document: the bottom-row prompt, the scan, the highlight of the hit, and the repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace search {

// The search state of the run; it survives every command.
struct SearchState {
  std::string searchText;  // as the reader typed it, at most 37 characters; empty: no search yet
  std::string searchKey;   // searchText upper-cased (a to z only)
  bool globalSearch = true;       // the whole document (true) or the current section
  uint16_t searchFirst = 0;    // the range of the last new search, inclusive
  uint16_t searchLast = 0;
  uint16_t resumeLine = 0;     // the line after the last hit; 0 before any hit
  bool enterRepeats = false;       // Enter repeats the last search
  uint8_t foundAttr = 0x30;       // the attribute of highlighted found text
};
extern SearchState state;

void InitSearch();

// A new search (repeat false) or the repeat of the last one; the main loop repeats only while
// searchText is not empty. Ends with the status rows redrawn.
void FindText(bool repeat);

}  // namespace search
