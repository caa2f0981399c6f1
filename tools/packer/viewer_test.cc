// Tests of viewer programs written by the packer: the slot found and filled, what is refused, and
// that nothing is left behind when a program cannot be written.
#include "packer/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/format.h"
#include "packer/cli.h"
#include "packer_testing.h"

namespace packer::viewer {
namespace {

namespace fs = std::filesystem;

// A runtime of bytes around one empty slot, as a linker lays out the program's data.
std::vector<char> FakeRuntime(std::size_t before = 1000, std::size_t after = 500) {
  std::vector<char> bytes(before, 'a');
  const document::PackageSlot empty{document::kEmptySlotMarker, {}, {}, {}};
  const char* slot = reinterpret_cast<const char*>(&empty);
  bytes.insert(bytes.end(), slot, slot + sizeof empty);
  bytes.insert(bytes.end(), after, 'z');
  return bytes;
}

class ViewerFiles : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string WriteRuntime(const std::vector<char>& bytes) {
    return Write("runtime", std::string(bytes.begin(), bytes.end()));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir = fs::temp_directory_path() / ("packer-viewer-" + std::to_string(getpid()));
};

TEST_F(ViewerFiles, TheSlotIsFilledWithTheDocumentAndItsOwnPhrasesAndTheRestIsKept) {
  const std::string runtime = WriteRuntime(FakeRuntime());
  const std::string source = Write("mine.txt", "@title Mine\n@text\nHello there, hello there\n");
  const std::string program = (dir / "mine").string();
  const std::string report = WriteViewer(program, source, runtime);
  EXPECT_NE(report.find("mine written; " + source + ": 1 line, "), std::string::npos) << report;

  std::ifstream in(program, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), FakeRuntime().size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 1000), std::string(1000, 'a'));
  EXPECT_EQ(std::string(bytes.end() - 500, bytes.end()), std::string(500, 'z'));
  document::PackageSlot slot;
  std::memcpy(&slot, bytes.data() + 1000, sizeof slot);
  EXPECT_EQ(slot.marker, document::kFilledSlotMarker);
  EXPECT_EQ(slot.header[document::offset::title], 4) << "the title's length";
  EXPECT_NE(slot.phrases[0][0], 0) << "a phrase table of its own";
  struct stat info {};
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"mine", "mine.txt", "runtime"}));
}

TEST_F(ViewerFiles, WhatIsRefusedLeavesNoFile) {
  const std::string good = Write("good.txt", "@text\nLine\n");
  std::string tooLarge = "@text\n";
  for (int n = 0; n < 17000; ++n) tooLarge += "x\n";
  const std::string large = Write("large.txt", tooLarge);
  std::vector<char> twoSlots = FakeRuntime();
  const std::vector<char> second = FakeRuntime(10, 10);
  twoSlots.insert(twoSlots.end(), second.begin(), second.end());
  std::vector<char> cut = FakeRuntime(100, 0);
  cut.resize(cut.size() - 10);
  struct Case {
    std::string name;
    std::vector<char> runtime;
    std::string source;
    std::string message;
  };
  for (const Case& c : {Case{"not ours", std::vector<char>(5000, 'q'), good, "not a runtime viewer"},
                        Case{"two slots", twoSlots, good, "not a runtime viewer"},
                        Case{"slot cut off", cut, good, "not a runtime viewer"},
                        Case{"too large", FakeRuntime(), large, "large.txt:"}}) {
    const std::string runtime = WriteRuntime(c.runtime);
    try {
      WriteViewer((dir / "out").string(), c.source, runtime);
      ADD_FAILURE() << c.name << ": written";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_EQ(Files().size(), 3u) << c.name << ": no temporary file is left";
  }
}

TEST_F(ViewerFiles, TheRuntimeIsTheOneGivenElseTheFirstPlaceThatHoldsOne) {
  const std::string first = (dir / "first").string();
  const std::string second = Write("second", "x");
  EXPECT_EQ(FindRuntime("", {first, second}), second);
  Write("first", "x");
  EXPECT_EQ(FindRuntime("", {first, second}), first);
  EXPECT_EQ(FindRuntime(second, {first}), second);
  EXPECT_THROW(FindRuntime((dir / "none").string(), {first}), PackError) << "a runtime given must be there";
  try {
    FindRuntime("", {(dir / "a").string(), (dir / "b").string()});
    ADD_FAILURE() << "found";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("--runtime"), std::string::npos) << e.what();
  }
}

TEST(ViewerCommandLine, UsageHelpAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"--viewer", "only-one"}, {}, out, err), cli::kUsageError);
  EXPECT_NE(err.str().find("docpack --viewer PROGRAM SOURCE"), std::string::npos);
  EXPECT_EQ(cli::Run({"--viewer", "a", "b", "--runtime"}, {}, out, err), cli::kUsageError);
  EXPECT_EQ(cli::Run({"--help"}, {}, out, err), 0);
  EXPECT_NE(out.str().find("--runtime RUNTIME"), std::string::npos);
  out.str("");
  EXPECT_EQ(cli::Run({"--version"}, {}, out, err), 0);
  EXPECT_EQ(out.str().rfind("docpack ", 0), 0u);
}

}  // namespace
}  // namespace packer::viewer
