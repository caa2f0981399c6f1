// The two questions a reader may ask the command line before the viewer takes the terminal:
// --help (or -h) and --version.
#pragma once

namespace usage {

// With "--help" or "-h" as the one parameter, writes the usage to standard output; with
// "--version", the program's name and version; then ends the program with exit code 0. Any other
// command line is left to start-up (the scheme number). Needs only the command line and the
// built-in package, so it runs before the platform takes the display, with or without a terminal.
void AnswerCommandLineQuestion();

}  // namespace usage
