// Test harness: fixture packages and a clean start of every module.
#include "harness.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "app/startup.h"
#include "document/package.h"
#include "packer/packer.h"

namespace harness {

namespace {

// Owns the packed fixture. document::builtInPackage holds bare pointers into it, so this must live
// as long as a test reads the document.
std::unique_ptr<packer::Package> current;

}  // namespace

const packer::PhraseTableBytes& BuildPhraseTable() {
  // The lambda runs on the first call; later calls return the same object.
  static const packer::PhraseTableBytes table = [] {
    packer::PhraseTableBytes bytes;
    for (int k = 0; k < document::kPhraseCount; ++k) {
      for (int b = 0; b < document::kPhraseEntryBytes; ++b) bytes[k][b] = document::PhraseTable[k][b];
    }
    return bytes;
  }();
  return table;
}

void UsePackage(std::string_view source) {
  // The new package is packed in full before the old one is released, so a source that makes Parse
  // or Pack throw leaves the former package attached and valid.
  current = std::make_unique<packer::Package>(packer::Pack(packer::Parse("fixture", source), BuildPhraseTable()));
  document::builtInPackage = {current->header.data(), current->text.data()};
}

std::string NumberedLines(int lines, std::string_view headerLines,
                          const std::vector<std::pair<std::string, int>>& sections) {
  std::string source(headerLines);
  // A header such as "@title Test" may lack its newline; without one, "@text" would join the
  // header's last line.
  if (!source.empty() && source.back() != '\n') source += '\n';
  source += "@text\n";
  for (int n = 1; n <= lines; ++n) {
    // Titles with the same start are written in list order, and a start outside 1 to `lines`
    // matches nothing.
    for (const auto& [title, start] : sections) {
      if (start == n) source += "@section " + title + "\n";
    }
    source += "Line " + std::to_string(n) + "\n";
  }
  return source;
}

void StartClean(int rows, std::string_view adapter, int videoMode) {
  headless::Reset(rows, adapter, videoMode);
  startup::StartModules();
  // The header is null until the first UsePackage, and then no package is attached.
  if (document::builtInPackage.header) document::AttachPackage(document::builtInPackage);
}

ScratchDir::ScratchDir(std::string_view name) {
  std::string pattern = "/tmp/viewer-" + std::string(name) + "-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on the pattern holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path = std::filesystem::canonical(pattern);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path, ignored);
}

std::string Trimmed(int row) {
  std::string text = headless::RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace harness
