// Start-up of the platform layer: every service at its start, the adapter, the printer and expanded
// memory from the environment, and the display taken.
#include "platform/platform.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/environment.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/program_end.h"
#include "platform/swap_drive.h"

namespace platform {

namespace {

constexpr int kStartFailureExitCode = 1;

// A decimal mode 0..255; false for anything else.
bool ParseMode(const std::string& text, int& mode) {
  // The whole text must be a number: "3x" stops before the end and empty text gives an error.
  // "300" and "-1" parse but fail the range check, and by then mode already holds the value, so
  // callers must not use it after false.
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, mode);
  return error == std::errc() && stop == end && mode >= 0 && mode <= 255;
}

// "on", "off", or not set (on); false for anything else.
bool ParseSwitch(const std::string& text, bool& on) {
  // Unknown text such as "maybe" also sets on to true, so only the result tells it from a valid
  // setting.
  on = text != "off";
  return text.empty() || text == "on" || text == "off";
}

[[noreturn]] void FailStart(const char* program, const std::string& variable, const std::string& value) {
  // Init takes the display before it reads the settings, so it is given back before the message is
  // printed.
  display::GiveBack();
  std::fprintf(stderr, "%s: %s=\"%s\" is not understood; see the README for its values.\n", program,
               variable.c_str(), value.c_str());
  host::Exit(kStartFailureExitCode);
}

}  // namespace

bool InitServices(std::string_view adapter, int videoMode) {
  bios::Init();
  // A refused adapter is only remembered here: the remaining services are still started, and the
  // caller decides what the failure means.
  const bool configured = bios::ConfigureAdapter(adapter, videoMode);
  dos::InitConsole();
  dos::InitKeyboard();
  dos::InitHeap();
  dos::InitEnvironment();
  dos::InitProgramEnd();
  dos::InitFiles();
  dos::InitPrinter();
  dos::InitSwapDrive();
  ems::Init();
  faults::Clear();
  display::Init();
  return configured;
}

void Init(int argc, char** argv) {
  // argv may be empty, in which case argv[0] is no usable name for the messages.
  const char* program = argc > 0 ? argv[0] : "viewer";
  display::Take(argc, argv);
  const std::string modeText = dos::GetEnv("VIEWER_VIDEO_MODE");
  int mode = bios::kAdapterMode;
  if (!modeText.empty() && !ParseMode(modeText, mode)) FailStart(program, "VIEWER_VIDEO_MODE", modeText);
  std::string adapter = dos::GetEnv("VIEWER_ADAPTER");
  // An empty setting counts as unset, and the default then depends on whether the backend has
  // colours.
  if (adapter.empty()) adapter = backend::HasColours() ? "vga" : "mda";
  if (!InitServices(adapter, mode)) FailStart(program, "VIEWER_ADAPTER", adapter);
  // Printer and expanded memory are configured only after InitServices, which puts both at their
  // start and would otherwise run over the settings.
  const std::string printer = dos::GetEnv("VIEWER_PRINTER");
  if (!dos::ConfigurePrinter(printer)) FailStart(program, "VIEWER_PRINTER", printer);
  const std::string expandedMemory = dos::GetEnv("VIEWER_EMS");
  if (!ems::Configure(expandedMemory)) FailStart(program, "VIEWER_EMS", expandedMemory);
  const std::string repeat = dos::GetEnv("VIEWER_REPEAT");
  bool repeatAllowed = true;
  if (!ParseSwitch(repeat, repeatAllowed)) FailStart(program, "VIEWER_REPEAT", repeat);
  backend::AllowRepeat(repeatAllowed);
  dos::SetCommandLine(argc, argv);
}

}  // namespace platform
