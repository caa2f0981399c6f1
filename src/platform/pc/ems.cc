// The emulated expanded memory manager. The logical pages of all handles are pages of one memory
// file (memfd); each handle owns a list of them. The page frame is a region of four pages: a
// physical page shows a logical page by mapping that page of the memory file over it, and shows
// none by mapping fresh anonymous memory there. A second mapping of the whole memory file lets the
// tests reach a logical page directly.
#include "platform/pc/ems.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/pc/faults.h"

namespace ems {

namespace {

constexpr int kHandles = 255;  // handle 0 belongs to the system, as with a LIM manager
constexpr int kNoPage = -1;
constexpr int kKilobytesPerPage = static_cast<int>(kPageBytes / 1024);
constexpr std::size_t kFrameBytes = kPhysicalPages * kPageBytes;
constexpr std::size_t kMaxPoolBytes = static_cast<std::size_t>(kMaxKilobytes) * 1024;

// Which page of the memory file each physical page shows, or kNoPage.
using PageMap = std::array<int, kPhysicalPages>;
constexpr PageMap kNothingShown{kNoPage, kNoPage, kNoPage, kNoPage};

struct Handle {
  bool inUse = false;
  std::vector<int> pages;  // pages of the memory file, by logical page
  bool mapSaved = false;
  PageMap savedMap{};  // read only while mapSaved; all zero, so that the table costs the program file no bytes
};

// Made once, for the life of the process.
int memoryFile = -1;
uint8_t* frame = nullptr;
uint8_t* pool = nullptr;  // the whole memory file

int installedPages = 0;
std::vector<bool> pageTaken;  // by page of the memory file
// The handle table, never destroyed: the end of the program does not read through its pages (a
// run that takes no handle never touches them).
union HandleTable {
  std::array<Handle, kHandles> handles;
  constexpr HandleTable() : handles{} {}
  ~HandleTable() {}
};
HandleTable handleTable;
std::array<Handle, kHandles>& handles = handleTable.handles;
bool handleTaken = false;  // a handle was taken since the table was last made free
PageMap shown = kNothingShown;

bool StorageMade() { return pool != nullptr; }

// The memory file sized for what is installed.
void SizeStorage() {
  // Truncating to nothing first gives every page's memory back.
  ftruncate(memoryFile, 0);
  ftruncate(memoryFile, static_cast<off_t>(installedPages * kPageBytes));
}

void MakeStorage() {
  memoryFile = memfd_create("expanded-memory", MFD_CLOEXEC);
  if (memoryFile < 0) return;
  void* frameRegion = mmap(nullptr, kFrameBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  void* poolRegion = mmap(nullptr, kMaxPoolBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFile, 0);
  if (frameRegion == MAP_FAILED || poolRegion == MAP_FAILED) {  // tried again when next needed
    if (frameRegion != MAP_FAILED) munmap(frameRegion, kFrameBytes);
    if (poolRegion != MAP_FAILED) munmap(poolRegion, kMaxPoolBytes);
    close(memoryFile);
    memoryFile = -1;
    return;
  }
  frame = static_cast<uint8_t*>(frameRegion);
  pool = static_cast<uint8_t*>(poolRegion);
}

// The storage is made when the memory is first used, not at start: most runs never use it.
bool StorageReady() {
  if (!StorageMade()) {
    MakeStorage();
    if (StorageMade()) SizeStorage();
  }
  return StorageMade();
}

uint8_t* PhysicalPage(int physicalPage) { return frame + physicalPage * kPageBytes; }

// Physical page `physicalPage` shows page `page` of the memory file, or nothing for kNoPage.
bool Show(int physicalPage, int page) {
  if (shown[physicalPage] == page) return true;
  void* placed = page == kNoPage
                     ? mmap(PhysicalPage(physicalPage), kPageBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
                     : mmap(PhysicalPage(physicalPage), kPageBytes, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_FIXED | MAP_POPULATE, memoryFile, static_cast<off_t>(page * kPageBytes));
  if (placed == MAP_FAILED) return false;
  shown[physicalPage] = page;
  return true;
}

bool ShowAll(const PageMap& map) {
  bool all = true;
  for (int physical = 0; physical < kPhysicalPages; ++physical) all = Show(physical, map[physical]) && all;
  return all;
}

// The page reads as zeros when it is taken again. Its memory stays with the manager, as a board's
// does, so that the next allocation finds it at hand (a reset gives it all back).
void Release(int page) {
  std::memset(pool + page * kPageBytes, 0, kPageBytes);
  pageTaken[page] = false;
}

// A map that showed a released page shows nothing there.
void Forget(PageMap& map, const std::vector<int>& released) {
  for (int& page : map) {
    for (const int gone : released) {
      if (page == gone) page = kNoPage;
    }
  }
}

Handle* Find(uint16_t handle) {
  if (!StorageReady() || handle == 0 || handle >= kHandles || !handles[handle].inUse) return nullptr;
  return &handles[handle];
}

int FreePages() {
  int free = 0;
  for (const bool taken : pageTaken) free += taken ? 0 : 1;
  return free;
}

int FreeHandle() {
  for (int handle = 1; handle < kHandles; ++handle) {
    if (!handles[handle].inUse) return handle;
  }
  return 0;
}

// Every handle free again. Only those that were used are written, and a table that no handle
// has been taken from since is not read: a start touches none of the table's pages.
void FreeAllHandles() {
  if (!handleTaken) return;
  handleTaken = false;
  for (Handle& handle : handles) {
    if (handle.inUse || handle.mapSaved || !handle.pages.empty() || handle.savedMap != PageMap{}) {
      handle = Handle{};
    }
  }
}

void Install(int kilobytes) {
  if (StorageMade()) ShowAll(kNothingShown);
  FreeAllHandles();
  installedPages = kilobytes / kKilobytesPerPage;
  pageTaken.assign(installedPages, false);
  if (StorageMade()) SizeStorage();
}

bool ParseKilobytes(std::string_view text, int& kilobytes) {
  if (text.empty()) {
    kilobytes = kDefaultKilobytes;
    return true;
  }
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, kilobytes);
  return error == std::errc() && stop == end && kilobytes >= 0 && kilobytes <= kMaxKilobytes &&
         kilobytes % kKilobytesPerPage == 0;
}

}  // namespace

bool Understood(std::string_view kilobytes) {
  int amount = 0;
  return ParseKilobytes(kilobytes, amount);
}

bool Configure(std::string_view kilobytes) {
  int amount = 0;
  if (!ParseKilobytes(kilobytes, amount)) return false;
  Install(amount);
  return true;
}

void Init() { Install(kDefaultKilobytes); }

bool Present() { return StorageReady() && installedPages > 0; }

Status GetPageFrame(uint8_t*& pageFrame) {
  if (!StorageReady() || faults::Strikes(faults::Point::kEmsFrame)) return kInternalError;
  pageFrame = frame;
  return kOk;
}

Status AllocatePages(int pages, uint16_t& handle) {
  if (!StorageReady()) return kInternalError;
  if (pages <= 0) return kZeroPages;
  if (pages > installedPages) return kMoreThanInstalled;
  if (pages > FreePages()) return kMoreThanFree;
  const int found = FreeHandle();
  if (found == 0) return kNoHandleLeft;
  if (faults::Strikes(faults::Point::kEmsAllocate)) return kInternalError;
  Handle& owner = handles[found];
  owner = Handle{};
  owner.inUse = true;
  handleTaken = true;
  for (int page = 0; static_cast<int>(owner.pages.size()) < pages; ++page) {
    if (pageTaken[page]) continue;
    pageTaken[page] = true;
    owner.pages.push_back(page);
  }
  handle = static_cast<uint16_t>(found);
  return kOk;
}

Status MapPage(int physicalPage, int logicalPage, uint16_t handle) {
  const Handle* owner = Find(handle);
  if (owner == nullptr) return kInvalidHandle;
  if (physicalPage < 0 || physicalPage >= kPhysicalPages) return kPhysicalPageOutOfRange;
  if (logicalPage < 0 || logicalPage >= static_cast<int>(owner->pages.size())) return kLogicalPageOutOfRange;
  if (faults::Strikes(faults::Point::kEmsMap)) return kInternalError;
  return Show(physicalPage, owner->pages[logicalPage]) ? kOk : kInternalError;
}

Status DeallocatePages(uint16_t handle) {
  Handle* owner = Find(handle);
  if (owner == nullptr) return kInvalidHandle;
  const std::vector<int> released = std::move(owner->pages);
  *owner = Handle{};
  PageMap now = shown;
  Forget(now, released);
  ShowAll(now);
  for (Handle& other : handles) {
    if (other.mapSaved) Forget(other.savedMap, released);
  }
  for (const int page : released) Release(page);
  return kOk;
}

Status SavePageMap(uint16_t handle) {
  Handle* owner = Find(handle);
  if (owner == nullptr) return kInvalidHandle;
  if (owner->mapSaved) return kMapAlreadySaved;
  owner->savedMap = shown;
  owner->mapSaved = true;
  return kOk;
}

Status RestorePageMap(uint16_t handle) {
  Handle* owner = Find(handle);
  if (owner == nullptr) return kInvalidHandle;
  if (!owner->mapSaved) return kNoSavedMap;
  owner->mapSaved = false;
  return ShowAll(owner->savedMap) ? kOk : kInternalError;
}

uint8_t* LogicalPageForTest(uint16_t handle, int logicalPage) {
  const Handle* owner = Find(handle);
  if (owner == nullptr || logicalPage < 0 || logicalPage >= static_cast<int>(owner->pages.size())) return nullptr;
  return pool + owner->pages[logicalPage] * kPageBytes;
}

}  // namespace ems
