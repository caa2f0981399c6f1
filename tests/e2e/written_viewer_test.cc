// A viewer written by the installed packer for an author's own document, run in a pseudo-terminal
// from a folder it may not write, far from the source tree.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

namespace fs = std::filesystem;
using e2e::Row;
using e2e::Shows;
using e2e::Terminal;

constexpr const char* kSource =
    "@title My notes\n"
    "@info Written by an author of our own\n"
    "@text\n"
    "@section First steps\n"
    "Hello, {b}reader{/b}.\n"
    "@cells 1E: *3 4F:x*2\n"
    "@section Second thoughts\n"
    "The end.\n";

class WrittenViewer : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/viewer-written-XXXXXX";
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "work");
    std::ofstream(root_ / "work" / "mydoc.txt") << kSource;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_ / "readonly", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  // Runs the installed packer in the work folder; its exit code.
  int Pack(const std::string& arguments) const {
    const std::string command = "cd '" + (root_ / "work").string() + "' && '" VIEWER_INSTALL_DIR "/bin/docpack' " +
                                arguments + " >/dev/null 2>'" + (root_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Errors() const {
    std::ifstream in(root_ / "err");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes the byte into the header of the document that the packed program holds.
  void DamageHeader(const fs::path& program, int offset, char value) const {
    std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string marker = std::string("\x7F") + "viewer package slot: filled v1";
    // The marker is in the program's constants too: the slot is where the document's title follows.
    const std::string title = std::string(1, char(kTitle.size())) + std::string(kTitle);
    std::size_t slot = bytes.find(marker);
    while (slot != std::string::npos && bytes.compare(slot + kHeaderInSlot + kTitleOffset, title.size(), title) != 0) {
      slot = bytes.find(marker, slot + 1);
    }
    ASSERT_NE(slot, std::string::npos);
    file.clear();
    file.seekp(std::streamoff(slot + kHeaderInSlot + offset));
    file.put(value);
  }
  static constexpr std::size_t kHeaderInSlot = 32 + 128 * 7;  // behind the marker and the phrase table
  static constexpr std::size_t kTitleOffset = 10;
  static constexpr std::string_view kTitle = "My notes";
  fs::path root_;
};

TEST_F(WrittenViewer, ShowsTheAuthorsDocumentWithItsSectionsFromAFolderItMayNotWrite) {
  ASSERT_EQ(Pack("--viewer mine mydoc.txt"), 0) << Errors();
  fs::create_directory(root_ / "readonly");
  fs::rename(root_ / "work" / "mine", root_ / "readonly" / "mine");
  fs::remove_all(root_ / "work");  // the source is gone too
  fs::permissions(root_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec);

  Terminal t;
  ASSERT_TRUE(e2e::Start(t, (root_ / "readonly" / "mine").string(), {},
                         {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"}, (root_ / "readonly").string()));
  ASSERT_TRUE(Shows(t, "Second thoughts"));
  EXPECT_TRUE(Shows(t, "First steps"));
  e2e::Send(t, "\r");
  ASSERT_TRUE(Shows(t, "Hello, reader."));
  EXPECT_NE(Row(t, 1).find("My notes"), std::string::npos);
  e2e::Send(t, "i");
  ASSERT_TRUE(Shows(t, "Written by an author of our own"));
  e2e::Send(t, " ");  // closes the information window
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

// A program whose document was changed after packing (its colour scheme number made 19, or its line
// count 65535) is refused with a message and exit code 1, before the terminal is touched.
TEST_F(WrittenViewer, ADamagedDocumentIsRefusedBeforeTheTerminalIsTouched) {
  constexpr int kSchemeNumber = 2, kLineCountHigh = 2478;
  for (const int offset : {kSchemeNumber, kLineCountHigh}) {
    ASSERT_EQ(Pack("--viewer mine mydoc.txt"), 0) << Errors();
    DamageHeader(root_ / "work" / "mine", offset, '\xFF');
    Terminal t;
    ASSERT_TRUE(e2e::Start(t, (root_ / "work" / "mine").string(), {}, {"PATH=/usr/bin:/bin", "TERM=xterm-256color"},
                           (root_ / "work").string()));
    e2e::ExpectExitCode(t, 1);
    EXPECT_NE(t.transcript.find("the document in this program is damaged"), std::string::npos) << t.transcript;
    EXPECT_EQ(t.transcript.find('\x1b'), std::string::npos) << "the terminal was sent controls: " << t.transcript;
    termios now{};
    ASSERT_EQ(tcgetattr(t.master, &now), 0);
    EXPECT_EQ(now.c_lflag, t.termiosAtStart.c_lflag);
  }
}

TEST_F(WrittenViewer, WhatThePackerRefusesLeavesNoFile) {
  std::ofstream(root_ / "work" / "notours") << "just a file";
  std::string large = "@text\n";
  for (int n = 0; n < 17000; ++n) large += "x\n";
  std::ofstream(root_ / "work" / "large.txt") << large;
  struct Case {
    std::string arguments;
    std::string message;
  };
  for (const Case& c : {Case{"--viewer mine large.txt", "large.txt:"},
                        Case{"--viewer mine mydoc.txt --runtime none", "none: no runtime viewer here"},
                        Case{"--viewer mine mydoc.txt --runtime notours", "not a runtime viewer"},
                        Case{"--viewer mine missing.txt", "missing.txt: cannot read the source: No such file or directory"}}) {
    EXPECT_EQ(Pack(c.arguments), 1) << c.arguments;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.arguments << ": " << Errors();
    EXPECT_FALSE(fs::exists(root_ / "work" / "mine")) << c.arguments;
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_ / "work")) ++files;
  EXPECT_EQ(files, 3u) << "no temporary file is left";
}

// A viewer moved where it finds no HELP.DOC shows the help text written into it: the installed
// HELP.DOC that the packer finds, or the author's own; none with --no-help. A HELP.DOC found still
// wins over the text written in.
TEST_F(WrittenViewer, MovedAwayItShowsTheHelpWrittenInUnlessAHelpFileIsFound) {
  std::ofstream(root_ / "work" / "myhelp.txt") << "Mine:  the author's own help\r\n";
  struct Case {
    std::string options;
    std::string helpFileBeside;  // empty: none
    std::string shown;
  };
  for (const Case& c : {Case{"", "", "Move:       Up and Down a line"},
                        Case{"--help-text myhelp.txt", "", "Mine:  the author's own help"},
                        Case{"--no-help", "", "Cannot find HELP.DOC"},
                        Case{"--help-text myhelp.txt", "Found: the file beside", "Found: the file beside"}}) {
    ASSERT_EQ(Pack("--viewer mine mydoc.txt " + c.options), 0) << Errors();
    const fs::path away = root_ / "away";
    fs::create_directory(away);
    fs::rename(root_ / "work" / "mine", away / "mine");
    if (!c.helpFileBeside.empty()) std::ofstream(away / "HELP.DOC") << c.helpFileBeside << "\n";
    Terminal t;
    ASSERT_TRUE(e2e::Start(t, (away / "mine").string(), {}, {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"},
                           away.string()));
    ASSERT_TRUE(Shows(t, "Second thoughts")) << c.options;
    e2e::Send(t, "\r");
    ASSERT_TRUE(Shows(t, "Hello, reader.")) << c.options;
    e2e::Send(t, "h");
    EXPECT_TRUE(Shows(t, c.shown)) << c.options << "\n" << e2e::ScreenDump(t);
    e2e::Send(t, " ");
    e2e::Send(t, "q");
    e2e::ExpectExitCode(t, 0);
    fs::remove_all(away);
  }
}

// The installed bookview, started with no HELP.DOC along PATH or in the current folder, finds the
// help file where the install put it.
TEST(InstalledViewer, ShowsItsFirstScreenAndFindsTheInstalledHelp) {
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, VIEWER_INSTALL_DIR "/bin/bookview", {}, {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"},
                         "/"));
  ASSERT_TRUE(Shows(t, e2e::kMenuHint));
  e2e::Send(t, "c");
  ASSERT_TRUE(Shows(t, "F1, <M>enu, <I>nfo")) << "the top row offers help";
  e2e::Send(t, "h");
  ASSERT_TRUE(Shows(t, "Sections:   + the next section"));
  EXPECT_NE(Row(t, 1).find(" Help "), std::string::npos) << e2e::ScreenDump(t);
  e2e::Send(t, " ");
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

}  // namespace