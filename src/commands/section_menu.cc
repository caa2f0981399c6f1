// The full-screen menu of the document's sections: colours, layout, drawing, keys and the quit question.
#include "commands/section_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/decode.h"
#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace section_menu {

MenuState state;

namespace {

using input::kEnter;
using input::kEsc;

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kTitleLineColour = 14;  // yellow
constexpr std::string_view kHint = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
constexpr std::string_view kFilterStart = " Titles with \"";
constexpr std::string_view kFilterEnd = "\" ";
constexpr std::string_view kFilterKeys = " Enter to accept, Escape for all titles ";
constexpr uint8_t kFilterKey = '/';
constexpr std::size_t kMaxFilterLength = document::kSectionTitleSlot - 1;  // no title is longer
constexpr std::string_view kQuitText = "Quit ? (Y/N)";

// ---- Colours --------------------------------------------------------------------------------------

struct SchemeAttrs {
  screen::Attr normal;
  screen::Attr highlight;
};

constexpr int kLastMenuStyle = 50;
constexpr uint8_t kResetMenuStyle = 1;
constexpr int kSchemeCount = 10;
// Schemes 2 to 10; scheme 1 is the document's own pair.
constexpr std::array<SchemeAttrs, kSchemeCount - 1> kFixedSchemes{{
    {0x07, 0x30},
    {0x07, 0x40},
    {0x4F, 0x30},
    {0x2F, 0x02},
    {0x02, 0x70},
    {0x02, 0x20},
    {0x6F, 0xE0},
    {0x9F, 0x0F},
    {0x9F, 0xF0},
}};
constexpr SchemeAttrs kMonochrome{0x0F, 0x70};

uint8_t MenuStyle() { return document::HeaderByte(document::offset::menuStyle); }

// The units digit of the style, 0 counting as 10.
SchemeAttrs SchemeOfStyle(uint8_t style) {
  const int scheme = style % kSchemeCount == 0 ? kSchemeCount : style % kSchemeCount;
  if (scheme == 1) {
    return {document::HeaderByte(document::offset::menuNormalAttr),
            document::HeaderByte(document::offset::menuHighlightAttr)};
  }
  return kFixedSchemes[scheme - 2];
}

// Also puts an out-of-range style back to 1 for the rest of the run (colour displays only).
void ChooseColours() {
  SchemeAttrs attrs = kMonochrome;
  if (screen::IsColourDisplay()) {
    if (MenuStyle() > kLastMenuStyle) document::DocHeader[document::offset::menuStyle] = kResetMenuStyle;
    attrs = SchemeOfStyle(MenuStyle());
  }
  state.colours = {attrs.normal, attrs.highlight, uint8_t(attrs.normal & 0x0F), uint8_t(attrs.normal >> 4)};
}

// ---- The titles shown: all of them, or those the filter keeps ----------------------------------

int Count() { return state.filter.on ? state.filter.count : document::SectionCount(); }
// The section whose title stands at place p (1 to Count()) of the menu.
int SectionAt(int p) { return state.filter.on ? state.filter.sections[p - 1] : p; }
// The place of the highlighted title; 0 when the filter has kept none.
int Highlight() { return state.filter.on ? state.filter.highlight : state.selectedSection; }
void SetHighlight(int p) {
  if (state.filter.on) {
    state.filter.highlight = p;
  } else {
    state.selectedSection = uint8_t(p);
  }
}

// The sections whose titles, without their trailing blanks, hold the filter's text in any case.
void ApplyFilter() {
  MenuFilter& filter = state.filter;
  const std::string key = input::UpperCase(filter.text);
  filter.count = 0;
  for (int k = 1; k <= document::SectionCount(); ++k) {
    std::string_view title = document::SectionTitle(k);
    while (title.ends_with(' ')) title.remove_suffix(1);
    if (input::UpperCase(title).find(key) != std::string::npos) filter.sections[filter.count++] = uint8_t(k);
  }
  filter.highlight = filter.count > 0 ? 1 : 0;
}

// ---- Layout ---------------------------------------------------------------------------------------

constexpr int kMaxOneColumnSections = 16;
constexpr int kMaxTwoColumnSections = 32;
constexpr uint8_t kThreeColumnTitleWidth = 22;  // the gap between two column starts, 24, less 2
constexpr int kMiddleRow = 14;
constexpr int kShortList = 7;           // a single column of fewer sections starts a row higher
constexpr int kTallTwoColumnList = 30;  // two columns of more sections start a row lower
// The centre column of each column, by the number of columns.
constexpr std::array<std::array<uint8_t, 3>, 3> kColumnCentres{{{41, 0, 0}, {21, 61, 0}, {17, 41, 65}}};

// The common width of the titles (start-up pads them all to it).
int TitleWidth() {
  std::size_t width = 0;
  for (int k = 1; k <= document::SectionCount(); ++k) width = std::max(width, document::SectionTitle(k).size());
  return static_cast<int>(width);
}

// Shortens the stored titles for good, so that three columns fit.
void CutTitles() {
  for (int k = 1; k <= document::SectionCount(); ++k) {
    uint8_t* slot = document::SectionTitleSlot(k);
    slot[0] = std::min(slot[0], kThreeColumnTitleWidth);
  }
}

// c1, c2 and the top row for the section count n.
void ComputeColumnSplit(int n) {
  MenuLayout& layout = state.layout;
  if (n <= kMaxOneColumnSections) {
    layout.columns = 1;
    layout.c1 = layout.c2 = uint8_t(n);
    layout.top = uint8_t(kMiddleRow - n / 2 - (n < kShortList ? 1 : 0) + (n == kMaxOneColumnSections ? 1 : 0));
  } else if (n <= kMaxTwoColumnSections) {
    layout.columns = 2;
    layout.c1 = uint8_t((n + 1) / 2);
    layout.c2 = uint8_t(n);
    layout.top = uint8_t(kMiddleRow - layout.c1 / 2 + (n > kTallTwoColumnList ? 1 : 0));
  } else {
    const int c1 = n / 3 + (n % 3 != 0 ? 1 : 0);
    const int rest = n - c1;
    layout.columns = 3;
    layout.c1 = uint8_t(c1);
    layout.c2 = uint8_t(c1 + (rest + 1) / 2);
    layout.top = uint8_t(kMiddleRow - c1 / 2);
  }
}

// The rows are those of a 25-row screen; on a shorter one, a list that would reach the bottom row
// (the hint's) moves up by the rows it lacks.
void KeepAboveTheBottomRow() {
  MenuLayout& layout = state.layout;
  const int overrun = layout.top + layout.c1 - (window::Rows() - 1);
  if (overrun > 0) layout.top = uint8_t(layout.top - overrun);
}

void ComputeLayout() {
  if (document::SectionCount() > kMaxTwoColumnSections) CutTitles();
  ComputeColumnSplit(Count());
  KeepAboveTheBottomRow();
  const int halfWidth = TitleWidth() / 2;
  const std::array<uint8_t, 3>& centres = kColumnCentres[state.layout.columns - 1];
  for (int c = 0; c < 3; ++c) state.layout.columnStart[c] = centres[c] == 0 ? 0 : uint8_t(centres[c] - halfWidth);
}

// ---- Drawing --------------------------------------------------------------------------------------

struct BarRun {
  uint8_t ch;
  uint8_t count;
};
using Bar = std::array<BarRun, 4>;
struct MarginBars {
  Bar left;   // 20 cells
  Bar right;  // 19 cells
};

constexpr uint8_t kLight = 0xB0, kMedium = 0xB1, kDark = 0xB2, kFull = 0xDB;
constexpr uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC;
constexpr uint8_t kLeftBarWidth = 20, kMiddleWidth = 41, kRightBarWidth = 19;

constexpr MarginBars UniformBars(uint8_t ch) { return {{{{ch, kLeftBarWidth}}}, {{{ch, kRightBarWidth}}}}; }

// By style: up to 10, 11 to 20, 21 to 30, 31 to 40, above 40. The gradients darken towards the middle.
constexpr std::array<MarginBars, 5> kMarginBars{{
    {{{{kLight, 11}, {kMedium, 5}, {kDark, 3}, {kFull, 1}}}, {{{kFull, 1}, {kDark, 3}, {kMedium, 5}, {kLight, 10}}}},
    UniformBars(kLight),
    UniformBars(kMedium),
    UniformBars(kDark),
    UniformBars(kFull),
}};

const MarginBars& BarsOfStyle(uint8_t style) {
  const int group = style <= 10 ? 0 : std::min((style - 1) / 10, int(kMarginBars.size()) - 1);
  return kMarginBars[group];
}

// Writes the runs from col on; returns the column behind them.
int DrawBar(int col, int row, const Bar& bar) {
  for (const BarRun& run : bar) {
    screen::WriteText(col, row, state.colours.normal, screen::RepeatChar(run.ch, run.count));
    col += run.count;
  }
  return col;
}

// One 80-cell row of the title block: left bar, a middle of 41 ch, right bar.
void DrawTitleBlockRow(int row, uint8_t middle) {
  const MarginBars& bars = BarsOfStyle(MenuStyle());
  const int middleCol = DrawBar(1, row, bars.left);
  screen::WriteText(middleCol, row, state.colours.normal, screen::RepeatChar(middle, kMiddleWidth));
  DrawBar(middleCol + kMiddleWidth, row, bars.right);
}

std::string_view TitleLine(int k) {
  return document::HeaderString(document::offset::titleLines + document::kTitleLineSlot * (k - 1));
}

void DrawTitleBlock() {
  const int count = document::HeaderByte(document::offset::titleLineCount);
  if (count == 0) return;
  DrawTitleBlockRow(1, kUpperHalf);
  for (int k = 1; k <= count; ++k) {
    DrawTitleBlockRow(k + 1, kBlank);
    screen::WriteCentred(1, bios::kColumns, k + 1, kTitleLineColour, state.colours.bg, TitleLine(k));
  }
  // The closing row gives way to a list that was moved up into it.
  if (count + 2 <= state.layout.top) DrawTitleBlockRow(count + 2, kLowerHalf);
}

// Where the title at place k of the menu begins.
dos::Cell EntryCell(int k) {
  const MenuLayout& layout = state.layout;
  const int column = k <= layout.c1 ? 0 : k <= layout.c2 ? 1 : 2;
  const std::array<int, 3> before{0, layout.c1, layout.c2};
  return {layout.columnStart[column], layout.top + k - before[column]};
}

void DrawEntry(int k, screen::Attr attr) {
  const dos::Cell cell = EntryCell(k);
  screen::WriteText(cell.column, cell.row, attr, document::SectionTitle(SectionAt(k)));
}

// The place of the title that covers the cell; 0 for none.
int EntryAt(dos::Cell cell) {
  for (int k = 1; k <= Count(); ++k) {
    const dos::Cell start = EntryCell(k);
    const int width = static_cast<int>(document::SectionTitle(SectionAt(k)).size());
    if (cell.row == start.row && cell.column >= start.column && cell.column < start.column + width) return k;
  }
  return 0;
}

// The bottom row under the filter: its text, and the keys where they fit inside the frame.
std::string FilterHint() {
  std::string hint = std::string(kFilterStart) + state.filter.text + std::string(kFilterEnd);
  if (hint.size() + kFilterKeys.size() <= bios::kColumns - 2) hint += kFilterKeys;
  return hint;
}

void DrawMenu() {
  const int rows = window::Rows();
  screen::DrawFrame(1, 1, bios::kColumns, rows, state.colours.fg, state.colours.bg, screen::kSingleFrame);
  DrawTitleBlock();
  for (int k = 1; k <= Count(); ++k) DrawEntry(k, state.colours.normal);
  if (Highlight() > 0) DrawEntry(Highlight(), state.colours.highlight);
  screen::WriteCentred(1, bios::kColumns, rows, state.colours.fg, state.colours.bg, state.filter.on ? FilterHint() : std::string(kHint));
  dos::SetTextAttr(state.colours.normal);
}

void LayOutAndDraw() {
  ComputeLayout();
  DrawMenu();
}

void FillRectNormal(int x1, int y1, int x2, int y2) {
  popups::FillRect(x1, y1, x2, y2, state.colours.fg, state.colours.bg, kBlank);
}

// ---- Quitting -------------------------------------------------------------------------------------

[[noreturn]] void Quit() {
  window::ShutDown();
  dos::Terminate(0);
}

// The question's box: columns 21 to 61, from the row above the middle m to m + 5.
constexpr int kQuitLeft = 21, kQuitRight = 61, kQuitTextCol = 35;

int QuitMiddleRow() {
  const int titleLines = document::HeaderByte(document::offset::titleLineCount);
  return window::Rows() / 2 - (titleLines < 3 ? 1 : 0);
}

void ClearQuitBox() {
  const int m = QuitMiddleRow();
  FillRectNormal(kQuitLeft, m - 1, kQuitRight, m + 5);
}

void DrawQuitQuestion() {
  const int m = QuitMiddleRow();
  ClearQuitBox();
  screen::DrawFrame(kQuitLeft, m - 1, kQuitRight, m + 5, state.colours.fg, state.colours.bg, screen::kDoubleFrame);
  screen::WriteText(kQuitTextCol, m + 2, state.colours.normal, kQuitText);
}

void RedrawWithQuitQuestion() {
  RedrawSectionMenu();
  DrawQuitQuestion();
}

constexpr std::array<uint8_t, 2> kQuitAnswers{'Y', 'Q'};
constexpr std::array<uint8_t, 2> kStayAnswers{kEsc, 'N'};

bool IsOneOf(uint8_t key, const std::array<uint8_t, 2>& answers) {
  return std::ranges::find(answers, key) != answers.end();
}

// Reads keys until an answer comes; extended keys are no answer, though some scan codes equal
// the letters (PgDn is Q).
uint8_t ReadQuitAnswer() {
  for (;;) {
    const uint8_t key = input::ReadUpperKey();
    if (!input::state.extendedKey && (IsOneOf(key, kQuitAnswers) || IsOneOf(key, kStayAnswers))) return key;
  }
}

// Esc: ends the program on Y or Q; on Esc or N puts the menu back as it was.
void AskQuit() {
  DrawQuitQuestion();
  const uint8_t answer = resize::WhileRedrawing(RedrawWithQuitQuestion, ReadQuitAnswer);
  if (IsOneOf(answer, kQuitAnswers)) Quit();
  ClearQuitBox();
  LayOutAndDraw();
}

// ---- Keys -----------------------------------------------------------------------------------------

enum class Closing : uint8_t { kNone, kAccepted, kCancelled };

// Under the filter the highlighted title becomes the selected section; with none kept, nothing.
Closing Accept() {
  if (!state.filter.on) return Closing::kAccepted;
  if (state.filter.highlight == 0) return Closing::kNone;
  state.selectedSection = uint8_t(SectionAt(state.filter.highlight));
  return Closing::kAccepted;
}
Closing Cancel() { return Closing::kCancelled; }
Closing QuitAtOnce() { Quit(); }
Closing AskQuitAndStay() {
  AskQuit();
  return Closing::kNone;
}

struct OrdinaryKey {
  uint8_t key;
  Closing (*run)();
};

constexpr std::array kOrdinaryKeys{
    OrdinaryKey{kEnter, Accept},
    OrdinaryKey{'C', Cancel},
    OrdinaryKey{'Q', QuitAtOnce},
    OrdinaryKey{kEsc, AskQuitAndStay},
};

// The moves of the highlight: the place that s goes to.
int Previous(int s) { return s == 1 ? Count() : s - 1; }
int Next(int s) { return s == Count() ? 1 : s + 1; }
int First(int) { return 1; }
int Last(int) { return Count(); }
int Stay(int s) { return s; }
// Two columns: to the same row of the other column, or the last section when that row is empty.
int OtherColumn(int s) {
  const int c1 = state.layout.c1;
  return s <= c1 ? std::min(s + c1, Count()) : s - c1;
}
// Three columns, round the columns leftwards (column 1 goes to column 3).
int ColumnToLeft(int s) {
  const int c1 = state.layout.c1, c2 = state.layout.c2;
  if (s <= c1) return std::min(s + c2, Count());
  return s <= c2 ? s - c1 : s - c2 + c1;
}
// Three columns, round the columns rightwards (column 3 goes to column 1). From column 1 the
// move is not bounded: the last row of a longer column 1 reaches the top of column 3.
int ColumnToRight(int s) {
  const int c1 = state.layout.c1, c2 = state.layout.c2;
  if (s <= c1) return s + c1;
  return s <= c2 ? std::min(s - c1 + c2, Count()) : s - c2;
}

using Move = int (*)(int);
struct ExtendedKey {
  uint8_t scan;
  std::array<Move, 3> byColumns;  // for one, two and three columns
};

constexpr std::array kExtendedKeys{
    ExtendedKey{input::kUp, {Previous, Previous, Previous}},
    ExtendedKey{input::kDown, {Next, Next, Next}},
    ExtendedKey{input::kHome, {First, First, First}},
    ExtendedKey{input::kEnd, {Last, Last, Last}},
    ExtendedKey{input::kLeft, {Stay, OtherColumn, ColumnToLeft}},
    ExtendedKey{input::kRight, {Stay, OtherColumn, ColumnToRight}},
};

void MoveHighlight(uint8_t scan) {
  const auto entry = std::ranges::find(kExtendedKeys, scan, &ExtendedKey::scan);
  if (entry == kExtendedKeys.end() || Count() == 0) return;
  const Move move = entry->byColumns[state.layout.columns - 1];
  SetHighlight(move(Highlight()));
}

// A click on a title highlights it; on the highlighted one it accepts, as Enter does.
Closing Click() {
  const int k = EntryAt(dos::ClickedCell());
  if (k == 0) return Closing::kNone;
  if (k == Highlight()) return Accept();
  SetHighlight(k);
  return Closing::kNone;
}

// ---- The filter -----------------------------------------------------------------------------------

void StartFilter() {
  state.filter = MenuFilter{};
  state.filter.on = true;
  ApplyFilter();
  RedrawSectionMenu();
}

// Esc: every title again, the highlight where it was before the filter.
void EndFilter() {
  state.filter.on = false;
  RedrawSectionMenu();
}

// A key under the filter: Enter and Esc as above, Backspace takes the last character away, any
// other character joins the text. Letters come upper-cased; the text keeps them as typed.
Closing ActOnFilterKey(uint8_t key) {
  std::string& text = state.filter.text;
  if (key == kEnter) return Accept();
  if (key == kEsc) {
    EndFilter();
    return Closing::kNone;
  }
  if (key == input::kBackspace) {
    if (text.empty()) return Closing::kNone;
    text.pop_back();
  } else if (key >= kBlank && text.size() < kMaxFilterLength) {
    const bool small = key >= 'A' && key <= 'Z' && !input::state.typedCapital;
    text += static_cast<char>(small ? key - 'A' + 'a' : key);
  } else {
    return Closing::kNone;
  }
  ApplyFilter();
  RedrawSectionMenu();
  return Closing::kNone;
}

Closing ActOnOrdinaryKey(uint8_t key) {
  if (state.filter.on) return ActOnFilterKey(key);
  if (key == kFilterKey) {
    StartFilter();
    return Closing::kNone;
  }
  const auto entry = std::ranges::find(kOrdinaryKeys, key, &OrdinaryKey::key);
  return entry == kOrdinaryKeys.end() ? Closing::kNone : entry->run();
}

// The key loop; returns how the menu closes, unless the reader quits.
Closing RunKeys() {
  for (;;) {
    const uint8_t key = input::ReadUpperKey();
    if (Highlight() > 0) DrawEntry(Highlight(), state.colours.normal);
    Closing closing = Closing::kNone;
    if (input::state.extendedKey && key == input::kClick) {
      closing = Click();
    } else if (input::state.extendedKey) {
      MoveHighlight(key);
    } else {
      closing = ActOnOrdinaryKey(key);
    }
    if (closing != Closing::kNone) return closing;
    if (Highlight() > 0) DrawEntry(Highlight(), state.colours.highlight);
  }
}

// Back to the page: the new top line when accepted, and the view redrawn.
void Close(Closing closing) {
  popups::CursorOff();
  const bool accepted = closing == Closing::kAccepted;
  if (accepted) view_state::view.topLine = document::SectionStart(state.selectedSection);
  status::DrawStatusLine();
  view_state::UpdateBlock();
  page::DrawPage();
}

}  // namespace

void InitSectionMenu() {
  state.selectedSection = 1;
  state.colours = MenuColours{};
  state.layout = MenuLayout{};
}

void SectionMenu() {
  state.filter = MenuFilter{};
  screen::SetBrightBackground(screen::state.displayClass);
  ChooseColours();
  RedrawSectionMenu();
  const Closing closing = resize::WhileRedrawing(RedrawSectionMenu, RunKeys);
  Close(closing);
}

void RedrawSectionMenu() {
  FillRectNormal(1, 1, bios::kColumns, window::Rows());
  LayOutAndDraw();
}

}  // namespace section_menu
