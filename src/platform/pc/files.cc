// Text files read line by line, with DOS I/O result codes and DOS text-file conventions (lines end
// in LF or CR LF, a Ctrl-Z marks the end of the file), and binary files written beside the file
// they replace, relative to the directory handle of the place found once.
#include "platform/pc/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/pc/dos.h"
#include "platform/pc/program_end.h"

namespace dos {

int64_t bytesBeforeWriteFault = kNoWriteFault;
std::function<void()> afterEachWrite;

struct TextFile {
  std::FILE* stream;
  uint64_t left = kNoReadLimit;  // bytes that may still be read
};

struct FilePlace {
  int dir = -1;             // the directory, opened once
  std::string name;         // the file's name in it
  std::string shownFolder;  // the directory as given, links followed ("" for the current one)
};

// A file under a name of its own in the place's directory, removed at the end of the program until
// it is put in place or discarded.
struct BinaryFile {
  int fd = -1;
  FilePlace place;  // with a directory handle of its own
  std::string name;
  int exitUndo = kNoExitUndo;
};

namespace {

constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z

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
    {EMFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EROFS, kAccessDenied},
    {ENOSPC, kDiskWriteError},
}};

// The next character, without the stream's lock: the program has one thread, and the rest of a
// line of megabytes is skipped four times faster. EOF once the limit is reached.
int TakeChar(TextFile& file) {
  if (file.left == 0) return EOF;
  const int c = getc_unlocked(file.stream);
  if (c != EOF) --file.left;
  return c;
}

// The next character without taking it.
int Peek(TextFile& file) {
  const int c = TakeChar(file);
  if (c == EOF) return c;
  std::ungetc(c, file.stream);
  ++file.left;
  return c;
}

// Takes the LF of a CR LF pair; a lone CR is an ordinary character.
bool EndsLine(TextFile& file, int c) {
  if (c == '\n') return true;
  if (c != '\r' || Peek(file) != '\n') return false;
  TakeChar(file);
  return true;
}

