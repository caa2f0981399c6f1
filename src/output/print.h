// Printing a range of the document.
#pragma once

namespace output {

// Asks for the range, the printer and the page length, then prints the range's output lines.
void PrintText();

}  // namespace output
