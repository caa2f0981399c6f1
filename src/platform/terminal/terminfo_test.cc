// Tests of the reader of compiled terminfo entries: the installed entries read as the terminfo
// library reads them, the directories searched in its order, unsafe names and damaged files refused.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace terminfo = platform::terminfo;

// What the search reads, and the library's LINES and COLUMNS, which would replace the entries' own.
constexpr std::array<const char*, 5> kVariables{"TERMINFO", "TERMINFO_DIRS", "HOME", "LINES", "COLUMNS"};

constexpr std::array<const char*, 3> kSystemDirectories{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// Each test starts with the variables unset and a folder of its own; both are put back after it.
class Terminfo : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      kept.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
      unsetenv(name);
    }
    std::string pattern = (fs::temp_directory_path() / "terminfo-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    for (const auto& [name, value] : kept) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    if (!folder.empty()) fs::remove_all(folder);
  }

  // Sets the variable to the value, each '@' in it standing for the test's folder.
  void SetVariable(const std::string& name, std::string_view value) const {
    std::string expanded;
    for (const char c : value) expanded += c == '@' ? folder.string() : std::string(1, c);
    setenv(name.c_str(), expanded.c_str(), 1);
  }

  void Put(const fs::path& path, const std::string& contents) const {
    fs::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << contents;
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> kept;
  fs::path folder;
};

// The installed entry of the type, as the search finds it among the system's directories; empty
// when it is not installed.
std::string InstalledEntry(const char* type) {
  for (const char* directory : kSystemDirectories) {
    std::ifstream in(fs::path(directory) / std::string(1, type[0]) / type, std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return "";
}

// Every compiled entry installed in the shared directories: the directory and the type.
std::vector<std::pair<std::string, std::string>> InstalledEntries() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo"}) {
    std::error_code error;
    for (const auto& subdirectory : fs::directory_iterator(root, error)) {
      const std::string initial = subdirectory.path().filename().string();
      if (initial.size() != 1 || !subdirectory.is_directory()) continue;  // the library here reads no hashed subfolders
      for (const auto& file : fs::directory_iterator(subdirectory)) {
        if (file.is_regular_file()) entries.emplace_back(root, file.path().filename().string());
      }
    }
  }
  std::ranges::sort(entries);
  return entries;
}

// The library's list of names, up to its null end.
std::vector<std::string_view> Listed(const char* const* names) {
  std::vector<std::string_view> listed;
  for (; *names != nullptr; ++names) listed.emplace_back(*names);
  return listed;
}

TEST(TerminfoNames, StandardNamesAreTheLibrarysInTheEntriesOrder) {
  const auto ours = [](terminfo::Kind kind) {
    const auto names = terminfo::StandardNames(kind);
    return std::vector<std::string_view>(names.begin(), names.end());
  };
  EXPECT_EQ(ours(terminfo::Kind::kFlag), Listed(boolnames));
  EXPECT_EQ(ours(terminfo::Kind::kNumber), Listed(numnames));
  EXPECT_EQ(ours(terminfo::Kind::kString), Listed(strnames));
  EXPECT_EQ(Listed(boolnames).size(), size_t{BOOLCOUNT});
  EXPECT_EQ(Listed(numnames).size(), size_t{NUMCOUNT});
  EXPECT_EQ(Listed(strnames).size(), size_t{STRCOUNT});
}

// The names compared: the standard ones, the extended ones of the entry the library has set up, and
// common extended ones that an entry may lack. Each is asked for as each kind.
std::vector<std::string> NamesToCompare() {
  std::vector<std::string> names;
  for (const char* const* list : {boolnames, numnames, strnames}) {
    for (; *list != nullptr; ++list) names.emplace_back(*list);
  }
  const TERMTYPE& description = cur_term->type;
  const int extended = description.ext_Booleans + description.ext_Numbers + description.ext_Strings;
  for (int i = 0; i < extended; ++i) names.emplace_back(description.ext_Names[i]);
  for (const char* name : {"Ss", "Se", "Smulx", "RGB", "Tc", "XT", "AX", "E3", "Cr", "Cs", "Ms", "Setulc", "kDC",
                           "kUP5", "kDN5", "U8", "", "nosuch"}) {
    names.emplace_back(name);
  }
  return names;
}

// Where our reading differs from the library's reading of the entry it has set up, a line a name.
std::string Differences() {
  std::string differences;
  for (const std::string& name : NamesToCompare()) {
    if ((tigetflag(name.c_str()) > 0) != terminfo::Flag(name)) differences += name + ": flag\n";
    const int number = std::max(tigetnum(name.c_str()), -1);
    // Without a size from the terminal or from LINES and COLUMNS, the library keeps the entry's own
    // lines and cols, and puts 24 by 80 where the entry has none.
    const bool sizeFallback = (name == "lines" || name == "cols") && terminfo::Number(name) == -1;
    if (number != terminfo::Number(name) && !sizeFallback) {
      differences += name + ": " + std::to_string(number) + " / " + std::to_string(terminfo::Number(name)) + "\n";
    }
    const char* string = tigetstr(name.c_str());
    if (string == reinterpret_cast<char*>(-1)) string = nullptr;  // not a string capability
    const char* ours = terminfo::String(name);
    if ((string == nullptr) != (ours == nullptr) || (string != nullptr && std::strcmp(string, ours) != 0)) {
      differences += name + ": string\n";
    }
  }
  return differences;
}

