/*
 * Drives the whole packer command line in-process on real files in a temporary folder and checks
 * the exit code, the messages and the files left behind. A test writes its sources with Source,
 * hands their paths to Run, then looks at the two streams, which hold the latest run only, and at
 * the out folder, which the fixture does not empty between runs. Exit code 0 means packed, 1 a
 * source that was refused, 2 bad arguments. Where a good source is paired with a faulty one, the
 * empty out folder shows that nothing is written unless both pass.
 */
#include "packer/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace packer::cli {
namespace {

namespace fs = std::filesystem;

class PackerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder; a
    // leftover folder under a reused id is removed first.
    dir = fs::temp_directory_path() / ("packer_cli_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "src");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Source(const std::string& name, const std::string& text) {
    const fs::path path = dir / "src" / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // packer opens the file.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  int Run(const std::vector<std::string>& sources) {
    std::vector<std::string> args{"--out-dir", (dir / "out").string()};
    args.insert(args.end(), sources.begin(), sources.end());
    // Emptied before each run, so that a second run in one test is judged by its own messages.
    out.str(""), err.str("");
    return cli::Run(args, {}, out, err);
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    // directory_iterator throws on a missing folder, so a run that never made one counts as having
    // no outputs.
    if (!fs::exists(dir / "out")) return names;
    for (const auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A file that cannot be opened gives an empty string, not a failure.
  std::string Contents(const std::string& name) const {
    std::ifstream in(dir / "out" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir;
  std::ostringstream out, err;
};

TEST_F(PackerRun, WritesTheTableAndOnePackagePerSourceAndReportsTheSizes) {
  const std::string book = Source("book.txt", "@text\nthe text of the book, the whole text\n");
  const std::string form = Source("form.txt", "@phrases off\n@text\nthe form\n");
  ASSERT_EQ(Run({book, form}), 0) << err.str();
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"book_package.cc", "form_package.cc", "phrase_table.cc"}));
  // The line has 36 characters and counts as 37 bytes, one more than its text. The coded size is
  // left open here, since it depends on the phrases chosen.
  EXPECT_NE(out.str().find(book + ": 1 line, 37 bytes plain, "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(form + ": 1 line, 9 bytes plain, 9 bytes coded (100.0%)"), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");
}

TEST_F(PackerRun, SameSourcesGiveTheSameFiles) {
  const std::string book = Source("book.txt", "@text\nthe text of the book, the whole text\nand more of the text\n");
  ASSERT_EQ(Run({book}), 0);
  // Kept in memory because the second run writes to the same folder.
  const std::string table = Contents("phrase_table.cc"), package = Contents("book_package.cc");
  ASSERT_EQ(Run({book}), 0);
  EXPECT_EQ(Contents("phrase_table.cc"), table);
  EXPECT_EQ(Contents("book_package.cc"), package);
}

TEST_F(PackerRun, ABadSourceWritesNothingAndNamesFileAndLine) {
  const std::string good = Source("good.txt", "@text\nfine\n");
  const std::string bad = Source("bad.txt", "@text\nfine\n[Xprog unclosed\n");
  EXPECT_EQ(Run({good, bad}), 1);
  EXPECT_EQ(err.str().rfind(bad + ":3: ", 0), 0u) << err.str();
  EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

// Links planted at names beside the outputs are never followed: the files they point at keep their
// text, the links stay links, and the outputs are files of their own.
TEST_F(PackerRun, ALinkPlantedBesideAnOutputIsNotFollowed) {
  const std::string book = Source("book.txt", "@text\nthe book\n");
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "keep me";
  fs::create_directories(dir / "out");
  for (const char* planted : {"phrase_table.cc.tmp", "book_package.cc.tmp"}) {
    fs::create_symlink(victim, dir / "out" / planted);
  }
  ASSERT_EQ(Run({book}), 0) << err.str();
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep me");
  // Four names: the two outputs and the two planted links, which the run neither removed nor
  // replaced.
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"book_package.cc", "book_package.cc.tmp", "phrase_table.cc",
                                                 "phrase_table.cc.tmp"}));
  for (const char* output : {"phrase_table.cc", "book_package.cc"}) {
    // symlink_status looks at the entry itself; plain status would follow a link and report its
    // target as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out" / output))) << output;
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "out" / "book_package.cc.tmp")));
}

