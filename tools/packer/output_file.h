// The packer's output files, written so that nothing planted at a name beside them is followed: the
// bytes go to a new file created exclusively under a unique name in the output's folder, which takes
// the output's name by a rename only when it is complete.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace packer::output_file {

// Writes the bytes with the mode into a new file "PATH.XXXXXX" beside `path`, created exclusively,
// and gives its name. Throws PackError naming `path` ("cannot write WHAT: reason"), with no file
// left.
std::string WriteBeside(const std::string& path, std::string_view bytes, mode_t mode, std::string_view what);

// Gives the written file its final name. Throws PackError naming `path`, the temporary removed.
void Rename(const std::string& temporary, const std::string& path, std::string_view what);

}  // namespace packer::output_file
