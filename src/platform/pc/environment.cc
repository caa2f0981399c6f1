// The command line, environment variables, the file and program searches along a directory list,
// full paths, and safe mode.
#include "platform/pc/environment.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/pc/child.h"
#include "platform/pc/dos.h"
#include "platform/pc/files.h"

namespace dos {

std::string programPath;
std::vector<std::string> params;
std::optional<std::string> programFolder;
bool safeMode = false;

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ":" separates the folders of a list, as in PATH: a ";" is part of a folder's name.
bool IsListSeparator(char c) { return c == ':'; }

// Whether a file found by a search is the kind wanted.
using Accept = bool (*)(const std::string& path);

// The directory joined with a name in it: one "/" between them.
std::string InDirectory(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

// The accepted file spelt exactly `name` in the directory; empty when none.
std::string ExactInDirectory(const std::string& dir, std::string_view name, Accept accept) {
  const std::string exact = InDirectory(dir, name);
  return accept(exact) ? exact : std::string();
}

struct DirectoryCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The first accepted file in name order whose name is another spelling of `name`; empty when
// none. It reads the whole directory, which is why it comes last; a directory that cannot be
// read, or a read that fails, ends the look there.
std::string OtherSpellingInDirectory(const std::string& dir, std::string_view name, Accept accept) {
  const std::unique_ptr<DIR, DirectoryCloser> listing(opendir(dir.c_str()));
  std::string best;
  if (listing == nullptr) return best;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == ".." || entryName == name || !SameNameCaseBlind(entryName, name)) continue;
    std::string path = InDirectory(dir, entryName);
    if (accept(path) && (best.empty() || path < best)) best = std::move(path);
  }
  return best;
}

using FindIn = std::string (*)(const std::string& dir, std::string_view name, Accept accept);

// The first hit of `find` along the directories of the list. An empty entry of the list stands
// for the current directory; entries that name no directory find nothing (their files cannot be
// opened nor listed), without a look of their own.
std::string FirstAlong(std::string_view dirList, std::string_view name, Accept accept, FindIn find) {
  std::size_t start = 0;
  while (start <= dirList.size()) {
    const auto end = std::find_if(dirList.begin() + start, dirList.end(), IsListSeparator) - dirList.begin();
    std::string dir(dirList.substr(start, end - start));
    if (dir.empty()) dir = ".";
    std::string hit = find(dir, name, accept);
    if (!hit.empty()) return hit;
    start = end + 1;
  }
  return {};
}

// The first accepted file called `name` along the directories of the list, names compared
// case-blind: the exact spelling along the whole list first, then the other spellings, so that
// the usual case costs no directory reading. A name with "/" is no directory entry's.
std::string SearchList(std::string_view name, std::string_view dirList, Accept accept) {
  if (name.find('/') != std::string_view::npos) return {};
  std::string hit = FirstAlong(dirList, name, accept, ExactInDirectory);
  return hit.empty() ? FirstAlong(dirList, name, accept, OtherSpellingInDirectory) : hit;
}

}  // namespace

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) { return AsciiLower(x) == AsciiLower(y); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

void InitEnvironment() {
  programPath.clear();
  params.clear();
  programFolder.reset();
  safeMode = false;
}

void SetCommandLine(int argc, char** argv) {
  programPath = argc > 0 ? argv[0] : "";
  params.assign(argv + std::min(argc, 1), argv + argc);
}

int ParamCount() { return static_cast<int>(params.size()); }

// ParamStr(0) is the program's path; an index outside the parameters gives the empty string.
std::string ParamStr(int index) {
  if (index == 0) return programPath;
  return index >= 1 && index <= ParamCount() ? params[index - 1] : std::string();
}

std::string ProgramName() {
  const std::size_t slash = programPath.rfind('/');
  std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  return name.empty() || name[0] == '.' ? "viewer" : name;
}

namespace {

// The folder of the running program's file as /proc/self/exe names it; empty when it cannot be had.
std::string ReadProgramFolder() {
  std::array<char, PATH_MAX> path;
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || length >= static_cast<ssize_t>(path.size())) return {};
  const std::string_view program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(program.substr(0, std::max<std::size_t>(slash, 1)));  // "/" for a program in the root
}

}  // namespace

// Read when first asked for: most starts find the help file before they need it.
std::string ProgramFolder() {
  if (!programFolder) programFolder = ReadProgramFolder();
  return *programFolder;
}

bool SafeMode() { return safeMode; }

std::string GetEnv(std::string_view name) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.size() > name.size() && variable.starts_with(name) && variable[name.size()] == '=') {
      return std::string(variable.substr(name.size() + 1));
    }
  }
  return {};
}

std::string FileSearch(std::string_view name, std::string_view dirList) {
  if (name.empty()) return {};
  return SearchList(name, dirList, IsRegularFile);
}

std::string FileSearchExactly(std::string_view name, std::string_view dirList) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  return FirstAlong(dirList, name, IsRegularFile, ExactInDirectory);
}

std::string ProgramSearch(std::string_view name, std::string_view dirList) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return platform::child::IsExecutableFile(path) ? path : std::string();
  }
  return dirList.empty() ? std::string() : SearchList(name, dirList, platform::child::IsExecutableFile);
}

namespace {

// The current directory; nullopt when it cannot be had.
std::optional<std::string> CurrentDirectory() {
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (cwd == nullptr) return std::nullopt;
  return std::string(cwd.get());
}

}  // namespace

// An absolute path with "." and ".." resolved as text (symbolic links are kept; ".." at the root
// stays there), one "/" between the names and none at the end; the name itself when the current
// directory cannot be had.
std::string ExpandPath(std::string_view name) {
  std::string absolute;
  if (!name.starts_with('/')) {
    const std::optional<std::string> current = CurrentDirectory();
    if (!current) return std::string(name);
    absolute = *current + "/";
  }
  absolute += name;
  std::vector<std::string_view> names;
  const std::string_view path(absolute);
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!part.empty() && part != ".") {
      names.push_back(part);
    }
    start = end + 1;
  }
  if (names.empty()) return "/";
  std::string normal;
  for (const std::string_view part : names) normal.append("/").append(part);
  return normal;
}

}  // namespace dos
