// Searching the document: the prompt, the scan, the highlight of the hit, and the repeat.
#pragma once

#include <cstdint>
#include <string>

namespace output {

extern std::string searchText;  // upper-cased; empty: no search yet
extern bool globalSearch;       // the whole document (true) or the current section
extern bool enterRepeats;       // Enter repeats the last search
extern uint8_t foundAttr;

void InitSearch();
// A new search (repeat false) or the repeat of the last one.
void FindText(bool repeat);

}  // namespace output
