// Tests of the places that Back returns to.
#include "view/history.h"

#include <gtest/gtest.h>

#include "view/view_state.h"

namespace {

using view_state::view;

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    history::InitHistory();
    view = {};
    view.topLine = 1;
  }
};

// A jump to `top` from where the view is.
void JumpTo(int top) {
  const history::Place left = history::Here();
  view.topLine = static_cast<uint16_t>(top);
  history::RememberIfLeft(left);
}

TEST_F(HistoryTest, TheLatestPlaceComesFirstWithItsOffsetAndSelection) {
  view.sideOffset = 3;
  view.selectedReference = 7;
  JumpTo(40);
  view.sideOffset = 0;
  view.selectedReference = -1;
  JumpTo(90);
  history::Place place{};
  ASSERT_TRUE(history::TakeLatest(place));
  EXPECT_EQ(place, (history::Place{40, 0, -1}));
  ASSERT_TRUE(history::TakeLatest(place));
  EXPECT_EQ(place, (history::Place{1, 3, 7}));
  EXPECT_FALSE(history::TakeLatest(place));
}

TEST_F(HistoryTest, AJumpThatDoesNotMoveTheViewLeavesNoPlace) {
  view.selectedReference = 2;
  const history::Place left = history::Here();
  view.selectedReference = -1;  // a change of the selection alone is no move
  history::RememberIfLeft(left);
  EXPECT_EQ(history::Count(), 0);
  const history::Place before = history::Here();
  view.sideOffset = 8;
  history::RememberIfLeft(before);
  EXPECT_EQ(history::Count(), 1);
}

TEST_F(HistoryTest, BeyondFiftyTheOldestGo) {
  for (int top = 2; top <= 61; ++top) JumpTo(top);
  EXPECT_EQ(history::Count(), history::kMaxPlaces);
  history::Place place{};
  for (int expected = 60; expected >= 11; --expected) {
    ASSERT_TRUE(history::TakeLatest(place));
    EXPECT_EQ(place.topLine, expected);
  }
  EXPECT_FALSE(history::TakeLatest(place));
  JumpTo(5);  // the ring goes on after it was emptied
  ASSERT_TRUE(history::TakeLatest(place));
  EXPECT_EQ(place.topLine, 61);
}

}  // namespace
