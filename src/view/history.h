// The places that Back returns to: each view that a jump left (a followed reference, a section
// chosen in the menu, + and -, a search, Home and End), the latest last, the oldest dropped
// beyond kMaxPlaces.
#pragma once

#include <cstdint>

namespace history {

inline constexpr int kMaxPlaces = 50;

// A view as Back gives it again: the top line, the sideways offset and the selected reference.
struct Place {
  uint16_t topLine;
  uint8_t sideOffset;
  int16_t selectedReference;
  bool operator==(const Place&) const = default;
};

void InitHistory();  // no places
// The view as it is now.
Place Here();
// Keeps `left` when the view is no longer there: a jump that did not move leaves no place.
void RememberIfLeft(const Place& left);
// The latest place, taken off the history; false when there is none.
bool TakeLatest(Place& place);
int Count();

}  // namespace history
