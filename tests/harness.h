// Test harness: packages from fixture sources, and a clean start of the platform and every module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "packer/packer.h"
#include "platform/headless/headless.h"

namespace harness {

// The build's phrase table in the packer's form.
const packer::PhraseTableBytes& BuildPhraseTable();
// Packs a fixture source (the packer's notation, packages/README.md) with the build's phrase table
// and makes it the built-in package. The package stays valid until the next call.
void UsePackage(std::string_view source);
// A fixture source of `lines` numbered text lines ("Line 1", "Line 2", ...), with header lines
// and section directives inserted: sections maps a title to the line it starts at.
std::string NumberedLines(int lines, std::string_view headerLines = "",
                          const std::vector<std::pair<std::string, int>>& sections = {});

// The platform as at program start (headless::Reset with these settings), then every module's
// init in program order and the package attached. Does not run StartUp.
void StartClean(int rows = 25, std::string_view adapter = "vga", int videoMode = 3);

// A directory of its own under /tmp for one test, removed with all it holds when the test ends.
struct ScratchDir {
  explicit ScratchDir(std::string_view name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;  // canonical
};

// Row text of the screen as code page 437 bytes, with trailing blanks removed.
std::string Trimmed(int row);

}  // namespace harness
