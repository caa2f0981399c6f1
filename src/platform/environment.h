// State of the command line: the program's name and its parameters.
#pragma once

#include <string>
#include <vector>

namespace dos {

extern std::string programPath;         // ParamStr(0)
extern std::vector<std::string> params;  // ParamStr(1..ParamCount())

void InitEnvironment();  // no program name, no parameters
void SetCommandLine(int argc, char** argv);

}  // namespace dos
