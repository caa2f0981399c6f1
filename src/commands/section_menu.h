// The full-screen menu of the document's sections.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/format.h"

#include "toolkit/screen.h"

namespace section_menu {


// The menu's two attributes, and the normal one split into its colours.
struct MenuColours {
  screen::Attr normal = 0x0F;
  screen::Attr highlight = 0x70;
  uint8_t fg = 15;
  uint8_t bg = 0;
};

// Where the titles stand: section k is in column 1 up to c1, in column 2 up to c2, else in column
// 3 (c1 and c2 are the section count when there are fewer columns), on row top + k less the last
// section of the columns before.
struct MenuLayout {
  uint8_t columns = 1;
  std::array<uint8_t, 3> columnStart{};
  uint8_t c1 = 0;
  uint8_t c2 = 0;
  uint8_t top = 0;
};

// The filter that / starts: the text typed, the sections whose titles hold it (case-blind) in the
// document's order, and the place among them of the highlighted one (0 when none is left). The
// menu lays them out as it lays out all titles.
struct MenuFilter {
  bool on = false;
  std::string text;
  std::array<uint8_t, document::kMaxSections> sections{};
  int count = 0;
  int highlight = 0;
};

struct MenuState {
  uint8_t selectedSection = 1;
  MenuColours colours;  // chosen each time the menu opens
  MenuLayout layout;    // rebuilt on every drawing of the menu
  MenuFilter filter;    // off each time the menu opens
};
extern MenuState state;

void InitSectionMenu();  // selectedSection = 1
// Runs the menu until the reader accepts, cancels or quits (quitting ends the program). A click on
// a title highlights it; a click on the highlighted title accepts it, as Enter does. / starts the
// filter: typed characters (Backspace takes the last away) keep only the titles that hold the
// text, the highlight on the first of them; Enter accepts the highlighted one, Esc shows every
// title again with the highlight where it was.
void SectionMenu();
// The whole menu again at the current screenRows, from the layout on; for a change of the
// screen's size while the menu shows.
void RedrawSectionMenu();

}  // namespace section_menu
