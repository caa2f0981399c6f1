// The memory swapper: the image out to expanded memory or a swap file, the block shrunk around the
// program, and the image back in. Everything it keeps lies outside the heap arena, so it is all
// resident while the arena is given back.
#include "commands/swapper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/pc/dos.h"
#include "platform/pc/ems.h"
#include "platform/pc/swap_drive.h"

namespace swapper {

SwapState state;

namespace {

constexpr std::size_t kParagraph = 16;
constexpr std::size_t kMaxFileName = 79;
constexpr std::string_view kEmsDevice = "EMMXXXX0";
constexpr int kPhysicalPage = 0;
// The fingerprint: four lanes of 64-bit words, each mixed with a multiply, then the tail bytes.
constexpr int kLanes = 4;
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull, kHashPrime = 0x100000001B3ull;
constexpr uint64_t kLaneMultiplier = 0x9E3779B97F4A7C15ull;

// What SwapAndExec needs while the image is away, and the image's fingerprint taken on the way
// out, against which it is checked on the way back.
struct Core {
  bool swappedToEms = false;
  std::size_t size = 0;
  std::size_t savedBlock = 0;
  uint64_t hash = 0;
};
Core core;

dos::ExitProc previousExitProcedure = nullptr;

uint8_t* RegionStart() { return dos::HeapArena(); }

// The block keeps everything below the first paragraph boundary from the region's start on.
std::size_t KeptBytes() {
  const auto start = reinterpret_cast<std::uintptr_t>(RegionStart());
  return (kParagraph - start % kParagraph) % kParagraph;
}

// Any change of the image changes it but by chance (it is no defence against a forger, who would
// need to be this user, and could change the program itself).
uint64_t Fingerprint(const uint8_t* bytes, std::size_t count) {
  std::array<uint64_t, kLanes> lanes{kHashStart, kHashStart + 1, kHashStart + 2, kHashStart + 3};
  constexpr std::size_t kBlock = kLanes * sizeof(uint64_t);
  std::size_t at = 0;
  for (; at + kBlock <= count; at += kBlock) {
    for (int lane = 0; lane < kLanes; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + at + lane * sizeof word, sizeof word);
      lanes[lane] = std::rotl((lanes[lane] ^ word) * kLaneMultiplier, 29);
    }
  }
  uint64_t hash = kHashStart ^ count;
  for (const uint64_t lane : lanes) hash = (hash ^ lane) * kHashPrime;
  for (; at < count; ++at) hash = (hash ^ bytes[at]) * kHashPrime;
  return hash;
}

// An end while the program runs finds the block shrunk: it is grown again (the image is lost
// either way), so that nothing that looks at the program's memory on the way out finds it gone.
void ExitProcedure() {
  dos::SetExitProcedure(previousExitProcedure);
  if (dos::MemoryBlockBytes() < core.savedBlock) dos::ResizeMemoryBlock(core.savedBlock);
  ReleaseSwap();
}

bool EmsPresent() {
  int handle = 0;
  if (dos::OpenDevice(kEmsDevice, handle) != 0) return false;
  dos::CloseHandle(handle);
  return true;
}

bool PrepareEms() {
  const int pages = static_cast<int>((state.swapSize + ems::kPageBytes - 1) / ems::kPageBytes);
  if (ems::AllocatePages(pages, state.emsHandle) != ems::kOk) return false;
  state.emsInUse = true;
  if (ems::GetPageFrame(state.emsFrame) == ems::kOk) return true;
  ems::DeallocatePages(state.emsHandle);
  state.emsInUse = false;
  return false;
}

// The drive of the name: its letter when ":" stands second, else the current one (0).
int DriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char letter = static_cast<char>(name[0] & ~0x20);
  return letter - 'A' + 1;
}

int64_t FreeBytes(int drive) {
  const dos::DiskSpace space = dos::FreeSpace(drive);
  if (space.sectorsPerCluster == dos::kInvalidDriveAnswer) return -1;
  return int64_t(space.sectorsPerCluster) * space.bytesPerSector * space.freeClusters;
}

bool PrepareFile(std::string_view swapFileName) {
  if (swapFileName.empty()) return false;
  state.swapFileName = std::string(swapFileName.substr(0, kMaxFileName));
  if (FreeBytes(DriveOf(state.swapFileName)) <= state.swapSize) return false;
  state.fileInUse =
      dos::CreateFile(state.swapFileName, dos::kHiddenAttr | dos::kSystemAttr, state.swapFileHandle) == 0;
  return state.fileInUse;
}

// ---- Out ----

