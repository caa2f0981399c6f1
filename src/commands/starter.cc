// The program starter: the program line parsed, the screen handed over and taken back, the program
// found along PATH and started through the swapper's slots or directly, and failures told.
#include "commands/starter.h"

#include <array>

#include "document/format.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/swap_drive.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/resize.h"
#include "view/status.h"
#include "view/window.h"

namespace starter {

StarterState state;

namespace {

constexpr std::string_view kExecuting = "Executing ";
constexpr std::string_view kPressAnyKey = "Press any key.";
constexpr std::string_view kNotFound = " not found.  ";
constexpr std::string_view kCannotExecute = "Cannot execute ";
constexpr std::string_view kCannotExecuteEnd = "   ";
constexpr std::string_view kReturnPrompt = "Press any key to return to text viewer";
constexpr std::string_view kSwapFileStem = "qzswap";
constexpr std::string_view kSwapFileExtension = ".$$$";
constexpr char kLastSwapFileDigit = '9';
constexpr std::size_t kRootLength = 3;  // "C:\"
constexpr int kMessageRow = 10;
constexpr uint8_t kMessageFg = 14, kMessageBg = 0;
constexpr uint8_t kBlankFg = 7, kBlankBg = 0;
constexpr screen::Attr kReturnPromptAttr = 0x0E;
// The rows of the EGA's and VGA's 8x8 font, which a program may have left for 25.
constexpr int kEgaFontRows = 43, kVgaFontRows = 50;

// The lines of the failure message of a start, from row kMessageRow on.
constexpr std::array<std::string_view, 4> kMemoryMessage{
    "Not enough memory to run program.",
    "Consider increasing the availability of",
    "either EMS memory or disk space on current drive.",
    kPressAnyKey,
};

std::string_view TrimmedLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// ---- The line ----

// An option slot: blanks, then "-" and the option's letter. Gives where parsing goes on.
std::size_t ReadOption(std::string_view line, std::size_t pos, ProgramCommand& command) {
  std::size_t at = pos;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at + 1 >= line.size() || line[at] != '-') return pos;
  const char option = input::UpperCase(line.substr(at + 1, 1)).front();
  if (option == document::kNoPauseOption) command.noPause = true;
  if (option == document::kNoSwapOption) command.noSwap = true;
  return at + 2;
}

// ---- The program ----

// The program as a full path: along PATH, then with ".com" and ".exe" for a name without ".";
// empty when none is found.
std::string FindProgram(const ProgramCommand& command) {
  const std::string dirs = dos::GetEnv("PATH");
  std::string found = dos::ProgramSearch(command.spelling, dirs);
  if (found.empty() && command.spelling.find('.') == std::string::npos) {
    for (const char* extension : {".com", ".exe"}) {
      if (found.empty()) found = dos::ProgramSearch(command.spelling + extension, dirs);
    }
  }
  return found.empty() ? found : dos::ExpandPath(found);
}

std::string CurrentDirectory() {
  std::string directory;
  dos::CurrentDirectory(0, directory);
  return directory;
}

// The root of the current drive when it is a fixed disk, else of C: when that is one, else of the
// current drive again.
std::string SwapRoot() {
  std::string directory;
  if (IsFixedDisk()) {
    directory = CurrentDirectory();
  } else {
    const int drive = dos::CurrentDrive();
    const std::string kept = CurrentDirectory();
    if (dos::SelectDrive(dos::kDriveC)) {
      if (IsFixedDisk()) directory = CurrentDirectory();
      dos::SelectDrive(drive);
      dos::ChangeDirectory(kept);
    }
  }
  if (directory.empty()) directory = CurrentDirectory();
  return directory.substr(0, kRootLength);
}

std::string SwapFileName(const std::string& root) {
  return root + std::string(kSwapFileStem) + state.swapFileDigit + std::string(kSwapFileExtension);
}

// The first name that no file holds: a file left over from an earlier day is deleted and its name
// taken, a recent one (another viewer's, perhaps) moves on to the next digit. A file that cannot
// be deleted counts as recent. With all nine names held no swap file is used: none is ever
// overwritten.
std::string ChooseSwapPath() {
  const std::string root = SwapRoot();
  for (;;) {
    const std::string path = SwapFileName(root);
    dos::FoundFile found{};
    if (dos::FindFirst(path, found) != 0) return path;
    if (IsStaleSwapFile(found.date) && dos::DeleteFile(path) == 0) continue;
    if (state.swapFileDigit == kLastSwapFileDigit) return {};
    ++state.swapFileDigit;
  }
}

bool SwapperReady(const std::string& swapPath) {
  return state.prepareSwapHook != nullptr && state.prepareSwapHook(dos::HeapArena() + dos::HeapTop(), swapPath);
}

// ---- The screen around the program ----

std::string shownName;  // the program's name while a message about it shows

void DrawFailure() {
  popups::FillRect(1, 1, bios::kColumns, window::Rows(), kBlankFg, kBlankBg, ' ');
  const auto line = [](int row, const std::string& text) {
    screen::WriteCentred(1, bios::kColumns, row, kMessageFg, kMessageBg, text);
  };
  if (state.launchResult == dos::kFileNotFound) {
    line(kMessageRow, shownName + std::string(kNotFound) + std::string(kPressAnyKey));
  } else if (state.launchResult == dos::kNotEnoughMemory) {
    for (std::size_t i = 0; i < kMemoryMessage.size(); ++i) line(kMessageRow + int(i), std::string(kMemoryMessage[i]));
  } else {
    line(kMessageRow, std::string(kCannotExecute) + shownName + std::string(kCannotExecuteEnd) +
                          std::string(kPressAnyKey));
  }
}

void ReportFailure(std::string_view name) {
  window::PrepareScreen();
  shownName = name;
  DrawFailure();
  resize::WhileRedrawing(DrawFailure, input::ReadKeyCode);
}

void DrawReturnPrompt() {
  screen::WriteCentred(1, bios::kColumns, window::BottomRow(), kReturnPromptAttr, kReturnPrompt);
}

// The program's output stays in view, with the prompt under it, until a key.
void ComeBack(bool noPause) {
  popups::CursorOff();
  if (!noPause) {
    DrawReturnPrompt();
    resize::WhileRedrawing(DrawReturnPrompt, input::ReadKeyCode);
  }
  window::PrepareScreen();
  status::DrawStatusLine();
}

// A program that set 25 rows again leaves the 43 or 50 of the viewer's text mode restored.
void KeepEightByEightFont(int rowsBefore) {
  if (window::Rows() >= rowsBefore || (rowsBefore != kEgaFontRows && rowsBefore != kVgaFontRows)) return;
  bios::SetTextMode(bios::VideoMode(), true);
  window::PrepareScreen();
  status::DrawStatusLine();
}

}  // namespace

