// Tests of viewer programs written by the packer: the slot found and filled, what is refused, and
// that nothing is left behind when a program cannot be written.
#include "packer/viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "document/format.h"
#include "packer/cli.h"
#include "packer_testing.h"

namespace packer::viewer {
namespace {

namespace fs = std::filesystem;

// The bytes of address space that this process has mapped.
rlim_t AddressSpaceInUse() {
  // The file is read word by word, so the number after "VmSize:" is the next thing in the stream.
  // The kernel gives it in kilobytes: a line "VmSize: 5000 kB" comes back as 5120000 bytes.
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmSize:") {
      rlim_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  // Reached when the field is not found or the file cannot be opened. A limit built on this 0
  // would then leave no allowance for what is already mapped.
  return 0;
}

// A runtime of bytes around one empty slot, as a linker lays out the program's data.
std::vector<char> FakeRuntime(std::size_t before = 1000, std::size_t after = 500) {
  // With the defaults the slot starts at offset 1000 and 500 bytes follow it. Tests that read a
  // slot back count on these numbers, so they must change together.
  std::vector<char> bytes(before, 'a');
  const document::PackageSlot empty{document::kEmptySlotMarker, {}, {}, {}};
  // The slot goes in as its raw object representation, padding included, because that is how it
  // would lie in a program file.
  const char* slot = reinterpret_cast<const char*>(&empty);
  bytes.insert(bytes.end(), slot, slot + sizeof empty);
  bytes.insert(bytes.end(), after, 'z');
  return bytes;
}

// Gives each test a fresh directory of its own and removes it with all it holds afterwards. Tests
// can therefore count the files in it to show that a refused program left nothing behind.
class ViewerFiles : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before its path is returned. An existing file of the same name is
    // replaced. Binary mode keeps every byte as given.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string WriteRuntime(const std::vector<char>& bytes) {
    // The name is fixed, so a second call replaces the runtime of the first. Loops that write one
    // runtime for each case rely on this to keep the number of files steady.
    return Write("runtime", std::string(bytes.begin(), bytes.end()));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to be comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The process number keeps test programs that run at the same time out of each other's
  // directories.
  fs::path dir = fs::temp_directory_path() / ("packer-viewer-" + std::to_string(getpid()));
};

TEST_F(ViewerFiles, TheSlotIsFilledWithTheDocumentAndItsOwnPhrasesAndTheRestIsKept) {
  const std::string runtime = WriteRuntime(FakeRuntime());
  const std::string source = Write("mine.txt", "@title Mine\n@text\nHello there, hello there\n");
  const std::string program = (dir / "mine").string();
  const std::string report = WriteViewer(program, source, runtime).report;
  EXPECT_NE(report.find("mine written; " + source + ": 1 line, "), std::string::npos) << report;

  std::ifstream in(program, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Filling overwrites the slot in place. A runtime that grew or shrank would have everything
  // behind the slot at the wrong offset.
  ASSERT_EQ(bytes.size(), FakeRuntime().size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 1000), std::string(1000, 'a'));
  EXPECT_EQ(std::string(bytes.end() - 500, bytes.end()), std::string(500, 'z'));
  document::PackageSlot slot;
  // Copied out rather than read through a cast pointer, since offset 1000 of a character buffer
  // need not be aligned for the slot's type.
  std::memcpy(&slot, bytes.data() + 1000, sizeof slot);
  EXPECT_EQ(slot.marker, document::kFilledSlotMarker);
  EXPECT_EQ(slot.header[document::offset::title], 4) << "the title's length";
  // The fake runtime's phrases started as zeros, so a first byte other than zero can only have
  // come from the packer.
  EXPECT_NE(slot.phrases[0][0], 0) << "a phrase table of its own";
  struct stat info {};
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  // The mask drops the file type bits that stat puts in the same field, leaving the permissions
  // alone.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // The listing also shows that the file written first under another name is gone once it has been
  // renamed.
  EXPECT_EQ(Files(), (std::vector<std::string>{"mine", "mine.txt", "runtime"}));
}

TEST_F(ViewerFiles, WhatIsRefusedLeavesNoFile) {
  const std::string good = Write("good.txt", "@text\nLine\n");
  std::string tooLarge = "@text\n";
  // Each line takes two bytes, so the source comes to 6 + 17000 * 2 = 34006 bytes. It is refused
  // for its content, with a message that starts from the source's name, while the runtime is a
  // good one.
  for (int n = 0; n < 17000; ++n) tooLarge += "x\n";
  const std::string large = Write("large.txt", tooLarge);
  std::vector<char> twoSlots = FakeRuntime();
  const std::vector<char> second = FakeRuntime(10, 10);
  // The second slot is complete too and lies 10 bytes behind the end of the first runtime. Taking
  // the first match would fill one slot and leave the other empty, so the writer has to look for a
  // second.
  twoSlots.insert(twoSlots.end(), second.begin(), second.end());
  std::vector<char> cut = FakeRuntime(100, 0);
  // No bytes follow the slot here, so cutting 10 off the end shortens the slot itself while its
  // marker at the front stays whole. Finding the marker is not enough: the full slot must fit in
  // the file.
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
    // Each round overwrites the same file, so the directory holds good.txt, large.txt and runtime
    // throughout, the three files counted below.
    const std::string runtime = WriteRuntime(c.runtime);
    try {
      WriteViewer((dir / "out").string(), c.source, runtime);
      // Reached only when nothing was thrown; the name tells which case was wrongly accepted.
      ADD_FAILURE() << c.name << ": written";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_EQ(Files().size(), 3u) << c.name << ": no temporary file is left";
  }
}

// The program named so that it is one of the files it is made from or with: by the same name,
// through a symbolic link or a hard link.
TEST_F(ViewerFiles, AProgramThatIsItsSourceItsRuntimeOrThePackerIsRefusedAndNothingIsWritten) {
  const std::string runtime = WriteRuntime(FakeRuntime());
  const std::string source = Write("doc.txt", "@text\nLine\n");
  fs::create_symlink(runtime, dir / "runtime-link");
  // A hard link has no target path to follow, so comparing resolved names would miss it. Only the
  // identity of the file itself shows that both names mean the same one.
  fs::create_hard_link(source, dir / "doc-link.txt");
  // The command line runs inside this process, so the packer's own file is the test program here,
  // and this link leads to it.
  fs::create_symlink(kOwnFile, dir / "packer-link");
  const struct {
    std::string program;
    std::string message;
  } cases[] = {
      {runtime, "is the same file as the runtime viewer"},
      {source, "is the same file as the source"},
      {(dir / "runtime-link").string(), "is the same file as the runtime viewer"},
      {(dir / "doc-link.txt").string(), "is the same file as the source"},
      {(dir / "packer-link").string(), "is the same file as the packer itself"},
  };
  for (const auto& c : cases) {
    // Listed anew for each case, just before the run, so that the comparison below covers that run
    // alone.
    const std::vector<std::string> before = Files();
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run({"--viewer", c.program, source, "--runtime", runtime}, {}, out, err), cli::kBadSource) << c.program;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the program's name and the reason. The same form is used for the
    // other messages.
    EXPECT_EQ(err.str().rfind(c.program + ": " + c.message, 0), 0u) << err.str();
    EXPECT_EQ(Files(), before) << c.program << ": no file written or left";
    // Renaming a finished file onto a link would replace the link and leave its target alone. The
    // links are therefore checked themselves, with symlink_status, which does not follow them.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "runtime-link")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "packer-link")));
  }
  std::ifstream in(runtime, std::ios::binary);
  // The names in the directory could stay the same while the content changed, so the runtime's
  // bytes are compared as well.
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), FakeRuntime());
  std::ostringstream out, err;
  // The same source and runtime with a name of its own succeed, which shows that the refusals
  // above came from the program's name and not from the inputs.
  EXPECT_EQ(cli::Run({"--viewer", (dir / "mine").string(), source, "--runtime", runtime}, {}, out, err), 0) << err.str();
}

