// The two questions a reader may ask the command line before the viewer takes the terminal:
// --help (or -h) and --version; and the options it does not know.
#pragma once

namespace usage {

// A parameter that begins with "-" and is neither a number nor one of the questions is an unknown
// option: "NAME: unknown option 'WORD'" and the usage go to standard error, and the program ends
// with exit code 2. Else, with "--help" or "-h" as the one parameter, writes the usage to standard
// output; with "--version", the program's name and version; then ends the program with exit code
// 0. Any other command line is left to start-up (the scheme number, out of range or not). Needs
// only the command line, the built-in package and the help slot, so it runs before the platform
// takes the display, with or without a terminal.
void AnswerCommandLineQuestion();

}  // namespace usage
