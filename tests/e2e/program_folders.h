// A folder of a test's own for the programs of bookview's program lines, removed at the test's
// end: bin, first on PATH, with the helper program as "ls" (for the line [X:ls -l]); runtime,
// XDG_RUNTIME_DIR, where the swap file's private folder is made; work, a current folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace e2e {

struct ProgramFolders {
  ProgramFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "viewer-programs-XXXXXX").string();
    root = mkdtemp(pattern.data());
    for (const char* folder : {"bin", "runtime", "work"}) std::filesystem::create_directory(root / folder);
    chmod((root / "runtime").c_str(), 0700);
    std::filesystem::create_symlink(VIEWER_BIN_DIR "/child_helper", root / "bin" / "ls");
  }
  ~ProgramFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  // An xterm in a UTF-8 locale, PATH and XDG_RUNTIME_DIR here, the shell's prompt "$ ", and more.
  std::vector<std::string> Environment(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> env{"PATH=" + (root / "bin").string() + ":/usr/bin:/bin", "TERM=xterm-256color",
                                 "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "PS1=$ "};
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
  std::string Work() const { return (root / "work").string(); }
  // The private folder of the swap file of a program of that name.
  std::filesystem::path SwapFolder(const std::string& program) const { return root / "runtime" / program; }

  std::filesystem::path root;
};

}  // namespace e2e
