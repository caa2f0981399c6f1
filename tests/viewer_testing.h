// Test helpers of the viewer: a document started as the program starts it, keys run through the loop.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"

namespace viewer_testing {

struct Key {
  uint8_t code;
  bool extended = false;
};
inline Key Extended(uint8_t scan) { return {scan, true}; }

inline void PushKeys(std::initializer_list<Key> keys) {
  for (const Key& key : keys) {
    if (key.extended) {
      headless::PushExtended(key.code);
    } else {
      headless::PushKey(key.code);
    }
  }
}

// Packs the source and starts the program on a clean platform, up to its first screen. A document
// with two or more sections opens with the section menu: the key C cancels it first.
inline void StartViewer(std::string_view source, int rows = 25, std::string_view adapter = "vga", int videoMode = 3,
                        const std::vector<std::string>& args = {}) {
  harness::UsePackage(source);
  harness::StartClean(rows, adapter, videoMode);
  headless::SetArgs(args);
  if (document::SectionCount() > 1) headless::PushKey('C');
  startup::StartUp();
}

// A document of numbered lines ("Line 1"...) under the title "Test".
inline void StartNumbered(int lines, int rows = 25, const std::vector<std::pair<std::string, int>>& sections = {},
                          std::string_view headerLines = "@title Test") {
  StartViewer(harness::NumberedLines(lines, headerLines, sections), rows);
}

// Runs the main loop over the keys until they run out.
inline void Press(std::initializer_list<Key> keys) {
  PushKeys(keys);
  try {
    mainloop::MainLoop();
  } catch (const headless::ScriptEnded&) {
  }
}

}  // namespace viewer_testing
