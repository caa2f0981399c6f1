// The packer's input files, read whole but never past a bound: a source, the runtime viewer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packer::input_file {

// The bytes of the file when it holds at most `most` of them. Throws PackError naming `path`:
// "cannot read WHAT: reason" when it cannot be opened or read, "WHAT is larger than N bytes" as
// soon as more than `most` bytes come (a device or a pipe is read only that far).
std::string Read(const std::string& path, std::size_t most, std::string_view what);

}  // namespace packer::input_file