// A viewer's source is read as an author's: its warnings go to standard error, its program lines
// are checked.
TEST_F(ViewerFiles, TheSourceIsCheckedAndWarnedAboutAsAnAuthorsSource) {
  const std::string runtime = WriteRuntime(FakeRuntime());
  const std::string program = (dir / "mine").string();
  const std::string folded = Write("folded.txt", "@text\nLine\nit’s\n");
  std::ostringstream out, err;
  // Without --no-help the run would add a message that no help text was found, and the exact
  // comparison of standard error below would fail.
  ASSERT_EQ(cli::Run({"--viewer", program, folded, "--runtime", runtime, "--no-help"}, {}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), folded + ":3: warning: '’' (U+2019) written as ''', its nearest form in code page 437"
                                " (here and wherever it comes again)\n");
  EXPECT_EQ(out.str().rfind(program + " written; ", 0), 0u) << out.str();
  // Removed so that the last check of this test speaks of the second run; the program from the
  // first would otherwise still be there.
  fs::remove(program);
  const std::string unknown = Write("unknown.txt", "@text\nLine\n[X -Q:date]Date\n");
  // Emptied because the next check looks at the start of the text, where the first run's warning
  // would still stand.
  err.str("");
  EXPECT_EQ(cli::Run({"--viewer", program, unknown, "--runtime", runtime, "--no-help"}, {}, out, err), cli::kBadSource);
  EXPECT_EQ(err.str().rfind(unknown + ":3: unknown option '-Q'", 0), 0u) << err.str();
  EXPECT_FALSE(fs::exists(program));
}

