// Start-up and shutdown: the module start order, the first screen, and the screen given back.
#include "app/startup.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "app/mainloop.h"
#include "commands/find_as_you_type.h"
#include "commands/help.h"
#include "commands/print.h"
#include "commands/range.h"
#include "commands/search.h"
#include "commands/section_menu.h"
#include "commands/sendfile.h"
#include "commands/starter.h"
#include "commands/swapper.h"
#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/hit_marks.h"
#include "view/history.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace startup {

namespace {

// The highest number accepted on the command line. kInvalidScheme spells the range out as text, so
// a change of schemes::kSchemeCount must be carried into that message by hand.
constexpr int kLastScheme = schemes::kSchemeCount - 1;
// Counts characters, not just digits: blanks and a sign use up places too.
constexpr std::size_t kArgumentDigits = 6;
constexpr std::string_view kInvalidScheme = "\r\nValid colours 0..18\r\n";
// The first byte of a title slot holds the length, which leaves one character less than the slot
// for the text.
constexpr int kMaxTitleWidth = document::kSectionTitleSlot - 1;
constexpr uint8_t kBlankAttrFg = 7, kBlankAttrBg = 0;
constexpr uint8_t kMarkedAttr = 0x70;
// Inverse of kMarkedAttr, for schemes whose text already stands on background 7, where the usual
// mark would not stand out.
constexpr uint8_t kMarkedOnSameBackground = 0x07;
constexpr uint8_t kFoundColour = 0x30;
constexpr uint8_t kFoundMono = 0x70;

// An integer as the run time reads one: leading blanks, an optional sign, digits and nothing
// behind them.
std::optional<int> ReadInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // A digit must follow the sign at once. std::from_chars takes a minus of its own, so without
  // this test "--3" would be read as -3 and negated to 3.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Text left over, as in "5x" or "5 ", makes the whole argument invalid, and so does a number too
  // large for int.
  if (error != std::errc() || stop != end) return std::nullopt;
  return negative ? -value : value;
}

// Called once window::PrepareScreen has set up the screen, so the cursor and the blinking are seen
// to before the program ends. The exit code is 0 even though the argument was refused.
[[noreturn]] void RejectSchemeArgument() {
  dos::WriteStandardOutput(kInvalidScheme);
  popups::CursorOn();
  screen::SetBlinking(screen::state.displayClass);
  dos::Terminate(0);
}

// Needs the final scheme in schemes::state, so it runs after ApplySchemeArgument.
void ChooseFixedAttrs() {
  search::state.foundAttr = screen::IsColourDisplay() ? kFoundColour : kFoundMono;
  schemes::DeriveMessageAttr();
  // The high four bits hold the background: scheme text 0x71 gives 0x70, equal to that of
  // kMarkedAttr, so the mark becomes 0x07.
  const bool sameBackground = (kMarkedAttr & 0xF0) == (schemes::state.scheme.text & 0xF0);
  schemes::state.markedAttr = sameBackground ? kMarkedOnSameBackground : kMarkedAttr;
}

// The program starter reaches the swapper only through its slots; expanded memory is allowed.
void BindTheSwapper() {
  starter::state.prepareSwapHook = swapper::PrepareSwap;
  starter::state.swapExecHook = swapper::SwapAndExec;
  starter::state.releaseSwapHook = swapper::ReleaseSwap;
  swapper::state.useEms = true;
}

void ShowFirstScreen() {
  if (document::SectionCount() > 1) {
    section_menu::SectionMenu();
  } else {
    page::RedrawView();
  }
}

}  // namespace

void RunViewer() {
  StartModules();
  StartUp();
  mainloop::MainLoop();
  window::ShutDown();
  dos::Terminate(0);
}

void StartModules() {
  // The run time and the console were started with the platform.
  screen::InitTextScreen();
  popups::InitPopUps();
  input::InitInput();
  swapper::InitSwapper();
  window::InitWindow();
  resize::InitResize(page::RedrawView);
  status::InitStatus();
  view_state::InitViewState();
  history::InitHistory();
  help::InitHelp();
  search::InitSearch();
  find_as_you_type::InitFindAsYouType();
  hit_marks::InitHitMarks();
  shown_lines::InitShownLines();
  sendfile::InitSendFile();
  print::InitPrint();
  section_menu::InitSectionMenu();
  starter::InitStarter();
  BindTheSwapper();
}

// The order matters: the package is attached before its header is read for the scheme, the scheme
// is settled before the attributes derived from it, and the titles are padded before the menu can
// show them. With several sections the menu reads keys inside this call.
void StartUp() {
  window::KeepConsoleAttr();
  window::PrepareScreen();
  search::state.globalSearch = true;
  view_state::view.savedTop = 0;
  document::AttachPackage(document::builtInPackage);
  ApplySchemeArgument();
  search::state.searchText.clear();
  view_state::view.sideOffset = 0;
  dos::SetTextAttr(schemes::state.scheme.text);
  ChooseFixedAttrs();
  help::FindHelpFile();
  status::ShowHelpHint(help::HelpFound());
  popups::FillRect(1, 1, bios::kColumns, window::Rows(), kBlankAttrFg, kBlankAttrBg, ' ');
  popups::CursorOff();
  view_state::view.topLine = 1;
  section_menu::state.selectedSection = 1;
  NormaliseSectionTitles();
  bios::SetModeChangeHandler(resize::ScreenChanged);
  ShowFirstScreen();
}

void ApplySchemeArgument() {
  // The document's own scheme is selected first and stays unless exactly one parameter is given. A
  // monochrome display starts from scheme 0 instead, but a number on the command line counts there
  // too.
  const int documentScheme = document::HeaderByte(document::offset::schemeNumber);
  schemes::SelectScheme(screen::IsColourDisplay() ? documentScheme : 0);
  if (dos::ParamCount() != 1) return;
  // The cut comes before the reading: "0000018" becomes "000001" and selects scheme 1, while "
  // +0018" just fits and selects 18.
  const std::optional<int> number = ReadInteger(std::string_view(dos::ParamStr(1)).substr(0, kArgumentDigits));
  if (!number || *number < 0 || *number > kLastScheme) RejectSchemeArgument();
  // The chosen scheme becomes the current one, so Alt-C and the message colour go on from it.
  document::DocHeader[document::offset::schemeNumber] = static_cast<uint8_t>(*number);
  schemes::SelectScheme(*number);
}

// Works in place on the attached header in two passes: the first trims trailing blanks and finds
// the longest title, the second pads all shorter ones to that width.
void NormaliseSectionTitles() {
  const int count = document::SectionCount();
  int titleWidth = 0;
  for (int k = 1; k <= count; ++k) {
    // slot[0] is the length and the text starts at slot[1], so slot[slot[0]] is the last
    // character.
    uint8_t* slot = document::SectionTitleSlot(k);
    while (slot[0] > 0 && slot[slot[0]] == ' ') --slot[0];
    titleWidth = std::max<int>(titleWidth, slot[0]);
  }
  // Keeps the padding below from writing past the end of a slot.
  titleWidth = std::min(titleWidth, kMaxTitleWidth);
  for (int k = 1; k <= count; ++k) {
    uint8_t* slot = document::SectionTitleSlot(k);
    while (slot[0] < titleWidth) slot[++slot[0]] = ' ';
  }
}

}  // namespace startup
