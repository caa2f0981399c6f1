// Printing: the printer, range and page-length questions, the printer's commands, and the pages
// of the range sent to the first parallel port with headers, page breaks and a filled last page.
#include "commands/print.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "commands/range.h"
#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/printer.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/question.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/status.h"
#include "view/window.h"

namespace print {

PrintState state;

namespace {

PrinterKind printerKind = PrinterKind::kEpson;
PrinterCommands printerCommands;
bool pauseAfterPage = false;
uint16_t pageNumber = 1;
uint16_t linesOnPage = 0;

using input::kEsc;

constexpr char kCr = '\r';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";
constexpr std::string_view kBell = "\x07";
constexpr uint8_t kStatusMask = 0xB8;

constexpr int16_t kDefaultPageLength = 66;
constexpr int kShortestPage = 13;
constexpr int kLongestPage = 199;
constexpr int kHeaderLines = 6;
constexpr int kLinesNotInBody = 12;  // the header's 6 lines and 6 at the foot of the page
constexpr int kPageNumberWidth = 73;
constexpr std::size_t kPageLengthCharacters = 8;

constexpr std::string_view kNotReady = "Printer not ready";
constexpr std::string_view kJobFailed = "The printout failed";
constexpr std::string_view kTargetTurnedOff = "Printing to a file or a program is turned off in safe mode";
constexpr std::string_view kKindQuestion =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr std::string_view kKindAnswers = "\r\x1B" "EH";
constexpr std::string_view kPageLengthPrompt = "Printing page length: ";
constexpr std::string_view kYesNoAnswers = "\rNY";
constexpr std::string_view kPrintingNotice = "  PRINTING (press Esc to cancel)  ";
constexpr uint8_t kNoticeFg = 14, kNoticeBg = 1;

// The markup commands of both kinds of printer, by markup code.
struct MarkupCommand {
  char code;
  PrinterCommand PrinterCommands::*command;
  std::string_view hp;
  std::string_view epson;
};
constexpr std::array<MarkupCommand, 6> kMarkupCommands{{
    {document::kBoldOn, &PrinterCommands::boldOn, "\x1B(s5B", "\x1B" "E"},
    {document::kBoldOff, &PrinterCommands::boldOff, "\x1B(s0B", "\x1B" "F"},
    {document::kItalicOn, &PrinterCommands::italicOn, "\x1B(s1S", "\x1B" "4"},
    {document::kItalicOff, &PrinterCommands::italicOff, "\x1B(s0S", "\x1B" "5"},
    {document::kUnderlineOn, &PrinterCommands::underlineOn, "\x1B&dD", "\x1B-\x01"},
    {document::kUnderlineOff, &PrinterCommands::underlineOff, "\x1B&d@", std::string_view("\x1B-\x00", 3)},
}};
constexpr std::string_view kHpPageLengthStart = "\x1B&l";
constexpr std::string_view kHpPageLengthEnd = "P";
constexpr std::string_view kEpsonPageLength = "\x1B" "C";

// What ends a full page: six empty lines on HP, which make the page state.pageLength lines; a form feed
// on Epson.
constexpr std::string_view kHpPageEnd = "\r\n\r\n\r\n\r\n\r\n\r\n";

// The line-drawing characters that the alternative characters replace.
struct LineDrawing {
  char ch;
  char replacement;
};
constexpr std::array<LineDrawing, 18> kAltLineDrawing{{
    {'\xC4', '-'}, {'\xCD', '-'}, {'\xB3', '|'}, {'\xBA', '|'}, {'\xBF', '+'}, {'\xBB', '+'},
    {'\xDA', '+'}, {'\xC9', '+'}, {'\xC0', '+'}, {'\xC8', '+'}, {'\xD9', '+'}, {'\xBC', '+'},
    {'\xC5', '+'}, {'\xCE', '+'}, {'\xCC', '+'}, {'\xB9', '+'}, {'\xC3', '+'}, {'\xB4', '+'},
}};

void Send(std::string_view bytes) { dos::PrinterWrite(bytes); }

void Send(char ch) { Send(std::string_view(&ch, 1)); }

PrinterCommand CommandOf(std::string_view bytes) {
  PrinterCommand command;
  command.length = static_cast<uint8_t>(std::min(bytes.size(), command.bytes.size()));
  std::copy_n(bytes.begin(), command.length, command.bytes.begin());
  return command;
}

std::string PageLengthCommand(PrinterKind kind) {
  if (kind == PrinterKind::kEpson) return std::string(kEpsonPageLength) + static_cast<char>(state.pageLength);
  return std::string(kHpPageLengthStart) + std::to_string(state.pageLength) + std::string(kHpPageLengthEnd);
}

int BodyLines() { return state.pageLength - kLinesNotInBody; }

// ---- The questions ----

std::optional<PrinterKind> AskPrinterKind() {
  const uint8_t answer = question::AskOnBottomRow(kKindQuestion, kKindAnswers);
  if (answer == kEsc) return std::nullopt;
  return answer == 'H' ? PrinterKind::kHpLaser : PrinterKind::kEpson;
}

// A whole number: leading blanks, a sign, then decimal digits or "$" and hexadecimal digits, and
// nothing else. A number that 16 bits cannot hold counts as none.
std::optional<int16_t> ReadNumber(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const int base = text.starts_with('$') ? 16 : 10;
  if (base == 16) text.remove_prefix(1);
  // from_chars would take a second sign, so the digits must begin at once.
  const auto first = static_cast<unsigned char>(text.empty() ? ' ' : text.front());
  if (!(base == 16 ? std::isxdigit(first) : std::isdigit(first))) return std::nullopt;
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (negative) value = -value;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Asks for the page length offering state.pageLength; false when the reader cancelled. A refused answer
// is kept in state.pageLength to be offered again (66 for an answer that is no number).
bool AskPageLength(bool& accepted) {
  std::string text;
  uint8_t endKey = 0;
  question::BottomPrompt(kPageLengthPrompt, std::to_string(state.pageLength), text, endKey);
  if (endKey == kEsc) return false;
  const std::optional<int16_t> number = ReadNumber(std::string_view(text).substr(0, kPageLengthCharacters));
  state.pageLength = number.value_or(kDefaultPageLength);
  accepted = number && *number >= kShortestPage && *number <= kLongestPage;
  return true;
}

// The range and the page length, both asked again until the page length is one that can be
// printed; nothing when the reader cancelled either.
std::optional<range::OutputRange> AskRangeAndPageLength() {
  for (;;) {
    const std::optional<range::OutputRange> chosen = range::ChooseOutputRange();
    bool accepted = false;
    if (!chosen || !AskPageLength(accepted)) return std::nullopt;
    if (accepted) return chosen;
  }
}

// ---- The pages ----

// Starts the next page: its number, the pause question when the reader asked for it, its header.
// False when the reader ends the job there.
bool StartNextPage() {
  ++pageNumber;
  if (pauseAfterPage) {
    dos::PrinterFlush();
    AskYesNo("Continue with next page", state.continueAnswer);
    if (!state.continueAnswer) return false;
    ShowPrintingNotice();
  }
  PrintPageHeader();
  linesOnPage = 0;
  return true;
}

bool EndFullPage() {
  Send(printerKind == PrinterKind::kHpLaser ? kHpPageEnd : kFormFeed);
  return StartNextPage();
}

// A form feed or page-break character inside a line: a new page for both kinds of printer, and
// the rest of the line goes on it.
bool BreakInsideLine() {
  Send(kFormFeed);
  return StartNextPage();
}

// The page-break character is ignored in a page's first body line and in the line just before the
// first section, where a page usually begins anyway.
bool PageBreakSuppressed(int n) {
  if (linesOnPage == 0) return true;
  return document::SectionStartCount() > 0 && n == document::SectionStart(1) - 1;
}

// Takes one waiting key, if any; true when its code is that of Esc.
bool EscWaiting() { return dos::KeyAvailable() && input::ReadKeyCode() == kEsc; }

// The lines of the range; false when the reader ended the job.
bool PrintLines(const range::OutputRange& chosen) {
  range::OutputLine line;
  for (int n = chosen.firstLine; n <= chosen.lastLine; ++n) {
    if (EscWaiting()) return false;
    if (linesOnPage == BodyLines() && !EndFullPage()) return false;
    if (!range::MakeOutputLine(n, line)) continue;
    for (const char ch : line.text()) {
      if (!PrintOutputChar(ch, n)) return false;
    }
    PrintOutputChar(kCr, n);
    ++linesOnPage;
  }
  return true;
}

void FillLastPage() {
  for (int k = kHeaderLines + linesOnPage; k < state.pageLength; ++k) Send(kLineEnd);
}

void PrintJob(const range::OutputRange& chosen) {
  ShowPrintingNotice();
  Send(printerCommands.pageLength.text());
  pageNumber = 1;
  linesOnPage = 0;
  PrintPageHeader();
  if (PrintLines(chosen)) FillLastPage();
}

void RedrawWithPrintingNotice() {
  page::RedrawView();
  ShowPrintingNotice();
}

// A message on the bottom row, with the bell.
void Complain(std::string_view text) {
  dos::Write(kBell);
  status::ShowMessage(text);
}

// Safe mode lets no file be written and no program started for a printer.
bool TargetTurnedOff() {
  const dos::PrinterTargetKind kind = dos::printerTarget.kind;
  return dos::SafeMode() && (kind == dos::PrinterTargetKind::kFile || kind == dos::PrinterTargetKind::kCommand);
}

void RunJob() {
  if (TargetTurnedOff()) {
    status::ShowMessage(kTargetTurnedOff);
    return;
  }
  if (!PrinterReady()) {
    Complain(kNotReady);
    return;
  }
  const std::optional<PrinterKind> kind = AskPrinterKind();
  if (!kind) return;
  printerKind = *kind;
  state.pageLength = kDefaultPageLength;
  const std::optional<range::OutputRange> chosen = AskRangeAndPageLength();
  if (!chosen) return;
  pauseAfterPage = false;
  AskYesNo("Pause after each page", pauseAfterPage);
  AskYesNo("Use alternative line drawing characters", state.altLineDrawing);
  SetUpPrinterCommands(printerKind);
  resize::WhileRedrawing(RedrawWithPrintingNotice, [&chosen] { PrintJob(*chosen); });
  status::DrawStatusLine();
}

// A job that the printer did not take whole is told after it, with the bell: a spooler's own words
// follow when it wrote any.
void ReportFailedJob() {
  const dos::PrinterJobResult result = dos::LastPrinterJob();
  if (!result.failed) return;
  Complain(result.detail.empty() ? std::string(kJobFailed) : std::string(kJobFailed) + ": " + result.detail);
}

}  // namespace

void InitPrint() {
  printerKind = PrinterKind::kEpson;
  printerCommands = PrinterCommands{};
  state.pageLength = kDefaultPageLength;
  pauseAfterPage = false;
  pageNumber = 1;
  linesOnPage = 0;
  state.altLineDrawing = false;
  state.continueAnswer = true;
}

void PrintText() {
  RunJob();
  dos::PrinterEndJob();
  ReportFailedJob();
}

bool PrinterReady() { return (bios::PrinterStatus() & kStatusMask) == bios::kPrinterReady; }

void AskYesNo(std::string_view question, bool& answer) {
  std::string text(" ");
  text.append(question).append(" ? (Y/N) ").append(answer ? "Y " : "N ");
  const uint8_t key = question::AskOnBottomRow(text, kYesNoAnswers);
  if (key != '\r') answer = key == 'Y';
}

void ShowPrintingNotice() {
  screen::WriteText(1, window::Rows(), screen::MakeAttr(kNoticeFg, kNoticeBg), kPrintingNotice);
}

void SetUpPrinterCommands(PrinterKind kind) {
  for (const MarkupCommand& markup : kMarkupCommands) {
    printerCommands.*markup.command = CommandOf(kind == PrinterKind::kHpLaser ? markup.hp : markup.epson);
  }
  printerCommands.pageLength = CommandOf(PageLengthCommand(kind));
}

void PrintPageHeader() {
  std::array<char, 96> line{};
  std::snprintf(line.data(), line.size(), "%*u.", kPageNumberWidth, static_cast<unsigned>(pageNumber));
  Send(line.data());
  for (int k = 0; k < kHeaderLines; ++k) Send(kLineEnd);  // the number's line end, then five empty lines
}

bool PrintOutputChar(char ch, int n) {
  const auto* markup = std::ranges::find(kMarkupCommands, ch, &MarkupCommand::code);
  if (markup != kMarkupCommands.end()) {
    Send((printerCommands.*markup->command).text());
    return true;
  }
  if (ch == kCr) {
    Send(kLineEnd);
    return true;
  }
  const auto* drawing = std::ranges::find(kAltLineDrawing, ch, &LineDrawing::ch);
  if (state.altLineDrawing && drawing != kAltLineDrawing.end()) {
    Send(drawing->replacement);
    return true;
  }
  if (ch == document::kFormFeed) return BreakInsideLine();
  if (ch == static_cast<char>(document::PageBreakChar())) return PageBreakSuppressed(n) || BreakInsideLine();
  Send(ch);
  return true;
}

}  // namespace print