// A document that would pack, `bytes` long (at least 15) with a comment at its end.
std::string SourceOfSize(std::size_t bytes) {
  // The opening is 6 + 5 + 2 = 13 bytes. The resize pads the comment to one byte short of the size
  // and the line end completes it: for 15 bytes, one 'c' is added to make 14, then the newline. A
  // size under 14 would cut into the opening instead.
  std::string text = "@text\nLine\n@#";
  text.resize(bytes - 1, 'c');
  return text + '\n';
}

// A source fed through a pipe by a child process: SourceOfSize(bytes).
class PipedSource {
 public:
  PipedSource(const fs::path& fifo, std::size_t bytes) : path(fifo.string()) {
    // The pipe must exist before the fork, so that the child and the reader in the parent both
    // find it by name.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    child = fork();
    // The parent returns at once with the child's number; everything below runs in the child only.
    if (child != 0) return;
    // If the reader stops early, as it may once the bound is passed, the next write raises this
    // signal. The default action then ends the child, even where the parent had been ignoring the
    // signal.
    signal(SIGPIPE, SIG_DFL);
    // Opening a pipe for writing blocks until someone opens it for reading, so the child waits
    // here until the packer reaches this source.
    const int fd = open(path.c_str(), O_WRONLY);
    const std::string text = SourceOfSize(bytes);
    for (std::size_t done = 0; fd >= 0 && done < text.size();) {
      // A write to a pipe may take fewer bytes than offered, so the loop goes on from where the
      // last one stopped.
      const ssize_t count = write(fd, text.data() + done, text.size() - done);
      if (count <= 0) break;
      done += std::size_t(count);
    }
    // Ends the child without running exit handlers or flushing buffers copied from the parent.
    // Returning instead would let a second copy of the test run on.
    _exit(0);
  }
  ~PipedSource() {
    // The child may still be blocked in open or write if nobody read to the end, and waiting
    // without ending it first could hang. If it has already finished, its number stays reserved
    // until the wait below collects it.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  std::string path;

 private:
  // The writer's process number in the parent; 0 in the child itself, which leaves before the
  // destructor could use it.
  pid_t child;
};

// A file that holds nothing but a size; its bytes read as zeros and take no room on the disk.
std::string SparseFile(const fs::path& path, std::size_t bytes) {
  // Creates the file empty, since resize_file works only on one that exists.
  std::ofstream{path};
  fs::resize_file(path, bytes);
  return path.string();
}

TEST_F(ViewerFiles, ASourceOrARuntimeLargerThanItsBoundIsRefusedByName) {
  const std::string runtime = WriteRuntime(FakeRuntime());
  // Exactly at the bound, which is still accepted; the next file is one byte longer and is
  // refused. The pair pins down the edge.
  const std::string atBound = Write("at-bound.txt", SourceOfSize(kMaxSourceBytes));
  const std::string overBound = Write("over-bound.txt", SourceOfSize(kMaxSourceBytes + 1));
  // A pipe does not report its length in advance, so the bound has to hold while the bytes are
  // being read. Its content can be read only once, so it serves a single case.
  const PipedSource piped(dir / "piped.txt", kMaxSourceBytes + 1);
  const std::string hugeRuntime = SparseFile(dir / "huge-runtime", kMaxRuntimeBytes + 1);
  const std::string none = (dir / "none.txt").string();
  const struct {
    std::string source;
    std::string runtime;
    std::string message;  // empty: written
  } cases[] = {
      {atBound, runtime, ""},
      {overBound, runtime, overBound + ": the source is larger than " + std::to_string(kMaxSourceBytes) + " bytes"},
      {piped.path, runtime, piped.path + ": the source is larger than "},
      {atBound, hugeRuntime, hugeRuntime + ": the runtime is larger than " + std::to_string(kMaxRuntimeBytes) + " bytes"},
      {none, runtime, none + ": cannot read the source: No such file or directory"},
      {dir.string(), runtime, dir.string() + ": cannot read the source: Is a directory"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    const std::string program = (dir / "out").string();
    const int code = cli::Run({"--viewer", program, c.source, "--runtime", c.runtime}, {}, out, err);
    if (c.message.empty()) {
      EXPECT_EQ(code, 0) << c.source << ": " << err.str();
      // The next cases use the same program name and expect it not to exist.
      fs::remove(program);
      continue;
    }
    EXPECT_EQ(code, cli::kBadSource) << c.source;
    EXPECT_EQ(err.str().rfind(c.message, 0), 0u) << err.str();
    EXPECT_FALSE(fs::exists(program)) << c.source;
  }
}

// Memory that runs out while the runtime is read is told as a failure, not an abort.
TEST_F(ViewerFiles, MemoryThatRunsOutIsAFailureWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the program itself when memory runs out";
#endif
  // One byte under the bound, so the runtime is not refused for its size and the reading itself
  // has to run out of memory.
  const std::string runtime = SparseFile(dir / "large-runtime", kMaxRuntimeBytes - 1);
  const std::string source = Write("doc.txt", "@text\nLine\n");
  const std::string program = (dir / "out").string();
  // Room for everything but the runtime's bytes.
  const auto runWithLittleRoom = [&] {
    // The allowance above what is already mapped is half the bound, 128 MiB, while the runtime
    // needs nearly 256 MiB. The present use is measured inside the function, so it is that of the
    // process being limited.
    const rlimit room{AddressSpaceInUse() + kMaxRuntimeBytes / 2, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &room);
    std::ostringstream out;
    // Errors go to the real standard error because that is what the exit check below matches its
    // text against. The exit status carries the command's result out of the process.
    std::exit(cli::Run({"--viewer", program, source, "--runtime", runtime}, {}, out, std::cerr));
  };
  // The statement runs in a child process, so the lowered limit ends with it and does not touch
  // the tests that follow.
  EXPECT_EXIT(runWithLittleRoom(), testing::ExitedWithCode(cli::kBadSource), "docpack: not enough memory");
  EXPECT_FALSE(fs::exists(program));
}

TEST_F(ViewerFiles, TheRuntimeIsTheOneGivenElseTheFirstPlaceThatHoldsOne) {
  const std::string first = (dir / "first").string();
  const std::string second = Write("second", "x");
  // An empty name means that no runtime was given. The first place does not exist yet, so the
  // search passes over it.
  EXPECT_EQ(FindRuntime("", {first, second}), second);
  Write("first", "x");
  EXPECT_EQ(FindRuntime("", {first, second}), first);
  EXPECT_EQ(FindRuntime(second, {first}), second);
  // The first place holds a file by now, so falling back to the places would succeed here. The
  // throw shows that a missing runtime given by name is not silently replaced by another.
  EXPECT_THROW(FindRuntime((dir / "none").string(), {first}), PackError) << "a runtime given must be there";
  try {
    FindRuntime("", {(dir / "a").string(), (dir / "b").string()});
    ADD_FAILURE() << "found";
  } catch (const PackError& e) {
    // The message has to name the option by which the author can point to a runtime.
    EXPECT_NE(std::string(e.what()).find("--runtime"), std::string::npos) << e.what();
  }
}

TEST(ViewerCommandLine, UsageHelpAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"--viewer", "only-one"}, {}, out, err), cli::kUsageError);
  EXPECT_NE(err.str().find("docpack --viewer PROGRAM SOURCE"), std::string::npos);
  // The option comes last with no value behind it, which must be a usage error and not a read past
  // the arguments.
  EXPECT_EQ(cli::Run({"--viewer", "a", "b", "--runtime"}, {}, out, err), cli::kUsageError);
  EXPECT_EQ(cli::Run({"--help"}, {}, out, err), 0);
  EXPECT_NE(out.str().find("--runtime RUNTIME"), std::string::npos);
  // Emptied so that the version is looked for at the start of its own output, not behind the help
  // printed before.
  out.str("");
  EXPECT_EQ(cli::Run({"--version"}, {}, out, err), 0);
  EXPECT_EQ(out.str().rfind("docpack ", 0), 0u);
}

