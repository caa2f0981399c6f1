// Tests of the command line, environment lookup, file search along a directory list and full paths.
#include "harness.h"
#include "platform/pc/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless.h"
#include "platform/pc/dos.h"

namespace {

namespace fs = std::filesystem;

// A directory tree of its own, and the current directory put back afterwards.
class DirectoryTree : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    oldCurrent = fs::current_path();
    for (const char* dir : {"empty", "lower", "mixed", "both", "HELP.DOC", "holder/HELP.DOC"}) {
      fs::create_directories(root / dir);
    }
    for (const char* file : {"lower/help.doc", "mixed/Help.Doc", "both/help.doc", "both/HELP.DOC", "plain"}) {
      std::ofstream(root / file) << "text\n";
    }
  }
  void TearDown() override {
    fs::current_path(oldCurrent);
  }

  std::string Dir(const char* name) const { return (root / name).string(); }

  harness::ScratchDir scratch{"search"};
  const fs::path& root = scratch.path;
  fs::path oldCurrent;
};

TEST_F(DirectoryTree, FirstHitInListOrderComparedCaseBlind) {
  const std::string list = Dir("empty") + ":" + Dir("plain") + ":" + Dir("missing") + ":" + Dir("holder") + ":" +
                           Dir("mixed") + ":" + Dir("lower");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", list), Dir("mixed/Help.Doc"));
  EXPECT_EQ(dos::FileSearch("help.doc", Dir("lower") + ":" + Dir("mixed")), Dir("lower/help.doc"));
  EXPECT_EQ(dos::FileSearch("Help.DOC", Dir("empty") + ":" + Dir("lower") + "/"), Dir("lower/help.doc"));
}

TEST_F(DirectoryTree, ExactSpellingWinsThenNameOrder) {
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("mixed") + ":" + Dir("both")), Dir("both/HELP.DOC"));
  EXPECT_EQ(dos::FileSearch("help.doc", Dir("both")), Dir("both/help.doc"));
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("both")), Dir("both/HELP.DOC"));
  EXPECT_EQ(dos::FileSearch("Help.doc", Dir("both")), Dir("both/HELP.DOC"));
  // The first step alone finds the exact spelling only.
  EXPECT_EQ(dos::FileSearchExactly("HELP.DOC", Dir("mixed") + ":" + Dir("both")), Dir("both/HELP.DOC"));
  EXPECT_EQ(dos::FileSearchExactly("HELP.DOC", Dir("mixed") + ":" + Dir("lower")), "");
}

TEST_F(DirectoryTree, DirectoriesNeverMatch) {
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("holder") + ":" + root.string()), "");
  EXPECT_EQ(dos::FileSearch("lower", root.string()), "");
  EXPECT_EQ(dos::FileSearch("plain", root.string()), Dir("plain"));
}

// A FIFO or a device under the name (a link to /dev/zero) is passed over, and looking at it never
// waits for a writer.
TEST_F(DirectoryTree, OnlyRegularFilesCount) {
  for (const char* dir : {"fifo", "device", "linked", "real"}) fs::create_directory(root / dir);
  ASSERT_EQ(mkfifo((root / "fifo" / "HELP.DOC").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root / "device" / "HELP.DOC");
  std::ofstream(root / "real" / "notes") << "text\n";
  fs::create_symlink("../real/notes", root / "linked" / "HELP.DOC");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("fifo") + ":" + Dir("device")), "");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("fifo") + ":" + Dir("device") + ":" + Dir("linked")), Dir("linked/HELP.DOC"));
}

TEST_F(DirectoryTree, AnEmptyEntryIsTheCurrentDirectory) {
  fs::current_path(root / "mixed");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", ""), "./Help.Doc");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", Dir("empty") + ":"), "./Help.Doc");
  EXPECT_EQ(dos::FileSearch("HELP.DOC", ".:" + Dir("lower")), "./Help.Doc");
  EXPECT_EQ(dos::ExpandPath(dos::FileSearch("HELP.DOC", ".")), Dir("mixed/Help.Doc"));
  EXPECT_EQ(dos::FileSearch("", "."), "");
}

TEST_F(DirectoryTree, ExpandPathGivesAnAbsoluteNormalPath) {
  fs::current_path(root);
  EXPECT_EQ(dos::ExpandPath("mixed/../lower/./help.doc"), Dir("lower/help.doc"));
  EXPECT_EQ(dos::ExpandPath(""), root.string());
  EXPECT_EQ(dos::ExpandPath("."), root.string());
  EXPECT_EQ(dos::ExpandPath("/usr//lib/../share/"), "/usr/share");
  EXPECT_EQ(dos::ExpandPath("/"), "/");
}

TEST(Environment, VariablesMatchOnlyTheirExactName) {
  headless::Reset();
  setenv("VIEWER_TEST_ONE", "upper", 1);
  EXPECT_EQ(dos::GetEnv("viewer_test_one"), "");
  EXPECT_EQ(dos::GetEnv("Viewer_Test_One"), "");
  EXPECT_EQ(dos::GetEnv("VIEWER_TEST_ONE"), "upper");
  setenv("viewer_test_one", "lower", 1);
  EXPECT_EQ(dos::GetEnv("viewer_test_one"), "lower");
  EXPECT_EQ(dos::GetEnv("VIEWER_TEST_ONE"), "upper");
  EXPECT_EQ(dos::GetEnv("VIEWER_TEST_ABSENT"), "");
  EXPECT_EQ(dos::GetEnv("VIEWER_TEST_ON"), "");
  unsetenv("VIEWER_TEST_ONE");
  unsetenv("viewer_test_one");
}