TEST_F(Terminfo, EveryInstalledEntryReadsAsTheLibraryReadsIt) {
  const auto entries = InstalledEntries();
  ASSERT_FALSE(entries.empty());
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  for (const auto& [root, type] : entries) {
    SCOPED_TRACE(root + "/" + type);
    setenv("TERMINFO", root.c_str(), 1);
    int error = 0;
    ASSERT_EQ(setupterm(type.c_str(), null, &error), 0);
    EXPECT_TRUE(terminfo::Load(type.c_str()));
    EXPECT_EQ(Differences(), "");
    del_curterm(cur_term);
  }
  close(null);
}

// The "name=value" pairs of the text, separated by spaces.
std::vector<std::pair<std::string, std::string>> Pairs(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!text.empty()) {
    const std::string_view pair = text.substr(0, text.find(' '));
    const size_t equals = pair.find('=');
    pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    text.remove_prefix(std::min(text.size(), pair.size() + 1));
  }
  return pairs;
}

TEST_F(Terminfo, DirectoriesAreSearchedInTheLibrarysOrderAndUnsafeNamesRefused) {
  const std::string dumb = InstalledEntry("dumb");
  const std::string xterm = InstalledEntry("xterm");
  if (dumb.empty() || xterm.empty()) GTEST_SKIP() << "dumb and xterm are not installed";
  // Which copy Load found, told by its cursor addressing: dumb has none.
  enum class Found { kNothing, kDumb, kXterm };
  const struct {
    const char* behaviour;
    const char* type;
    const char* files;      // path=copy: dumb, xterm, damaged (xterm cut in half) or folder
    const char* variables;  // name=value, '@' standing for the test's folder
    Found found;
  } cases[] = {
      {"TERMINFO's folder", "viewer-test", "one/v/viewer-test=xterm", "TERMINFO=@/one", Found::kXterm},
      {"no hashed subfolder, as the system's library reads none", "viewer-test", "one/76/viewer-test=xterm",
       "TERMINFO=@/one", Found::kNothing},
      {"the home folder's .terminfo", "viewer-test", ".terminfo/v/viewer-test=xterm", "HOME=@", Found::kXterm},
      {"TERMINFO before the home folder", "viewer-test", "one/v/viewer-test=dumb .terminfo/v/viewer-test=xterm",
       "TERMINFO=@/one HOME=@", Found::kDumb},
      {"the home folder before TERMINFO_DIRS", "viewer-test", ".terminfo/v/viewer-test=dumb two/v/viewer-test=xterm",
       "HOME=@ TERMINFO_DIRS=@/two", Found::kDumb},
      {"TERMINFO_DIRS in its order", "viewer-test", "one/v/viewer-test=dumb two/v/viewer-test=xterm",
       "TERMINFO_DIRS=@/one:@/two", Found::kDumb},
      {"TERMINFO_DIRS past a folder without the entry", "viewer-test", "two/v/viewer-test=xterm",
       "TERMINFO_DIRS=@/missing:@/two", Found::kXterm},
      {"a damaged entry passed over", "viewer-test", "one/v/viewer-test=damaged two/v/viewer-test=xterm",
       "TERMINFO=@/one TERMINFO_DIRS=@/two", Found::kXterm},
      {"a folder in the entry's place passed over", "viewer-test", "one/v/viewer-test=folder two/v/viewer-test=xterm",
       "TERMINFO=@/one TERMINFO_DIRS=@/two", Found::kXterm},
      {"the variables' folders before the system's", "xterm", "one/x/xterm=dumb", "TERMINFO_DIRS=@/one", Found::kDumb},
      {"the system's folders after the variables'", "xterm", "", "TERMINFO=@/one HOME=@ TERMINFO_DIRS=@/one",
       Found::kXterm},
      {"a missing type", "viewer-missing", "", "TERMINFO=@/one HOME=@ TERMINFO_DIRS=@/one", Found::kNothing},
      {"a name with a slash", "v/viewer-test", "one/v/v/viewer-test=xterm", "TERMINFO=@/one", Found::kNothing},
      {"a name with a colon", "viewer:test", "one/v/viewer:test=xterm", "TERMINFO=@/one", Found::kNothing},
      {"the folder above", "..", "", "TERMINFO=@/one", Found::kNothing},
      {"the folder itself", ".", "", "TERMINFO=@/one", Found::kNothing},
      {"an empty name", "", "", "TERMINFO=@/one", Found::kNothing},
      {"no name", nullptr, "", "TERMINFO=@/one", Found::kNothing},
  };
  const std::string damaged = xterm.substr(0, xterm.size() / 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const auto& [path, copy] : Pairs(c.files)) {
      if (copy == "folder") {
        fs::create_directories(folder / path);
      } else {
        Put(path, copy == "dumb" ? dumb : copy == "xterm" ? xterm : damaged);
      }
    }
    for (const char* name : kVariables) unsetenv(name);
    for (const auto& [name, value] : Pairs(c.variables)) SetVariable(name, value);
    const Found found = !terminfo::Load(c.type)              ? Found::kNothing
                        : terminfo::String("cup") == nullptr ? Found::kDumb
                                                             : Found::kXterm;
    EXPECT_EQ(found, c.found);
  }
}

