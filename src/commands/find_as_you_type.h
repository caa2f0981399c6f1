// The search that follows the text as it is typed (key /): the view moves to the first hit at or
// after the line where the search began, every hit on the screen is marked and the current one
// shows apart, and the prompt counts the hits. After Enter, n and N step from hit to hit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace find_as_you_type {

struct FindState {
  bool active = false;        // a search ended with Enter on a hit: its hits stay marked
  bool wholeDocument = true;  // else the section that held the line where the search began
  int firstLine = 0;          // the lines searched
  int lastLine = 0;
  std::string key;              // the typed text upper-cased
  std::vector<uint32_t> hits;   // where each hit in the lines searched starts, in document order
  std::size_t current = 0;      // the current hit among them
};
extern FindState state;

void InitFindAsYouType();

// The prompt and the search; Enter keeps the place and the marks, Esc goes back to the view where
// the search began. Ends with the status rows redrawn.
void FindAsYouType();

// The next (forward) or the previous hit of the active search, with a note of the count on the
// bottom row, and of the wrap when it went round; nothing without an active search.
void StepHit(bool forward);

// Ends the active search: its marks go and the page is drawn again. Nothing without one.
void EndSearch();
// Ends it without drawing: for a command that draws the page itself.
void Forget();

}  // namespace find_as_you_type
