// Start-up of the platform layer: every service at its start, the adapter, the printer and expanded
// memory from the environment, and the display taken.
#include "platform/pc/platform.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/end.h"
#include "platform/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/console.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"
#include "platform/pc/ems.h"
#include "platform/pc/environment.h"
#include "platform/pc/faults.h"
#include "platform/pc/files.h"
#include "platform/pc/heap.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/program_end.h"
#include "platform/pc/swap_drive.h"

namespace platform {

namespace {

constexpr int kStartFailureExitCode = 1;

// A decimal mode 0..255; false for anything else.
bool ParseMode(const std::string& text, int& mode) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, mode);
  return error == std::errc() && stop == end && mode >= 0 && mode <= 255;
}

// "on", "off", or not set (the default); false for anything else.
bool ParseSwitch(const std::string& text, bool byDefault, bool& on) {
  on = text.empty() ? byDefault : text == "on";
  return text.empty() || text == "on" || text == "off";
}

// 1, 0, or not set; false for anything else. Safe on 1, under sudo unless 0, and always with raised
// rights.
bool ParseSafeMode(const std::string& text, bool& safe) {
  const bool underSudo = !dos::GetEnv("SUDO_UID").empty();
  safe = host::RaisedRights() || text == "1" || (text.empty() && underSudo);
  return text.empty() || text == "0" || text == "1";
}

// The terminal is not yet touched when a setting is refused.
[[noreturn]] void FailStart(const char* program, const std::string& variable, const std::string& value) {
  std::fprintf(stderr, "%s: %s=\"%s\" is not understood; see the README for its values.\n", program,
               variable.c_str(), value.c_str());
  host::Exit(kStartFailureExitCode);
}

// The settings of the environment, each checked.
struct Settings {
  int videoMode = bios::kAdapterMode;
  std::string adapter;  // empty: the terminal's colours choose
  std::string printer;
  std::string expandedMemory;
  bool repeat = true;  // REP may be sent
  bool mouse = false;  // the mouse's clicks and wheel reported
  bool clipboard = true;
  backend::Links links = backend::Links::kAuto;
  bool safe = false;
};

// Reads every setting and ends the program on one that means nothing, before the terminal is
// touched.
Settings ReadSettings(const char* program) {
  Settings settings{bios::kAdapterMode, dos::GetEnv("VIEWER_ADAPTER"), dos::GetEnv("VIEWER_PRINTER"),
                    dos::GetEnv("VIEWER_EMS")};
  const std::string modeText = dos::GetEnv("VIEWER_VIDEO_MODE");
  if (!modeText.empty() && !ParseMode(modeText, settings.videoMode)) FailStart(program, "VIEWER_VIDEO_MODE", modeText);
  if (!settings.adapter.empty() && !bios::KnownAdapter(settings.adapter)) {
    FailStart(program, "VIEWER_ADAPTER", settings.adapter);
  }
  // Taken here only to be checked: the printer's start forgets it, and Init takes it again.
  if (!dos::ConfigurePrinter(settings.printer)) FailStart(program, "VIEWER_PRINTER", settings.printer);
  if (!ems::Understood(settings.expandedMemory)) FailStart(program, "VIEWER_EMS", settings.expandedMemory);
  const std::string repeat = dos::GetEnv("VIEWER_REPEAT");
  if (!ParseSwitch(repeat, true, settings.repeat)) FailStart(program, "VIEWER_REPEAT", repeat);
  const std::string mouse = dos::GetEnv("VIEWER_MOUSE");
  if (!ParseSwitch(mouse, false, settings.mouse)) FailStart(program, "VIEWER_MOUSE", mouse);
  const std::string clipboard = dos::GetEnv("VIEWER_CLIPBOARD");
  if (!ParseSwitch(clipboard, true, settings.clipboard)) FailStart(program, "VIEWER_CLIPBOARD", clipboard);
  const std::string links = dos::GetEnv("VIEWER_LINKS");
  bool linksOn = false;
  if (!ParseSwitch(links, false, linksOn)) FailStart(program, "VIEWER_LINKS", links);
  if (!links.empty()) settings.links = linksOn ? backend::Links::kOn : backend::Links::kOff;
  const std::string secure = dos::GetEnv("VIEWER_SECURE");
  if (!ParseSafeMode(secure, settings.safe)) FailStart(program, "VIEWER_SECURE", secure);
  return settings;
}

}  // namespace

bool InitServices(std::string_view adapter, int videoMode) {
  bios::Init();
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

bool DisplayAtHand() { return backend::CanOpen(); }

void Init(int argc, char** argv, Display display) {
  end::Bind(dos::Terminate);  // the back end's ends (Ctrl-C, a signal, a start that fails) end here
  const char* program = argc > 0 ? argv[0] : "viewer";
  Settings settings = ReadSettings(program);
  backend::ReportMouse(settings.mouse);
  if (display == Display::kTaken) display::Take(argc, argv);
  if (settings.adapter.empty()) settings.adapter = backend::HasColours() ? "vga" : "mda";
  InitServices(settings.adapter, settings.videoMode);
  dos::ConfigurePrinter(settings.printer);
  ems::Configure(settings.expandedMemory);
  backend::AllowRepeat(settings.repeat);
  backend::ShowLinks(settings.links);
  display::clipboardOn = settings.clipboard;
  dos::SetCommandLine(argc, argv);
  dos::safeMode = settings.safe;
}

}  // namespace platform
