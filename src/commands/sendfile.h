// Sending a range of the document to a text file.
#pragma once

namespace sendfile {

void InitSendFile();  // no file name yet; the name given is offered again the next time
// Asks for the range and the file name, then writes the range's output lines to the file: two
// empty lines first, markup shown as "<" and ">", every line ended with CR LF. The name is resolved
// once, when it is given (dos::FindFilePlace): nothing re-pointed afterwards is followed. The file
// is written under a name of its own beside the one given and takes its place only when it is
// complete, so a write error, Esc or the end of the program leaves a file that was there as it was;
// a file that is written into in place (another user's, or one with other hard links) and fails
// there has its old text kept in a file beside it, named in the message. In safe mode it only says
// that files are turned off. Ends with the status rows redrawn.
void SendToFile();

}  // namespace sendfile
