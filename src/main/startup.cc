// Start-up and shutdown: the module start order, the first screen, and the screen given back.
#include "main/startup.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "document/package.h"
#include "launch/section_menu.h"
#include "output/print.h"
#include "output/range.h"
#include "output/search.h"
#include "output/sendfile.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "viewer/mainloop.h"
#include "viewer/schemes.h"
#include "viewer/status.h"
#include "viewer/view_state.h"

namespace startup {

// Brings the viewer up, hands control to its main loop and gives the screen back at the end.
// StartModules resets the modules' state; StartUp then probes the display, attaches the document,
// settles the colours and shows the menu or the page, so its results would be lost if the resets
// ran after it. From then on a changed row count comes in through ScreenChanged, which redraws by
// way of redrawScreen, the pointer that a temporary screen swaps for its own.
int screenRows = 25;
uint8_t savedConsoleAttr = 0x07;
std::string helpPath;
bool helpFound = false;
std::string marginString;
int titleWidth = 0;
void (*redrawScreen)() = viewer::RedrawView;

namespace {

constexpr uint8_t kLastTextMode = 7;
constexpr uint8_t kColourTextMode = 3;
constexpr int kLastScheme = viewer::kSchemeCount - 1;
constexpr std::size_t kArgumentDigits = 6;
// The limit is written out here while kLastScheme follows kSchemeCount, so a new scheme count
// needs this text changed as well.
constexpr std::string_view kInvalidScheme = "\r\nValid colours 0..18\r\n";
constexpr std::string_view kHelpFileName = "HELP.DOC";
constexpr std::size_t kMaxHelpPath = 80;
constexpr int kMaxMargin = 80;
constexpr int kMaxTitleWidth = document::kSectionTitleSlot - 1;
constexpr uint8_t kBlankAttrFg = 7, kBlankAttrBg = 0;
constexpr uint8_t kMarkedAttr = 0x70;
constexpr uint8_t kMarkedOnSameBackground = 0x07;
constexpr uint8_t kFoundColour = 0x30;
constexpr uint8_t kFoundMono = 0x70;

void InitStartUp() {
  screenRows = 25;
  savedConsoleAttr = 0x07;
  helpPath.clear();
  helpFound = false;
  marginString.clear();
  titleWidth = 0;
  redrawScreen = viewer::RedrawView;
}

// The row count of the current text mode: the last row of the console window, which is the whole
// screen here and follows a change of the screen's size.
void ReadScreenRows() { screenRows = dos::WindowLastRow(); }

uint8_t ComputeDisplayClass() {
  if (!screen::IsColourDisplay()) return 1;
  return screen::HasEgaOrVga() ? 3 : 2;
}

// An integer with leading blanks allowed and nothing behind it.
std::optional<int> ReadInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // An empty text gives an error and "12x" stops before its end, so both are refused; "-3" parses
  // and is left to the caller's range check.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Runs after PrepareScreen, so it undoes the hidden cursor and the bright backgrounds before the
// program ends.
[[noreturn]] void RejectSchemeArgument() {
  dos::WriteStandardOutput(kInvalidScheme);
  popups::CursorOn();
  screen::SetBlinking(screen::DisplayClass);
  dos::Terminate(0);
}

void ChooseFixedAttrs() {
  output::foundAttr = screen::IsColourDisplay() ? kFoundColour : kFoundMono;
  viewer::DeriveMessageAttr();
  // The upper four bits of an attribute are its background. A scheme text of 0x71 shares 0x70 with
  // kMarkedAttr, so marked text would hardly stand out and 0x07 is taken; with 0x1F the mark stays
  // 0x70.
  const bool sameBackground = (kMarkedAttr & 0xF0) == (viewer::scheme.text & 0xF0);
  viewer::markedAttr = sameBackground ? kMarkedOnSameBackground : kMarkedAttr;
}

// The help file in the current directory or along PATH, as a full path. A path too long for
// helpPath counts as not found: cut, it would name another file.
void FindHelpFile() {
  const std::string dirs = ".;" + dos::GetEnv("PATH");
  const std::string found = dos::FileSearch(kHelpFileName, dirs);
  helpPath = found.empty() ? std::string() : dos::ExpandPath(found);
  if (helpPath.size() > kMaxHelpPath) helpPath.clear();
  helpFound = !helpPath.empty();
}

void ShowFirstScreen() {
  if (document::sectionCount() > 1) {
    launch::SectionMenu();
  } else {
    viewer::RedrawView();
  }
}

// Sections count from 1, so the first title lies one whole slot behind sectionTitleBase. Byte 0
// holds the length, the characters follow.
uint8_t* SectionTitleSlot(int k) { return document::DocHeader + document::offset::sectionTitleBase + document::kSectionTitleSlot * k; }

}  // namespace

void RunViewer() {
  StartModules();
  StartUp();
  viewer::MainLoop();
  ShutDown();
  dos::Terminate(0);
}

void StartModules() {
  // The run time and the console were started with the platform.
  screen::InitTextScreen();
  popups::InitPopUps();
  input::InitInput();
  InitStartUp();
  viewer::InitStatus();
  viewer::InitMainLoop();
  output::InitSearch();
  output::InitOutputRange();
  output::InitSendFile();
  output::InitPrint();
  launch::InitSectionMenu();
}

void StartUp() {
  // Read before anything below sets an attribute, since ShutDown puts this value back.
  savedConsoleAttr = dos::TextAttr();
  PrepareScreen();
  output::globalSearch = true;
  viewer::view.savedTop = 0;
  document::AttachPackage(document::builtInPackage);
  ApplySchemeArgument();
  output::searchText.clear();
  viewer::view.sideOffset = 0;
  dos::SetTextAttr(viewer::scheme.text);
  ChooseFixedAttrs();
  FindHelpFile();
  popups::FillRect(1, 1, bios::kColumns, screenRows, kBlankAttrFg, kBlankAttrBg, ' ');
  popups::CursorOff();
  viewer::view.topLine = 1;
  launch::selectedSection = 1;
  marginString.assign(std::min<int>(document::marginWidth(), kMaxMargin), ' ');
  NormaliseSectionTitles();
  // Set once the document, the scheme and topLine are ready, because ScreenChanged uses them, and
  // before the first screen, whose menu already waits for keys.
  bios::SetModeChangeHandler(ScreenChanged);
  ShowFirstScreen();
}

void ShutDown() {
  screen::SetBlinking(screen::DisplayClass);
  popups::CursorOn();
  dos::SetTextAttr(savedConsoleAttr);
  dos::ClearScreen();
}

void PrepareScreen() {
  // A graphics mode is replaced by colour text; modes up to 7 stay. This comes first because
  // SetTextMode puts attribute bit 7 back to blinking and resets the cursor shape, which would
  // undo the last two calls here.
  if (screen::CurrentVideoMode() > kLastTextMode) bios::SetTextMode(kColourTextMode, false);
  ReadScreenRows();
  screen::DisplayClass = ComputeDisplayClass();
  screen::SetBrightBackground(screen::DisplayClass);
  popups::CursorOff();
}

void ApplySchemeArgument() {
  const int documentScheme = document::HeaderByte(document::offset::schemeNumber);
  // A monochrome display takes scheme 0 whatever the document names; a valid argument below still
  // overrides either.
  viewer::SelectScheme(screen::IsColourDisplay() ? documentScheme : 0);
  if (dos::ParamCount() != 1) return;
  const std::optional<int> number = ReadInteger(std::string_view(dos::ParamStr(1)).substr(0, kArgumentDigits));
  if (!number || *number < 0 || *number > kLastScheme) RejectSchemeArgument();
  // The chosen scheme becomes the current one, so Alt-C and the message colour go on from it.
  document::DocHeader[document::offset::schemeNumber] = static_cast<uint8_t>(*number);
  viewer::SelectScheme(*number);
}

// The first pass drops trailing blanks and finds the longest title, the second pads the others to
// it in place. A title of length 7 ending in two blanks shrinks to 5, then grows to 8 beside one
// of 8.
void NormaliseSectionTitles() {
  const int count = document::sectionCount();
  titleWidth = 0;
  for (int k = 1; k <= count; ++k) {
    uint8_t* slot = SectionTitleSlot(k);
    while (slot[0] > 0 && slot[slot[0]] == ' ') --slot[0];
    titleWidth = std::max<int>(titleWidth, slot[0]);
  }
  // A slot's first byte is the length, so this cap keeps the padding from running into the next
  // slot.
  titleWidth = std::min(titleWidth, kMaxTitleWidth);
  for (int k = 1; k <= count; ++k) {
    uint8_t* slot = SectionTitleSlot(k);
    while (slot[0] < titleWidth) slot[++slot[0]] = ' ';
  }
}

void ScreenChanged() {
  ReadScreenRows();
  // Only ever lowers topLine: at 90 with a last top line of 80 it becomes 80, at 40 it stays.
  viewer::view.topLine = static_cast<uint16_t>(std::min<int>(viewer::view.topLine, viewer::LastTopLine()));
  viewer::UpdateBlock();
  redrawScreen();
}

}  // namespace startup
