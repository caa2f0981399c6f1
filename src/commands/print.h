// Printing a range of the document on an HP laser or Epson dot-matrix compatible printer, in pages
// with page numbers and with the printer's own bold, italic and underline.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace print {

enum class PrinterKind : uint8_t { kHpLaser, kEpson };

// One printer command: at most 7 bytes.
struct PrinterCommand {
  std::array<char, 7> bytes{};
  uint8_t length = 0;
  std::string_view text() const { return {bytes.data(), length}; }
};

// The commands of the printer of the job under way.
struct PrinterCommands {
  PrinterCommand boldOn, boldOff, italicOn, italicOff, underlineOn, underlineOff;
  PrinterCommand pageLength;  // sent once, at the start of the job
};

// The job under way.
struct PrintState {
  int16_t pageLength = 66;      // 66 at the start of a job, then the reader's answer, 13 to 199
  bool altLineDrawing = false;     // line-drawing characters sent as "-", "|" and "+"
  bool continueAnswer = true;     // at "Continue with next page"
};
extern PrintState state;
// Kept for the whole run: the last answers, offered again.

void InitPrint();  // altLineDrawing N, continueAnswer Y

// Asks for the printer, the range, the page length and the two questions of the job, then prints
// the range's output lines. Says "Printer not ready" when the port is not, and in safe mode, with
// a file or a program as the printer, that printing to them is turned off. Ends with the status
// rows redrawn and the job handed to the printer.
void PrintText();

// The first parallel port is not busy, has paper, is selected and reports no I/O error.
bool PrinterReady();
// Asks the question on the bottom row offering the answer; Y or N changes it, Enter keeps it.
void AskYesNo(std::string_view question, bool& answer);
void ShowPrintingNotice();
// printerCommands for the kind, with the page-length command for pageLength.
void SetUpPrinterCommands(PrinterKind kind);
// The page number line and five empty lines.
void PrintPageHeader();
// Sends one character of the output line of line n (a CR: the line's end) as the printer needs
// it. False when the reader ended the job at a page break inside the line.
bool PrintOutputChar(char ch, int n);

}  // namespace print
