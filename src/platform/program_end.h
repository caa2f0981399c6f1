// State of the program's end: standard output kept while the display is held, and the exit chain.
#pragma once

#include <string>

namespace dos {

extern std::string keptStandardOutput;  // written once Terminate has given the display back

void InitProgramEnd();  // nothing kept, no exit procedure

}  // namespace dos