TEST(CommandLine, ParametersCountFromOne) {
  headless::Reset();
  EXPECT_EQ(dos::ParamCount(), 0);
  headless::SetArgs({"12", "two words"});
  EXPECT_EQ(dos::ParamCount(), 2);
  EXPECT_EQ(dos::ParamStr(1), "12");
  EXPECT_EQ(dos::ParamStr(2), "two words");
  EXPECT_EQ(dos::ParamStr(3), "");
  EXPECT_EQ(dos::ParamStr(-1), "");
  char program[] = "/opt/bookview";
  char first[] = "5";
  char* argv[] = {program, first, nullptr};
  dos::SetCommandLine(2, argv);
  EXPECT_EQ(dos::ParamCount(), 1);
  EXPECT_EQ(dos::ParamStr(0), "/opt/bookview");
  EXPECT_EQ(dos::ParamStr(1), "5");
  headless::Reset();
  EXPECT_EQ(dos::ParamCount(), 0);
  EXPECT_EQ(dos::ParamStr(0), "");
}

}  // namespace

// Programs along a PATH: "bin" holds ls and a directory called tool, "other" an LS that may not
// be executed, and the current directory a program of its own.
class ProgramTree : public testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::create_directories(root / "bin" / "tool");
    fs::create_directories(root / "other");
    MakeFile("bin/ls", fs::perms::owner_all);
    MakeFile("other/LS", fs::perms::owner_read | fs::perms::owner_write);
    MakeFile("planted", fs::perms::owner_all);
    fs::current_path(root);
  }
  void TearDown() override { fs::current_path(previous); }

  void MakeFile(const char* name, fs::perms perms) {
    std::ofstream(root / name) << "#!/bin/sh\n";
    fs::permissions(root / name, perms);
  }
  std::string Dir(const char* name) const { return (root / name).string(); }

  harness::ScratchDir scratch{"programs"};
  const fs::path& root = scratch.path;
  fs::path previous;
};

TEST_F(ProgramTree, OnlyExecutableFilesAlongTheListCount) {
  struct Case {
    std::string name;
    std::string dirList;
    std::string found;
  };
  const std::vector<Case> cases{
      {"LS", Dir("other") + ":" + Dir("bin"), Dir("bin/ls")},  // case-blind; the LS we may not run skipped
      {"ls", Dir("bin"), Dir("bin/ls")},
      {"tool", Dir("bin"), ""},                                 // a directory
      {"planted", Dir("bin"), ""},                              // the current directory is not on the list
      {"planted", "", ""},
      {"planted", Dir("bin") + ":", "./planted"},               // an empty entry is the current directory
      {"PLANTED", Dir("bin") + ":.", "./planted"},
      {"./planted", Dir("bin"), "./planted"},                   // a path is taken as written
      {Dir("other/LS"), Dir("bin"), ""},
      {Dir("bin/tool"), Dir("bin"), ""},
      {"bin/ls", Dir("other"), "bin/ls"},
      {"", Dir("bin"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::ProgramSearch(c.name, c.dirList), c.found) << c.name << " in " << c.dirList;
}

// Only ":" separates the folders: a ";" belongs to the folder's name, so that "bin;" is no empty
// entry (the current directory) and "/opt/my;stuff" does not search the relative folder "stuff".
// An empty entry, first, last or between two ":", is the current directory.
TEST_F(ProgramTree, OnlyAColonSeparatesTheFoldersOfTheList) {
  fs::create_directories(root / "stuff");
  fs::create_directories(root / "my;stuff");
  MakeFile("stuff/probe", fs::perms::owner_all);
  MakeFile("my;stuff/tool2", fs::perms::owner_all);
  struct Case {
    std::string name;
    std::string dirList;
    std::string found;
  };
  const std::vector<Case> cases{
      {"planted", Dir("bin") + ";", ""},
      {"planted", ";" + Dir("bin"), ""},
      {"probe", Dir("my") + ";stuff:" + Dir("bin"), ""},
      {"ls", Dir("my") + ";stuff:" + Dir("bin"), Dir("bin/ls")},
      {"ls", Dir("other") + ";" + Dir("bin"), ""},
      {"tool2", Dir("my;stuff") + ":" + Dir("bin"), Dir("my;stuff/tool2")},
      {"planted", ":" + Dir("bin"), "./planted"},
      {"planted", Dir("other") + "::" + Dir("bin"), "./planted"},
      {"planted", ":", "./planted"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::ProgramSearch(c.name, c.dirList), c.found) << c.name << " in " << c.dirList;
  EXPECT_EQ(dos::FileSearch("probe", "stuff;" + Dir("bin")), "");
  EXPECT_EQ(dos::FileSearch("probe", Dir("bin") + ":stuff"), "stuff/probe");
}