// Where the parts of a compiled entry start, found from its counts, to cut or patch them.
struct Parts {
  size_t numbers = 0;
  size_t strings = 0;
  size_t table = 0;
  size_t tableSize = 0;
  size_t extended = 0;  // the extended section's header
  size_t extendedNames = 0;
};

size_t Even(size_t at) { return at + at % 2; }

size_t Count(const std::string& entry, size_t at) {
  return static_cast<unsigned char>(entry[at]) | static_cast<unsigned char>(entry[at + 1]) << 8;
}

Parts PartsOf(const std::string& entry) {
  const size_t width = Count(entry, 0) == 01036 ? 4 : 2;
  Parts parts;
  parts.numbers = Even(12 + Count(entry, 2) + Count(entry, 4));
  parts.strings = parts.numbers + width * Count(entry, 6);
  parts.table = parts.strings + 2 * Count(entry, 8);
  parts.tableSize = Count(entry, 10);
  parts.extended = Even(parts.table + parts.tableSize);
  const size_t flags = Count(entry, parts.extended);
  const size_t numbers = Count(entry, parts.extended + 2);
  const size_t strings = Count(entry, parts.extended + 4);
  parts.extendedNames = Even(parts.extended + 10 + flags) + width * numbers + 2 * strings;
  return parts;
}

void Write16(std::string& entry, size_t at, int value) {
  entry[at] = static_cast<char>(value & 0xff);
  entry[at + 1] = static_cast<char>(value >> 8 & 0xff);
}

TEST_F(Terminfo, DamagedEntriesAreRefusedAndNothingIsHeld) {
  using Damage = void (*)(std::string&, const Parts&);
  const struct {
    const char* damage;
    bool loads;
    Damage make;
  } cases[] = {
      {"none", true, [](std::string&, const Parts&) {}},
      {"a wrong magic number", false, [](std::string& e, const Parts&) { e[0] ^= 1; }},
      {"cut in the header", false, [](std::string& e, const Parts&) { e.resize(7); }},
      {"cut in the names", false, [](std::string& e, const Parts&) { e.resize(17); }},
      {"cut in the numbers", false, [](std::string& e, const Parts& p) { e.resize(p.numbers + 1); }},
      {"cut in the string table", false, [](std::string& e, const Parts& p) { e.resize(p.table + p.tableSize / 2); }},
      {"an offset just past the string table", false,
       [](std::string& e, const Parts& p) { Write16(e, p.strings, static_cast<int>(p.tableSize)); }},
      {"a string table not ending a string", false,
       [](std::string& e, const Parts& p) { e[p.table + p.tableSize - 1] = 'x'; }},
      {"cut in the extended header", false, [](std::string& e, const Parts& p) { e.resize(p.extended + 4); }},
      {"extended flags past the end", false, [](std::string& e, const Parts& p) { Write16(e, p.extended, 0x7fff); }},
      {"extended strings past the end", false,
       [](std::string& e, const Parts& p) { Write16(e, p.extended + 4, 0x7fff); }},
      {"an extended name past its table", false,
       [](std::string& e, const Parts& p) { Write16(e, p.extendedNames, 0x7ff0); }},
      {"cut in the extended table", false, [](std::string& e, const Parts&) { e.resize(e.size() - 3); }},
  };
  setenv("TERMINFO", folder.c_str(), 1);
  // Both forms of numbers, each entry with an extended section.
  for (const char* type : {"xterm", "xterm-256color"}) {
    const std::string installed = InstalledEntry(type);
    if (installed.empty()) GTEST_SKIP() << type << " is not installed";
    Put("v/viewer-good", installed);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type) + ", damage: " + c.damage);
      std::string damaged = installed;
      c.make(damaged, PartsOf(installed));
      Put("v/viewer-damaged", damaged);
      ASSERT_TRUE(terminfo::Load("viewer-good"));
      EXPECT_EQ(terminfo::Load("viewer-damaged"), c.loads);
      EXPECT_EQ(terminfo::String("cup") != nullptr, c.loads);
      EXPECT_EQ(terminfo::Flag("am"), c.loads);
      EXPECT_EQ(terminfo::Number("cols") == 80, c.loads);
      EXPECT_EQ(terminfo::String("kDC") != nullptr, c.loads);
    }
  }
}

}  // namespace
