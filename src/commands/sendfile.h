// Sending a range of the document to a text file.
#pragma once

namespace sendfile {

void InitSendFile();  // no file name yet; the name given is offered again the next time
// Asks for the range and the file name, then writes the range's output lines to the file: two
// empty lines first, markup shown as "<" and ">", every line ended with CR LF. The file is written
// under a name of its own beside the one given and takes its place only when it is complete, so a
// write error or Esc leaves a file that was there as it was. Ends with the status rows redrawn.
void SendToFile();

}  // namespace sendfile
