// The references and links on the page: ] and [ select one, Enter follows the selected one, and
// Back (Backspace) returns to the places that jumps left.
#pragma once

namespace follow {

// ]: the next reference on the screen, the first when none there is selected; when none is left
// on the screen, the page moves down so that the next one below stands on the last text row.
void SelectNext();
// [: the previous one, the last when none is selected; the page moves up so that the previous one
// above stands on the first text row. Under a filter both select only among the lines it shows.
void SelectPrevious();
// Enter: the view at the first line of the section that the selected reference names (Back
// returns to where it was); for a link, its address and where to open it on the bottom row.
void FollowSelected();
// A click on the reference of that index on the screen: it is selected and followed, as Enter
// follows it.
void FollowClicked(int index);
// Backspace: the latest place that a jump left, or a message that there is none.
void GoBack();

}  // namespace follow
