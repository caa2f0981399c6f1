// The packer's run from the command line: read the sources, choose the table, pack, write the
// generated files all together or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace packer::cli {

// Where the runtime viewer may be, in this order: beside the packer (in a build), where an install
// puts it relative to the packer, and where the build's install puts it; the same for the help
// text that a viewer gets unless told otherwise.
struct Places {
  std::vector<std::string> runtimes;
  std::vector<std::string> helpTexts;
};

inline constexpr int kBadSource = 1;  // a bad source, a runtime that is not one, a file not written, any failure
inline constexpr int kUsageError = 2;

// Runs the command line and gives the exit code: 0 when every file was written, kBadSource when a
// source is bad (the message "FILE:LINE: message" goes to err and no file is written),
// kUsageError on a usage error. What was written and its sizes go to out.
//   --out-dir DIR SOURCE...                 the build's package sources, one phrase table for all
//   --viewer PROGRAM SOURCE [--runtime RT] [--help-text FILE | --no-help]
//                                           a viewer program for the document, with a help text
//   --help, --version
int Run(const std::vector<std::string>& args, const Places& places, std::ostream& out, std::ostream& err);

}  // namespace packer::cli
