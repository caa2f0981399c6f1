// Tests of sending text to a file: the file's bytes, the overwrite question, and a file that was
// there kept whole through every failure and cancel.
#include "commands/sendfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/bios.h"
#include "platform/headless.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using viewer_testing::Key;
using viewer_testing::PushKeys;

constexpr uint8_t kEsc = 0x1B;
constexpr std::string_view kOldBytes = "old contents\r\n\x1A";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in a directory of its own, where the file names typed are found.
class SendToFile : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override { fs::current_path(previous); }

  // The range W, the name typed, then the further keys; the command runs until its end, or until
  // it waits for a key that the script does not have (true then).
  static bool Send(std::string_view name, std::initializer_list<Key> keys = {}) {
    PushKeys({{'W'}});
    headless::PushText(name);
    PushKeys({{'\r'}});
    PushKeys(keys);
    try {
      sendfile::SendToFile();
      return false;
    } catch (const headless::ScriptEnded&) {
      return true;
    }
  }

  void WriteOld(const std::string& name) const {
    std::ofstream(dir / name, std::ios::binary) << kOldBytes;
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  harness::ScratchDir scratch{"send"};
  const fs::path& dir = scratch.path;
  fs::path previous;
};

using Names = std::vector<std::string>;

TEST_F(SendToFile, WritesTwoEmptyLinesThenTheMappedOutputLines) {
  viewer_testing::StartViewer(
      "@margin 2\n@text\n"
      "{b}Bold{/b}, {i}italic{/i} and {u}underlined{/u}\n"
      "A~B\n"
      "E{ff}F  \n"
      "-C-on the screen only\n"
      "\n"
      "@cells-plain \u2550*3\n");
  EXPECT_FALSE(Send("Out.txt"));
  EXPECT_EQ(Contents(dir / "Out.txt"),
            "\r\n\r\n"
            "  <Bold>, <italic> and <underlined>\r\n"
            "  AB\r\n"
            "  E F  \r\n"
            "  \r\n"
            "  \xCD\xCD\xCD\r\n");
  EXPECT_EQ(Files(), (Names{"Out.txt"}));
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
}

TEST_F(SendToFile, OnlyScreenOnlyLinesGiveTheTwoEmptyLines) {
  viewer_testing::StartViewer("@text\n-C-one\n-C-two\n");
  Send("out.txt");
  EXPECT_EQ(Contents(dir / "out.txt"), "\r\n\r\n");
}

TEST_F(SendToFile, TheOverwriteQuestionKeepsOrReplacesTheFile) {
  const struct {
    std::vector<Key> keys;
    bool replaced;
  } cases[] = {
      {{{'n'}}, false}, {{{kEsc}}, false}, {{{'x'}, {'y'}}, true}, {{{'\r'}}, true},
  };
  for (const auto& c : cases) {
    viewer_testing::StartNumbered(2);
    WriteOld("out.txt");
    const fs::perms permissions = fs::status(dir / "out.txt").permissions();
    PushKeys({{'W'}});
    headless::PushText("out.txt\r");
    for (const Key& key : c.keys) PushKeys({key});
    sendfile::SendToFile();
    EXPECT_EQ(Contents(dir / "out.txt"), c.replaced ? "\r\n\r\nLine 1\r\nLine 2\r\n" : kOldBytes) << c.keys.front().code;
    EXPECT_EQ(fs::status(dir / "out.txt").permissions(), permissions);
    EXPECT_EQ(Files(), (Names{"out.txt"}));
    EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
  }
}

TEST_F(SendToFile, TheOverwriteQuestionOffersYes) {
  viewer_testing::StartNumbered(2);
  WriteOld("out.txt");
  EXPECT_TRUE(Send("out.txt"));
  EXPECT_EQ(harness::Trimmed(25).substr(0, 41), " File already exists, Overwrite? (Y/N) Y ");
  EXPECT_EQ(headless::CharAt(bios::ReadCursor().column + 1, 25), 'Y');
}

// A full disk part-way: the message, and the file as it was before, or no file at all.
TEST_F(SendToFile, AWriteErrorLeavesTheOldFileOrNone) {
  for (const bool existed : {true, false}) {
    viewer_testing::StartNumbered(500);
    fs::remove(dir / "out.txt");
    if (existed) WriteOld("out.txt");
    headless::FailWritesAfter(2000);
    EXPECT_TRUE(existed ? Send("out.txt", {{'y'}}) : Send("out.txt"));
    EXPECT_EQ(harness::Trimmed(25).substr(0, 37), "  File write error.  Press any key.  ");
    EXPECT_EQ(Files(), existed ? Names{"out.txt"} : Names{});
    if (existed) {
      EXPECT_EQ(Contents(dir / "out.txt"), kOldBytes);
    }
  }
}

TEST_F(SendToFile, EscWhileWritingLeavesTheOldFileOrNone) {
  for (const bool existed : {true, false}) {
    viewer_testing::StartNumbered(500);
    fs::remove(dir / "out.txt");
    if (existed) WriteOld("out.txt");
    EXPECT_FALSE(existed ? Send("out.txt", {{'y'}, {'x'}, {kEsc}}) : Send("out.txt", {{kEsc}}));
    EXPECT_EQ(Files(), existed ? Names{"out.txt"} : Names{});
    if (existed) {
      EXPECT_EQ(Contents(dir / "out.txt"), kOldBytes);
    }
    EXPECT_EQ(harness::Trimmed(2), "Line 1");
    EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
  }
}

TEST_F(SendToFile, NamesThatCannotBeCreatedAreRefusedAndChangeNothing) {
  fs::create_directory(dir / "sub");
  WriteOld("locked.txt");
  fs::permissions(dir / "locked.txt", fs::perms::owner_read);
  const struct {
    std::string name;
    std::vector<Key> keys;  // after the name
  } cases[] = {
      {"sub", {}},
      {"/dev/null", {}},
      {"missing/out.txt", {}},
      {"locked.txt", {{'y'}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    viewer_testing::StartNumbered(3);
    PushKeys({{'W'}});
    headless::PushText(c.name + "\r");
    for (const Key& key : c.keys) PushKeys({key});
    try {
      sendfile::SendToFile();
      ADD_FAILURE() << c.name << ": no message";
    } catch (const headless::ScriptEnded&) {
    }
    const std::string message = "  Cannot create " + c.name + ".  Press any key.  ";
    EXPECT_EQ(harness::Trimmed(25).substr(0, message.size()), message) << c.name;
    EXPECT_EQ(Files(), (Names{"locked.txt", "sub"})) << c.name;
    EXPECT_EQ(Contents(dir / "locked.txt"), kOldBytes);
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
  }
}

TEST_F(SendToFile, TheNameGivenIsOfferedNextTimeAlsoAfterACancel) {
  viewer_testing::StartNumbered(2);
  WriteOld("kept.txt");
  Send("kept.txt", {{'n'}});
  PushKeys({{'W'}, {'\r'}, {'y'}});
  sendfile::SendToFile();
  EXPECT_EQ(Contents(dir / "kept.txt"), "\r\n\r\nLine 1\r\nLine 2\r\n");
}

}  // namespace
