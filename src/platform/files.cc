// Text files read line by line, with DOS I/O result codes and DOS text-file conventions (lines end
// in LF or CR LF, a Ctrl-Z marks the end of the file), and binary files written beside the file
// they replace.
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dos.h"

namespace dos {

int64_t bytesBeforeWriteFault = kNoWriteFault;

struct TextFile {
  std::FILE* stream;
};

struct BinaryFile {
  int fd;
};

namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z

constexpr int kInvalidHandle = 6;
constexpr int kDiskReadError = 100;

struct ErrnoMapping {
  int error;
  int ioResult;
};
constexpr std::array<ErrnoMapping, 9> kOpenErrors{{
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kPathNotFound},
    {ELOOP, kPathNotFound},
    {EMFILE, 4},
    {EACCES, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},
    {ENOSPC, kDiskWriteError},
}};

bool IsDirectory(std::FILE* stream) {
  struct stat st {};
  return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

// The next character, without the stream's lock: the program has one thread, and the rest of a
// line of megabytes is skipped four times faster.
int TakeChar(std::FILE* stream) { return getc_unlocked(stream); }

// The next character without taking it.
int Peek(std::FILE* stream) {
  const int c = TakeChar(stream);
  if (c != EOF) std::ungetc(c, stream);
  return c;
}

// Takes the LF of a CR LF pair; a lone CR is an ordinary character.
bool EndsLine(std::FILE* stream, int c) {
  if (c == '\n') return true;
  if (c != '\r' || Peek(stream) != '\n') return false;
  TakeChar(stream);
  return true;
}

// The file whose place a new file takes: the one a symbolic link leads to, else the path itself.
std::string ReplacedPath(std::string_view path) {
  std::string name(path);
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  std::array<char, PATH_MAX> target{};
  return realpath(name.c_str(), target.data()) != nullptr ? std::string(target.data()) : name;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions of the file at path, or those that a new file gets.
mode_t PermissionsFor(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// How many of `wanted` bytes the injected write fault lets through; counts them off.
std::size_t BytesAllowed(std::size_t wanted) {
  if (bytesBeforeWriteFault == kNoWriteFault) return wanted;
  const auto allowed = static_cast<std::size_t>(std::min<int64_t>(bytesBeforeWriteFault, static_cast<int64_t>(wanted)));
  bytesBeforeWriteFault -= static_cast<int64_t>(allowed);
  return allowed;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

void InitFiles() { bytesBeforeWriteFault = kNoWriteFault; }

int OpenError(int error) {
  for (const ErrnoMapping& m : kOpenErrors) {
    if (m.error == error) return m.ioResult;
  }
  return kAccessDenied;
}

TextFile* OpenRead(std::string_view path, int& ioResult) {
  std::FILE* stream = std::fopen(std::string(path).c_str(), "rb");
  if (stream == nullptr) {
    ioResult = OpenError(errno);
    return nullptr;
  }
  if (IsDirectory(stream)) {
    std::fclose(stream);
    ioResult = kAccessDenied;
    return nullptr;
  }
  ioResult = 0;
  return new TextFile{stream};
}

bool ReadLine(TextFile* file, std::string& line, int& ioResult) {
  line.clear();
  if (file == nullptr) {
    ioResult = kInvalidHandle;
    return false;
  }
  if (AtEnd(file)) {
    ioResult = std::ferror(file->stream) ? kDiskReadError : 0;
    return false;
  }
  for (int c = TakeChar(file->stream); c != EOF && !EndsLine(file->stream, c); c = TakeChar(file->stream)) {
    if (c == kEndOfFileMark) {
      std::ungetc(c, file->stream);
      break;
    }
    if (line.size() < kMaxLineLength) line += static_cast<char>(c);
  }
  ioResult = std::ferror(file->stream) ? kDiskReadError : 0;
  return ioResult == 0;
}

bool AtEnd(TextFile* file) {
  if (file == nullptr) return true;
  const int c = Peek(file->stream);
  return c == EOF || c == kEndOfFileMark;
}

int Close(TextFile* file) {
  if (file == nullptr) return kInvalidHandle;
  const bool closed = std::fclose(file->stream) == 0;
  delete file;
  return closed ? 0 : kDiskReadError;
}

int GetFileAttr(std::string_view path, uint8_t& attr) {
  const std::string name(path);
  struct stat st {};
  attr = 0;
  if (stat(name.c_str(), &st) != 0) return OpenError(errno);
  if (S_ISDIR(st.st_mode)) attr |= kDirectoryAttr;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= kDeviceAttr;
  // A file without any write permission is read-only for every user, as DOS's attribute is.
  if ((st.st_mode & 0222) == 0 || access(name.c_str(), W_OK) != 0) attr |= kReadOnlyAttr;
  return 0;
}

BinaryFile* CreateTempFile(std::string_view path, std::string& tempPath, int& ioResult) {
  const std::string replaced = ReplacedPath(path);
  std::string pattern = DirectoryOf(replaced) + "/" + NameOf(replaced) + ".tmpXXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    ioResult = OpenError(errno);
    return nullptr;
  }
  fchmod(fd, PermissionsFor(replaced));
  tempPath = pattern;
  ioResult = 0;
  return new BinaryFile{fd};
}

int WriteFile(BinaryFile* file, std::string_view bytes) {
  if (file == nullptr) return kInvalidHandle;
  const std::size_t allowed = BytesAllowed(bytes.size());
  const bool written = WriteAll(file->fd, bytes.data(), allowed);
  return written && allowed == bytes.size() ? 0 : kDiskWriteError;
}

int CloseFile(BinaryFile* file) {
  if (file == nullptr) return kInvalidHandle;
  const bool synced = fsync(file->fd) == 0;
  const bool closed = close(file->fd) == 0;
  delete file;
  return synced && closed ? 0 : kDiskWriteError;
}

int EraseFile(std::string_view path) { return unlink(std::string(path).c_str()) == 0 ? 0 : OpenError(errno); }

int RenameFile(std::string_view from, std::string_view to) {
  return rename(std::string(from).c_str(), ReplacedPath(to).c_str()) == 0 ? 0 : OpenError(errno);
}

}  // namespace dos
