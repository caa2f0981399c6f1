// Drive C:, the fixed disk that holds the swap file, and the DOS handle services for its files and
// for the expanded memory manager's device.
//
// C:\ is a private directory of the program, which only its user may enter:
// $XDG_RUNTIME_DIR/<program> when XDG_RUNTIME_DIR names a directory of ours with mode 0700, else
// <program>-<uid> in $TMPDIR (or /tmp when TMPDIR is unset or empty). It is made with mode 0700 when
// missing; a directory there that is a symbolic link, not ours or not of mode 0700 is never used.
// When no such directory can be had, the drive holds nothing: creating a file fails and its free
// space is that of an invalid drive. <program> is the name the program was started under. At the
// end of the program (dos::Terminate) the directory is removed when nothing is left in it; one that
// another viewer of the same name removed meanwhile is made again at the next use.
//
// Names on the drive: "C:\NAME", "C:NAME", "\NAME" or a bare "NAME" (C: is the current drive), in
// the root only, compared case-blind (kept in lower case). A name that begins with "." or holds a
// path separator, a drive other than C:, a wildcard or a control character is no name on it.
//
// DOS's hidden and system attributes have no meaning here: the private directory already hides the
// file from everybody else, so they change nothing; the read-only attribute gives mode 0400, every
// other set mode 0600. Services give 0 or the DOS error code (platform/pc/dos.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

inline constexpr int kDriveC = 2;  // drive numbers from 0 (A:), as select drive and current drive give
inline constexpr uint8_t kFixedDiskMedia = 0xF8;
inline constexpr uint8_t kNormalAttr = 0x00;
inline constexpr uint8_t kHiddenAttr = 0x02;
inline constexpr uint8_t kSystemAttr = 0x04;
inline constexpr uint16_t kInvalidDriveAnswer = 0xFFFF;  // sectors per cluster of an invalid drive

// ---- Drives ------------------------------------------------------------------------------------
int CurrentDrive();               // 19h: kDriveC
bool SelectDrive(int drive);      // 0Eh, drive from 0 (A:): true only for C:, which stays selected
uint8_t DefaultDriveMediaByte();  // 1Bh: kFixedDiskMedia

// 36h, drive from 1 (A:), 0 the current drive. The free space of the private directory's file
// system in 32 KB clusters of 64 sectors of 512 bytes, at most 65535 of them, so that free bytes
// stay below 2 GB. An invalid drive, or C: without its directory: kInvalidDriveAnswer, rest 0.
struct DiskSpace {
  uint16_t sectorsPerCluster;
  uint16_t freeClusters;
  uint16_t bytesPerSector;
  uint16_t totalClusters;
};
DiskSpace FreeSpace(int drive);

// 47h, drive from 1 (A:), 0 the current drive: the current directory, always the root ("C:\").
int CurrentDirectory(int drive, std::string& path);
int ChangeDirectory(std::string_view path);  // 3Bh: only C:'s root exists

struct Date {
  int year;
  int month;    // 1..12
  int day;      // 1..31
  int weekday;  // 0 Sunday .. 6
};
Date CurrentDate();  // 2Ah: the calendar's today (platform/host.h) in local time

// 4Eh with every attribute allowed: what holds the name, whatever it is. kNoMoreFiles when nothing
// does. Date and time are DOS's packed ones of the modification time in local time: date
// (year - 1980) << 9 | month << 5 | day, time hour << 11 | minute << 5 | second / 2.
struct FoundFile {
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
};
int FindFirst(std::string_view path, FoundFile& found);

// ---- Files by handle ---------------------------------------------------------------------------
// 3Ch: a new empty file, open for reading and writing, stamped with the calendar's now (and again
// when a handle that wrote to it is closed). A file of ours of that name is replaced; a
// symbolic link or anything else of that name is left alone, and the create fails with
// kAccessDenied.
int CreateFile(std::string_view path, uint8_t attributes, int& handle);
// 3D02h: a device opened for reading and writing. Only "EMMXXXX0" exists, and only while expanded
// memory is present (ems::Present); it reads and writes no bytes.
int OpenDevice(std::string_view name, int& handle);
int SeekFromStart(int handle, uint32_t offset);  // 4200h
// 40h, 3Fh: every byte, or fewer with result 0 when the disk is full or the file ends.
int WriteHandle(int handle, const void* bytes, std::size_t count, std::size_t& written);
int ReadHandle(int handle, void* bytes, std::size_t count, std::size_t& read);
int DuplicateHandle(int handle, int& duplicate);  // 45h: the same file at the same position
// 3Eh. Written bytes are in the system's file cache from the write on, visible to every reader, so
// closing (also a duplicate, DOS's way to commit a file) syncs nothing: the files are temporary.
int CloseHandle(int handle);
int SetFileAttributes(std::string_view path, uint8_t attributes);  // 4301h, our own files only
int DeleteFile(std::string_view path);  // 41h: our own files only, never a link or anything else

// ---- For tests and the platform ----------------------------------------------------------------
// The host path of C:\, made if need be; empty when no private directory can be had.
std::string SwapDirectory();
// Every handle closed and the private directory looked for again at its next use (platform start).
void InitSwapDrive();

}  // namespace dos