// A runtime with an empty help slot behind its package slot, as the runtime viewer has one.
std::vector<char> FakeRuntimeWithHelpSlot(int helpSlots = 1) {
  std::vector<char> bytes = FakeRuntime();
  const auto empty = std::make_unique<document::HelpSlot>(document::HelpSlot{document::kEmptyHelpSlotMarker, 0, {}});
  const char* slot = reinterpret_cast<const char*>(empty.get());
  for (int n = 0; n < helpSlots; ++n) {
    // The first help slot starts exactly where the plain fake runtime ends. HelpSlotOfProgram
    // finds it by that offset, so nothing may be put in between.
    bytes.insert(bytes.end(), slot, slot + sizeof *empty);
    bytes.insert(bytes.end(), 300, 'h');
  }
  return bytes;
}

// The help slot of the program written, read back from its file.
std::unique_ptr<document::HelpSlot> HelpSlotOfProgram(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto slot = std::make_unique<document::HelpSlot>();
  const std::size_t at = FakeRuntime().size();
  // A program that is missing or too short leaves the slot as it was created, so the checks in the
  // tests judge that instead of reading past the end of the bytes.
  if (bytes.size() >= at + sizeof *slot) std::memcpy(slot.get(), bytes.data() + at, sizeof *slot);
  return slot;
}

