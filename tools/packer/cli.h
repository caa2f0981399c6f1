// The packer's run from the command line: read the sources, choose the table, pack, write the
// generated files all together or not at all.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace packer::cli {

// Runs "--out-dir DIR SOURCE..." and gives the exit code: 0 when every file was written, 1 when a
// source is bad (the message "FILE:LINE: message" goes to err and no file is written), 2 on a usage
// error. The achieved sizes go to out.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace packer::cli
