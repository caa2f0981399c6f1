// The information pop-up: the document's information lines in a framed window over the page.
#pragma once

namespace info {

// Shows the information lines until a key is pressed; the page underneath is left as it was.
void ShowInfo();

}  // namespace info
