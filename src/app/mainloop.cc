// The main key loop: the tables from key to command, and every command that moves the view.
#include "app/mainloop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "commands/clipboard.h"
#include "commands/find_as_you_type.h"
#include "commands/follow.h"
#include "commands/help.h"
#include "commands/info.h"
#include "commands/launcher.h"
#include "commands/line_filter.h"
#include "commands/print.h"
#include "commands/search.h"
#include "commands/section_menu.h"
#include "commands/sendfile.h"
#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/history.h"
#include "view/page.h"
#include "view/question.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace mainloop {

namespace {

using view_state::view;
using view_state::kLastStepOffset;
using view_state::kWideStep;
using view_state::LastTopLine;
using view_state::LastVisibleLine;
using view_state::PageStep;
using view_state::UpdateBlock;
using input::kBackspace;
using input::kCtrlL;
using input::kCtrlS;
using input::kEnter;
using input::kEsc;
using input::kTab;



constexpr uint8_t kLastScheme = schemes::kSchemeCount - 1;
// The quit question in the console's own grey, with the cursor on its offered Y; extended keys
// answer too.
constexpr question::Question kQuitQuestion{"  Quit? (Y/N) Y  ", "\r\x1BNY", 0x07, false, 3, true};

int Rows() { return window::Rows(); }
int LineCount() { return document::LineCount(); }

void MoveTo(int line) {
  view.topLine = static_cast<uint16_t>(line);
  UpdateBlock();
  page::DrawPage();
}

void SetSideOffset(int offset) {
  view.sideOffset = static_cast<uint8_t>(offset);
  page::DrawPage();
}

enum class Scroll { kUp, kDown };

// Moves the text window's rows by one through the console; the row that comes free is blank in
// the text attribute until the caller draws into it.
void ScrollTextWindow(Scroll direction) {
  dos::SetTextAttr(schemes::state.scheme.text);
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
  schemes::SelectScheme(number);
  schemes::DeriveMessageAttr();
  status::DrawStatusLine();
  page::DrawPage();
}

// A new search ends a search as you type, whose marks would stand beside its highlight.
void NewSearch() {
  find_as_you_type::EndSearch();
  search::FindText(false);
}

void RepeatSearch() {
  if (!search::state.searchText.empty()) search::FindText(true);
}

// n and N: after a search as you type, its next and its previous hit, the two told apart by case;
// else a repeat of the last search, as R.
void NextOrPreviousHit() {
  if (find_as_you_type::state.active) {
    find_as_you_type::StepHit(!input::state.typedCapital);
  } else {
    RepeatSearch();
  }
}

// Ctrl-L: the whole terminal painted again from the screen, whatever another program wrote over
// it, and the search repeated.
void RepaintAndRepeatSearch() {
  dos::RepaintScreen();
  RepeatSearch();
}

void SendText() {
  if (document::MaySendToFile()) sendfile::SendToFile();
}

void Print() {
  if (document::MayPrint()) print::PrintText();
}

void Menu() {
  if (document::SectionCount() > 1) section_menu::SectionMenu();
}

// Asks "Quit? (Y/N)" on the bottom row; Enter or Y ends the program.
void QuitQuestion() {
  const uint8_t answer = question::Ask(kQuitQuestion);
  if (answer == kEnter || answer == 'Y') {
    window::ShutDown();
    dos::Terminate(0);
  }
}

// Esc takes away the marks of a search as you type first.
void Escape() {
  if (find_as_you_type::state.active) {
    find_as_you_type::EndSearch();
  } else if (document::SectionCount() > 1) {
    section_menu::SectionMenu();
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
  page::DrawPage();
}

void NextSection() {
  const int count = document::SectionStartCount();
  if (count == 0) return;
  const int current = view_state::CurrentSectionIndex();
  if (current < count) MoveTo(document::SectionStart(current + 1));
}

// The start of the section that holds topLine, or the previous section's when already there.
int SectionStartOrPreviousLine() {
  if (document::SectionStartCount() <= 1) return 1;
  const int i = view_state::CurrentSectionIndex();
  if (i == 0) return 1;
  if (document::SectionStart(i) != view.topLine) return document::SectionStart(i);
  if (i > 1) return document::SectionStart(i - 1);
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
  page::DrawPage();
}

void LineDown() {
  if (view.topLine + PageStep() >= LineCount()) return;
  ScrollTextWindow(Scroll::kUp);
  ++view.topLine;
  UpdateBlock();
  if (BlockShrankFromAbove()) {
    page::DrawPage();
  } else {
    page::DrawLine(view.topLine + PageStep(), Rows() - 1);
  }
}

void LineUp() {
  if (view.topLine <= 1) return;
  ScrollTextWindow(Scroll::kDown);
  --view.topLine;
  UpdateBlock();
  if (view.blockGrowing) {
    page::DrawPage();
  } else {
    page::DrawLine(view.topLine, 2);
  }
}

void ShiftLeft8() { SetSideOffset(view.sideOffset < kWideStep ? 0 : view.sideOffset - kWideStep); }

void ShiftRight8() {
  if (view.sideOffset <= kLastStepOffset) SetSideOffset(view.sideOffset + kWideStep);
}

// A click on a line of the text window: on a reference it follows it; on a program line it opens
// the launcher, its bar on that line (under a filter, which the launcher ends, a click on a program
// line does nothing).
void ClickOnPage() {
  const dos::Cell cell = dos::ClickedCell();
  if (cell.row < 2 || cell.row >= window::BottomRow()) return;
  const int line = shown_lines::LineOnRow(cell.row);
  if (line == 0) return;
  if (const int reference = page::ReferenceAt(cell.column, cell.row); reference >= 0) {
    follow::FollowClicked(reference);
  } else if (!line_filter::Filtering() && launcher::IsProgramLine(line)) {
    launcher::LauncherMenuAt(line);
  }
}

// A click on a hint of the status rows is the hint's key; any other click stays a click.
void TakeHintOfClick(uint8_t& key, bool& extended) {
  const dos::Cell cell = dos::ClickedCell();
  if (const std::optional<status::HintKey> hint = status::HintAt(cell.column, cell.row)) {
    key = hint->key;
    extended = hint->extended;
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
    KeyCommand{input::kShiftF1, ShiftRight8},       KeyCommand{input::kPgDn, PageDown},
    KeyCommand{input::kPgUp, PageUp},        KeyCommand{input::kHome, GoHome},
    KeyCommand{input::kCtrlPgUp, GoHome},    KeyCommand{input::kEnd, GoEnd},
    KeyCommand{input::kShiftF3, GoEnd},             KeyCommand{input::kAltC, NextScheme},
    KeyCommand{input::kF1, help::ShowHelp},         KeyCommand{input::kClick, ClickOnPage},
};

// Ordinary keys after upper-casing. Q is not here: it ends the loop.
constexpr std::array kOrdinaryCommands{
    KeyCommand{'I', info::ShowInfo},          KeyCommand{'F', NewSearch},
    KeyCommand{'R', RepeatSearch},      KeyCommand{kCtrlL, RepaintAndRepeatSearch},
    KeyCommand{'T', SendText},          KeyCommand{'P', Print},
    KeyCommand{'M', Menu},              KeyCommand{'X', launcher::LauncherMenu},
    KeyCommand{'H', help::ShowHelp},          KeyCommand{'B', ToggleBlock},
    KeyCommand{'+', NextSection},       KeyCommand{'-', SectionStartOrPrevious},
    KeyCommand{' ', LineDown},          KeyCommand{kTab, ShiftRight8},
    KeyCommand{'S', SavePosition},      KeyCommand{kCtrlS, ReturnToSaved},
    KeyCommand{kEsc, Escape},           KeyCommand{'C', clipboard::CopyToClipboard},
};

// Keys that readers of pagers expect, each doing what a key of the tables above does. Letters
// count in both cases, as every ordinary key does after upper-casing.
constexpr std::array kPagerCommands{
    KeyCommand{'?', help::ShowHelp}, KeyCommand{'J', LineDown}, KeyCommand{'K', LineUp},
    KeyCommand{'<', GoHome},         KeyCommand{'>', GoEnd},
};

// The searches of pagers: / as the text is typed, n and N (the one pair told apart by case) from
// hit to hit, & the lines that hold a text.
constexpr std::array kPagerSearchCommands{
    KeyCommand{'/', find_as_you_type::FindAsYouType},
    KeyCommand{'N', NextOrPreviousHit},
    KeyCommand{'&', line_filter::Filter},
};

// A pager key may only take a key that has no meaning: none of the ordinary keys, nor Q, nor a
// key of another pager table.
constexpr bool PagerKeysAreFree() {
  const auto taken = [](uint8_t key) {
    return key == 'Q' || std::ranges::find(kOrdinaryCommands, key, &KeyCommand::key) != kOrdinaryCommands.end();
  };
  return std::ranges::none_of(kPagerCommands, taken, &KeyCommand::key) &&
         std::ranges::none_of(kPagerSearchCommands, taken, &KeyCommand::key) &&
         std::ranges::none_of(kPagerSearchCommands, [](uint8_t key) {
           return std::ranges::find(kPagerCommands, key, &KeyCommand::key) != kPagerCommands.end();
         }, &KeyCommand::key);
}
static_assert(PagerKeysAreFree(), "a pager key would change the meaning of a key");

// Under a filter the moves go over the lines it shows and Esc ends it; the commands that place the
// view on a line of their own, or take the rows for the document's lines, end it first.
constexpr std::array<std::pair<Command, Command>, 9> kMovesUnderFilter{{
    {LineDown, line_filter::LineDown},
    {LineUp, line_filter::LineUp},
    {PageDown, line_filter::PageDown},
    {PageUp, line_filter::PageUp},
    {GoHome, line_filter::GoHome},
    {GoEnd, line_filter::GoEnd},
    {NextSection, line_filter::NextSection},
    {SectionStartOrPrevious, line_filter::SectionStartOrPrevious},
    {Escape, line_filter::EndFilter},
}};
constexpr std::array<Command, 6> kCommandsEndingTheFilter{
    NewSearch, RepeatSearch, RepaintAndRepeatSearch, NextOrPreviousHit, find_as_you_type::FindAsYouType,
    launcher::LauncherMenu,
};

// The references on the page, and Back. Enter here is Enter that repeats no search.
constexpr std::array kReferenceCommands{
    KeyCommand{']', follow::SelectNext},
    KeyCommand{'[', follow::SelectPrevious},
    KeyCommand{kEnter, follow::FollowSelected},
    KeyCommand{kBackspace, follow::GoBack},
};

// Their keys have no meaning in any table above, nor Q.
constexpr bool ReferenceKeysAreFree() {
  const auto in = [](std::span<const KeyCommand> table, uint8_t key) {
    return std::ranges::find(table, key, &KeyCommand::key) != table.end();
  };
  return std::ranges::none_of(kReferenceCommands, [&](const KeyCommand& command) {
    return command.key == 'Q' || in(kOrdinaryCommands, command.key) || in(kPagerCommands, command.key) ||
           in(kPagerSearchCommands, command.key);
  });
}
static_assert(ReferenceKeysAreFree(), "a key of the references would change the meaning of a key");

// The jumps that Back returns from: the view that one of them leaves is kept.
constexpr std::array<Command, 11> kJumps{
    GoHome, GoEnd, NewSearch, RepeatSearch, RepaintAndRepeatSearch, NextOrPreviousHit, find_as_you_type::FindAsYouType,
    Menu,   Escape, NextSection, SectionStartOrPrevious,
};

Command UnderFilter(Command run) {
  if (!line_filter::Filtering()) return run;
  const auto move = std::ranges::find(kMovesUnderFilter, run, &std::pair<Command, Command>::first);
  if (move != kMovesUnderFilter.end()) return move->second;
  if (std::ranges::find(kCommandsEndingTheFilter, run) != kCommandsEndingTheFilter.end()) line_filter::EndFilter();
  return run;
}

// Runs the key's command from the table; false when the table has none for it.
bool RunCommand(std::span<const KeyCommand> table, uint8_t key) {
  const auto found = std::ranges::find(table, key, &KeyCommand::key);
  if (found == table.end()) return false;
  const history::Place left = history::Here();
  UnderFilter(found->run)();
  if (std::ranges::find(kJumps, found->run) != kJumps.end()) history::RememberIfLeft(left);
  return true;
}

void RunKey(uint8_t key, bool extended) {
  if (extended) {
    RunCommand(kExtendedCommands, key);
  } else if (!RunCommand(kOrdinaryCommands, key) && !RunCommand(kPagerCommands, key) &&
             !RunCommand(kPagerSearchCommands, key)) {
    RunCommand(kReferenceCommands, key);
  }
}

}  // namespace

void MainLoop() {
  for (;;) {
    uint8_t key = input::ReadUpperKey();
    bool extended = input::state.extendedKey;
    if (extended && key == input::kClick) TakeHintOfClick(key, extended);
    if (extended && key == input::kF10) {
      key = 'M';
      extended = false;
    } else if (search::state.enterRepeats) {
      search::state.enterRepeats = !extended && key == kEnter;
      if (search::state.enterRepeats) key = 'R';
    }
    RunKey(key, extended);
    status::ShowPosition();
    if (!extended && key == 'Q') return;
  }
}

}  // namespace mainloop
