// Text files read line by line, with DOS I/O result codes and DOS text-file conventions: lines end
// in LF or CR LF, and a Ctrl-Z marks the end of the file.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/dos.h"

namespace dos {

struct TextFile {
  std::FILE* stream;
};

namespace {

constexpr std::size_t kMaxLineLength = 255;
constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z

constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kDiskReadError = 100;

struct ErrnoMapping {
  int error;
  int ioResult;
};
constexpr std::array<ErrnoMapping, 7> kOpenErrors{{
    {ENOENT, 2},
    {ENOTDIR, 3},
    {ENAMETOOLONG, 3},
    {ELOOP, 3},
    {EMFILE, 4},
    {EACCES, kAccessDenied},
    {EISDIR, kAccessDenied},
}};

int OpenError(int error) {
  for (const ErrnoMapping& m : kOpenErrors) {
    if (m.error == error) return m.ioResult;
  }
  return kAccessDenied;
}

bool IsDirectory(std::FILE* stream) {
  struct stat st {};
  return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

// The next character without taking it.
int Peek(std::FILE* stream) {
  const int c = std::getc(stream);
  if (c != EOF) std::ungetc(c, stream);
  return c;
}

// Takes the LF of a CR LF pair; a lone CR is an ordinary character.
bool EndsLine(std::FILE* stream, int c) {
  if (c == '\n') return true;
  if (c != '\r' || Peek(stream) != '\n') return false;
  std::getc(stream);
  return true;
}

}  // namespace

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
  for (int c = std::getc(file->stream); c != EOF && !EndsLine(file->stream, c); c = std::getc(file->stream)) {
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

}  // namespace dos
