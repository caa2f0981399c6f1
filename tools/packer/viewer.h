// Viewer programs written by the packer: a copy of the runtime viewer with its package slot filled
// with one document, packed with a phrase table of its own.
#pragma once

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

// The runtime's bytes with the slot filled; throws PackError (naming `runtimeFile`) when the bytes
// hold no empty slot of this packer's layout, or more than one.
std::vector<char> FilledRuntime(std::vector<char> runtime, const std::string& runtimeFile, const Package& package,
                                const PhraseTableBytes& table);

// Packs the source with its own phrase table and writes the program (mode 0755) beside its final
// name first, renamed into place only when complete: on any failure no file is left. Throws
// PackError, before anything is read, when the program is the same file as the source, the
// runtime or the packer itself. Gives the report of the sizes.
std::string WriteViewer(const std::string& program, const std::string& source, const std::string& runtime);

}  // namespace packer::viewer
