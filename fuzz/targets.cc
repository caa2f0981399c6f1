// The fuzz targets over the viewer's and the packer's parsers of outside input.
#include "targets.h"

#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/usage.h"
#include "commands/help.h"
#include "document/decode.h"
#include "document/package.h"
#include "harness.h"
#include "packer/packer.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "platform/pc/dos.h"
#include "platform/pc/platform.h"
#include "platform/terminal/terminal_params.h"
#include "toolkit/input.h"

namespace fuzz {

namespace {

constexpr uint64_t kByteGapMs = 15;  // an Esc alone ends after a few bytes' time
constexpr uint8_t kEnter = '\r';
constexpr std::size_t kPatchBytes = 4;
// Order matters here: Settings gives the first field of its input to the first name, the second to
// the second, and passes whatever follows these names as arguments.
constexpr const char* kSettings[] = {"VIEWER_ADAPTER", "VIEWER_VIDEO_MODE", "VIEWER_PRINTER", "VIEWER_EMS"};

std::string_view AsText(Bytes data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

// A small package of every kind of line, a reference and a link among them, packed once.
const packer::Package& BasePackage() {
  // Lives until the process ends, so Settings and HelpFile may point builtInPackage straight into
  // it; PackageDecoders alters bytes and therefore takes a copy.
  static const packer::Package package = packer::Pack(
      packer::Parse("base", "@title Base\n@info One line of information\n@print printer+file\n@text\n"
                            "@section First\nplain {b}bold{/b} {i}italic{/i} {u}under{/u}\tafter a tab\n"
                            "-C-screen only\n[Xls:ls]list\n@cells 1E: *3 4F:x*2\n@cells-plain a*5 b*3\n"
                            "@section Second\nthe the the end~\n"
                            "{b}see {see First}the first{/see}{/b} or {url https://example.org}a link{/url}\n"),
      harness::BuildPhraseTable());
  return package;
}

void DecodeEveryLine() {
  const decode::RowLook look{0x07, 0x0F, 0x0E, 0x01, 0x70, 3, 0x0D, 0xD0, 0};
  decode::PlainLine plain;
  decode::RowCells cells;
  decode::RowReferences shown;
  // Runs from one before the first line to one past the last, so the decoders also meet line
  // numbers outside the document.
  for (int n = 0; n <= document::LineCount() + 1; ++n) {
    decode::DecodePlainLine(n, false, plain);
    decode::DecodePlainLine(n, true, plain);
    decode::DecodeRow(n, look, n % 2 == 0, cells, &shown);
  }
}

// The fields of data between NUL bytes.
std::vector<std::string> Fields(Bytes data) {
  // Starts with one empty field, so data without a NUL gives one field and empty data gives one
  // empty one; "a", NUL, NUL, "b" gives "a", "" and "b".
  std::vector<std::string> fields(1);
  for (const uint8_t byte : data) {
    if (byte == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(byte);
    }
  }
  return fields;
}

// Runs a step that may end the program.
template <typename Step>
void UntilTheEnd(Step step) {
  // Just these two exceptions count as a normal end; anything else thrown passes on to the caller.
  try {
    step();
  } catch (const headless::ProgramEnded&) {
  } catch (const headless::ScriptEnded&) {
  }
}

constexpr int kFewestRows = 24;
constexpr int kRowChoices = 27;  // 24 to 50 rows

// A folder of this process's own, on PATH, for the help file.
const std::filesystem::path& HelpFolder() {
  static const std::filesystem::path folder = [] {
    // The process number keeps fuzzers running side by side from overwriting each other's
    // HELP.DOC.
    std::filesystem::path made = std::filesystem::temp_directory_path() / ("viewer-fuzz-help-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

}  // namespace

void KeyDecoder(Bytes data) {
  keys::Clear();
  keys::ResetDecoder();
  uint64_t now = 0;
  keys::PcKey key;
  for (const uint8_t byte : data) {
    while (keys::FeedRoom() == 0) keys::Pop(key);
    // The clock moves on before each byte, so bytes arrive at 15, 30, 45 ms, and the flush at the
    // same moment lets a sequence that has waited too long end between bytes.
    keys::Feed(byte, now += kByteGapMs);
    keys::Flush(now);
  }
  // A full timeout after the last byte, so that an Esc still pending is settled before the queue
  // is drained.
  keys::Flush(now + keys::kEscTimeoutMs);
  while (keys::Pop(key)) {
  }
}

void LineEditor(Bytes data) {
  headless::Reset();
  input::InitInput();
  for (std::size_t i = 0; i < data.size(); ++i) {
    // A NUL makes the next byte an extended key: 0, 72, 65 is extended 72, then key 65. A NUL at
    // the very end has no partner and goes in as a plain key.
    if (data[i] == 0 && i + 1 < data.size()) {
      headless::PushExtended(data[++i]);
    } else {
      headless::PushKey(data[i]);
    }
  }
  headless::PushKey(kEnter);
  // The first byte serves twice, as the field's width (0 to 255) and as the start of the keys.
  const uint16_t width = data.empty() ? 40 : data[0];
  UntilTheEnd([&] {
    for (uint8_t key = 0; key != kEnter;) input::EditLine(1, 25, width, "initial text", key);
  });
}

void PackageDecoders(Bytes data) {
  packer::Package package = BasePackage();
  // Each patch is a 24-bit offset, low byte first, and the new value: 5, 1, 0, 255 writes 255 at
  // offset 261, taken modulo the package's size. Header and text count as one range, header first;
  // a remainder under four bytes is ignored.
  for (std::size_t i = 0; i + kPatchBytes <= data.size(); i += kPatchBytes) {
    const std::size_t offset = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % (package.header.size() + package.text.size());
    uint8_t& target = offset < package.header.size() ? package.header[offset] : package.text[offset - package.header.size()];
    target = data[i + 3];
  }
  // Looks at the header alone, so patched text reaches the decoders unchecked whenever the header
  // passes.
  if (!document::HeaderFault(package.header.data()).empty()) return;
  document::builtInPackage = {package.header.data(), package.text.data()};
  harness::StartClean();
  DecodeEveryLine();
  // The global points into the local package, whose memory goes at return.
  document::builtInPackage = {};
}

void SourceParser(Bytes data) {
  try {
    const packer::Document document = packer::Parse("fuzz", AsText(data));
    packer::Pack(document, harness::BuildPhraseTable());
  } catch (const packer::PackError&) {
  }
}

void Settings(Bytes data) {
  std::vector<std::string> fields = Fields(data);
  // A missing field unsets its variable while an empty one sets it to "": "a", NUL, NUL, "c" sets
  // the first three and unsets the fourth.
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    if (i < fields.size()) {
      setenv(kSettings[i], fields[i].c_str(), 1);
    } else {
      unsetenv(kSettings[i]);
    }
  }
  // The clamp keeps the start within the fields: two fields leave no arguments, six leave two.
  std::vector<std::string> arguments(fields.begin() + std::min(fields.size(), std::size(kSettings)), fields.end());
  std::vector<char*> argv{const_cast<char*>("viewer")};
  // These pointers reach into the strings of arguments, which must not change or move while argv
  // is in use.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  headless::Reset();
  UntilTheEnd([&] { platform::Init(static_cast<int>(argv.size()) - 1, argv.data()); });
  document::builtInPackage = {BasePackage().header.data(), BasePackage().text.data()};
  harness::StartClean();
  headless::SetArgs(arguments);
  // Both calls share one step, so if the first ends the program the second is skipped.
  UntilTheEnd([] {
    usage::AnswerCommandLineQuestion();
    startup::ApplySchemeArgument();
  });
  document::builtInPackage = {};
  // The environment outlasts this call and would otherwise colour the next input.
  for (const char* setting : kSettings) unsetenv(setting);
}

void HelpFile(Bytes data) {
  // The temporary stream closes at the end of this statement, so the file is complete before
  // FindHelpFile looks for it.
  std::ofstream(HelpFolder() / "HELP.DOC", std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                                   static_cast<std::streamsize>(data.size()));
  setenv("PATH", HelpFolder().c_str(), 1);
  document::builtInPackage = {BasePackage().header.data(), BasePackage().text.data()};
  // A first byte of 30 gives 24 + 3 = 27 rows, empty data 25; that byte is also the file's first.
  harness::StartClean(kFewestRows + (data.empty() ? 1 : data[0] % kRowChoices));
  help::FindHelpFile();
  headless::PushKey(' ');
  UntilTheEnd([] { help::ShowHelp(); });
  document::builtInPackage = {};
}

void ParameterStrings(Bytes data) {
  namespace params = platform::terminal::params;
  constexpr std::size_t kNumberBytes = 4;
  // Without a count byte, data.size() - 1 below would wrap to a huge number.
  if (data.empty()) return;
  std::array<int, params::kParameters> numbers{};
  // The first byte asks for 0 to kParameters numbers, but no more than the data holds whole: of 10
  // bytes, 9 follow it, enough for two numbers and a string of one byte.
  const std::size_t count = std::min<std::size_t>(data[0] % (params::kParameters + 1), (data.size() - 1) / kNumberBytes);
  std::size_t at = 1;
  for (std::size_t i = 0; i < count; ++i, at += kNumberBytes) {
    // Low byte first; the top byte is widened to unsigned before its shift, so all 32 bits can be
    // set and negative numbers occur too.
    const uint32_t number = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    numbers[i] = static_cast<int>(number);
  }
  const std::string expanded = params::Expand(AsText(data.subspan(at)), std::span(numbers.data(), count));
  // Aborting turns a broken length limit into a crash, which the fuzzer reports.
  if (expanded.size() > params::kLongestExpansion) abort();
}

}  // namespace fuzz
