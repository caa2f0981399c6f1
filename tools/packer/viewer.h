// Viewer programs written by the packer: a copy of the runtime viewer with its package slot filled
// with one document, packed with a phrase table of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "packer/packer.h"

namespace packer::viewer {

// The runtime's file name.
inline constexpr const char* kRuntimeName = "viewer-runtime";
// The packer's own program file, which no viewer may replace.
inline constexpr const char* kOwnFile = "/proc/self/exe";
// The largest runtime read: many times the few megabytes of any build of it.
inline constexpr std::size_t kMaxRuntimeBytes = std::size_t(256) << 20;

// The runtime to copy: the one given, else the first of the places that holds a file. Throws
// PackError naming the places looked at when none does.
std::string FindRuntime(const std::string& given, const std::vector<std::string>& places);

// The help text written into a viewer when none is named: the first of the places that holds a
// file (document::kHelpFileName beside the packer or in the installed data folder); none when no
// place does, which NoHelpTextFound tells the author, naming the places.
std::optional<std::string> FindHelpText(const std::vector<std::string>& places);
std::string NoHelpTextFound(const std::vector<std::string>& places);

// The runtime's bytes with the slot filled; throws PackError (naming `runtimeFile`) when the bytes
// hold no empty slot of this packer's layout, or more than one.
// With a help text (at most document::kHelpTextBytes), the runtime's one empty help slot is filled
// with it too, or PackError thrown in the same way.
std::vector<char> FilledRuntime(std::vector<char> runtime, const std::string& runtimeFile, const Package& package,
                                const PhraseTableBytes& table, const std::optional<std::string>& helpText = std::nullopt);

// What writing a program tells: for standard error and for standard output.
struct Written {
  std::string warnings;  // the source's, each a line ("FILE:LINE: warning: ...")
  std::string report;    // what was written, with its sizes
};

// Reads the source as an author's (ReadDocument), packs it with its own phrase table and writes the
// program (mode 0755) beside its final name first, renamed into place only when complete: on any
// failure no file is left. Throws PackError, before anything is read, when the program is the same
// file as the source, the runtime or the packer itself.
// With a help file, the program holds its text, which must be at most document::kHelpTextBytes.
Written WriteViewer(const std::string& program, const std::string& source, const std::string& runtime,
                    const std::optional<std::string>& helpFile = std::nullopt);

}  // namespace packer::viewer