// The help text goes into the slot as the file's bytes, whatever they are, up to a full slot; a
// viewer written without one keeps the empty slot, which it was given.
TEST_F(ViewerFiles, TheHelpSlotHoldsTheHelpTextAsItIs) {
  const std::string runtime = WriteRuntime(FakeRuntimeWithHelpSlot());
  const std::string source = Write("mine.txt", "@text\nHello\n");
  const std::string program = (dir / "mine").string();
  struct Case {
    const char* name;
    std::optional<std::string> text;
  };
  // The second text holds a carriage return, the byte 0x1A and a byte that is not valid UTF-8, so
  // any conversion of line ends, stop at an end-of-file character or decoding would show.
  for (const Case& c : {Case{"none", std::nullopt}, Case{"lines", "Keys: move\r\nMore: \x1a\xff\n"},
                        Case{"empty", ""}, Case{"a full slot", std::string(document::kHelpTextBytes, 'x')}}) {
    std::optional<std::string> helpFile;
    // An empty text still makes a file and must give a filled slot of length 0. Only the case
    // without a text passes no file and keeps the slot empty.
    if (c.text) helpFile = Write("help.txt", *c.text);
    const std::string report = WriteViewer(program, source, runtime, helpFile).report;
    const auto slot = HelpSlotOfProgram(program);
    if (!c.text) {
      EXPECT_EQ(slot->marker, document::kEmptyHelpSlotMarker) << c.name;
      EXPECT_EQ(slot->length, 0u) << c.name;
      EXPECT_EQ(report.find("help text"), std::string::npos) << report;
      continue;
    }
    EXPECT_EQ(slot->marker, document::kFilledHelpSlotMarker) << c.name;
    // Stops the test on a wrong length, because the next line reads that many bytes from the slot.
    ASSERT_EQ(slot->length, c.text->size()) << c.name;
    // Built from pointer and length, since the text may contain any byte and a full slot has no
    // room for a terminator.
    EXPECT_EQ(std::string(slot->text.data(), slot->length), *c.text) << c.name;
    EXPECT_NE(report.find("with the help text " + *helpFile + " (" + std::to_string(c.text->size()) + " bytes)"),
              std::string::npos)
        << report;
  }
}

