// Viewer programs written by the packer: the runtime found, its one empty package slot found by
// the slot's marker and filled, and the program written under a temporary name and then renamed.
#include "packer/viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "document/format.h"
#include "packer/input_file.h"
#include "packer/message.h"
#include "packer/output_file.h"

namespace packer::viewer {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kProgramMode = 0755;

bool IsFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

std::vector<char> ReadBytes(const std::string& file) {
  const std::string bytes = input_file::Read(file, kMaxRuntimeBytes, "the runtime");
  return std::vector<char>(bytes.begin(), bytes.end());
}

// Where the marker stands in the bytes, each place.
std::vector<std::size_t> MarkerPlaces(const std::vector<char>& bytes, const document::SlotMarker& marker) {
  std::vector<std::size_t> places;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), marker.begin(), marker.end())) != bytes.end(); ++at) {
    places.push_back(static_cast<std::size_t>(at - bytes.begin()));
  }
  return places;
}

document::PackageSlot SlotOf(const Package& package, const PhraseTableBytes& table) {
  document::PackageSlot slot{document::kFilledSlotMarker, {}, package.header, package.text};
  for (std::size_t k = 0; k < table.size(); ++k) slot.phrases[k] = table[k];
  return slot;
}

// The file a path names, through links: its device and inode; nullopt when there is none.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

// A file that the program is made from or with, which the program must not replace.
struct Input {
  std::string path;
  std::string what;  // for the message
};

// Refuses a program that is the same file as one of the inputs, by whatever name or link.
void RefuseToWriteOver(const std::string& program, const std::vector<Input>& inputs) {
  const auto target = FileIdentity(program);
  if (!target) return;
  for (const Input& input : inputs) {
    if (FileIdentity(input.path) == target) {
      throw PackError(program, 0, Str("is the same file as ", input.what, "; write the program elsewhere"));
    }
  }
}

// The bytes go to a new file beside the program, which takes the program's name only when it is
// complete and executable.
void WriteProgram(const std::string& program, const std::vector<char>& bytes) {
  constexpr std::string_view kWhat = "the program";
  const std::string temporary =
      output_file::WriteBeside(program, std::string_view(bytes.data(), bytes.size()), kProgramMode, kWhat);
  output_file::Rename(temporary, program, kWhat);
}

}  // namespace

std::string FindRuntime(const std::string& given, const std::vector<std::string>& places) {
  if (!given.empty()) {
    if (!IsFile(given)) throw PackError(given, 0, "no runtime viewer here");
    return given;
  }
  std::string looked;
  for (const std::string& place : places) {
    if (IsFile(place)) return place;
    looked += (looked.empty() ? "" : ", ") + place;
  }
  throw PackError(kRuntimeName, 0, Str("no runtime viewer found (looked at ", looked, "); name one with --runtime"));
}

std::vector<char> FilledRuntime(std::vector<char> runtime, const std::string& runtimeFile, const Package& package,
                                const PhraseTableBytes& table) {
  const std::vector<std::size_t> places = MarkerPlaces(runtime, document::kEmptySlotMarker);
  if (places.size() != 1 || places[0] + sizeof(document::PackageSlot) > runtime.size()) {
    throw PackError(runtimeFile, 0, "not a runtime viewer of this packer (no empty package slot of its kind)");
  }
  const document::PackageSlot slot = SlotOf(package, table);
  std::memcpy(runtime.data() + places[0], &slot, sizeof slot);
  return runtime;
}

std::string WriteViewer(const std::string& program, const std::string& source, const std::string& runtime) {
  RefuseToWriteOver(program, {{source, "the source " + source},
                              {runtime, "the runtime viewer " + runtime},
                              {kOwnFile, "the packer itself"}});
  const Document document = Parse(source, ReadSource(source));
  const PhraseTableBytes table = ChoosePhrases({document});
  const Package package = Pack(document, table);
  WriteProgram(program, FilledRuntime(ReadBytes(runtime), runtime, package, table));
  return Str(program, " written; ", SizeReport(document, package));
}

}  // namespace packer::viewer
