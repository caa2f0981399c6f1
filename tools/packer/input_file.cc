// The packer's input files: opened, their size looked at, read in pieces up to one byte past the
// bound.
#include "packer/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packer/message.h"
#include "packer/packer.h"

namespace packer::input_file {

namespace {

constexpr std::size_t kPiece = 1 << 16;

[[noreturn]] void CannotRead(const std::string& path, std::string_view what, int error) {
  throw PackError(path, 0, Str("cannot read ", what, ": ", std::strerror(error)));
}

[[noreturn]] void TooLarge(const std::string& path, std::string_view what, std::size_t most) {
  throw PackError(path, 0, Str(what, " is larger than ", most, " bytes"));
}

// The bytes up to the end of the file, or to one byte past `most`; `expected` is the size that
// the file says it has.
std::string ReadUpTo(int fd, std::size_t expected, const std::string& path, std::size_t most, std::string_view what) {
  std::string bytes;
  bytes.reserve(std::min(expected, most) + 1);
  while (bytes.size() <= most) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(kPiece, most + 1 - at));
    const ssize_t count = read(fd, bytes.data() + at, bytes.size() - at);
    if (count < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (count < 0) CannotRead(path, what, errno);
    bytes.resize(at + std::size_t(count));
    if (count == 0) return bytes;
  }
  TooLarge(path, what, most);
}

// Closes the descriptor however the reading ends.
struct Descriptor {
  int fd;
  ~Descriptor() { close(fd); }
};

}  // namespace

std::string Read(const std::string& path, std::size_t most, std::string_view what) {
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) CannotRead(path, what, errno);
  struct stat info {};
  if (fstat(file.fd, &info) != 0) CannotRead(path, what, errno);
  if (S_ISREG(info.st_mode) && std::uintmax_t(info.st_size) > most) TooLarge(path, what, most);
  return ReadUpTo(file.fd, S_ISREG(info.st_mode) ? std::size_t(info.st_size) : 0, path, most, what);
}

}  // namespace packer::input_file
