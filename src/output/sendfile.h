// Sending a range of the document to a text file.
#pragma once

namespace output {

// Asks for the range and the file name, then writes the range's output lines to the file.
void SendToFile();

}  // namespace output
