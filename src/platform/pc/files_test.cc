// Tests of reading text files line by line, and of binary files written beside the file they replace.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/files.h"

namespace {

namespace fs = std::filesystem;

// Runs the text-line reader and the binary-file writer against real files in a scratch folder. The
// text tests write exact bytes with Write and read them back through ReadAll, which checks the I/O
// result of each read on the way. BinaryFiles reuses that folder and follows a new file from its
// place, through CreateTempFile and WriteFile, to PutInPlace or DiscardFile. The place is held by
// the fixture, because the file is created from it and it must outlive the steps in between.
class TextFiles : public testing::Test {
 protected:

  // The name is fixed, so a second call replaces the first file. Binary mode keeps line ends and
  // 0x1A as given, and the temporary stream closes at the end of its statement, so the bytes are
  // written out before the path is returned.
  std::string Write(const std::string& bytes) const {
    const std::string path = (dir / "text.doc").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Every line ReadLine gives, checking that each read reports success and AtEnd agrees.
  static std::vector<std::string> ReadAll(const std::string& path) {
    // Starts at -1, so that a call which leaves the result unset fails the check for 0.
    int ioResult = -1;
    dos::TextFile* file = dos::OpenRead(path, ioResult);
    EXPECT_EQ(ioResult, 0);
    std::vector<std::string> lines;
    std::string line;
    while (!dos::AtEnd(file)) {
      EXPECT_TRUE(dos::ReadLine(file, line, ioResult));
      EXPECT_EQ(ioResult, 0);
      lines.push_back(line);
    }
    // One read past the end: it gives false and an empty line, yet the result stays 0, because the
    // end of the file is not an error.
    EXPECT_FALSE(dos::ReadLine(file, line, ioResult));
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(dos::Close(file), 0);
    return lines;
  }

  // Must stay declared before `dir`, which is a reference into it; members are initialized in the
  // order of declaration.
  harness::ScratchDir scratch{"files"};
  const fs::path& dir = scratch.path;
};

// Stream-buffer iterators take the bytes as they are, white space included. A file that cannot be
// opened gives an empty string.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because a directory iterator gives its entries in no fixed order; otherwise comparing
// with a list of names could fail by chance.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BinaryFiles : public TextFiles {
 protected:
  void SetUp() override {
    TextFiles::SetUp();
    // Clears a write fault that an earlier test may have set, so that each test starts with writes
    // that succeed.
    headless::Reset();
  }

  // Also runs for a test that never called Place; `place` is then still null.
  void TearDown() override { dos::CloseFilePlace(place); }

  // The place of `target`, kept to the end of the test.
  dos::FilePlace* Place(const fs::path& target) {
    // Only one place is held at a time, so a second call in a test ends the pointer that the first
    // one returned.
    dos::CloseFilePlace(place);
    int ioResult = -1;
    place = dos::FindFilePlace(target.string(), ioResult);
    EXPECT_EQ(ioResult, 0) << target;
    return place;
  }

  // A new file at the place of `target` with the bytes written, not yet in its place.
  dos::BinaryFile* Prepare(const fs::path& target, const std::string& bytes) {
    int ioResult = -1;
    // The caller must finish the returned file with PutInPlace or DiscardFile; until then its
    // bytes are in a temporary file beside the target.
    dos::BinaryFile* file = dos::CreateTempFile(Place(target), ioResult);
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(dos::WriteFile(file, bytes), 0);
    return file;
  }

  // The one file of the folder whose name is not `name`: the temporary one.
  static fs::path TempBeside(const fs::path& folder, const std::string& name) {
    // Works only while the folder holds at most one other entry, since the first that differs is
    // returned. An empty `name` matches no entry, which suits a folder with the temporary file
    // alone.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != name) return entry.path();
    }
    return {};
  }

  dos::FilePlace* place = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TextFiles, LineEnds) {
  // A carriage return is dropped only right before a line feed: "a\rb" and a final "last\r" keep
  // theirs. A closing line feed adds no empty line, and 0x1A ends the text wherever it stands. The
  // literal is split after \x1A because the "af" of "after" would be read as more hex digits.
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"\n\nthree", {"", "", "three"}},
      {"a\rb\n", {"a\rb"}},
      {"last\r", {"last\r"}},
      {"", {}},
      {"before\nmark\x1A" "after\n", {"before", "mark"}},
      {"\x1A", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(Write(c.bytes)), c.lines) << c.bytes;
}

TEST_F(TextFiles, LongLinesKeepTheirFirst255Characters) {
  const std::string longLine = std::string(255, 'a') + std::string(100, 'b');
  // Of the 355 characters the 100 b's are dropped, not handed on as a line of their own: the next
  // read gives "next".
  EXPECT_EQ(ReadAll(Write(longLine + "\r\nnext\n")), (Lines{std::string(255, 'a'), "next"}));
  // Here the carriage return is the 255th character, the last that would still fit, and must be
  // dropped all the same.
  EXPECT_EQ(ReadAll(Write(std::string(254, 'x') + "\r\n")), (Lines{std::string(254, 'x')}));
}

