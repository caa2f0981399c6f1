// The main key loop: two tables from key to command, and every command that moves the view.
#include "viewer/mainloop.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "document/decode.h"
#include "document/package.h"
#include "launch/launcher.h"
#include "launch/section_menu.h"
#include "main/startup.h"
#include "output/print.h"
#include "output/search.h"
#include "output/sendfile.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "viewer/help.h"
#include "viewer/info.h"
#include "viewer/schemes.h"
#include "viewer/status.h"
#include "viewer/view_state.h"

namespace viewer {

uint8_t currentSectionIndex = 0;

namespace {

using input::kCtrlL;
using input::kCtrlS;
using input::kEnter;
using input::kEsc;
using input::kTab;


// Extended codes the toolkit does not name, as they arrive after upper-casing: Shift-F1 (and
// Ctrl-Right's 74h), Shift-F3 (and Ctrl-PgDn's 76h).
constexpr uint8_t kShiftF1 = 0x54;
constexpr uint8_t kShiftF3 = 0x56;

constexpr uint8_t kLastScheme = kSchemeCount - 1;
constexpr uint8_t kLastStepOffset = 185;  // Right and Tab step only from here or below
constexpr uint8_t kWideStep = 8;
constexpr uint8_t kQuitQuestionAttr = 0x07;
constexpr std::string_view kQuitQuestion = "  Quit? (Y/N) Y  ";
constexpr int kQuitAnswerBack = 3;  // from behind the question back onto its offered Y
constexpr std::array<uint8_t, 4> kQuitAnswers{kEnter, kEsc, 'N', 'Y'};

int Rows() { return startup::screenRows; }
int LineCount() { return document::lineCount(); }
// Lines a page moves: one less than the window shows, so one line stays in view.
int PageStep() { return Rows() - 3; }

void MoveTo(int line) {
  view.topLine = static_cast<uint16_t>(line);
  UpdateBlock();
  document::DrawPage();
}

void SetSideOffset(int offset) {
  view.sideOffset = static_cast<uint8_t>(offset);
  document::DrawPage();
}

enum class Scroll { kUp, kDown };

// Moves the text window's rows by one through the console; the row that comes free is blank in
// the text attribute until the caller draws into it.
void ScrollTextWindow(Scroll direction) {
  dos::SetTextAttr(scheme.text);
  dos::SetWindow(1, 2, bios::kColumns, Rows() - 1);
  if (direction == Scroll::kDown) {
    dos::InsertLine();
  } else {
    dos::DeleteLine();
  }
  dos::SetWindow(1, 1, bios::kColumns, Rows());
}

// After a one-line move down, true when a growing block lost its top line (it reaches from the
// new last visible line up to its anchor), which a redraw of the new bottom row alone would leave
// marked on screen.
bool BlockShrankFromAbove() {
  return view.blockOn && view.blockGrowing && LastVisibleLine() <= view.blockAnchor;
}

void StepLeft() {
  if (view.sideOffset > 0) SetSideOffset(view.sideOffset - 1);
}

void StepRight() {
  if (view.sideOffset <= kLastStepOffset) SetSideOffset(view.sideOffset + 1);
}

void PageDown() {
  if (view.topLine + PageStep() < LineCount()) MoveTo(std::min(view.topLine + PageStep(), LastTopLine()));
}

void PageUp() {
  if (view.topLine > 1) MoveTo(view.topLine < Rows() - 2 ? 1 : view.topLine - PageStep());
}

void GoHome() { MoveTo(1); }

void GoEnd() {
  if (Rows() - 2 < LineCount()) MoveTo(LineCount() - PageStep());
}

void NextScheme() {
  if (!screen::IsColourDisplay()) return;
  uint8_t& number = document::DocHeader[document::offset::schemeNumber];
  number = number >= kLastScheme ? 0 : number + 1;
  SelectScheme(number);
  DeriveMessageAttr();
  DrawStatusLine();
  document::DrawPage();
}

void NewSearch() { output::FindText(false); }

void RepeatSearch() {
  if (!output::searchText.empty()) output::FindText(true);
}

void SendText() {
  if (document::printPermission() == 2) output::SendToFile();
}

void Print() {
  const uint8_t permission = document::printPermission();
  if (permission == 1 || permission == 2) output::PrintText();
}

void Menu() {
  if (document::sectionCount() > 1) launch::SectionMenu();
}

void Escape() {
  if (document::sectionCount() > 1) {
    launch::SectionMenu();
  } else {
    QuitQuestion();
  }
}

void ToggleBlock() {
  if (view.blockOn) {
    view.blockOn = false;
  } else {
    const auto last = static_cast<uint16_t>(LastVisibleLine());
    view.blockOn = view.blockGrowing = true;
    view.blockAnchor = view.blockFirst = view.blockLast = last;
  }
  document::DrawPage();
}

void NextSection() {
  const int count = document::sectionStartCount();
  if (count == 0) return;
  CurrentSectionFirst();
  if (currentSectionIndex < count) MoveTo(document::sectionStart(currentSectionIndex + 1));
}

// The start of the section that holds topLine, or the previous section's when already there.
int SectionStartOrPreviousLine() {
  if (document::sectionStartCount() <= 1) return 1;
  CurrentSectionFirst();
  const int i = currentSectionIndex;
  if (i == 0) return 1;
  if (document::sectionStart(i) != view.topLine) return document::sectionStart(i);
  if (i > 1) return document::sectionStart(i - 1);
  return view.topLine;
}

void SectionStartOrPrevious() { MoveTo(SectionStartOrPreviousLine()); }

void SavePosition() {
  view.savedTop = view.topLine;
  view.savedOffset = view.sideOffset;
}

// The saved position; a growing block catches up at the next move.
void ReturnToSaved() {
  if (view.savedTop == 0) return;
  view.topLine = view.savedTop;
  view.sideOffset = view.savedOffset;
  document::DrawPage();
}

void DrawQuitQuestion() {
  dos::GotoXY(1, Rows());
  dos::SetTextAttr(kQuitQuestionAttr);
  WriteAtCursor(kQuitQuestion);
  dos::GotoXY(dos::WhereX() - kQuitAnswerBack, dos::WhereY());
  popups::CursorOn();
}

void RedrawWithQuitQuestion() {
  RedrawView();
  DrawQuitQuestion();
}

uint8_t ReadQuitAnswer() {
  for (;;) {
    const uint8_t key = ReadUpperKey();
    if (std::ranges::find(kQuitAnswers, key) != kQuitAnswers.end()) return key;
  }
}

using Command = void (*)();
struct KeyCommand {
  uint8_t key;
  Command run;
};

// Extended keys by their code after upper-casing (Alt-F1 arrives as Up, Ctrl-F10 as Home...).
// F10 never gets here: the loop takes it as M.
constexpr std::array kExtendedCommands{
    KeyCommand{input::kUp, LineUp},          KeyCommand{input::kDown, LineDown},
    KeyCommand{input::kLeft, StepLeft},      KeyCommand{input::kRight, StepRight},
    KeyCommand{input::kShiftTab, ShiftLeft8}, KeyCommand{input::kDel, ShiftLeft8},
    KeyCommand{kShiftF1, ShiftRight8},       KeyCommand{input::kPgDn, PageDown},
    KeyCommand{input::kPgUp, PageUp},        KeyCommand{input::kHome, GoHome},
    KeyCommand{input::kCtrlPgUp, GoHome},    KeyCommand{input::kEnd, GoEnd},
    KeyCommand{kShiftF3, GoEnd},             KeyCommand{input::kAltC, NextScheme},
    KeyCommand{input::kF1, ShowHelp},
};

// Ordinary keys after upper-casing. Q is not here: it ends the loop.
constexpr std::array kOrdinaryCommands{
    KeyCommand{'I', ShowInfo},          KeyCommand{'F', NewSearch},
    KeyCommand{'R', RepeatSearch},      KeyCommand{kCtrlL, RepeatSearch},
    KeyCommand{'T', SendText},          KeyCommand{'P', Print},
    KeyCommand{'M', Menu},              KeyCommand{'X', launch::LauncherMenu},
    KeyCommand{'H', ShowHelp},          KeyCommand{'B', ToggleBlock},
    KeyCommand{'+', NextSection},       KeyCommand{'-', SectionStartOrPrevious},
    KeyCommand{' ', LineDown},          KeyCommand{kTab, ShiftRight8},
    KeyCommand{'S', SavePosition},      KeyCommand{kCtrlS, ReturnToSaved},
    KeyCommand{kEsc, Escape},
};

void RunCommand(std::span<const KeyCommand> table, uint8_t key) {
  const auto found = std::ranges::find(table, key, &KeyCommand::key);
  if (found != table.end()) found->run();
}

}  // namespace

void InitMainLoop() {
  view = ViewState{};
  currentSectionIndex = 0;
}

void MainLoop() {
  for (;;) {
    uint8_t key = ReadUpperKey();
    bool extended = input::extendedKey;
    if (extended && key == input::kF10) {
      key = 'M';
      extended = false;
    } else if (output::enterRepeats) {
      output::enterRepeats = !extended && key == kEnter;
      if (output::enterRepeats) key = 'R';
    }
    RunCommand(extended ? std::span<const KeyCommand>(kExtendedCommands) : kOrdinaryCommands, key);
    ShowPosition();
    if (!extended && key == 'Q') return;
  }
}

uint8_t ReadUpperKey() {
  const char key = static_cast<char>(input::ReadKeyCode());
  return static_cast<uint8_t>(input::UpperCase(std::string_view(&key, 1)).front());
}

void RedrawView() {
  DrawStatusLine();
  document::DrawPage();
}

int LastVisibleLine() { return std::min(view.topLine + Rows() - 3, LineCount()); }

int LastTopLine() { return std::max(1, LineCount() - PageStep()); }

void UpdateBlock() {
  if (!view.blockOn || !view.blockGrowing) return;
  const auto last = static_cast<uint16_t>(LastVisibleLine());
  view.blockFirst = std::min(view.blockAnchor, last);
  view.blockLast = std::max(view.blockAnchor, last);
}

int CurrentSectionFirst() {
  const int count = document::sectionStartCount();
  currentSectionIndex = 0;
  if (count == 0) return 1;
  if (view.topLine < document::sectionStart(1)) return document::sectionStart(1);
  int k = count;
  while (document::sectionStart(k) > view.topLine) --k;
  currentSectionIndex = static_cast<uint8_t>(k);
  return document::sectionStart(k);
}

int CurrentSectionLast() {
  const int count = document::sectionStartCount();
  if (count == 0) return LineCount();
  if (view.topLine < document::sectionStart(1)) return count > 1 ? document::sectionStart(2) - 1 : LineCount();
  for (int k = 2; k <= count; ++k) {
    if (document::sectionStart(k) > view.topLine) return document::sectionStart(k) - 1;
  }
  return LineCount();
}

void LineDown() {
  if (view.topLine + PageStep() >= LineCount()) return;
  ScrollTextWindow(Scroll::kUp);
  ++view.topLine;
  UpdateBlock();
  if (BlockShrankFromAbove()) {
    document::DrawPage();
  } else {
    document::DrawLine(view.topLine + PageStep(), Rows() - 1);
  }
}

void LineUp() {
  if (view.topLine <= 1) return;
  ScrollTextWindow(Scroll::kDown);
  --view.topLine;
  UpdateBlock();
  if (view.blockGrowing) {
    document::DrawPage();
  } else {
    document::DrawLine(view.topLine, 2);
  }
}

void ShiftLeft8() { SetSideOffset(view.sideOffset < kWideStep ? 0 : view.sideOffset - kWideStep); }

void ShiftRight8() {
  if (view.sideOffset <= kLastStepOffset) SetSideOffset(view.sideOffset + kWideStep);
}

void QuitQuestion() {
  DrawQuitQuestion();
  const uint8_t answer = startup::WhileRedrawing(RedrawWithQuitQuestion, ReadQuitAnswer);
  if (answer == kEnter || answer == 'Y') {
    startup::ShutDown();
    dos::Terminate(0);
  }
  popups::CursorOff();
  ResetConsoleAttr();
  DrawStatusLine();
}

}  // namespace viewer
