// State of the command line: the program's name and its parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

extern std::string programPath;         // ParamStr(0)
extern std::vector<std::string> params;  // ParamStr(1..ParamCount())
extern std::string programFolder;       // ProgramFolder()

void InitEnvironment();  // no program name, no parameters, no program folder
// Keeps the command line, and the folder of the running program's file (/proc/self/exe).
void SetCommandLine(int argc, char** argv);

// Names compared as the environment and the file searches compare them: ASCII letters case-blind.
bool SameNameCaseBlind(std::string_view a, std::string_view b);

}  // namespace dos