TEST_F(PackerRun, TextOverTheBlockWritesNothing) {
  std::string big = "@phrases off\n@text\n";
  for (int i = 0; i < 253; ++i) big += std::string(255, 'x') + "\n";
  EXPECT_EQ(Run({Source("good.txt", "@text\nfine\n"), Source("big.txt", big)}), 1);
  EXPECT_NE(err.str().find("big.txt:255: "), std::string::npos) << err.str();
  EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

TEST_F(PackerRun, TypographyIsFoldedWithAWarningAndPacks) {
  const std::string book = Source("book.txt", "@text\nit’s “quoted” – and — so…\n");
  ASSERT_EQ(Run({book}), 0) << err.str();
  const std::string warnings = err.str();
  // The first warning is for the apostrophe, the first folded character on the line.
  EXPECT_EQ(warnings.rfind(book + ":2: warning: '’' (U+2019) written as '''", 0), 0u) << warnings;
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 6) << "one for each of ’ “ ” – — …: " << warnings;
  // The size counts the folded text: the em dash becomes two characters and the ellipsis three,
  // giving 28 characters and 29 bytes.
  EXPECT_NE(out.str().find(book + ": 1 line, 29 bytes plain"), std::string::npos) << out.str();
  const std::string euro = Source("euro.txt", "@text\nfine\nprice 5 €\n");
  EXPECT_EQ(Run({euro}), 1);
  EXPECT_EQ(err.str(), euro + ":3: character '€' (U+20AC) has no code page 437 form\n");
}

// Program lines as the viewer reads them: options -P and -S (two at most), and a program named.
TEST_F(PackerRun, ProgramLinesTheViewerCannotRunAreRefusedWithTheirLine) {
  const struct {
    std::string line;
    std::string message;  // empty: packed
  } cases[] = {
      {"[X:date]Date", ""},
      {"[X -p -S:date]", ""},
      {"[X-P-S:prog a  b]", ""},
      {"[Xw:edit.com notes.txt]", ""},  // text before ':' that is no option is passed over
      {"[X:a:b c]rest", ""},
      {"[X:]", "names no program"},
      {"[X: date]", "names no program"},
      {"[X:\tdate]", "names no program"},
      {"[X]Run", "names no program"},
      {"[X -P] no colon", "names no program"},
      {"[X -Q:date]", "unknown option '-Q'"},
      {"[X -P\t-x:date]", "unknown option '-x'"},
      {"[X -:date]", "unknown option '-:'"},
      {"[X -P -S -P:date]", "a third option '-P'"},
  };
  for (const auto& c : cases) {
    const std::string source = Source("doc.txt", "@text\nfirst\n{b}[X:]{/b} not a program line\n" + c.line + "\n");
    const std::string& shown = c.line;
    // Outputs of an earlier case that packed would otherwise fail the check for an empty folder
    // below.
    fs::remove_all(dir / "out");
    const int code = Run({source});
    if (c.message.empty()) {
      EXPECT_EQ(code, 0) << shown << ": " << err.str();
      continue;
    }
    EXPECT_EQ(code, 1) << shown;
    EXPECT_EQ(err.str().rfind(source + ":4: ", 0), 0u) << shown << ": " << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << shown << ": " << err.str();
    EXPECT_EQ(Outputs(), std::vector<std::string>{}) << shown;
  }
}

TEST_F(PackerRun, MissingSourceAndBadArgumentsFail) {
  EXPECT_EQ(Run({(dir / "src" / "none.txt").string()}), 1);
  EXPECT_NE(err.str().find("none.txt: cannot read the source: No such file or directory"), std::string::npos) << err.str();
  std::ostringstream o, e;
  // Called directly because the fixture's Run adds --out-dir, and its absence is what is tested
  // here.
  EXPECT_EQ(cli::Run({"book.txt"}, {}, o, e), 2);
  EXPECT_NE(e.str().find("usage"), std::string::npos);
  // The second file lands one folder above src, so the paths differ but the names without
  // extension, from which output names are formed, are both "a".
  EXPECT_EQ(Run({Source("a.txt", "@text\nx\n"), Source("../a.txt", "@text\ny\n")}), 1);
  EXPECT_NE(err.str().find("a second source named 'a'"), std::string::npos) << err.str();
  EXPECT_EQ(Outputs(), std::vector<std::string>{});
}

}  // namespace
}  // namespace packer::cli
