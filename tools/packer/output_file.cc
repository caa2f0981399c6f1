// The packer's output files: written under a unique, exclusively created name, then renamed.
#include "packer/output_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "packer/message.h"
#include "packer/packer.h"

namespace packer::output_file {

namespace {

[[noreturn]] void Fail(const std::string& path, std::string_view what, int error) {
  throw PackError(path, 0, Str("cannot write ", what, ": ", std::strerror(error)));
}

bool WriteWhole(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    // A write may take only part of the bytes, so the loop goes on from there; a count of 0 is a
    // failure too, or the loop might never end.
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

std::string WriteBeside(const std::string& path, std::string_view bytes, mode_t mode, std::string_view what) {
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the six X's in place, so the string then holds the real name.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) Fail(path, what, errno);
  bool written = WriteWhole(fd, bytes);
  // mkstemp creates the file for its owner alone, so the wanted mode is set here, before the
  // rename shows the file.
  written = fchmod(fd, mode) == 0 && written;
  const int error = errno;
  written = close(fd) == 0 && written;
  if (!written) {
    unlink(temporary.c_str());
    Fail(path, what, error);
  }
  return temporary;
}

void Rename(const std::string& temporary, const std::string& path, std::string_view what) {
  if (rename(temporary.c_str(), path.c_str()) == 0) return;
  // Saved first, because unlink may change errno.
  const int error = errno;
  unlink(temporary.c_str());
  Fail(path, what, error);
}

}  // namespace packer::output_file
