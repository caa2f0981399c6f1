// Tests of sending text to a file: the file's bytes, the overwrite question, and a file that was
// there kept whole through every failure and cancel.
#include "commands/sendfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using viewer_testing::Key;
using viewer_testing::PushKeys;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlBreak = 0x03;
constexpr uid_t kOtherUser = 4321;
// What a document from StartNumbered(2) must give: 4 bytes of empty lines and twice 8 bytes of
// text with CR LF, 20 in all. The disk-full case at the end counts with this length.
constexpr std::string_view kTwoLines = "\r\n\r\nLine 1\r\nLine 2\r\n";
// 15 bytes that share no line with the text sent, so a file partly written over can't pass for the
// old one.
constexpr std::string_view kOldBytes = "old contents\r\n\x1A";

// A file that can't be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception. Binary mode keeps CR LF and 0x1A as they are.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs in a directory of its own, where the file names typed are found.
class SendToFile : public testing::Test {
 protected:
  void SetUp() override {
    // The current directory belongs to the whole process, so it is remembered here and put back in
    // TearDown, which runs before the scratch member is destroyed.
    previous = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override { fs::current_path(previous); }

  // The range W, the name typed, then the further keys; the command runs until its end, or until
  // it waits for a key that the script does not have (true then).
  static bool Send(std::string_view name, const std::vector<Key>& keys = {}) {
    PushKeys({{'W'}});
    headless::PushText(name);
    PushKeys({{'\r'}});
    for (const Key& key : keys) PushKeys({key});
    try {
      // When the script runs dry, the exception leaves SendToFile before its closing
      // CloseFilePlace. The place stays in the command's own state and is closed by the next
      // FindPlace or InitSendFile. The screen stays as it was at the wait, which lets the callers
      // read the message or question on row 25.
      sendfile::SendToFile();
      return false;
    } catch (const headless::ScriptEnded&) {
      return true;
    }
  }

  void WriteOld(const std::string& name) const {
    std::ofstream(dir / name, std::ios::binary) << kOldBytes;
    // Mode 0640 differs from the 0644 that a newly created file gets under the usual umask of 022,
    // so comparing permissions shows whether they were carried over to the new file.
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  // Lists subfolders and temporary files too, so comparing with the exact names expected also
  // detects a leftover. Sorted because directory_iterator gives no fixed order.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  harness::ScratchDir scratch{"send"};
  // Refers into scratch, so it must stay declared after it: members are initialised in the order
  // of their declaration.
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
  // The capital in the name matters: the notice shows the name in upper case, but the file must
  // get it as typed.
  EXPECT_FALSE(Send("Out.txt"));
  // The screen-only line leaves no trace, not even a CR LF, because WriteLines skips a line for
  // which MakeOutputLine returns false. The empty line does count and keeps its margin of two
  // blanks, and the blanks after "F" are kept as well.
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

// Every line is skipped here, so the loop adds nothing and the final Flush writes just the 4
// leading bytes. An empty result is still a complete file, not an error.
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
  // The third case presses a key that is no answer first: the question must go on waiting and then
  // take "y". The fourth takes the offered Y with Enter.
  for (const auto& c : cases) {
    viewer_testing::StartNumbered(2);
    WriteOld("out.txt");
    const fs::perms permissions = fs::status(dir / "out.txt").permissions();
    PushKeys({{'W'}});
    headless::PushText("out.txt\r");
    for (const Key& key : c.keys) PushKeys({key});
    // Called directly, not through Send: should the command wait for one key more than expected,
    // ScriptEnded escapes and fails the test.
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
  // The cursor's column counts from 0 and CharAt's from 1. The offered Y is the 40th character of
  // the question, so the cursor stands at 39 and 39 + 1 finds it.
  EXPECT_EQ(headless::CharAt(bios::ReadCursor().column + 1, 25), 'Y');
}

// A full disk part-way: the message, and the file as it was before, or no file at all.
TEST_F(SendToFile, AWriteErrorLeavesTheOldFileOrNone) {
  for (const bool existed : {true, false}) {
    viewer_testing::StartNumbered(500);
    // Both rounds share one directory, so the file left by the first has to go before the round
    // that starts without one. Removing a file that isn't there is no error.
    fs::remove(dir / "out.txt");
    if (existed) WriteOld("out.txt");
    // The text goes out in blocks of 1,024 bytes: the first fits under the limit, the second would
    // reach 2,048 and fails. The error thus comes when part of the new file is already written.
    // WriteLines notices it at the end of the line being put.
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
    // After "y" has answered the question, "x" is read and dropped by EscWaiting after the first
    // line, and Esc is seen after the second. Without an old file there is no question, so Esc
    // comes after the first line. A cancel shows no message, hence no wait for a key.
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
  // MayWrite refuses this file by its read-only attribute and does not try to write. The attribute
  // is looked at after the overwrite question, so this case alone needs a "y".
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
      // Reached when the command returned without waiting for a key, which means that no message
      // was shown.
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
  // AskFileName stores the name before the overwrite question comes, so the "n" there no longer
  // affects what is offered next.
  Send("kept.txt", {{'n'}});
  // Enter alone accepts the offered name; no text is typed this time.
  PushKeys({{'W'}, {'\r'}, {'y'}});
  sendfile::SendToFile();
  EXPECT_EQ(Contents(dir / "kept.txt"), "\r\n\r\nLine 1\r\nLine 2\r\n");
}

// Ctrl-C (and every other end) while the text goes out leaves no temporary file behind.
TEST_F(SendToFile, AnEndWhileWritingLeavesNoTemporaryFile) {
  for (const bool existed : {true, false}) {
    viewer_testing::StartNumbered(500);
    fs::remove(dir / "out.txt");
    if (existed) WriteOld("out.txt");
    const std::vector<Key> keys = existed ? std::vector<Key>{{'y'}, {kCtrlBreak}} : std::vector<Key>{{kCtrlBreak}};
    PushKeys({{'W'}});
    headless::PushText("out.txt\r");
    for (const Key& key : keys) PushKeys({key});
    try {
      // The exception passes through Send before Discard is reached, so the clean directory
      // checked below can't be the work of Discard: the end of the program has to remove the
      // temporary file itself.
      sendfile::SendToFile();
      ADD_FAILURE() << "the program did not end";
    } catch (const headless::ProgramEnded& ended) {
      // 128 + 2, the shell's usual exit code for a program ended by an interrupt (SIGINT is signal
      // 2).
      EXPECT_EQ(ended.exitCode, 130);
    }
    EXPECT_EQ(Files(), existed ? Names{"out.txt"} : Names{});
    if (existed) {
      EXPECT_EQ(Contents(dir / "out.txt"), kOldBytes);
    }
  }
}

// Targets that others may have prepared: the name typed is resolved once, a link in a shared
// sticky folder is followed only when it is ours or the folder's owner's, and a file that is not
// simply ours is written in place, without its set-user-ID and set-group-ID bits.
TEST_F(SendToFile, TargetsThatOthersMayHavePrepared) {
  const bool root = geteuid() == 0;
  struct Target {
    const char* name;
    bool needsRoot;
    std::function<void(const fs::path&)> prepare;  // in a folder of its own
    std::string typed;
    std::vector<Key> keys;  // after the name
    std::function<void(const fs::path&)> check;
  };
  const auto linkTo = [](const fs::path& link, const fs::path& target) {
    // create_symlink fails when the name exists, so re-pointing a link means removing it first.
    fs::remove(link);
    fs::create_symlink(target, link);
  };
  const auto writeOld = [](const fs::path& path) { std::ofstream(path, std::ios::binary) << kOldBytes; };
  // mine.txt, and a link to it in a folder that anybody may write, with the sticky bit.
  const auto linkInSharedFolder = [&writeOld](const fs::path& at, const std::string& link) {
    writeOld(at / "mine.txt");
    fs::create_directory(at / "shared");
    // Set with chmod because the mode of a newly created directory is cut down by the umask.
    chmod((at / "shared").c_str(), 01777);
    // A relative link is read from the folder that holds it, so "../mine.txt" leads from shared
    // back to at.
    fs::create_symlink("../mine.txt", at / "shared" / link);
  };
  // A file of the old text with the set-user-ID and set-group-ID bits, of the owner given.
  const auto setUserIdFile = [&writeOld](const fs::path& path, uid_t owner) {
    writeOld(path);
    // The owner comes before the mode, since chown may clear the set-user-ID and set-group-ID
    // bits. A failing ASSERT leaves just this lambda; the rest of the round still runs.
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    chmod(path.c_str(), 06755);
  };
  // The new text, the owner given, and no set-user-ID, set-group-ID or sticky bit.
  const auto expectPlainFileOf = [](const fs::path& path, uid_t owner) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask 07777 keeps the three special bits in the comparison: 06755 before the command has
    // to be 0755 after it.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(Contents(path), kTwoLines);
  };
  const Target targets[] = {
      {"a link re-pointed while the text goes out",
       false,
       [&](const fs::path& at) {
         writeOld(at / "named.txt");
         writeOld(at / "other.txt");
         fs::create_symlink("named.txt", at / "link.txt");
         // The hook runs after prepare has returned, so it holds copies of linkTo and at. The 20
         // bytes go out in one write, so the link changes after the name was resolved and before
         // PutInPlace.
         headless::AfterEachFileWrite([linkTo, at] { linkTo(at / "link.txt", "other.txt"); });
       },
       "link.txt",
       {{'y'}},
       [](const fs::path& at) {
         EXPECT_EQ(Contents(at / "named.txt"), kTwoLines);
         EXPECT_EQ(Contents(at / "other.txt"), kOldBytes);
         EXPECT_EQ(fs::read_symlink(at / "link.txt"), "other.txt");
       }},
      {"another user's link in a sticky folder that anybody may write",
       true,
       [&](const fs::path& at) {
         linkInSharedFolder(at, "trap");
         // lchown changes the owner of the link itself; chown would follow it and give mine.txt
         // away.
         ASSERT_EQ(lchown((at / "shared" / "trap").c_str(), kOtherUser, kOtherUser), 0);
       },
       "shared/trap",
       {},
       [](const fs::path& at) {
         EXPECT_EQ(harness::Trimmed(25).substr(0, 44), "  Cannot create shared/trap.  Press any key.");
         EXPECT_EQ(Contents(at / "mine.txt"), kOldBytes);
         EXPECT_TRUE(fs::is_symlink(at / "shared" / "trap"));
       }},
      {"our own link in a sticky folder that anybody may write",
       false,
       [&](const fs::path& at) { linkInSharedFolder(at, "mine"); },
       "shared/mine",
       {{'y'}},
       [](const fs::path& at) { EXPECT_EQ(Contents(at / "mine.txt"), kTwoLines); }},
      {"a link that leads to no file yet",
       false,
       [](const fs::path& at) {
         fs::create_directory(at / "real");
         // The link dangles until the command creates its target. No file exists, so no overwrite
         // question comes and the case needs no keys.
         fs::create_symlink("real/new.txt", at / "link.txt");
       },
       "link.txt",
       {},
       [](const fs::path& at) {
         EXPECT_EQ(Contents(at / "real" / "new.txt"), kTwoLines);
         EXPECT_TRUE(fs::is_symlink(at / "link.txt"));
       }},
      {"links that lead to each other",
       false,
       [](const fs::path& at) {
         fs::create_symlink("b", at / "a");
         fs::create_symlink("a", at / "b");
       },
       "a",
       {},
       [](const fs::path& at) {
         EXPECT_EQ(harness::Trimmed(25).substr(0, 34), "  Cannot create a.  Press any key.");
         EXPECT_TRUE(fs::is_symlink(at / "a"));
       }},
      {"our own set-user-ID file",
       false,
       [&](const fs::path& at) { setUserIdFile(at / "tool", geteuid()); },
       "tool",
       {{'y'}},
       [&](const fs::path& at) { expectPlainFileOf(at / "tool", geteuid()); }},
      {"another user's set-user-ID file",
       true,
       [&](const fs::path& at) { setUserIdFile(at / "tool", kOtherUser); },
       "tool",
       {{'y'}},
       [&](const fs::path& at) { expectPlainFileOf(at / "tool", kOtherUser); }},
      {"a file with another hard link",
       false,
       [&](const fs::path& at) {
         writeOld(at / "out.txt");
         fs::create_hard_link(at / "out.txt", at / "twin.txt");
       },
       "out.txt",
       {{'y'}},
       [](const fs::path& at) {
         // Both names stand for one file. Putting a new file under out.txt would leave the old
         // text in twin.txt and a link count of 1, so these two checks prove that the file was
         // written in place.
         EXPECT_EQ(Contents(at / "twin.txt"), kTwoLines);
         EXPECT_EQ(fs::hard_link_count(at / "out.txt"), 2u);
       }},
      {"a full disk while a hard-linked file is written in place",
       false,
       [&](const fs::path& at) {
         writeOld(at / "out.txt");
         fs::create_hard_link(at / "out.txt", at / "twin.txt");
         // The new text in its own file, the old text copied beside, then five bytes in place.
         headless::FailWritesAfter(static_cast<int64_t>(kTwoLines.size() + kOldBytes.size() + 5));
       },
       "out.txt",
       {{'y'}},
       [](const fs::path& at) {
         const std::string row = harness::Trimmed(25);
         const std::string said = "  File write error, old text kept in ";
         // Has to be fatal: on a shorter row the substr below would throw, and on another message
         // it would cut out a meaningless name.
         ASSERT_EQ(row.substr(0, said.size()), said);
         // The name lies between the 37 characters of said and the prompt, so its length is the
         // prompt's position less 37. It comes without a folder and is looked up in at.
         const std::string kept = row.substr(said.size(), row.find(".  Press any key.") - said.size());
         EXPECT_TRUE(kept.starts_with("out.txt.tmp")) << kept;
         EXPECT_EQ(Contents(at / kept), kOldBytes);
       }},
  };
  for (const Target& target : targets) {
    if (target.needsRoot && !root) continue;  // another user's files need root to be made
    SCOPED_TRACE(target.name);
    viewer_testing::StartNumbered(2);
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index, and the folders are named "0", "1" and so on. A folder each keeps links and leftovers
    // of one case away from the next.
    const fs::path at = dir / std::to_string(&target - targets);
    fs::create_directory(at);
    // The names typed are relative, so the case's folder must be the current one before the
    // command runs.
    fs::current_path(at);
    target.prepare(at);
    // The result isn't used: some cases end by themselves and others wait at a message, and each
    // check looks at the files or the row instead.
    Send(target.typed, target.keys);
    target.check(at);
    fs::current_path(dir);
  }
}

}  // namespace
