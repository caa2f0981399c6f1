// Drive C: over the program's private directory: the directory found or made and checked, DOS
// names mapped into it, the drive's information, and the services by name. Every service works
// relative to the directory's open descriptor, so nothing can move the directory under it.
#include "platform/pc/swap_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/host.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"
#include "platform/pc/file_handles.h"
#include "platform/pc/files.h"
#include "platform/pc/local_time.h"
#include "platform/pc/program_end.h"

namespace dos {

namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kReadOnlyMode = 0400;
constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kSectorsPerCluster = 64;
constexpr uint64_t kClusterBytes = uint64_t{kBytesPerSector} * kSectorsPerCluster;
constexpr uint64_t kMaxClusters = 0xFFFF;
constexpr int kCurrentDriveNumber = 0;  // in 36h and 47h, where 1 is A:
constexpr int kDriveCNumber = kDriveC + 1;
constexpr std::string_view kRoot = "C:\\";
constexpr std::string_view kNotInNames = "\\/:*?\"<>|";
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

struct PrivateDirectory {
  bool lookedFor = false;
  int descriptor = -1;
  std::string path;
  int exitUndo = kNoExitUndo;  // the removal at the end, once a directory was found
};
PrivateDirectory directory;

// Ours, a directory, and nobody else may enter it.
bool IsOursAlone(int descriptor) {
  struct stat st {};
  return fstat(descriptor, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 07777) == kPrivateMode;
}

// The directory `name` in `parent`, made when missing; -1 unless it is ours alone. The name itself
// is never followed when it is a symbolic link.
int OpenPrivate(const std::string& parent, const std::string& name) {
  const int parentDescriptor = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentDescriptor < 0) return -1;
  const bool made = mkdirat(parentDescriptor, name.c_str(), kPrivateMode) == 0;
  const int descriptor =
      made || errno == EEXIST ? openat(parentDescriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  close(parentDescriptor);
  if (descriptor < 0) return -1;
  if (made) fchmod(descriptor, kPrivateMode);  // whatever the umask took away
  if (IsOursAlone(descriptor)) return descriptor;
  close(descriptor);
  return -1;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool UsableRuntimeDirectory(const std::string& path) {
  if (path.empty()) return false;
  const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool usable = IsOursAlone(descriptor);
  close(descriptor);
  return usable;
}

// At the end of the program the directory is removed when nothing is left in it (another viewer's
// swap file keeps it), and only while its path still names the directory that was used.
void RemoveIfEmpty(void*) {
  directory.exitUndo = kNoExitUndo;
  struct stat used {}, named {};
  if (directory.descriptor < 0 || fstat(directory.descriptor, &used) != 0) return;
  if (lstat(directory.path.c_str(), &named) != 0 || named.st_dev != used.st_dev || named.st_ino != used.st_ino) return;
  rmdir(directory.path.c_str());
}

void LookForDirectory() {
  directory.lookedFor = true;
  const std::string runtime = Variable("XDG_RUNTIME_DIR");
  if (UsableRuntimeDirectory(runtime)) {
    directory.descriptor = OpenPrivate(runtime, ProgramName());
    directory.path = runtime + "/" + ProgramName();
  }
  if (directory.descriptor < 0) {
    std::string temporary = Variable("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    const std::string name = ProgramName() + "-" + std::to_string(geteuid());
    directory.descriptor = OpenPrivate(temporary, name);
    directory.path = temporary + "/" + name;
  }
  if (directory.descriptor < 0) {
    directory.path.clear();
  } else if (directory.exitUndo == kNoExitUndo) {
    directory.exitUndo = AddExitUndo(RemoveIfEmpty, nullptr);
  }
}

// Another viewer of the same name that ended meanwhile may have removed the directory, which then
// has no link left: it is made again.
void ForgetRemovedDirectory() {
  struct stat st {};
  if (directory.descriptor < 0 || (fstat(directory.descriptor, &st) == 0 && st.st_nlink > 0)) return;
  close(directory.descriptor);
  directory.descriptor = -1;
  directory.lookedFor = false;
}

// The private directory's descriptor, or -1 when there is none.
int Directory() {
  ForgetRemovedDirectory();
  if (!directory.lookedFor) LookForDirectory();
  return directory.descriptor;
}

bool IsNameCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && kNotInNames.find(c) == std::string_view::npos;
}

// The host name in the private directory of a DOS path on C:; kPathNotFound for anything else.
int NameOnDrive(std::string_view path, std::string& name) {
  if (path.size() >= 2 && path[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(path[0])) != 'C') return kPathNotFound;
    path.remove_prefix(2);
  }
  if (!path.empty() && path[0] == '\\') path.remove_prefix(1);
  if (path.empty() || path[0] == '.' || !std::all_of(path.begin(), path.end(), IsNameCharacter)) return kPathNotFound;
  name.clear();
  for (const char c : path) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return 0;
}

// The private directory and the name in it, or the error of the path.
int Locate(std::string_view path, int& descriptor, std::string& name) {
  const int error = NameOnDrive(path, name);
  if (error != 0) return error;
  descriptor = Directory();
  return descriptor < 0 ? kPathNotFound : 0;
}

// 0 when the name holds a regular file of ours; kFileNotFound when nothing holds it.
int CheckOwnFile(int descriptor, const std::string& name) {
  struct stat st {};
  if (fstatat(descriptor, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrorOf(errno);
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() ? 0 : kAccessDenied;
}

mode_t ModeFor(uint8_t attributes) { return (attributes & kReadOnlyAttr) != 0 ? kReadOnlyMode : kFileMode; }

uint8_t AttributesOf(const struct stat& st) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectoryAttr;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) attributes |= kDeviceAttr;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kReadOnlyAttr;
  return attributes;
}

struct Moment {
  int year, month, day, hour, minute, second;
};
constexpr Moment kFirstDosMoment{kFirstDosYear, 1, 1, 0, 0, 0};
constexpr Moment kLastDosMoment{kLastDosYear, 12, 31, 23, 59, 58};

// DOS's packed date and time of a moment in local time, kept inside the years that they can hold.
void Pack(std::time_t when, uint16_t& date, uint16_t& time) {
  const platform::local_time::Civil local = platform::local_time::Of(when);
  Moment moment{local.year, local.month, local.day, local.hour, local.minute, local.second};
  if (moment.year < kFirstDosYear) moment = kFirstDosMoment;
  if (moment.year > kLastDosYear) moment = kLastDosMoment;
  date = static_cast<uint16_t>((moment.year - kFirstDosYear) << 9 | moment.month << 5 | moment.day);
  time = static_cast<uint16_t>(moment.hour << 11 | moment.minute << 5 | moment.second / 2);
}

uint16_t Clusters(uint64_t bytes) { return static_cast<uint16_t>(std::min(bytes / kClusterBytes, kMaxClusters)); }

bool IsDriveC(int driveNumber) { return driveNumber == kCurrentDriveNumber || driveNumber == kDriveCNumber; }

}  // namespace

