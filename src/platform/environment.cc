// The command line, environment variables, the file search along a directory list and full paths.
#include "platform/environment.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/dos.h"

namespace dos {

std::string programPath;
std::vector<std::string> params;

namespace {

namespace fs = std::filesystem;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) { return AsciiLower(x) == AsciiLower(y); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

bool IsListSeparator(char c) { return c == ';' || c == ':'; }

// The file called `name` in the directory, names compared case-blind: the exact spelling when it is
// there, else the first of the other spellings in name order; empty when none.
std::string FindInDirectory(const std::string& dir, std::string_view name) {
  std::error_code ec;
  std::string best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entryName = it->path().filename().string();
    if (!SameNameCaseBlind(entryName, name)) continue;
    std::error_code statError;
    const fs::file_status status = it->status(statError);  // of the target, for a symbolic link
    if (!fs::exists(status) || fs::is_directory(status)) continue;
    if (entryName == name) return it->path().string();
    if (best.empty() || it->path().string() < best) best = it->path().string();
  }
  return best;
}

}  // namespace

void InitEnvironment() {
  programPath.clear();
  params.clear();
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

// An exact spelling of the name wins over a case-blind one.
std::string GetEnv(std::string_view name) {
  const char* found = nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::size_t equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = variable.substr(0, equals);
    if (key == name) return std::string(variable.substr(equals + 1));
    if (found == nullptr && SameNameCaseBlind(key, name)) found = *entry + equals + 1;
  }
  return found == nullptr ? std::string() : std::string(found);
}

// An empty entry of the list stands for the current directory; entries that name no directory
// are passed over.
std::string FileSearch(std::string_view name, std::string_view dirList) {
  if (name.empty()) return {};
  std::size_t start = 0;
  while (start <= dirList.size()) {
    const auto end = std::find_if(dirList.begin() + start, dirList.end(), IsListSeparator) - dirList.begin();
    std::string dir(dirList.substr(start, end - start));
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
      std::string hit = FindInDirectory(dir, name);
      if (!hit.empty()) return hit;
    }
    start = end + 1;
  }
  return {};
}

// An absolute path with "." and ".." resolved as text (symbolic links are kept) and no trailing
// separator; the name itself when the current directory cannot be had.
std::string ExpandPath(std::string_view name) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(name.empty() ? fs::path(".") : fs::path(name), ec);
  if (ec) return std::string(name);
  std::string normal = absolute.lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace dos
