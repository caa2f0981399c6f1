// The DOS handle table of the files on drive C: and of the expanded memory device, with the
// handle services: seek, read, write, duplicate and close, and the device open.
#include "platform/pc/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <string_view>

#include "platform/host.h"
#include "platform/pc/dos.h"
#include "platform/pc/ems.h"
#include "platform/pc/faults.h"
#include "platform/pc/swap_drive.h"

namespace dos {

std::function<void(bool wrote)> afterEachHandleTransfer;

namespace {

constexpr int kFirstHandle = 5;  // 0..4 are DOS's standard handles
constexpr int kHandleCount = 20;
constexpr std::string_view kEmsDevice = "EMMXXXX0";

struct Entry {
  bool inUse = false;
  int descriptor = kNoDescriptor;
  bool wrote = false;  // the file was written through this handle, or through the one it duplicates
};
std::array<Entry, kHandleCount - kFirstHandle> table{};

Entry* Find(int handle) {
  const int index = handle - kFirstHandle;
  if (index < 0 || index >= static_cast<int>(table.size()) || !table[index].inUse) return nullptr;
  return &table[index];
}

bool IsDevice(const Entry& entry) { return entry.descriptor == kNoDescriptor; }

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// How many of `count` bytes a transfer moves: half of them when its short fault strikes.
std::size_t Allowed(std::size_t count, faults::Point shortFault) {
  return faults::Strikes(shortFault) ? count / 2 : count;
}

// Moves up to `count` bytes with `step` (read or write), again after an interruption, until all
// are moved or a step moves none. False on an error other than a full disk.
template <typename Step>
bool Transfer(std::size_t count, std::size_t& moved, Step step) {
  moved = 0;
  while (moved < count) {
    const ssize_t done = step(moved, count - moved);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno == ENOSPC;
    if (done == 0) return true;
    moved += static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

int TakeHandle(int descriptor, int& handle) {
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index].inUse) continue;
    table[index] = {true, descriptor};
    handle = kFirstHandle + static_cast<int>(index);
    return 0;
  }
  if (descriptor != kNoDescriptor) close(descriptor);
  return kTooManyOpenFiles;
}

void StampWithCalendar(int descriptor) {
  const timespec now{platform::host::CalendarNow(), 0};
  const timespec times[2] = {now, now};
  futimens(descriptor, times);
}

void InitFileHandles() {
  for (Entry& entry : table) {
    if (entry.inUse && !IsDevice(entry)) close(entry.descriptor);
    entry = Entry{};
  }
  afterEachHandleTransfer = nullptr;
}

int OpenDevice(std::string_view name, int& handle) {
  if (!SameNameCaseBlind(name, kEmsDevice) || !ems::Present()) return kFileNotFound;
  return TakeHandle(kNoDescriptor, handle);
}

int SeekFromStart(int handle, uint32_t offset) {
  const Entry* entry = Find(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (faults::Strikes(faults::Point::kSeek)) return kSeekError;
  if (IsDevice(*entry)) return 0;
  return lseek(entry->descriptor, static_cast<off_t>(offset), SEEK_SET) < 0 ? kSeekError : 0;
}

int WriteHandle(int handle, const void* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  Entry* entry = Find(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (faults::Strikes(faults::Point::kWrite)) return kWriteFault;
  if (IsDevice(*entry)) return 0;
  const auto* from = static_cast<const uint8_t*>(bytes);
  const bool ok = Transfer(Allowed(count, faults::Point::kShortWrite), written, [&](std::size_t done, std::size_t left) {
    return write(entry->descriptor, from + done, left);
  });
  entry->wrote = entry->wrote || written > 0;
  if (afterEachHandleTransfer) afterEachHandleTransfer(true);
  return ok ? 0 : kWriteFault;
}

int ReadHandle(int handle, void* bytes, std::size_t count, std::size_t& read) {
  read = 0;
  const Entry* entry = Find(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (faults::Strikes(faults::Point::kRead)) return kReadFault;
  if (IsDevice(*entry)) return 0;
  auto* into = static_cast<uint8_t*>(bytes);
  const bool ok = Transfer(Allowed(count, faults::Point::kShortRead), read, [&](std::size_t done, std::size_t left) {
    return ::read(entry->descriptor, into + done, left);
  });
  if (afterEachHandleTransfer) afterEachHandleTransfer(false);
  return ok ? 0 : kReadFault;
}

int DuplicateHandle(int handle, int& duplicate) {
  const Entry* entry = Find(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (IsDevice(*entry)) return TakeHandle(kNoDescriptor, duplicate);
  const int copy = fcntl(entry->descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return kTooManyOpenFiles;
  const int error = TakeHandle(copy, duplicate);
  if (error == 0) Find(duplicate)->wrote = entry->wrote;
  return error;
}

int CloseHandle(int handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return kInvalidHandle;
  if (!IsDevice(*entry)) {
    if (entry->wrote) StampWithCalendar(entry->descriptor);
    close(entry->descriptor);
  }
  *entry = Entry{};
  return 0;
}

}  // namespace dos