// Only a regular file opens, and a FIFO without a writer does not keep the open waiting.
TEST_F(TextFiles, WhatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  for (const std::string& path : {(dir / "fifo").string(), std::string("/dev/zero"), std::string("/dev/null")}) {
    // Starts at 0, the success value, so the refusal has to set the code itself.
    int ioResult = 0;
    EXPECT_EQ(dos::OpenRead(path, ioResult), nullptr) << path;
    EXPECT_EQ(ioResult, dos::kAccessDenied) << path;
  }
}

// A limit makes the file end there, in the middle of a line too.
TEST_F(TextFiles, ALimitEndsTheFileWhereItFalls) {
  // Limits count bytes from the start of "one\r\ntwo\nthree\n". Limit 4 stops between \r and \n,
  // so the \r stays in the line; limit 5 takes in the \n and gives "one"; limit 8 ends just before
  // the second \n, and "two" still counts as a line.
  const struct {
    uint64_t limit;
    Lines lines;
  } cases[] = {
      {0, {}}, {2, {"on"}}, {4, {"one\r"}}, {5, {"one"}}, {8, {"one", "two"}}, {dos::kNoReadLimit, {"one", "two", "three"}},
  };
  const std::string path = Write("one\r\ntwo\nthree\n");
  for (const auto& c : cases) {
    int ioResult = -1;
    dos::TextFile* file = dos::OpenRead(path, ioResult);
    // Set after opening and before the first read, so it holds for the whole file.
    dos::LimitRead(file, c.limit);
    Lines lines;
    std::string line;
    while (!dos::AtEnd(file) && dos::ReadLine(file, line, ioResult)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.limit;
    dos::Close(file);
  }
}

TEST_F(TextFiles, FailuresComeBackAsResults) {
  int ioResult = 0;
  EXPECT_EQ(dos::OpenRead((dir / "missing.doc").string(), ioResult), nullptr);
  EXPECT_EQ(ioResult, 2);
  EXPECT_EQ(dos::OpenRead((dir / "missing" / "x.doc").string(), ioResult), nullptr);
  EXPECT_NE(ioResult, 0);
  EXPECT_EQ(dos::OpenRead(dir.string(), ioResult), nullptr);
  EXPECT_NE(ioResult, 0);
  EXPECT_EQ(dos::OpenRead("", ioResult), nullptr);
  EXPECT_NE(ioResult, 0);

  // Filled beforehand to show that a failed read empties the line.
  std::string line = "stale";
  EXPECT_FALSE(dos::ReadLine(nullptr, line, ioResult));
  EXPECT_NE(ioResult, 0);
  EXPECT_EQ(line, "");
  // A null file counts as ended, so a loop on AtEnd stops at once after an open that failed.
  EXPECT_TRUE(dos::AtEnd(nullptr));
  EXPECT_NE(dos::Close(nullptr), 0);
}

TEST_F(BinaryFiles, TheExistsTestGivesTheAttributes) {
  std::ofstream(dir / "plain.txt") << "x";
  std::ofstream(dir / "locked.txt") << "x";
  fs::permissions(dir / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
  // A missing last name still has a place, so its 2 comes from GetFileAttr. A path that goes
  // through a plain file has none, so its 3 comes from FindFilePlace.
  const struct {
    fs::path path;
    int ioResult;
    uint8_t attr;
  } cases[] = {
      {dir / "plain.txt", 0, 0},
      {dir / "locked.txt", 0, dos::kReadOnlyAttr},
      {dir, 0, dos::kDirectoryAttr},
      {"/dev/null", 0, dos::kDeviceAttr},
      {dir / "missing.txt", 2, 0},
      {dir / "plain.txt" / "under.txt", 3, 0},
  };
  for (const auto& c : cases) {
    // No case expects 0xFF, so even an attribute of 0 shows that the call wrote it.
    uint8_t attr = 0xFF;
    int ioResult = -1;
    dos::FilePlace* found = dos::FindFilePlace(c.path.string(), ioResult);
    const int result = found == nullptr ? ioResult : dos::GetFileAttr(found, attr);
    dos::CloseFilePlace(found);
    EXPECT_EQ(result, c.ioResult) << c.path;
    if (c.ioResult == 0) {
      EXPECT_EQ(attr, c.attr) << c.path;
    }
  }
}

TEST_F(BinaryFiles, ANewFileTakesTheOldOnesPlaceAndPermissionsOnlyWhenRenamed) {
  const fs::path target = dir / "report.txt";
  std::ofstream(target) << "old";
  // Mode 0640, set explicitly so that the temporary file has particular permissions to match.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  dos::BinaryFile* file = Prepare(target, "new bytes");
  const fs::path tempPath = TempBeside(dir, "report.txt");
  // Until PutInPlace the target still holds its old bytes; the new ones are only in the temporary
  // file.
  EXPECT_EQ(Contents(target), "old");
  EXPECT_EQ(fs::status(tempPath).permissions(), fs::status(target).permissions());
  std::string keptIn = "stale";
  EXPECT_EQ(dos::PutInPlace(file, keptIn), 0);
  EXPECT_EQ(keptIn, "");
  EXPECT_EQ(Contents(target), "new bytes");
  // The temporary name is gone, as its file has become the target.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"report.txt"}));
}

TEST_F(BinaryFiles, ASymbolicLinkKeepsLeadingToTheReplacedFile) {
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "notes.txt") << "old";
  // The link's text is relative to the folder of the link, not to the working directory.
  fs::create_symlink("real/notes.txt", dir / "link.txt");
  dos::BinaryFile* file = Prepare(dir / "link.txt", "new");
  // Two names in `real` show that the temporary file is made beside the file the link leads to,
  // not beside the link.
  EXPECT_EQ(Names(dir / "real").size(), 2u);
  std::string keptIn;
  EXPECT_EQ(dos::PutInPlace(file, keptIn), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(Contents(dir / "real" / "notes.txt"), "new");
}

TEST_F(BinaryFiles, AFullDiskTakesWhatFitsAndThenFails) {
  // Five bytes in all: "0123" uses four, "4567" gets only its "4" onto the disk and fails, and
  // "89" finds nothing left.
  headless::FailWritesAfter(5);
  int ioResult = -1;
  dos::BinaryFile* file = dos::CreateTempFile(Place(dir / "full.txt"), ioResult);
  EXPECT_EQ(dos::WriteFile(file, "0123"), 0);
  EXPECT_EQ(dos::WriteFile(file, "4567"), dos::kDiskWriteError);
  EXPECT_EQ(dos::WriteFile(file, "89"), dos::kDiskWriteError);
  EXPECT_EQ(Contents(TempBeside(dir, "")), "01234");
  dos::DiscardFile(file);
  // The target never existed, so with the temporary file discarded nothing may remain.
  EXPECT_TRUE(fs::is_empty(dir));
  headless::Reset();
  EXPECT_EQ(dos::bytesBeforeWriteFault, dos::kNoWriteFault);
}

// A file-size limit (set in the test's child process alone) fails the write that passes it, as a
// full disk does, instead of ending the program with SIGXFSZ; the file is discarded whole.
TEST_F(BinaryFiles, AFileSizeLimitFailsTheWriteThatPassesIt) {
  // Each failed check sets its own bit, so the exit code tells which failed: 1 for the first
  // write, 2 for the second, 4 for a file left behind.
  const auto writeUnderTheLimit = [&] {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    int ioResult = -1;
    dos::BinaryFile* file = dos::CreateTempFile(Place(dir / "limited.txt"), ioResult);
    // 4000 bytes fit under the limit of 4096; the second write would reach 8000 and must fail.
    const bool firstFits = dos::WriteFile(file, std::string(4000, 'a')) == 0;
    const bool secondFails = dos::WriteFile(file, std::string(4000, 'b')) == dos::kDiskWriteError;
    dos::DiscardFile(file);
    return (firstFits ? 0 : 1) | (secondFails ? 0 : 2) | (fs::is_empty(dir) ? 0 : 4);
  };
  // The statement runs in a child process, so the lowered limit does not reach the other tests.
  // _Exit leaves without running exit handlers or static destructors.
  EXPECT_EXIT(std::_Exit(writeUnderTheLimit()), testing::ExitedWithCode(0), "");
}

TEST_F(BinaryFiles, FailuresComeBackAsResults) {
  std::ofstream(dir / "plain.txt") << "x";
  int ioResult = 0;
  EXPECT_EQ(dos::FindFilePlace((dir / "missing" / "x.txt").string(), ioResult), nullptr);
  EXPECT_NE(ioResult, 0);
  // The empty name is passed as it is, because joined to `dir` it would name the folder. The other
  // two treat a plain file as a folder.
  for (const std::string name : {"", "plain.txt/", "plain.txt/x"}) {
    ioResult = 0;
    EXPECT_EQ(dos::FindFilePlace(name.empty() ? name : (dir / name).string(), ioResult), nullptr) << name;
    EXPECT_NE(ioResult, 0) << name;
  }
  std::string keptIn;
  EXPECT_NE(dos::WriteFile(nullptr, "x"), 0);
  EXPECT_NE(dos::PutInPlace(nullptr, keptIn), 0);
  // Has no result to check; the call only has to return.
  dos::DiscardFile(nullptr);
}

}  // namespace