bool CopyOutToFile() {
  if (dos::SeekFromStart(state.swapFileHandle, 0) != 0) return false;
  for (std::size_t done = 0; done < core.size; done += kFileChunkBytes) {
    const std::size_t count = std::min(kFileChunkBytes, core.size - done);
    std::size_t written = 0;
    if (dos::WriteHandle(state.swapFileHandle, RegionStart() + done, count, written) != 0 || written != count) {
      return false;
    }
  }
  core.swappedToEms = false;
  int duplicate = 0;
  if (dos::DuplicateHandle(state.swapFileHandle, duplicate) == 0) dos::CloseHandle(duplicate);
  return true;
}

bool CopyOutToEms() {
  ems::SavePageMap(state.emsHandle);
  for (std::size_t done = 0, page = 0; done < core.size; done += ems::kPageBytes, ++page) {
    if (ems::MapPage(kPhysicalPage, static_cast<int>(page), state.emsHandle) != ems::kOk) return false;
    std::memcpy(state.emsFrame, RegionStart() + done, std::min(ems::kPageBytes, core.size - done));
  }
  ems::RestorePageMap(state.emsHandle);
  core.swappedToEms = true;
  return true;
}

// ---- Back ----

void CopyBackFromFile() {
  if (dos::SeekFromStart(state.swapFileHandle, 0) != 0) dos::Terminate(kFileBackFailedExitCode);
  for (std::size_t done = 0; done < core.size; done += kFileChunkBytes) {
    const std::size_t count = std::min(kFileChunkBytes, core.size - done);
    std::size_t read = 0;
    if (dos::ReadHandle(state.swapFileHandle, RegionStart() + done, count, read) != 0 || read != count) {
      dos::Terminate(kFileBackFailedExitCode);
    }
  }
}

void CopyBackFromEms() {
  ems::SavePageMap(state.emsHandle);
  for (std::size_t done = 0, page = 0; done < core.size; done += ems::kPageBytes, ++page) {
    if (ems::MapPage(kPhysicalPage, static_cast<int>(page), state.emsHandle) != ems::kOk) {
      dos::Terminate(kEmsBackFailedExitCode);
    }
    std::memcpy(RegionStart() + done, state.emsFrame, std::min(ems::kPageBytes, core.size - done));
  }
  ems::RestorePageMap(state.emsHandle);
}

// An image that changed while it was away must not become the program's memory.
void CopyBack() {
  if (core.swappedToEms) {
    CopyBackFromEms();
  } else {
    CopyBackFromFile();
  }
  if (Fingerprint(RegionStart(), core.size) != core.hash) {
    dos::Terminate(core.swappedToEms ? kEmsBackFailedExitCode : kFileBackFailedExitCode);
  }
}

bool CopyOut() {
  core.size = static_cast<std::size_t>(state.swapSize);
  core.hash = Fingerprint(RegionStart(), core.size);
  if (state.emsInUse) return CopyOutToEms();
  if (state.fileInUse) return CopyOutToFile();
  return false;
}

}  // namespace

void InitSwapper() {
  state = SwapState{};
  core = Core{};
  if (dos::ExitProcedure() == ExitProcedure) return;  // installed already: never chained to itself
  previousExitProcedure = dos::ExitProcedure();
  dos::SetExitProcedure(ExitProcedure);
}

bool PrepareSwap(const uint8_t* regionEnd, std::string_view swapFileName) {
  if (state.emsInUse || state.fileInUse) return false;
  state.swapSize = static_cast<int32_t>(regionEnd - RegionStart());
  if (state.swapSize <= 0) return false;
  if (state.useEms && EmsPresent() && PrepareEms()) return true;
  return PrepareFile(swapFileName);
}

int SwapAndExec(std::string_view programPath, std::string_view arguments) {
  if (!CopyOut()) return kNotSwapped;
  core.savedBlock = dos::MemoryBlockBytes();
  if (!dos::ResizeMemoryBlock(KeptBytes())) return kNotSwapped;
  const int result = dos::Execute(programPath, arguments);
  if (!dos::ResizeMemoryBlock(core.savedBlock)) dos::Terminate(kGrowFailedExitCode);
  CopyBack();
  return result;
}

void ReleaseSwap() {
  if (state.emsInUse) {
    ems::DeallocatePages(state.emsHandle);
    state.emsInUse = false;
  } else if (state.fileInUse) {
    dos::CloseHandle(state.swapFileHandle);
    dos::SetFileAttributes(state.swapFileName, dos::kNormalAttr);
    dos::DeleteFile(state.swapFileName);
    state.fileInUse = false;
  }
}

}  // namespace swapper
