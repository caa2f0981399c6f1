// Compiled terminfo entries read without the terminfo library's set-up: the directories are tried
// in the library's order, each candidate with one open, the file is read whole with one read, its
// counts and offsets are checked against its size once, and lookups then read the file's bytes.
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace platform::terminfo {

namespace {

// A name's hash (FNV-1a), so that a lookup compares numbers and then one name.
constexpr uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// A standard capability's name, padded with NULs: none is longer than eight characters.
constexpr size_t kLongestName = 8;
using Name = std::array<char, kLongestName>;

constexpr std::string_view NameText(const Name& name) {
  return {name.data(), static_cast<size_t>(std::ranges::find(name, '\0') - name.begin())};
}

// A standard capability's place in the entries' order, under its name's hash.
struct Hashed {
  uint32_t hash;
  uint16_t index;
};

// The standard capabilities of a kind: their names in the order of the compiled entries, and that
// order sorted by the names' hashes for the lookups. Packed (the names in place, the hashes and
// their places apart), the three kinds take half the bytes of views of the names and pairs.
template <size_t N>
struct Standard {
  std::array<Name, N> names;
  std::array<uint32_t, N> hashes;   // sorted
  std::array<uint16_t, N> indexes;  // the entries' order of the name with each hash
};

template <size_t N>
constexpr Standard<N> MakeStandard(const std::array<std::string_view, N>& names) {
  Standard<N> standard{};
  std::array<Hashed, N> byHash{};
  for (size_t i = 0; i < N; ++i) {
    if (names[i].size() > kLongestName) throw "a standard name longer than its room";  // fails the build
    std::ranges::copy(names[i], standard.names[i].begin());
    byHash[i] = {NameHash(names[i]), static_cast<uint16_t>(i)};
  }
  std::ranges::sort(byHash, {}, &Hashed::hash);
  for (size_t i = 0; i < N; ++i) {
    standard.hashes[i] = byHash[i].hash;
    standard.indexes[i] = byHash[i].index;
  }
  return standard;
}

// No two names of a kind share a hash: a lookup then needs no second candidate.
template <size_t N>
constexpr bool HashesDistinct(const Standard<N>& standard) {
  return std::ranges::adjacent_find(standard.hashes) == standard.hashes.end();
}

constexpr auto kFlags = MakeStandard(std::to_array<std::string_view>({
    "bw",   "am",   "xsb",   "xhp",  "xenl",  "eo",    "gn",   "hc",   "km",   "hs",   "in",
    "da",   "db",   "mir",   "msgr", "os",    "eslok", "xt",   "hz",   "ul",   "xon",  "nxon",
    "mc5i", "chts", "nrrmc", "npc",  "ndscr", "ccc",   "bce",  "hls",  "xhpa", "crxm", "daisy",
    "xvpa", "sam",  "cpix",  "lpix", "OTbs",  "OTns",  "OTnc", "OTMT", "OTNL", "OTpt", "OTxr",
}));
constexpr auto kNumbers = MakeStandard(std::to_array<std::string_view>({
    "cols",   "it",    "lines", "lm",    "xmc",   "pb",     "vt",     "wsl",   "nlab", "lh",   "lw",    "ma",   "wnum",
    "colors", "pairs", "ncv",   "bufsz", "spinv", "spinh",  "maddr",  "mjump", "mcs",  "mls",  "npins", "orc",  "orl",
    "orhi",   "orvi",  "cps",   "widcs", "btns",  "bitwin", "bitype", "OTug",  "OTdC", "OTdN", "OTdB",  "OTdT", "OTkn",
}));
constexpr auto kStrings = MakeStandard(std::to_array<std::string_view>({
    "cbt",   "bel",     "cr",    "csr",   "tbc",      "clear",  "el",    "ed",    "hpa",   "cmdch",   "cup",    "cud1",
    "home",  "civis",   "cub1",  "mrcup", "cnorm",    "cuf1",   "ll",    "cuu1",  "cvvis", "dch1",    "dl1",    "dsl",
    "hd",    "smacs",   "blink", "bold",  "smcup",    "smdc",   "dim",   "smir",  "invis", "prot",    "rev",    "smso",
    "smul",  "ech",     "rmacs", "sgr0",  "rmcup",    "rmdc",   "rmir",  "rmso",  "rmul",  "flash",   "ff",     "fsl",
    "is1",   "is2",     "is3",   "if",    "ich1",     "il1",    "ip",    "kbs",   "ktbc",  "kclr",    "kctab",  "kdch1",
    "kdl1",  "kcud1",   "krmir", "kel",   "ked",      "kf0",    "kf1",   "kf10",  "kf2",   "kf3",     "kf4",    "kf5",
    "kf6",   "kf7",     "kf8",   "kf9",   "khome",    "kich1",  "kil1",  "kcub1", "kll",   "knp",     "kpp",    "kcuf1",
    "kind",  "kri",     "khts",  "kcuu1", "rmkx",     "smkx",   "lf0",   "lf1",   "lf10",  "lf2",     "lf3",    "lf4",
    "lf5",   "lf6",     "lf7",   "lf8",   "lf9",      "rmm",    "smm",   "nel",   "pad",   "dch",     "dl",     "cud",
    "ich",   "indn",    "il",    "cub",   "cuf",      "rin",    "cuu",   "pfkey", "pfloc", "pfx",     "mc0",    "mc4",
    "mc5",   "rep",     "rs1",   "rs2",   "rs3",      "rf",     "rc",    "vpa",   "sc",    "ind",     "ri",     "sgr",
    "hts",   "wind",    "ht",    "tsl",   "uc",       "hu",     "iprog", "ka1",   "ka3",   "kb2",     "kc1",    "kc3",
    "mc5p",  "rmp",     "acsc",  "pln",   "kcbt",     "smxon",  "rmxon", "smam",  "rmam",  "xonc",    "xoffc",  "enacs",
    "smln",  "rmln",    "kbeg",  "kcan",  "kclo",     "kcmd",   "kcpy",  "kcrt",  "kend",  "kent",    "kext",   "kfnd",
    "khlp",  "kmrk",    "kmsg",  "kmov",  "knxt",     "kopn",   "kopt",  "kprv",  "kprt",  "krdo",    "kref",   "krfr",
    "krpl",  "krst",    "kres",  "ksav",  "kspd",     "kund",   "kBEG",  "kCAN",  "kCMD",  "kCPY",    "kCRT",   "kDC",
    "kDL",   "kslt",    "kEND",  "kEOL",  "kEXT",     "kFND",   "kHLP",  "kHOM",  "kIC",   "kLFT",    "kMSG",   "kMOV",
    "kNXT",  "kOPT",    "kPRV",  "kPRT",  "kRDO",     "kRPL",   "kRIT",  "kRES",  "kSAV",  "kSPD",    "kUND",   "rfi",
    "kf11",  "kf12",    "kf13",  "kf14",  "kf15",     "kf16",   "kf17",  "kf18",  "kf19",  "kf20",    "kf21",   "kf22",
    "kf23",  "kf24",    "kf25",  "kf26",  "kf27",     "kf28",   "kf29",  "kf30",  "kf31",  "kf32",    "kf33",   "kf34",
    "kf35",  "kf36",    "kf37",  "kf38",  "kf39",     "kf40",   "kf41",  "kf42",  "kf43",  "kf44",    "kf45",   "kf46",
    "kf47",  "kf48",    "kf49",  "kf50",  "kf51",     "kf52",   "kf53",  "kf54",  "kf55",  "kf56",    "kf57",   "kf58",
    "kf59",  "kf60",    "kf61",  "kf62",  "kf63",     "el1",    "mgc",   "smgl",  "smgr",  "fln",     "sclk",   "dclk",
    "rmclk", "cwin",    "wingo", "hup",   "dial",     "qdial",  "tone",  "pulse", "hook",  "pause",   "wait",   "u0",
    "u1",    "u2",      "u3",    "u4",    "u5",       "u6",     "u7",    "u8",    "u9",    "op",      "oc",     "initc",
    "initp", "scp",     "setf",  "setb",  "cpi",      "lpi",    "chr",   "cvr",   "defc",  "swidm",   "sdrfq",  "sitm",
    "slm",   "smicm",   "snlq",  "snrmq", "sshm",     "ssubm",  "ssupm", "sum",   "rwidm", "ritm",    "rlm",    "rmicm",
    "rshm",  "rsubm",   "rsupm", "rum",   "mhpa",     "mcud1",  "mcub1", "mcuf1", "mvpa",  "mcuu1",   "porder", "mcud",
    "mcub",  "mcuf",    "mcuu",  "scs",   "smgb",     "smgbp",  "smglp", "smgrp", "smgt",  "smgtp",   "sbim",   "scsd",
    "rbim",  "rcsd",    "subcs", "supcs", "docr",     "zerom",  "csnm",  "kmous", "minfo", "reqmp",   "getm",   "setaf",
    "setab", "pfxl",    "devt",  "csin",  "s0ds",     "s1ds",   "s2ds",  "s3ds",  "smglr", "smgtb",   "birep",  "binel",
    "bicr",  "colornm", "defbi", "endbi", "setcolor", "slines", "dispc", "smpch", "rmpch", "smsc",    "rmsc",   "pctrm",
    "scesc", "scesa",   "ehhlm", "elhlm", "elohlm",   "erhlm",  "ethlm", "evhlm", "sgr1",  "slength", "OTi2",   "OTrs",
    "OTnl",  "OTbc",    "OTko",  "OTma",  "OTG2",     "OTG3",   "OTG1",  "OTG4",  "OTGR",  "OTGL",    "OTGU",   "OTGD",
    "OTGH",  "OTGV",    "OTGC",  "meml",  "memu",     "box1",
}));
static_assert(HashesDistinct(kFlags) && HashesDistinct(kNumbers) && HashesDistinct(kStrings));

// The index in the entries' order of the standard capability with the name.
template <size_t N>
std::optional<size_t> StandardIndex(const Standard<N>& standard, std::string_view name) {
  const uint32_t hash = NameHash(name);
  const auto found = std::ranges::lower_bound(standard.hashes, hash);
  if (found == standard.hashes.end() || *found != hash) return std::nullopt;
  const uint16_t index = standard.indexes[found - standard.hashes.begin()];
  if (NameText(standard.names[index]) != name) return std::nullopt;
  return index;
}

constexpr unsigned kNarrowNumbersMagic = 0432;  // numbers of two bytes
constexpr unsigned kWideNumbersMagic = 01036;   // numbers of four bytes
constexpr size_t kHeaderSize = 12;
constexpr size_t kExtendedHeaderSize = 10;
constexpr off_t kLargestFile = 1 << 20;
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

constexpr std::string_view kSystemDirectory = "/usr/share/terminfo";
constexpr std::array<std::string_view, 3> kCompiledInDirectories{"/etc/terminfo", "/lib/terminfo", kSystemDirectory};

// Where the parts of a section of the file start, and how many capabilities it has.
struct Section {
  size_t flagCount = 0;
  size_t numberCount = 0;
  size_t stringCount = 0;
  size_t flags = 0;    // a byte each, 1 when present
  size_t numbers = 0;  // of the entry's width each, negative when absent or cancelled
  size_t strings = 0;  // the strings' offsets into the table: -1 absent, -2 cancelled
  size_t table = 0;
  size_t tableSize = 0;
  size_t names = 0;      // extended section: its names' offsets, the flags', the numbers' then the strings'
  size_t nameStart = 0;  // extended section: where the names start in the table, after the strings
};

struct Layout {
  size_t numberWidth = 2;
  Section standard;
  Section extended;
};

std::vector<char> bytes;  // the file of the entry held
Layout layout;

unsigned Byte(size_t at) { return static_cast<unsigned char>(bytes[at]); }
unsigned Unsigned16(size_t at) { return Byte(at) | Byte(at + 1) << 8; }
int Signed16(size_t at) { return static_cast<int16_t>(Unsigned16(at)); }
int Signed32(size_t at) { return static_cast<int32_t>(Unsigned16(at) | Unsigned16(at + 2) << 16); }

// Walks the parts of the file in order; a part that would pass the file's end marks it damaged.
struct Cursor {
  size_t at = 0;
  bool damaged = false;
};

// Where the part of the size starts, the cursor moved past it.
size_t Take(Cursor& cursor, size_t size) {
  const size_t start = cursor.at;
  if (size > bytes.size() - cursor.at) {
    cursor.damaged = true;
  } else {
    cursor.at += size;
  }
  return start;
}

// The numbers and the extended section start at even offsets.
void SkipPad(Cursor& cursor) {
  if (cursor.at % 2 != 0) Take(cursor, 1);
}

// The flags, the numbers and the strings' offsets of a section whose counts are known.
void TakeCapabilities(Cursor& cursor, Section& section, size_t numberWidth) {
  section.flags = Take(cursor, section.flagCount);
  SkipPad(cursor);
  section.numbers = Take(cursor, section.numberCount * numberWidth);
  section.strings = Take(cursor, section.stringCount * 2);
}

// Whether each string's offset is absent, cancelled or inside the table, and the table ends with a
// string's end, so that every offset into it starts a whole string.
bool StringsFit(const Section& section) {
  if (section.tableSize > 0 && bytes[section.table + section.tableSize - 1] != '\0') return false;
  for (size_t i = 0; i < section.stringCount; ++i) {
    const int offset = Signed16(section.strings + 2 * i);
    const bool inside = offset >= 0 && static_cast<size_t>(offset) < section.tableSize;
    if (!inside && offset != kAbsent && offset != kCancelled) return false;
  }
  return true;
}

// The end of the last string in an extended section's table, where its names start.
size_t StringsEnd(const Section& section) {
  size_t end = 0;
  for (size_t i = 0; i < section.stringCount; ++i) {
    const int offset = Signed16(section.strings + 2 * i);
    if (offset < 0) continue;
    const char* string = bytes.data() + section.table + offset;
    end = std::max(end, static_cast<size_t>(offset) + std::strlen(string) + 1);
  }
  return end;
}

// Whether every name of an extended section is inside its table, after the strings.
bool NamesFit(const Section& section) {
  const size_t count = section.flagCount + section.numberCount + section.stringCount;
  for (size_t i = 0; i < count; ++i) {
    const int offset = Signed16(section.names + 2 * i);
    if (offset < 0 || section.nameStart + static_cast<size_t>(offset) >= section.tableSize) return false;
  }
  return true;
}

// The extended section: its counts, then its parts as the standard section's, the names' offsets
// and the table. The header's count of the table's items is not needed: the offsets give them.
bool TakeExtended(Cursor& cursor, Layout& parsed) {
  const size_t header = Take(cursor, kExtendedHeaderSize);
  if (cursor.damaged) return false;
  Section& extended = parsed.extended;
  extended.flagCount = Unsigned16(header);
  extended.numberCount = Unsigned16(header + 2);
  extended.stringCount = Unsigned16(header + 4);
  extended.tableSize = Unsigned16(header + 8);
  TakeCapabilities(cursor, extended, parsed.numberWidth);
  extended.names = Take(cursor, 2 * (extended.flagCount + extended.numberCount + extended.stringCount));
  extended.table = Take(cursor, extended.tableSize);
  if (cursor.damaged || !StringsFit(extended)) return false;
  extended.nameStart = StringsEnd(extended);
  return NamesFit(extended);
}

// The layout of the file in bytes, every part checked against its size; nothing when it is damaged.
// Bytes after the extended section are left, as the library leaves them.
std::optional<Layout> Parse() {
  Cursor cursor;
  const size_t header = Take(cursor, kHeaderSize);
  if (cursor.damaged) return std::nullopt;
  const unsigned magic = Unsigned16(header);
  if (magic != kNarrowNumbersMagic && magic != kWideNumbersMagic) return std::nullopt;
  Layout parsed;
  parsed.numberWidth = magic == kWideNumbersMagic ? 4 : 2;
  Section& standard = parsed.standard;
  Take(cursor, Unsigned16(header + 2));  // the type's names, which no lookup needs
  standard.flagCount = Unsigned16(header + 4);
  standard.numberCount = Unsigned16(header + 6);
  standard.stringCount = Unsigned16(header + 8);
  standard.tableSize = Unsigned16(header + 10);
  TakeCapabilities(cursor, standard, parsed.numberWidth);
  standard.table = Take(cursor, standard.tableSize);
  if (cursor.damaged || !StringsFit(standard)) return std::nullopt;
  const bool hasExtended = cursor.at + cursor.at % 2 < bytes.size();  // entries without it end unpadded
  if (hasExtended) {
    SkipPad(cursor);
    if (!TakeExtended(cursor, parsed)) return std::nullopt;
  }
  return parsed;
}

// Reads the file whole into bytes when it is a regular file of an entry's size. O_NONBLOCK keeps a
// FIFO in its place from holding the start-up; it changes nothing for a regular file.
bool ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status {};
  bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kLargestFile;
  if (whole) {
    bytes.resize(static_cast<size_t>(status.st_size));
    whole = read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  close(fd);
  return whole;
}

bool ReadEntry(const std::string& path) {
  if (!ReadFile(path)) return false;
  const std::optional<Layout> parsed = Parse();
  if (parsed) layout = *parsed;
  return parsed.has_value();
}

std::string EntryPath(std::string_view directory, std::string_view subdirectory, std::string_view type) {
  std::string path;
  path.reserve(directory.size() + subdirectory.size() + type.size() + 2);
  path.append(directory).append("/").append(subdirectory).append("/").append(type);
  return path;
}

// The entry from the directory's subdirectory named by the type's first character. (Entries in
// subdirectories named by that character's hexadecimal digits, for file systems that ignore case,
// are not looked for: the system's library here does not read them either.)
bool LoadFrom(std::string_view directory, std::string_view type) {
  return ReadEntry(EntryPath(directory, type.substr(0, 1), type));
}

// Each directory of a colon-separated list, an empty element standing for the system's directory.
bool LoadFromEach(std::string_view list, std::string_view type) {
  while (true) {
    const size_t colon = list.find(':');
    const std::string_view element = list.substr(0, colon);
    if (LoadFrom(element.empty() ? kSystemDirectory : element, type)) return true;
    if (colon == std::string_view::npos) return false;
    list.remove_prefix(colon + 1);
  }
}

// $TERMINFO when not empty, ~/.terminfo, then $TERMINFO_DIRS when not empty.
bool LoadFromVariables(std::string_view type) {
  const char* terminfo = std::getenv("TERMINFO");
  if (terminfo != nullptr && *terminfo != '\0' && LoadFrom(terminfo, type)) return true;
  const char* home = std::getenv("HOME");
  if (home != nullptr && LoadFrom(std::string(home) + "/.terminfo", type)) return true;
  const char* list = std::getenv("TERMINFO_DIRS");
  return list != nullptr && *list != '\0' && LoadFromEach(list, type);
}

// The variables count only when the process runs with its own user's and group's rights, as the
// library has it: a set-user-ID program is not led to another entry by its caller.
bool Search(std::string_view type) {
  if (!host::RaisedRights() && LoadFromVariables(type)) return true;
  return std::ranges::any_of(kCompiledInDirectories,
                             [&](std::string_view directory) { return LoadFrom(directory, type); });
}

// Whether the type names one file in each directory: not empty, not "." or "..", without a slash;
// nor a colon, which the library refuses as its lists' separator.
bool SafeName(std::string_view type) {
  return !type.empty() && type != "." && type != ".." && type.find_first_of("/:") == std::string_view::npos;
}

// Where the capability of a kind with the name is: the standard one when the name is standard, else
// the first extended one of the kind with the name.
struct Place {
  const Section* section;
  size_t index;
};

std::string_view ExtendedName(size_t index) {
  const Section& extended = layout.extended;
  return bytes.data() + extended.table + extended.nameStart + Signed16(extended.names + 2 * index);
}

template <size_t N>
std::optional<Place> Find(const Standard<N>& standard, std::string_view name, size_t firstName, size_t count) {
  if (const std::optional<size_t> index = StandardIndex(standard, name)) return Place{&layout.standard, *index};
  for (size_t i = 0; i < count; ++i) {
    if (ExtendedName(firstName + i) == name) return Place{&layout.extended, i};
  }
  return std::nullopt;
}

}  // namespace

bool Load(const char* type) {
  const bool found = type != nullptr && SafeName(type) && Search(type);
  if (!found) {
    bytes.clear();
    layout = {};
  }
  return found;
}

bool Flag(std::string_view name) {
  const std::optional<Place> place = Find(kFlags, name, 0, layout.extended.flagCount);
  return place && place->index < place->section->flagCount && Byte(place->section->flags + place->index) == 1;
}

int Number(std::string_view name) {
  const Section& extended = layout.extended;
  const std::optional<Place> place = Find(kNumbers, name, extended.flagCount, extended.numberCount);
  if (!place || place->index >= place->section->numberCount) return kAbsent;
  const size_t at = place->section->numbers + place->index * layout.numberWidth;
  const int number = layout.numberWidth == 2 ? Signed16(at) : Signed32(at);
  return number < 0 ? kAbsent : number;
}

const char* String(std::string_view name) {
  const Section& extended = layout.extended;
  const std::optional<Place> place =
      Find(kStrings, name, extended.flagCount + extended.numberCount, extended.stringCount);
  if (!place || place->index >= place->section->stringCount) return nullptr;
  const int offset = Signed16(place->section->strings + 2 * place->index);
  return offset < 0 ? nullptr : bytes.data() + place->section->table + offset;
}

namespace {

template <size_t N>
std::vector<std::string_view> NamesOf(const Standard<N>& standard) {
  std::vector<std::string_view> names;
  names.reserve(N);
  for (const Name& name : standard.names) names.push_back(NameText(name));
  return names;
}

}  // namespace

std::vector<std::string_view> StandardNames(Kind kind) {
  switch (kind) {
    case Kind::kFlag:
      return NamesOf(kFlags);
    case Kind::kNumber:
      return NamesOf(kNumbers);
    case Kind::kString:
      return NamesOf(kStrings);
  }
  return {};
}

}  // namespace platform::terminfo