void InitStarter() {
  state.launchResult = 0;
  state.swapFileDigit = '1';
}

ProgramCommand ParseProgramLine(std::string_view line) {
  ProgramCommand command;
  std::size_t pos = document::kProgramTag.size();
  for (int slot = 0; slot < document::kProgramOptionSlots; ++slot) pos = ReadOption(line, pos, command);
  const std::size_t colon = line.find(':', std::min(pos, line.size()));
  if (colon == std::string_view::npos) return command;
  const std::size_t close = line.find(']', colon + 1);
  const std::string_view text = line.substr(colon + 1, close == std::string_view::npos ? close : close - colon - 1);
  const std::size_t blank = text.find(' ');
  command.spelling = std::string(text.substr(0, blank));
  command.name = input::UpperCase(command.spelling);
  if (blank != std::string_view::npos) command.arguments = std::string(TrimmedLeft(text.substr(blank + 1)));
  return command;
}

void RunProgram(std::string_view line) {
  const int rowsBefore = window::Rows();
  const ProgramCommand command = ParseProgramLine(line);
  window::ShutDown();
  dos::Write(std::string(kExecuting) + command.name + "\r\n");
  StartProgram(command);
  if (state.launchResult != 0) {
    ReportFailure(command.name);
  } else {
    ComeBack(command.noPause);
  }
  KeepEightByEightFont(rowsBefore);
}

void StartProgram(const ProgramCommand& command) {
  const std::string found = FindProgram(command);
  const std::string program = found.empty() ? command.spelling : found;
  state.launchResult = found.empty() ? dos::kFileNotFound : 0;
  if (command.name.empty()) return;
  const std::string swapPath = ChooseSwapPath();
  if (!command.noSwap && SwapperReady(swapPath)) {
    state.launchResult = static_cast<uint16_t>(state.swapExecHook(program, command.arguments));
    state.releaseSwapHook();
    return;
  }
  state.launchResult = static_cast<uint16_t>(dos::Execute(program, command.arguments));
}

bool IsFixedDisk() { return dos::DefaultDriveMediaByte() == dos::kFixedDiskMedia; }

// With day and month from 1 and unsigned arithmetic, as the rule was first written: stale when
// today's day less one is past the file's day, or today's month less one past the file's month.
bool IsStaleSwapFile(uint16_t packedDate) {
  const dos::Date today = dos::CurrentDate();
  const unsigned fileDay = packedDate & 0x1F;
  const unsigned fileMonth = (packedDate >> 5) & 0x0F;
  return unsigned(today.day - 1) > fileDay || unsigned(today.month - 1) > fileMonth;
}

}  // namespace starter
