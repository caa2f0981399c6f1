// Viewer programs written by the packer: the runtime found, its one empty package slot found by
// the slot's marker and filled, and its help slot as well where a help text goes in, and the
// program written under a temporary name and then renamed.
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

// The first of the places that holds a file.
std::optional<std::string> FirstFile(const std::vector<std::string>& places) {
  const auto found = std::ranges::find_if(places, [](const std::string& place) { return IsFile(place); });
  return found == places.end() ? std::nullopt : std::optional(*found);
}

// The places for a message: "A, B, C".
std::string Listed(const std::vector<std::string>& places) {
  std::string listed;
  for (const std::string& place : places) listed += (listed.empty() ? "" : ", ") + place;
  return listed;
}

// Where the runtime's one empty slot of a kind stands; PackError when it holds none whole, or more.
std::size_t OnlyEmptySlot(const std::vector<char>& runtime, const std::string& runtimeFile,
                          const document::SlotMarker& marker, std::size_t slotBytes, std::string_view kind) {
  const std::vector<std::size_t> places = MarkerPlaces(runtime, marker);
  if (places.size() != 1 || places[0] + slotBytes > runtime.size()) {
    throw PackError(runtimeFile, 0, Str("not a runtime viewer of this packer (no empty ", kind, " slot of its kind)"));
  }
  return places[0];
}

document::HelpSlot HelpSlotOf(const std::string& text) {
  if (text.size() > document::kHelpTextBytes) {
    throw PackError(std::string(document::kHelpFileName), 0, Str("the help text is larger than ", document::kHelpTextBytes, " bytes"));
  }
  document::HelpSlot slot{document::kFilledHelpSlotMarker, static_cast<uint32_t>(text.size()), {}};
  std::copy(text.begin(), text.end(), slot.text.begin());
  return slot;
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
  const std::optional<std::string> found = FirstFile(places);
  if (!found) {
    throw PackError(kRuntimeName, 0,
                    Str("no runtime viewer found (looked at ", Listed(places), "); name one with --runtime"));
  }
  return *found;
}

std::optional<std::string> FindHelpText(const std::vector<std::string>& places) { return FirstFile(places); }

std::string NoHelpTextFound(const std::vector<std::string>& places) {
  return Str(document::kHelpFileName, ": no help text found (looked at ", Listed(places),
             "), so the viewer has none written in; name one with --help-text, or say --no-help");
}

std::vector<char> FilledRuntime(std::vector<char> runtime, const std::string& runtimeFile, const Package& package,
                                const PhraseTableBytes& table, const std::optional<std::string>& helpText) {
  const std::size_t at = OnlyEmptySlot(runtime, runtimeFile, document::kEmptySlotMarker, sizeof(document::PackageSlot), "package");
  const document::PackageSlot slot = SlotOf(package, table);
  std::memcpy(runtime.data() + at, &slot, sizeof slot);
  if (helpText) {
    const std::size_t helpAt =
        OnlyEmptySlot(runtime, runtimeFile, document::kEmptyHelpSlotMarker, sizeof(document::HelpSlot), "help");
    const document::HelpSlot help = HelpSlotOf(*helpText);
    std::memcpy(runtime.data() + helpAt, &help, sizeof help);
  }
  return runtime;
}

Written WriteViewer(const std::string& program, const std::string& source, const std::string& runtime,
                    const std::optional<std::string>& helpFile) {
  std::vector<Input> inputs{{source, "the source " + source},
                            {runtime, "the runtime viewer " + runtime},
                            {kOwnFile, "the packer itself"}};
  if (helpFile) inputs.push_back({*helpFile, "the help text " + *helpFile});
  RefuseToWriteOver(program, inputs);
  const Document document = ReadDocument(source);
  const PhraseTableBytes table = ChoosePhrases({document});
  const Package package = Pack(document, table);
  std::optional<std::string> helpText;
  if (helpFile) helpText = input_file::Read(*helpFile, document::kHelpTextBytes, "the help text");
  WriteProgram(program, FilledRuntime(ReadBytes(runtime), runtime, package, table, helpText));
  const std::string helpReport =
      helpText ? Str("  with the help text ", *helpFile, " (", helpText->size(), " bytes)\n") : "";
  return {document.warnings, Str(program, " written; ", SizeReport(document, package), helpReport)};
}

}  // namespace packer::viewer
