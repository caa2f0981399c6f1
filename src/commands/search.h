// Searching the document: the bottom-row prompt, the scan, the highlight of the hit, and the repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace search {

// The search state of the run; it survives every command.
extern std::string searchText;  // as the reader typed it, at most 37 characters; empty: no search yet
extern std::string searchKey;   // searchText upper-cased (a to z only)
extern bool globalSearch;       // the whole document (true) or the current section
extern uint16_t searchFirst;    // the range of the last new search, inclusive
extern uint16_t searchLast;
extern uint16_t resumeLine;     // the line after the last hit; 0 before any hit
extern bool enterRepeats;       // Enter repeats the last search
extern uint8_t foundAttr;       // the attribute of highlighted found text

void InitSearch();

// A new search (repeat false) or the repeat of the last one; the main loop repeats only while
// searchText is not empty. Ends with the status rows redrawn.
void FindText(bool repeat);

}  // namespace search