// A regular file opened to read without waiting for a writer (a FIFO) or a device, the handle
// still non-blocking; -1 with errno set otherwise (EACCES for what is no regular file).
int OpenIfRegular(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// The same, to be read as a file is read: waiting where a read has to.
int OpenRegularFile(const std::string& path) {
  const int fd = OpenIfRegular(path);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int ErrorOf(int error) {
  for (const ErrnoMapping& m : kOpenErrors) {
    if (m.error == error) return m.ioResult;
  }
  return kAccessDenied;
}

void InitFiles() {
  bytesBeforeWriteFault = kNoWriteFault;
  afterEachWrite = nullptr;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool IsRegularFile(const std::string& path) {
  const int fd = OpenIfRegular(path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

TextFile* OpenRead(std::string_view path, int& ioResult) {
  const int fd = OpenRegularFile(std::string(path));
  std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (stream == nullptr) {
    ioResult = ErrorOf(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  ioResult = 0;
  return new TextFile{stream};
}

void LimitRead(TextFile* file, uint64_t bytes) {
  if (file != nullptr) file->left = bytes;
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
  for (int c = TakeChar(*file); c != EOF && !EndsLine(*file, c); c = TakeChar(*file)) {
    if (c == kEndOfFileMark) {
      std::ungetc(c, file->stream);
      ++file->left;
      break;
    }
    if (line.size() < kMaxLineLength) line += static_cast<char>(c);
  }
  ioResult = std::ferror(file->stream) ? kDiskReadError : 0;
  return ioResult == 0;
}

bool AtEnd(TextFile* file) {
  if (file == nullptr) return true;
  const int c = Peek(*file);
  return c == EOF || c == kEndOfFileMark;
}

int Close(TextFile* file) {
  if (file == nullptr) return kInvalidHandle;
  const bool closed = std::fclose(file->stream) == 0;
  delete file;
  return closed ? 0 : kDiskReadError;
}

namespace {

constexpr int kMaxLinksFollowed = 40;
constexpr int kTempNameTries = 100;
constexpr std::string_view kTempMark = ".tmp";
constexpr mode_t kPermissionBits = 0777;  // without set-user-ID, set-group-ID and sticky
constexpr std::size_t kCopyChunk = 65536;

// "a/b/c" as "a/b" and "c", "/c" as "/" and "c", "c" as "" (the current directory) and "c".
std::pair<std::string, std::string> SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int OpenDirectory(int at, const std::string& folder) {
  return openat(at, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether a link may be followed out of the directory: in one that anybody may write and that has
// the sticky bit, only a link of ours or of the directory's owner.
bool MayFollow(int dir, const struct stat& link) {
  struct stat folder {};
  if (fstat(dir, &folder) != 0) return false;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return (folder.st_mode & kShared) != kShared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Moves the place on to where the link at its name leads; 0 or the I/O result.
int FollowLink(FilePlace& place, const struct stat& link) {
  if (!MayFollow(place.dir, link)) return kAccessDenied;
  std::array<char, PATH_MAX> target{};
  const ssize_t length = readlinkat(place.dir, place.name.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return length == 0 ? kFileNotFound : ErrorOf(errno);
  auto [folder, name] = SplitPath({target.data(), static_cast<std::size_t>(length)});
  const int dir = OpenDirectory(place.dir, folder);
  if (dir < 0) return ErrorOf(errno);
  close(place.dir);
  place.dir = dir;
  place.name = std::move(name);
  place.shownFolder = folder.starts_with('/') ? folder : Joined(place.shownFolder, folder);
  return 0;
}

// Follows the links at the place's name until it names a file or nothing; 0 or the I/O result.
int ResolveLinks(FilePlace& place) {
  for (int followed = 0;; ++followed) {
    if (place.name.empty() || place.name == "." || place.name == "..") return kAccessDenied;
    struct stat st {};
    if (fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : ErrorOf(errno);
    if (!S_ISLNK(st.st_mode)) return 0;
    if (followed == kMaxLinksFollowed) return kPathNotFound;
    if (const int result = FollowLink(place, st); result != 0) return result;
  }
}

// The regular file at the place, if there is one.
bool StatFile(const FilePlace& place, struct stat& st) {
  return fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// The permissions of the file at the place, or those that a new file gets.
mode_t PermissionsFor(const FilePlace& place) {
  struct stat st {};
  if (StatFile(place, st)) return st.st_mode & kPermissionBits;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Eight hexadecimal digits from the system's random source, else from the process and a count, so
// that every try gives another name.
std::string UniqueSuffix() {
  static uint32_t made = 0;
  uint32_t number = 0;
  if (getrandom(&number, sizeof number, 0) != sizeof number) number = static_cast<uint32_t>(getpid()) * 2654435761u + ++made;
  std::array<char, 9> digits{};
  std::snprintf(digits.data(), digits.size(), "%08x", number);
  return digits.data();
}

// Closes the file and frees it; its name is removed unless it is to be kept.
void Release(BinaryFile* file, bool removeName) {
  DropExitUndo(file->exitUndo);
  if (file->fd >= 0) close(file->fd);
  if (removeName) unlinkat(file->place.dir, file->name.c_str(), 0);
  close(file->place.dir);
  delete file;
}

// The undo at the end of the program, whose entry is free already.
void RemoveTemp(void* what) {
  auto* file = static_cast<BinaryFile*>(what);
  file->exitUndo = kNoExitUndo;
  Release(file, true);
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

// Writes what the injected write fault lets through; 0 when that was all of it.
int WriteCounted(int fd, std::string_view bytes) {
  const std::size_t allowed = BytesAllowed(bytes.size());
  const bool written = WriteAll(fd, bytes.data(), allowed);
  if (afterEachWrite) afterEachWrite();
  return written && allowed == bytes.size() ? 0 : kDiskWriteError;
}

// The bytes of `from`, from its start, written at the start of `to`, which ends behind them and is
// synced; 0 or kDiskWriteError.
int CopyFile(int from, int to) {
  std::array<char, kCopyChunk> chunk{};
  off_t at = 0;
  for (;;) {
    const ssize_t count = pread(from, chunk.data(), chunk.size(), at);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return kDiskWriteError;
    if (count == 0) break;
    if (WriteCounted(to, {chunk.data(), static_cast<std::size_t>(count)}) != 0) return kDiskWriteError;
    at += count;
  }
  return ftruncate(to, at) == 0 && fsync(to) == 0 ? 0 : kDiskWriteError;
}

// Replacing the file would give it our owner or cut it from its other names.
bool MustWriteInPlace(const FilePlace& place) {
  struct stat st {};
  return StatFile(place, st) && (st.st_uid != geteuid() || st.st_nlink > 1);
}

// The old text copied whole into a file beside it, then the new text written over it, without the
// set-user-ID and set-group-ID bits; the copy is kept and named when the new text did not go in.
int WriteInPlace(const BinaryFile& file, std::string& oldTextKeptIn) {
  const int target = openat(file.place.dir, file.place.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (target < 0 || fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (target >= 0) close(target);
    return kDiskWriteError;
  }
  int ioResult = 0;
  BinaryFile* copy = CreateTempFile(&file.place, ioResult);
  int result = copy == nullptr ? kDiskWriteError : CopyFile(target, copy->fd);
  if (result == 0) {
    if ((st.st_mode & ~kPermissionBits & 07777) != 0) fchmod(target, st.st_mode & kPermissionBits);
    result = CopyFile(file.fd, target);
    if (result != 0) oldTextKeptIn = Joined(file.place.shownFolder, copy->name);
  }
  close(target);
  if (copy != nullptr) Release(copy, oldTextKeptIn.empty());
  return result;
}

}  // namespace

FilePlace* FindFilePlace(std::string_view path, int& ioResult) {
  auto [folder, name] = SplitPath(path);
  const int dir = OpenDirectory(AT_FDCWD, folder);
  if (dir < 0) {
    ioResult = ErrorOf(errno);
    return nullptr;
  }
  auto* place = new FilePlace{dir, std::move(name), std::move(folder)};
  ioResult = ResolveLinks(*place);
  if (ioResult == 0) return place;
  CloseFilePlace(place);
  return nullptr;
}

void CloseFilePlace(FilePlace* place) {
  if (place == nullptr) return;
  if (place->dir >= 0) close(place->dir);
  delete place;
}

int GetFileAttr(const FilePlace* place, uint8_t& attr) {
  struct stat st {};
  attr = 0;
  if (fstatat(place->dir, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrorOf(errno);
  if (S_ISDIR(st.st_mode)) attr |= kDirectoryAttr;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attr |= kDeviceAttr;
  // A file without any write permission is read-only for every user, as DOS's attribute is.
  if ((st.st_mode & 0222) == 0 || faccessat(place->dir, place->name.c_str(), W_OK, 0) != 0) attr |= kReadOnlyAttr;
  return 0;
}

BinaryFile* CreateTempFile(const FilePlace* place, int& ioResult) {
  if (SafeMode()) {
    ioResult = kAccessDenied;
    return nullptr;
  }
  const int dir = fcntl(place->dir, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) {
    ioResult = ErrorOf(errno);
    return nullptr;
  }
  auto* file = new BinaryFile{-1, FilePlace{dir, place->name, place->shownFolder}, {}, kNoExitUndo};
  for (int tries = 0; file->fd < 0 && tries < kTempNameTries; ++tries) {
    file->name = place->name + std::string(kTempMark) + UniqueSuffix();
    file->fd = openat(dir, file->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file->fd < 0 && errno != EEXIST) break;
  }
  if (file->fd < 0) {
    ioResult = ErrorOf(errno);
    Release(file, false);
    return nullptr;
  }
  file->exitUndo = AddExitUndo(RemoveTemp, file);
  fchmod(file->fd, PermissionsFor(*place));
  ioResult = 0;
  return file;
}

int WriteFile(BinaryFile* file, std::string_view bytes) {
  if (file == nullptr) return kInvalidHandle;
  return WriteCounted(file->fd, bytes);
}

int PutInPlace(BinaryFile* file, std::string& oldTextKeptIn) {
  oldTextKeptIn.clear();
  if (file == nullptr) return kInvalidHandle;
  int result = fsync(file->fd) == 0 ? 0 : kDiskWriteError;
  bool renamed = false;
  if (result == 0 && MustWriteInPlace(file->place)) {
    result = WriteInPlace(*file, oldTextKeptIn);
  } else if (result == 0) {
    renamed = renameat(file->place.dir, file->name.c_str(), file->place.dir, file->place.name.c_str()) == 0;
    result = renamed ? 0 : kDiskWriteError;
  }
  Release(file, !renamed);
  return result;
}

void DiscardFile(BinaryFile* file) {
  if (file != nullptr) Release(file, true);
}

}  // namespace dos