TEST_F(ViewerFiles, AHelpTextThatDoesNotFitOrHasNoSlotIsRefusedAndNothingIsWritten) {
  const std::string source = Write("mine.txt", "@text\nHello\n");
  const std::string help = Write("help.txt", "Keys: move\n");
  struct Case {
    const char* name;
    std::vector<char> runtime;
    std::string helpFile;
    std::string message;
  };
  // The list is built before the first round, so large.txt exists through all of them. A runtime
  // with no help slot and one with two give the same message, as neither has exactly one to fill.
  for (const Case& c : {Case{"too large", FakeRuntimeWithHelpSlot(),
                             Write("large.txt", std::string(document::kHelpTextBytes + 1, 'x')),
                             "large.txt: the help text is larger than 16384 bytes"},
                        Case{"missing", FakeRuntimeWithHelpSlot(), (dir / "missing.txt").string(),
                             "missing.txt: cannot read the help text"},
                        Case{"no help slot", FakeRuntime(), help, "no empty help slot"},
                        Case{"two help slots", FakeRuntimeWithHelpSlot(2), help, "no empty help slot"}}) {
    const std::string runtime = WriteRuntime(c.runtime);
    // Counted after the runtime is written, because the first round adds that file; counting
    // earlier would make the round look as if something had been left behind.
    const std::size_t files = Files().size();
    try {
      WriteViewer((dir / "out").string(), source, runtime, c.helpFile);
      ADD_FAILURE() << c.name << ": written";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    EXPECT_EQ(Files().size(), files) << c.name << ": no temporary file is left";
  }
}

// The help options of --viewer: the text named, the first of the places that holds one, or none.
TEST_F(ViewerFiles, TheHelpTextIsTheOneNamedElseTheFirstPlaceThatHoldsOneElseNone) {
  const std::string runtime = WriteRuntime(FakeRuntimeWithHelpSlot());
  Write("mine.txt", "@text\nHello\n");
  const std::string named = Write("named.txt", "named\n"), found = Write("HELP.DOC", "found\n");
  // The runtime comes from the places here, so the first cases need no --runtime. The first help
  // place lies in a folder that does not exist and must be passed over for the second.
  const cli::Places places{{runtime}, {(dir / "missing" / "HELP.DOC").string(), found}};
  const std::string program = (dir / "mine").string(), source = (dir / "mine.txt").string();
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> text;
  };
  // The last two cases put --runtime behind a help option, to show that one does not swallow or
  // undo the other.
  for (const Case& c : {Case{{}, "found\n"}, Case{{"--help-text", named}, "named\n"}, Case{{"--no-help"}, std::nullopt},
                        Case{{"--no-help", "--runtime", runtime}, std::nullopt},
                        Case{{"--help-text", named, "--runtime", runtime}, "named\n"}}) {
    std::vector<std::string> args{"--viewer", program, source};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    ASSERT_EQ(cli::Run(args, places, out, err), 0) << testing::PrintToString(args) << err.str();
    const auto slot = HelpSlotOfProgram(program);
    EXPECT_EQ(slot->marker == document::kFilledHelpSlotMarker, c.text.has_value()) << testing::PrintToString(args);
    if (c.text) {
      EXPECT_EQ(std::string(slot->text.data(), slot->length), *c.text) << testing::PrintToString(args);
    }
  }
  // None found: the viewer is written without one, and the author told so.
  std::ostringstream out, err;
  const cli::Places nowhere{{runtime}, {(dir / "a").string(), (dir / "b").string()}};
  EXPECT_EQ(cli::Run({"--viewer", program, source}, nowhere, out, err), 0);
  // The last round above left a program with a filled help slot under this name, so an empty
  // marker also shows that the file was replaced.
  EXPECT_EQ(HelpSlotOfProgram(program)->marker, document::kEmptyHelpSlotMarker);
  EXPECT_EQ(err.str(), "HELP.DOC: no help text found (looked at " + (dir / "a").string() + ", " +
                           (dir / "b").string() +
                           "), so the viewer has none written in; name one with --help-text, or say --no-help\n");
}

TEST(ViewerCommandLine, HelpOptionsThatContradictOrRepeatAreUsageErrors) {
  // None of the files named here needs to exist: the arguments are judged first, and a missing
  // source would give kBadSource instead. Both orders of --help-text and --no-help are tried, and
  // --help, which works alone, is an error behind --viewer.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--viewer", "p", "s", "--help-text"},
           {"--viewer", "p", "s", "--help-text", "h", "--no-help"},
           {"--viewer", "p", "s", "--no-help", "--help-text", "h"},
           {"--viewer", "p", "s", "--no-help", "--no-help"},
           {"--viewer", "p", "s", "--help-text", "h", "--help-text", "i"},
           {"--viewer", "p", "s", "--runtime", "r", "--runtime", "q"},
           {"--viewer", "p", "s", "--help"},
           {"--viewer", "p", "s", "extra"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run(args, {}, out, err), cli::kUsageError) << testing::PrintToString(args);
    EXPECT_NE(err.str().find("[--help-text FILE | --no-help]"), std::string::npos) << err.str();
  }
  std::ostringstream out, err;
  EXPECT_EQ(cli::Run({"--help"}, {}, out, err), 0);
  // The two leading spaces tell the option's own entry in the help from the usage line, where a
  // bracket stands before the name.
  EXPECT_NE(out.str().find("  --help-text FILE "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("  --no-help "), std::string::npos) << out.str();
}

}  // namespace
}  // namespace packer::viewer
