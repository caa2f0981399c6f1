// The two questions a reader may ask the command line before the viewer takes the terminal:
// --help (or -h) and --version; the options it does not know; and the document's text instead of
// the viewer.
#pragma once

namespace usage {

// A parameter that begins with "-" and is neither a number, one of the questions nor one of the
// text's options (--dump, --section WORD or --section=WORD, --sections) is an unknown option:
// "NAME: unknown option 'WORD'" and the usage go to standard error, and the program ends with exit
// code 2; so does a --section without its word. Else, with "--help" or "-h" as the one parameter,
// writes the usage to standard output; with "--version", the program's name and version; then ends
// the program with exit code 0. Any other command line is left to start-up (the scheme number, out
// of range or not) or to the text (TextWanted). Needs
// only the command line, the built-in package and the help slot, so it runs before the platform
// takes the display, with or without a terminal.
void AnswerCommandLineQuestion();

// The text goes to standard output instead of the viewer: the command line asks for it (--dump,
// --section or --sections), or no display can be had (platform::DisplayAtHand).
bool TextWanted();
// After platform::Init without the display: writes the document's text (dump::WriteLines), the text
// of the section that --section names, or with --sections the list of the sections, and ends the
// program with exit code 0. A section that the document does not have ends it with the sections
// named on standard error and exit code 2.
[[noreturn]] void WriteText();

}  // namespace usage
