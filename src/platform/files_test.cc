// Tests of reading text files line by line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

class TextFiles : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place and dir is then read from it.
    char pattern[] = "/tmp/viewer-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& bytes) const {
    const std::string path = (dir / "text.doc").string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a reader opens it. Each call overwrites the same file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Every line ReadLine gives, checking that each read reports success and AtEnd agrees.
  static std::vector<std::string> ReadAll(const std::string& path) {
    // Starts at -1 so that the check for 0 shows OpenRead stored a result.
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
    // One read past the end gives false with result 0, which tells the end of the file from a read
    // error.
    EXPECT_FALSE(dos::ReadLine(file, line, ioResult));
    EXPECT_EQ(ioResult, 0);
    EXPECT_EQ(line, "");
    EXPECT_EQ(dos::Close(file), 0);
    return lines;
  }

  fs::path dir;
};

using Lines = std::vector<std::string>;

// ReadLine puts a Ctrl-Z back, so AtEnd keeps seeing it and "after" is never read. That literal is
// split because \x would also take the hex digits "af".
TEST_F(TextFiles, LineEnds) {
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
  // Of these 355 characters the 100 b's are read but dropped, so the next line starts at "next".
  const std::string longLine = std::string(255, 'a') + std::string(100, 'b');
  EXPECT_EQ(ReadAll(Write(longLine + "\r\nnext\n")), (Lines{std::string(255, 'a'), "next"}));
  // The CR would be character 255, yet it belongs to the line end and is not kept.
  EXPECT_EQ(ReadAll(Write(std::string(254, 'x') + "\r\n")), (Lines{std::string(254, 'x')}));
}

TEST_F(TextFiles, FailuresComeBackAsResults) {
  int ioResult = 0;
  EXPECT_EQ(dos::OpenRead((dir / "missing.doc").string(), ioResult), nullptr);
  EXPECT_EQ(ioResult, 2);
  EXPECT_EQ(dos::OpenRead((dir / "missing" / "x.doc").string(), ioResult), nullptr);
  EXPECT_NE(ioResult, 0);
  // A directory can open for reading without an error, so OpenRead checks for one itself.
  EXPECT_EQ(dos::OpenRead(dir.string(), ioResult), nullptr);
  EXPECT_NE(ioResult, 0);
  EXPECT_EQ(dos::OpenRead("", ioResult), nullptr);
  EXPECT_NE(ioResult, 0);

  // Old text shows that ReadLine clears the line even for a null file.
  std::string line = "stale";
  EXPECT_FALSE(dos::ReadLine(nullptr, line, ioResult));
  EXPECT_NE(ioResult, 0);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(dos::AtEnd(nullptr));
  EXPECT_NE(dos::Close(nullptr), 0);
}

}  // namespace
