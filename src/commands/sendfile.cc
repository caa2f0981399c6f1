// Sending text to a file: the range and file-name questions, the overwrite question, and the
// output lines written through a 1,024-byte buffer into a new file that replaces the old one. The
// name is resolved once, when it is given, into the place that every later step uses.
#include "commands/sendfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "commands/range.h"
#include "document/package.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/question.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/status.h"
#include "view/window.h"

namespace sendfile {

namespace {

// The file name last given (at most 37 characters), offered again the next time; used as typed.
std::string sendFileName;

using input::kEsc;

constexpr std::size_t kMaxFileName = 80;
constexpr std::size_t kBufferBytes = 1024;
constexpr std::string_view kFilePrompt = "Filename to send to: ";
constexpr std::string_view kOverwriteQuestion = " File already exists, Overwrite? (Y/N) Y ";
constexpr std::string_view kOverwriteAnswers = "\r\x1B" "NY";
constexpr std::string_view kCannotCreate = "Cannot create ";
constexpr std::string_view kWriteError = "File write error";
constexpr std::string_view kOldTextKeptIn = ", old text kept in ";
constexpr std::string_view kSendingNotice = " . . . sending text to ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLeadingLines = "\r\n\r\n";
constexpr std::string_view kTurnedOff = "Files are turned off in safe mode";

// Markup codes as the file shows them: "<" where an emphasis begins, ">" where it ends.
struct MarkupMark {
  char code;
  char mark;
};
constexpr std::array<MarkupMark, 6> kMarkupMarks{{
    {document::kBoldOn, '<'},
    {document::kItalicOn, '<'},
    {document::kUnderlineOn, '<'},
    {document::kBoldOff, '>'},
    {document::kItalicOff, '>'},
    {document::kUnderlineOff, '>'},
}};

// The file being written: a new one beside the file it is meant for, with the output buffer.
struct SendFile {
  dos::FilePlace* place = nullptr;  // where the name given leads, found once
  dos::BinaryFile* file = nullptr;
  std::array<char, kBufferBytes> buffer;
  std::size_t buffered = 0;
  int ioResult = 0;  // the first error; nothing more is written after it
  std::string oldTextKeptIn;  // where the old text is when writing it over failed
};
SendFile out;

enum class SendEnd { kDone, kCancelled, kWriteError };

void Flush() {
  if (out.buffered > 0 && out.ioResult == 0) out.ioResult = dos::WriteFile(out.file, {out.buffer.data(), out.buffered});
  out.buffered = 0;
}

void Put(char ch) {
  if (out.buffered == out.buffer.size()) Flush();
  out.buffer[out.buffered++] = ch;
}

void PutText(std::string_view text) {
  for (const char ch : text) Put(ch);
}

// One character of an output line as the file shows it: markup as its mark, a form feed as a
// blank, the page-break character not at all.
void PutMapped(char ch) {
  const auto* markup = std::ranges::find(kMarkupMarks, ch, &MarkupMark::code);
  if (markup != kMarkupMarks.end()) {
    Put(markup->mark);
  } else if (ch == document::kFormFeed) {
    Put(' ');
  } else if (ch != static_cast<char>(document::PageBreakChar())) {
    Put(ch);
  }
}

bool EscWaiting() {
  if (!dos::KeyAvailable()) return false;
  const uint8_t key = input::ReadKeyCode();
  return key == kEsc && !input::state.extendedKey;
}

void DrawSendingNotice() {
  const std::string notice = std::string(kSendingNotice) + input::UpperCase(sendFileName) + " ";
  screen::WriteText(1, window::Rows(), schemes::state.messageAttr, notice);
}

void RedrawWithSendingNotice() {
  page::RedrawView();
  DrawSendingNotice();
}

// The two empty lines and the range's output lines; the keyboard is looked at after every line.
SendEnd WriteLines(const range::OutputRange& chosen) {
  PutText(kLeadingLines);
  range::OutputLine line;
  for (int n = chosen.firstLine; n <= chosen.lastLine; ++n) {
    if (!range::MakeOutputLine(n, line)) continue;
    for (const char ch : line.text()) PutMapped(ch);
    PutText(kLineEnd);
    if (out.ioResult != 0) return SendEnd::kWriteError;
    if (EscWaiting()) return SendEnd::kCancelled;
  }
  Flush();
  return out.ioResult == 0 ? SendEnd::kDone : SendEnd::kWriteError;
}

// Puts the new file in the place of the file named; an error there is a write error.
SendEnd Complete() {
  const int result = dos::PutInPlace(out.file, out.oldTextKeptIn);
  out.file = nullptr;
  return result == 0 ? SendEnd::kDone : SendEnd::kWriteError;
}

// Removes the new file; the file named stays as it was.
void Discard() {
  dos::DiscardFile(out.file);
  out.file = nullptr;
}

SendEnd Send(const range::OutputRange& chosen) {
  DrawSendingNotice();
  SendEnd end = resize::WhileRedrawing(RedrawWithSendingNotice, [&chosen] { return WriteLines(chosen); });
  if (end == SendEnd::kDone) end = Complete();
  if (end != SendEnd::kDone) Discard();
  return end;
}

// Asks for the file name and keeps it for the next time; false when the reader cancelled.
bool AskFileName() {
  std::string text;
  uint8_t endKey = 0;
  question::BottomPrompt(kFilePrompt, sendFileName, text, endKey);
  sendFileName = text.substr(0, kMaxFileName);
  return endKey != kEsc;
}

void ShowCannotCreate() { status::ShowMessage(std::string(kCannotCreate) + sendFileName); }

// The place the name leads to, found now and used to the end of the command (one that a key wait
// left open when the program ended there is closed first); says so when there is none.
bool FindPlace() {
  dos::CloseFilePlace(out.place);
  out = SendFile{};
  int ioResult = 0;
  out.place = dos::FindFilePlace(sendFileName, ioResult);
  if (out.place == nullptr) ShowCannotCreate();
  return out.place != nullptr;
}

// Whether the place may be written: a directory or a device never, an existing file only when the
// reader agrees to overwrite it and it is not read-only. Says so when it may not.
bool MayWrite() {
  constexpr uint8_t kNoFile = dos::kDirectoryAttr | dos::kDeviceAttr;
  uint8_t attr = 0;
  const bool exists = dos::GetFileAttr(out.place, attr) == 0;
  if (exists && (attr & kNoFile) == 0) {
    const uint8_t answer = question::AskOnBottomRow(kOverwriteQuestion, kOverwriteAnswers);
    if (answer == kEsc || answer == 'N') return false;
  }
  if ((attr & (kNoFile | dos::kReadOnlyAttr)) != 0) {
    ShowCannotCreate();
    return false;
  }
  return true;
}

bool CreateNewFile() {
  int ioResult = 0;
  out.file = dos::CreateTempFile(out.place, ioResult);
  if (out.file == nullptr) ShowCannotCreate();
  return out.file != nullptr;
}

void ShowEnd(SendEnd end) {
  switch (end) {
    case SendEnd::kDone:
      status::DrawStatusLine();
      break;
    case SendEnd::kCancelled:
      page::RedrawView();
      break;
    case SendEnd::kWriteError:
      status::ShowMessage(out.oldTextKeptIn.empty() ? std::string(kWriteError)
                                                    : std::string(kWriteError) + std::string(kOldTextKeptIn) + out.oldTextKeptIn);
      break;
  }
}

}  // namespace

void InitSendFile() {
  sendFileName.clear();
  dos::CloseFilePlace(out.place);
  out = SendFile{};
}

void SendToFile() {
  if (dos::SafeMode()) {
    status::ShowMessage(kTurnedOff);
    return;
  }
  const std::optional<range::OutputRange> chosen = range::ChooseOutputRange();
  if (!chosen || !AskFileName() || !FindPlace()) return;
  if (MayWrite() && CreateNewFile()) ShowEnd(Send(*chosen));
  dos::CloseFilePlace(out.place);
  out.place = nullptr;
}

}  // namespace sendfile
