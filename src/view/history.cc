// The places that Back returns to, in a ring of kMaxPlaces.
#include "view/history.h"

#include <array>

#include "view/view_state.h"

namespace history {

namespace {

std::array<Place, kMaxPlaces> places{};
int first = 0;  // the oldest place's slot
int count = 0;

// Where the view is, leaving the selection aside: a jump that only selects does not move.
bool SameView(const Place& a, const Place& b) { return a.topLine == b.topLine && a.sideOffset == b.sideOffset; }

}  // namespace

void InitHistory() {
  first = 0;
  count = 0;
}

Place Here() {
  const view_state::ViewState& view = view_state::view;
  return {view.topLine, view.sideOffset, view.selectedReference};
}

void RememberIfLeft(const Place& left) {
  if (SameView(left, Here())) return;
  if (count == kMaxPlaces) {
    first = (first + 1) % kMaxPlaces;
    --count;
  }
  places[(first + count) % kMaxPlaces] = left;
  ++count;
}

bool TakeLatest(Place& place) {
  if (count == 0) return false;
  --count;
  place = places[(first + count) % kMaxPlaces];
  return true;
}

int Count() { return count; }

}  // namespace history
