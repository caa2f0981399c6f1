// State of the command line: the program's name and its parameters; and safe mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

extern std::string programPath;         // ParamStr(0)
extern std::vector<std::string> params;  // ParamStr(1..ParamCount())
extern std::optional<std::string> programFolder;  // ProgramFolder(), read when first asked for
extern bool safeMode;                             // SafeMode()

void InitEnvironment();  // no program name, no parameters, no program folder, no safe mode
void SetCommandLine(int argc, char** argv);  // keeps the program's name and its parameters

// Names compared as the environment and the file searches compare them: ASCII letters case-blind.
bool SameNameCaseBlind(std::string_view a, std::string_view b);

}  // namespace dos