int CurrentDrive() { return kDriveC; }
bool SelectDrive(int drive) { return drive == kDriveC; }
uint8_t DefaultDriveMediaByte() { return kFixedDiskMedia; }

DiskSpace FreeSpace(int drive) {
  struct statvfs fs {};
  if (!IsDriveC(drive) || Directory() < 0 || fstatvfs(Directory(), &fs) != 0) return {kInvalidDriveAnswer, 0, 0, 0};
  const uint64_t freeBytes = faults::Strikes(faults::Point::kFreeSpace) ? 0 : uint64_t{fs.f_bavail} * fs.f_frsize;
  return {kSectorsPerCluster, Clusters(freeBytes), kBytesPerSector, Clusters(uint64_t{fs.f_blocks} * fs.f_frsize)};
}

int CurrentDirectory(int drive, std::string& path) {
  if (!IsDriveC(drive)) return kInvalidDrive;
  path = kRoot;
  return 0;
}

int ChangeDirectory(std::string_view path) {
  for (const std::string_view root : {kRoot, kRoot.substr(2), std::string_view("c:\\")}) {
    if (path == root) return 0;
  }
  return kPathNotFound;
}

Date CurrentDate() {
  const platform::local_time::Civil local = platform::local_time::Of(platform::host::CalendarNow());
  return {local.year, local.month, local.day, local.weekday};
}

int FindFirst(std::string_view path, FoundFile& found) {
  int descriptor = -1;
  std::string name;
  const int error = Locate(path, descriptor, name);
  if (error != 0) return error;
  struct stat st {};
  if (fstatat(descriptor, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return kNoMoreFiles;
  found.attributes = AttributesOf(st);
  Pack(st.st_mtime, found.date, found.time);
  found.size = static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
  return 0;
}

int CreateFile(std::string_view path, uint8_t attributes, int& handle) {
  if (faults::Strikes(faults::Point::kCreate)) return kAccessDenied;
  int descriptor = -1;
  std::string name;
  int error = Locate(path, descriptor, name);
  if (error != 0) return error;
  error = CheckOwnFile(descriptor, name);
  if (error == 0 && unlinkat(descriptor, name.c_str(), 0) != 0) return kAccessDenied;
  if (error != 0 && error != kFileNotFound) return kAccessDenied;
  const int file = openat(descriptor, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (file < 0) return ErrorOf(errno);
  fchmod(file, ModeFor(attributes));
  StampWithCalendar(file);
  return TakeHandle(file, handle);
}

int SetFileAttributes(std::string_view path, uint8_t attributes) {
  int descriptor = -1;
  std::string name;
  int error = Locate(path, descriptor, name);
  if (error == 0) error = CheckOwnFile(descriptor, name);
  if (error != 0) return error;
  return fchmodat(descriptor, name.c_str(), ModeFor(attributes), 0) == 0 ? 0 : ErrorOf(errno);
}

int DeleteFile(std::string_view path) {
  int descriptor = -1;
  std::string name;
  int error = Locate(path, descriptor, name);
  if (error == 0) error = CheckOwnFile(descriptor, name);
  if (error != 0) return error;
  return unlinkat(descriptor, name.c_str(), 0) == 0 ? 0 : ErrorOf(errno);
}

std::string SwapDirectory() {
  Directory();
  return directory.path;
}

void InitSwapDrive() {
  InitFileHandles();
  if (directory.descriptor >= 0) close(directory.descriptor);
  directory = PrivateDirectory{};
}

}  // namespace dos
