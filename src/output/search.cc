// Searching the document: the search state of the run; the search itself comes later.
#include "output/search.h"

namespace output {

std::string searchText;
bool globalSearch = true;
bool enterRepeats = false;
uint8_t foundAttr = 0x30;

void InitSearch() {
  searchText.clear();
  globalSearch = true;
  enterRepeats = false;
  foundAttr = 0x30;
}

void FindText(bool /*repeat*/) {}

}  // namespace output
