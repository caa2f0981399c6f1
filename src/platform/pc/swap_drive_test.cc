// Tests of drive C: over the private directory: which directory it is and which are refused, DOS
// names on the drive, the swap file's handle services, links and other files left alone, find
// first's packed date and time, free space, the drive's information, and the injected faults.
#include "platform/pc/swap_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"

namespace {

namespace fs = std::filesystem;

// Both constants name one file: the drive keeps names in lower case, so the DOS spelling and the
// host spelling must be changed together.
constexpr const char* kSwapName = "C:\\QZSWAP1.$$$";
constexpr const char* kHostName = "qzswap1.$$$";

// A variable as the test found it, put back when the test ends.
struct KeptVariable {
  // An unset variable leaves old empty, while one set to an empty string is kept as such, so the
  // two are restored differently. The value is copied because a later setenv may invalidate what
  // getenv returned; the name is kept only as a pointer and must outlive the object.
  explicit KeptVariable(const char* variable) : name(variable) {
    if (const char* value = getenv(name)) old = value;
  }
  ~KeptVariable() { old ? setenv(name, old->c_str(), 1) : unsetenv(name); }
  const char* name;
  std::optional<std::string> old;
};

class SwapDrive : public testing::Test {
 protected:
  void SetUp() override {
    // The variables are changed before the reset, because the directory is looked for at the
    // drive's first use after it.
    setenv("TMPDIR", scratch.path.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    headless::Reset();
  }
  // Runs before the members are destroyed, so handles a test left open are closed while the
  // scratch directory and the test's environment still stand.
  void TearDown() override { headless::Reset(); }

  // The user id is part of the name only in the shared temporary directory: user 1000 gets
  // viewer-1000 here, but plain viewer below a runtime directory.
  fs::path FallbackDirectory() const { return scratch.path / ("viewer-" + std::to_string(geteuid())); }
  fs::path SwapFile() const { return FallbackDirectory() / kHostName; }
  // The private directory made, as the first use of the drive makes it.
  void MakeDrive() const { ASSERT_EQ(dos::SwapDirectory(), FallbackDirectory().string()); }

  // Hidden and system are the attributes that must change nothing on the host, so files made
  // through this helper are expected with mode 0600.
  static int Create(std::string_view name, int& handle) { return dos::CreateFile(name, dos::kHiddenAttr | dos::kSystemAttr, handle); }
  // A file that can't be opened also reads as an empty string, so an empty result alone doesn't
  // prove that the file exists.
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The two variables are recorded when the fixture is constructed, ahead of SetUp, which
  // overwrites them. Moving the recording into SetUp after the setenv would restore the test's own
  // values.
  KeptVariable tmpdir{"TMPDIR"};
  KeptVariable runtime{"XDG_RUNTIME_DIR"};
  harness::ScratchDir scratch{"swap-drive"};
};

TEST_F(SwapDrive, TheRootIsADirectoryOfOursAloneMadeWhateverTheUmask) {
  // With no umask to strip bits, a directory made with a wider mode would show it. The old mask is
  // put back before the first assertion, since a failing ASSERT returns at once and would leave
  // the whole test process with mask 0.
  const mode_t mask = umask(0);
  const std::string directory = dos::SwapDirectory();
  umask(mask);
  ASSERT_EQ(directory, FallbackDirectory().string());
  struct stat st {};
  // lstat reports a link as a link, where stat would report the directory behind it and let the
  // test pass.
  ASSERT_EQ(lstat(directory.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(SwapDrive, TheRuntimeDirectoryIsUsedOnlyWhenItIsOursAlone) {
  const fs::path run = scratch.path / "run";
  fs::create_directory(run);
  // The first round leaves run/viewer behind. In the second, mode 0755 on its parent must still
  // send the drive to the fallback, although a usable-looking directory is already there.
  for (const auto& [mode, expected] : {std::pair{0700, run / "viewer"}, {0755, FallbackDirectory()}}) {
    chmod(run.c_str(), static_cast<mode_t>(mode));
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    headless::Reset();
    EXPECT_EQ(dos::SwapDirectory(), expected.string()) << std::oct << mode;
  }
}

// Whatever stands at the private directory's name and is not a directory of ours alone makes the
// drive unusable, and is left as it was.
TEST_F(SwapDrive, ADirectoryThatIsNotOursAloneIsNeverUsed) {
  const fs::path elsewhere = scratch.path / "elsewhere";
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> planted{
      {"a link to a directory of ours", [&](const fs::path& at) {
         fs::create_directory(elsewhere);
         // The target would pass on mode and owner, so being reached through a link is the one
         // thing left to refuse it for.
         chmod(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, at);
       }},
      {"a directory that others may enter", [](const fs::path& at) {
         fs::create_directory(at);
         chmod(at.c_str(), 0755);
       }},
      {"a directory of someone else", [](const fs::path& at) {
         fs::create_directory(at);
         chmod(at.c_str(), 0700);
         // The mode stays 0700, so only the owner is wrong. The check is made only as root, whose
         // id 0 differs from 65534.
         ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
       }},
      {"a file", [](const fs::path& at) { std::ofstream(at) << "x"; }},
  };
  for (const auto& [what, plant] : planted) {
    if (std::string(what) == "a directory of someone else" && geteuid() != 0) continue;  // needs chown
    // remove_all takes away a link itself and not what it points to, so the link's target needs
    // its own removal before the next case can create it again.
    fs::remove_all(FallbackDirectory());
    fs::remove_all(elsewhere);
    plant(FallbackDirectory());
    // Without the reset the drive could go on with what it found in the round before instead of
    // looking at what was just planted.
    headless::Reset();
    EXPECT_EQ(dos::SwapDirectory(), "") << what;
    int handle = 0;
    EXPECT_EQ(Create(kSwapName, handle), dos::kPathNotFound) << what;
    EXPECT_EQ(dos::FreeSpace(0).sectorsPerCluster, dos::kInvalidDriveAnswer) << what;
    // Matters for the link case, where a create that followed the link would have put the swap
    // file into the target directory.
    EXPECT_FALSE(fs::exists(elsewhere / kHostName)) << what;
  }
}

// At the end of the program the private directory goes when nothing is left in it, made by this
// viewer or found; another viewer's file in it keeps it, and so does another directory put at its
// path meanwhile (the one used is not at the path any more).
TEST_F(SwapDrive, TheDirectoryIsRemovedAtTheEndWhenItIsEmpty) {
  const fs::path moved = scratch.path / "moved";
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    bool removed;
  };
  const std::vector<Case> cases{
      {"made, and a swap file made and deleted in it", [] {
         int handle = 0;
         ASSERT_EQ(Create(kSwapName, handle), 0);
         ASSERT_EQ(dos::CloseHandle(handle), 0);
         ASSERT_EQ(dos::DeleteFile(kSwapName), 0);
       }, true},
      {"found empty from an earlier run", [] {}, true},
      {"another viewer's file in it", [&] { std::ofstream(SwapFile()) << "theirs"; }, false},
      {"another directory at its path", [&] {
         // The replacement is empty and has the right path, so only a check that it is the same
         // directory as the one used can keep it from being removed.
         fs::rename(FallbackDirectory(), moved);
         fs::create_directory(FallbackDirectory());
       }, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(FallbackDirectory());
    fs::remove_all(moved);
    if (std::string_view(c.what) == "found empty from an earlier run") fs::create_directory(FallbackDirectory());
    // create_directory is subject to the umask, so the mode is set explicitly for the directory
    // found from an earlier run. In the other cases nothing is there yet and the failing chmod has
    // no effect.
    chmod(FallbackDirectory().c_str(), 0700);
    headless::Reset();
    MakeDrive();
    c.meanwhile();
    // In the headless platform the end of the program arrives as an exception, which lets the loop
    // look at the directory afterwards and go on to the next case.
    EXPECT_THROW(dos::Terminate(0), headless::ProgramEnded);
    EXPECT_EQ(!fs::exists(FallbackDirectory()), c.removed) << c.what;
  }
  // Each round begins by deleting the moved directory, so this check relies on the case that moves
  // it being the last in the list.
  EXPECT_TRUE(fs::exists(moved)) << "the directory that was used, moved away, stays";
}

// A directory that another viewer of the same name removed at its end is made again at the next
// use.
TEST_F(SwapDrive, ADirectoryRemovedMeanwhileIsMadeAgain) {
  // The drive has to have found its directory before it is removed; otherwise the create would
  // just be a first use and show nothing about making it again.
  MakeDrive();
  fs::remove(FallbackDirectory());
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  EXPECT_TRUE(fs::exists(SwapFile()));
  EXPECT_EQ(dos::SwapDirectory(), FallbackDirectory().string());
  EXPECT_EQ(dos::CloseHandle(handle), 0);
}

TEST_F(SwapDrive, TheSwapFileGoesOutAndComesBack) {
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  struct stat st {};
  ASSERT_EQ(lstat(SwapFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::vector<uint8_t> image(40000);
  // The period 253 doesn't divide the first block's 32768 bytes: the second block starts with
  // 32768 % 253 = 131, not 0, so blocks written in the wrong order or to the same place would show
  // in the comparison.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i % 253);
  std::size_t moved = 0;
  ASSERT_EQ(dos::SeekFromStart(handle, 0), 0);
  ASSERT_EQ(dos::WriteHandle(handle, image.data(), 32768, moved), 0);
  EXPECT_EQ(moved, 32768u);
  // There is no seek in between: the remaining 7232 bytes must land where the first write left the
  // handle's position.
  ASSERT_EQ(dos::WriteHandle(handle, image.data() + 32768, image.size() - 32768, moved), 0);
  int duplicate = 0;
  ASSERT_EQ(dos::DuplicateHandle(handle, duplicate), 0);
  EXPECT_NE(duplicate, handle);
  EXPECT_EQ(dos::CloseHandle(duplicate), 0);
  // The size is read through a separate stream while the original handle is still open, so the
  // bytes must have reached the file without that handle being closed.
  EXPECT_EQ(Contents(SwapFile()).size(), image.size());  // on the disk for every reader

  // Ten bytes more than the file holds are asked for: 40010 wanted, 40000 delivered, and the
  // result is still 0. The buffer is then cut to that count, since vectors of different size never
  // compare equal.
  std::vector<uint8_t> back(image.size() + 10);
  ASSERT_EQ(dos::SeekFromStart(handle, 0), 0);
  ASSERT_EQ(dos::ReadHandle(handle, back.data(), back.size(), moved), 0);
  EXPECT_EQ(moved, image.size());  // a short read at the end of the file
  back.resize(moved);
  EXPECT_EQ(back, image);

  {
    // Opening for both input and output keeps the existing contents, where output alone would
    // truncate them. Byte 100 held 100 (0x64), so reading 0x7F proves that the handle sees the
    // change; the closing brace flushes the stream before that read.
    std::fstream changed(dos::SwapDirectory() + "/" + kHostName, std::ios::in | std::ios::out | std::ios::binary);
    changed.seekp(100);
    changed.put('\x7F');
  }  // as a child could while it runs
  uint8_t byte = 0;
  ASSERT_EQ(dos::SeekFromStart(handle, 100), 0);
  ASSERT_EQ(dos::ReadHandle(handle, &byte, 1, moved), 0);
  EXPECT_EQ(byte, 0x7F);

  EXPECT_EQ(dos::CloseHandle(handle), 0);
  EXPECT_EQ(dos::SetFileAttributes(kSwapName, dos::kNormalAttr), 0);
  EXPECT_EQ(dos::DeleteFile(kSwapName), 0);
  EXPECT_FALSE(fs::exists(SwapFile()));
  dos::FoundFile found{};
  EXPECT_EQ(dos::FindFirst(kSwapName, found), dos::kNoMoreFiles);
}

TEST_F(SwapDrive, NamesOnTheDriveAreInItsRootCaseBlind) {
  int handle = 0;
  ASSERT_EQ(Create("c:\\Swap.Tmp", handle), 0);
  EXPECT_TRUE(fs::exists(FallbackDirectory() / "swap.tmp"));
  for (const char* name : {"C:\\SWAP.TMP", "C:swap.tmp", "\\SWAP.TMP", "swap.tmp"}) {
    dos::FoundFile found{};
    EXPECT_EQ(dos::FindFirst(name, found), 0) << name;
  }
  // A valid name that nothing holds gives kNoMoreFiles, as at the end of the swap file test.
  // kPathNotFound here therefore shows that the name itself was refused, before any look at the
  // directory's contents.
  for (const char* name : {"D:\\SWAP.TMP", "A:SWAP.TMP", "C:\\..\\SWAP.TMP", "..", ".", ".swap", "C:\\SUB\\SWAP.TMP",
                           "sub/swap.tmp", "*.*", "SWAP?.TMP", "", "C:", "C:\\", "SW AP", "SWAP\t"}) {
    dos::FoundFile found{};
    EXPECT_EQ(dos::FindFirst(name, found), dos::kPathNotFound) << name;
    EXPECT_EQ(Create(name, handle), dos::kPathNotFound) << name;
    EXPECT_EQ(dos::DeleteFile(name), dos::kPathNotFound) << name;
  }
}

TEST_F(SwapDrive, AFileOfOursIsReplacedByTheCreate) {
  MakeDrive();
  std::ofstream(SwapFile()) << "left over";
  // The leftover gets a mode other than the 0600 expected below, so a create that merely emptied
  // the old file and kept its mode would fail the test.
  chmod(SwapFile().c_str(), 0644);
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  EXPECT_EQ(Contents(SwapFile()), "");
  struct stat st {};
  ASSERT_EQ(stat(SwapFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A link or anything but a regular file of ours at the swap file's name is never followed, opened,
// replaced or deleted.
TEST_F(SwapDrive, WhatIsNotAFileOfOursIsLeftAlone) {
  MakeDrive();
  const fs::path target = scratch.path / "target";
  const std::vector<std::pair<const char*, std::function<void()>>> planted{
      {"a link to a file", [&] {
         // The target lies outside the drive and holds known text, which the last check of the
         // test reads back to prove that nothing was written through the link.
         std::ofstream(target) << "precious";
         fs::create_symlink(target, SwapFile());
       }},
      {"a dangling link", [&] { fs::create_symlink(scratch.path / "nothing", SwapFile()); }},
      {"a directory", [&] { fs::create_directory(SwapFile()); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(SwapFile().c_str(), 0600), 0); }},
      {"a file of someone else", [&] {
         std::ofstream(SwapFile()) << "theirs";
         ASSERT_EQ(chown(SwapFile().c_str(), 65534, 65534), 0);
       }},
  };
  for (const auto& [what, plant] : planted) {
    if (std::string(what) == "a file of someone else" && geteuid() != 0) continue;  // needs chown
    // Removes whatever the last case planted, a directory included, but only the link in the link
    // cases, so the target survives until the end.
    fs::remove_all(SwapFile());
    plant();
    // symlink_status looks at the name itself; status would follow the links and report the
    // dangling one as not found.
    const auto before = fs::symlink_status(SwapFile()).type();
    int handle = 0;
    EXPECT_EQ(Create(kSwapName, handle), dos::kAccessDenied) << what;
    EXPECT_EQ(dos::DeleteFile(kSwapName), dos::kAccessDenied) << what;
    EXPECT_EQ(dos::SetFileAttributes(kSwapName, dos::kNormalAttr), dos::kAccessDenied) << what;
    EXPECT_EQ(fs::symlink_status(SwapFile()).type(), before) << what;
    dos::FoundFile found{};
    EXPECT_EQ(dos::FindFirst(kSwapName, found), 0) << what << ": something holds the name";
  }
  EXPECT_EQ(Contents(target), "precious");
}

TEST_F(SwapDrive, FindFirstGivesThePackedLocalModificationTime) {
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  std::size_t written = 0;
  ASSERT_EQ(dos::WriteHandle(handle, "12345", 5, written), 0);
  // The handle wrote to the file, so closing it stamps the file once more. It has to be closed
  // before the times are set below, or that stamp would replace them.
  dos::CloseHandle(handle);
  struct Case {
    int year, month, day, hour, minute, second;
    uint16_t date;
    uint16_t time;
  };
  // Seconds are halved and rounded down: 31 is stored as 15 and 59 as 29. The first date packs to
  // 41 << 9 | 3 << 5 | 15 = 21103. A time before 1980 can't be expressed and becomes 1 January
  // 1980, 00:00, which is date 33 and time 0.
  for (const Case& c : {Case{2021, 3, 15, 10, 20, 31, 41 << 9 | 3 << 5 | 15, 10 << 11 | 20 << 5 | 15},
                        Case{1980, 12, 31, 23, 59, 59, 0 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
                        Case{1975, 6, 1, 12, 0, 0, 0 << 9 | 1 << 5 | 1, 0}}) {  // before DOS's first year
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    // A negative value lets mktime work out whether summer time applied on that date; a fixed one
    // could shift the expected hour by one.
    local.tm_isdst = -1;
    const std::time_t moment = mktime(&local);
    const timespec times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, SwapFile().c_str(), times, 0), 0);
    dos::FoundFile found{};
    ASSERT_EQ(dos::FindFirst(kSwapName, found), 0);
    EXPECT_EQ(found.date, c.date) << c.year;
    EXPECT_EQ(found.time, c.time) << c.year;
    EXPECT_EQ(found.size, 5u);
    // Hidden and system were given at the create but aren't kept anywhere, and mode 0600 is not
    // read-only, so no attribute comes back.
    EXPECT_EQ(found.attributes, 0);
  }
}

TEST_F(SwapDrive, FreeSpaceIsThatOfTheDirectorysFileSystemBelowTwoGigabytes) {
  MakeDrive();
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dos::SwapDirectory().c_str(), &fs), 0);
  // Uses the blocks available to ordinary users. The cap of 65535 clusters gives 65535 * 32768 =
  // 2147450880 bytes, just below 2^31 = 2147483648, so a DOS program's signed 32-bit arithmetic
  // doesn't overflow.
  const uint64_t expected = std::min<uint64_t>(uint64_t{fs.f_bavail} * fs.f_frsize / 32768, 0xFFFF);
  for (const int drive : {0, 3}) {
    const dos::DiskSpace space = dos::FreeSpace(drive);
    EXPECT_EQ(space.sectorsPerCluster, 64) << drive;
    EXPECT_EQ(space.bytesPerSector, 512) << drive;
    EXPECT_NEAR(space.freeClusters, expected, 64) << drive;  // others may write meanwhile
    EXPECT_LE(space.freeClusters, space.totalClusters) << drive;
    EXPECT_LT(int64_t{space.sectorsPerCluster} * space.bytesPerSector * space.freeClusters, int64_t{1} << 31);
  }
  // Drives count from 1 in this service, so 2 is B: here, although kDriveC is also 2 in the
  // services that count from 0.
  for (const int drive : {1, 2, 4, 26}) EXPECT_EQ(dos::FreeSpace(drive).sectorsPerCluster, dos::kInvalidDriveAnswer) << drive;
}

TEST_F(SwapDrive, OnlyDriveCExistsAndItsOnlyDirectoryIsTheRoot) {
  EXPECT_EQ(dos::CurrentDrive(), dos::kDriveC);
  EXPECT_EQ(dos::DefaultDriveMediaByte(), dos::kFixedDiskMedia);
  EXPECT_TRUE(dos::SelectDrive(dos::kDriveC));
  EXPECT_FALSE(dos::SelectDrive(0));
  // Counted from 0, drive 3 is D:, while the same number means C: in the directory calls below.
  EXPECT_FALSE(dos::SelectDrive(3));
  std::string path;
  for (const int drive : {0, 3}) {
    // Emptied so that the second round can't pass on the path left by the first.
    path.clear();
    EXPECT_EQ(dos::CurrentDirectory(drive, path), 0);
    EXPECT_EQ(path, "C:\\");
  }
  EXPECT_EQ(dos::CurrentDirectory(1, path), dos::kInvalidDrive);
  EXPECT_EQ(dos::ChangeDirectory("C:\\"), 0);
  EXPECT_EQ(dos::ChangeDirectory("\\"), 0);
  EXPECT_EQ(dos::ChangeDirectory("C:\\SUB"), dos::kPathNotFound);
  EXPECT_EQ(dos::ChangeDirectory("A:\\"), dos::kPathNotFound);
}

TEST_F(SwapDrive, TheDateIsTheCalendarsInLocalTime) {
  struct Case {
    int year, month, day, weekday;
  };
  // The weekday must follow from the date that was set and not from the host's clock. The dates
  // cover a year's last and first day, a leap day and the first of March in a common year.
  for (const Case& c : {Case{2027, 1, 1, 5}, Case{2026, 12, 31, 4}, Case{2028, 2, 29, 2}, Case{2027, 3, 1, 1}}) {
    headless::SetToday(c.year, c.month, c.day);
    const dos::Date date = dos::CurrentDate();
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month) << c.year;
    EXPECT_EQ(date.day, c.day) << c.year;
    EXPECT_EQ(date.weekday, c.weekday) << c.year;
  }
}

// As DOS stamps a file: when it is made, and when a handle that wrote to it, or that handle's
// duplicate, is closed; a handle that wrote nothing leaves the stamp alone.
TEST_F(SwapDrive, FilesAreStampedWithTheCalendarWhenMadeAndWhenAWritingHandleCloses) {
  const auto dateOnFile = [] {
    dos::FoundFile found{};
    EXPECT_EQ(dos::FindFirst(kSwapName, found), 0);
    return found.date;
  };
  // The same packing as in find first's date: 31 December 2026 gives 46 << 9 | 12 << 5 | 31 =
  // 23967, and the next day 47 << 9 | 1 << 5 | 1 = 24097.
  const auto packed = [](int year, int month, int day) { return uint16_t((year - 1980) << 9 | month << 5 | day); };
  headless::SetToday(2026, 12, 31);
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  EXPECT_EQ(dateOnFile(), packed(2026, 12, 31));
  std::size_t count = 0;
  headless::SetToday(2027, 1, 1);
  ASSERT_EQ(dos::WriteHandle(handle, "12345", 5, count), 0);
  int duplicate = 0;
  ASSERT_EQ(dos::DuplicateHandle(handle, duplicate), 0);
  dos::CloseHandle(duplicate);
  EXPECT_EQ(dateOnFile(), packed(2027, 1, 1)) << "the duplicate's close commits the file";
  // A new day tells the two closes apart: the original handle must stamp the file again although
  // the duplicate's close already did so for the same write.
  headless::SetToday(2027, 1, 2);
  dos::CloseHandle(handle);
  EXPECT_EQ(dateOnFile(), packed(2027, 1, 2));
  headless::SetToday(2027, 3, 1);
  ASSERT_EQ(dos::CreateFile(kSwapName, dos::kNormalAttr, handle), 0);
  EXPECT_EQ(dateOnFile(), packed(2027, 3, 1)) << "made anew";
  // The day moves on before the close, so an unwanted stamp would show as 2 March.
  headless::SetToday(2027, 3, 2);
  dos::CloseHandle(handle);
  EXPECT_EQ(dateOnFile(), packed(2027, 3, 1)) << "nothing written";
}

TEST_F(SwapDrive, HandlesThatAreNotOpenAreRefusedAndTheTableIsFinite) {
  std::vector<int> handles;
  int handle = 0;
  while (dos::OpenDevice("EMMXXXX0", handle) == 0) handles.push_back(handle);
  EXPECT_EQ(dos::OpenDevice("EMMXXXX0", handle), dos::kTooManyOpenFiles);
  EXPECT_EQ(handles.size(), 15u);  // 20, less the five standard handles
  // Files and devices take their handles from one table, so devices alone can use it up for the
  // swap file.
  EXPECT_EQ(Create(kSwapName, handle), dos::kTooManyOpenFiles);
  headless::Reset();  // closes them all
  std::size_t moved = 0;
  uint8_t byte = 0;
  int duplicate = 0;
  // Covers a handle that was valid until the reset, the first and last of the standard handles 0
  // to 4, and a number beyond the table's 20 entries.
  for (const int stale : {handles.front(), 0, 4, 99}) {
    EXPECT_EQ(dos::SeekFromStart(stale, 0), dos::kInvalidHandle) << stale;
    EXPECT_EQ(dos::WriteHandle(stale, &byte, 1, moved), dos::kInvalidHandle) << stale;
    EXPECT_EQ(dos::ReadHandle(stale, &byte, 1, moved), dos::kInvalidHandle) << stale;
    EXPECT_EQ(dos::DuplicateHandle(stale, duplicate), dos::kInvalidHandle) << stale;
    EXPECT_EQ(dos::CloseHandle(stale), dos::kInvalidHandle) << stale;
  }
}

// Each fault the swapper's failures are tested with strikes one call, after the given successes,
// and fails it as the service fails on its own.
TEST_F(SwapDrive, InjectedFaultsFailOneCallAfterTheGivenSuccesses) {
  int handle = 0;
  ASSERT_EQ(Create(kSwapName, handle), 0);
  const std::string bytes = "0123456789";
  std::vector<char> into(bytes.size());
  std::size_t moved = 0;
  // Result and byte count are compared together because a short transfer reports success: 0 with 5
  // of 10 bytes moved differs from a full one only in the count.
  struct Answer {
    int result;
    std::size_t moved;
    bool operator==(const Answer&) const = default;
  };
  struct Case {
    faults::Point point;
    std::function<int()> call;
    Answer failed;
  };
  // The order matters. The write cases leave the file longer than ten bytes, and the short-read
  // case depends on it: its first call reads up to byte 10 and the faulted one must still find 5
  // more bytes there.
  const std::vector<Case> cases{
      {faults::Point::kSeek, [&] { return dos::SeekFromStart(handle, 0); }, {dos::kSeekError, 0}},
      {faults::Point::kWrite, [&] { return dos::WriteHandle(handle, bytes.data(), bytes.size(), moved); }, {dos::kWriteFault, 0}},
      {faults::Point::kShortWrite, [&] { return dos::WriteHandle(handle, bytes.data(), bytes.size(), moved); }, {0, 5}},
      {faults::Point::kRead, [&] { return dos::ReadHandle(handle, into.data(), into.size(), moved); }, {dos::kReadFault, 0}},
      {faults::Point::kShortRead, [&] { return dos::ReadHandle(handle, into.data(), into.size(), moved); }, {0, 5}},
      {faults::Point::kFreeSpace, [&] { return static_cast<int>(dos::FreeSpace(0).freeClusters); }, {0, 0}},
      {faults::Point::kCreate, [&] { return Create("OTHER.$$$", handle); }, {dos::kAccessDenied, 0}},
  };
  for (const Case& c : cases) {
    // The seeks and the write use the services under test, so they run before the fault is armed;
    // otherwise they would use up its one success or be struck themselves. They rewrite the first
    // ten bytes without shortening the file.
    ASSERT_EQ(dos::SeekFromStart(handle, 0), 0);
    ASSERT_EQ(dos::WriteHandle(handle, bytes.data(), bytes.size(), moved), 0);
    ASSERT_EQ(dos::SeekFromStart(handle, 0), 0);
    faults::FailAfter(c.point, 1);
    const auto answer = [&] {
      // Calls that move no bytes don't touch the count, so it is cleared to keep the last
      // transfer's value out of their answer.
      moved = 0;
      const int result = c.call();
      return Answer{result, moved};
    };
    const int point = static_cast<int>(c.point);
    EXPECT_FALSE(answer() == c.failed) << point << ": the first call goes through";
    EXPECT_TRUE(answer() == c.failed) << point;
    EXPECT_FALSE(answer() == c.failed) << point << ": the fault strikes once";
  }
  // Shows that the fault's 0 free clusters stood for a full disk, and that the drive answers
  // normally once the fault has struck.
  EXPECT_EQ(dos::FreeSpace(0).sectorsPerCluster, 64);  // a full disk, not an invalid drive
}

}  // namespace
