// Test helpers for programs started from the document: a folder on PATH with program files that
// the headless back end's fakes stand for, and a private folder for the swap file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"

namespace program_testing {

namespace fs = std::filesystem;

// PATH is a folder of the test's own, TMPDIR another (where the swap file's folder is made), and
// XDG_RUNTIME_DIR is unset; all three come back when the test ends.
class ProgramFolders {
 public:
  ProgramFolders() {
    Keep("PATH");
    Keep("TMPDIR");
    Keep("XDG_RUNTIME_DIR");
    fs::create_directories(bin());
    fs::create_directories(tmp());
    setenv("PATH", bin().c_str(), 1);
    setenv("TMPDIR", tmp().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
  }
  ~ProgramFolders() {
    for (const auto& [name, value] : kept_) {
      if (value.has_value) {
        setenv(name.c_str(), value.text.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  fs::path bin() const { return scratch_.path / "bin"; }
  fs::path tmp() const { return scratch_.path / "tmp"; }
  fs::path root() const { return scratch_.path; }

  // An executable file in `folder` (bin by default), for a fake to stand for.
  fs::path Install(const std::string& name, const fs::path& folder = {}) const {
    const fs::path path = (folder.empty() ? bin() : folder) / name;
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

 private:
  struct Value {
    bool has_value;
    std::string text;
  };
  void Keep(const std::string& name) {
    const char* value = getenv(name.c_str());
    kept_.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
  }
  harness::ScratchDir scratch_{"programs"};
  std::vector<std::pair<std::string, Value>> kept_;
};

// A fake that writes its words on the console and ran.
inline int Echo(const std::vector<std::string>& words, const std::vector<std::string>&) {
  std::string text;
  for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
  dos::Write(text + "\r\n");
  return headless::kProgramRan;
}

}  // namespace program_testing
