// The headless back end that the tests link instead of the terminal: keys from a script, a virtual
// clock and calendar, standard output captured, and the screen read back from the text memory.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/headless/headless_programs.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/environment.h"
#include "platform/pc/files.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/platform.h"

namespace headless {

namespace {

int rows = 25;
int pendingRows = 25;
uint64_t clockMs = 0;
std::time_t calendar = 0;
int presentCount = 0;
std::string capturedOutput;
bool displayAtHand = true;
int64_t textBytesBeforeFailure = -1;  // -1: no failure
int textFailure = 0;
bool raisedRights = false;
bool mouseReported = false;
std::vector<std::string> clipboardTexts;

// The cell (col, row) from 1 of the memory the display shows; null outside the screen.
const uint8_t* ShownCell(int col, int row) {
  if (col < 1 || col > bios::kColumns || row < 1 || row > bios::ScreenRows()) return nullptr;
  return bios::ShownTextMemory() + (row - 1) * bios::kRowBytes + (col - 1) * 2;
}

constexpr int kDefaultYear = 2026;
constexpr int kDefaultMonth = 6;
constexpr int kDefaultDay = 15;

// Noon of the day that HEADLESS_TODAY gives, else of the default day; read once.
std::time_t DefaultCalendar() {
  static const std::time_t noon = [] {
    const char* setting = std::getenv("HEADLESS_TODAY");
    if (setting == nullptr || *setting == '\0') return LocalNoon(kDefaultYear, kDefaultMonth, kDefaultDay);
    int year = 0, month = 0, day = 0;
    char end = 0;
    if (std::sscanf(setting, "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 || month < 1 || month > 12 || day < 1 ||
        day > 31) {
      throw std::invalid_argument("HEADLESS_TODAY: not a date YYYY-MM-DD: " + std::string(setting));
    }
    return LocalNoon(year, month, day);
  }();
  return noon;
}

}  // namespace

std::time_t LocalNoon(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void SetCalendar(std::time_t when) { calendar = when; }
void SetToday(int year, int month, int day) { calendar = LocalNoon(year, month, day); }

void Reset(int screenRows, std::string_view adapter, int videoMode) {
  rows = pendingRows = screenRows;
  clockMs = 0;
  calendar = DefaultCalendar();
  presentCount = 0;
  capturedOutput.clear();
  displayAtHand = true;
  textBytesBeforeFailure = -1;
  raisedRights = false;
  mouseReported = false;
  clipboardTexts.clear();
  platform::display::Take(0, nullptr);
  keys::RemoveAddedSequences();
  InitPrograms();
  if (!platform::InitServices(adapter, videoMode)) {
    throw std::invalid_argument("headless::Reset: unknown adapter " + std::string(adapter));
  }
  dos::programFolder = std::string();  // the program has no file of its own here
}

void SetArgs(const std::vector<std::string>& args) { dos::params = args; }
void SetDisplayAtHand(bool atHand) { displayAtHand = atHand; }

void FailTextAfter(int64_t bytes, int error) {
  textBytesBeforeFailure = bytes;
  textFailure = error;
}

void SetRaisedRights(bool raised) { raisedRights = raised; }
void SetRows(int screenRows) { pendingRows = screenRows; }

void PushKey(uint8_t ch) { keys::Push({ch, 0}); }
void PushExtended(uint8_t scan) { keys::Push({0, scan}); }

void PushClick(int col, int row) { keys::Push({0, keys::kClick, uint8_t(col), uint8_t(row)}); }

void PushText(std::string_view text) {
  for (const char ch : text) PushKey(static_cast<uint8_t>(ch));
}

// Keys not yet taken by dos::ReadKey; an extended key counts once, and not at all once its 0 is read.
int PendingKeys() {
  std::vector<keys::PcKey> queued;
  keys::PcKey key;
  while (keys::Pop(key)) queued.push_back(key);
  for (const keys::PcKey& k : queued) keys::Push(k);
  return static_cast<int>(queued.size()) + (dos::lookahead ? 1 : 0);
}

void FailWritesAfter(int64_t bytes) { dos::bytesBeforeWriteFault = bytes; }
void AfterEachFileWrite(std::function<void()> hook) { dos::afterEachWrite = std::move(hook); }

uint64_t ClockMilliseconds() { return clockMs; }
std::string StandardOutput() { return capturedOutput; }
int PresentCount() { return presentCount; }
bool MouseReported() { return mouseReported; }
const std::vector<std::string>& ClipboardTexts() { return clipboardTexts; }

uint8_t CharAt(int col, int row) {
  const uint8_t* cell = ShownCell(col, row);
  return cell == nullptr ? 0 : cell[0];
}

uint8_t AttrAt(int col, int row) {
  const uint8_t* cell = ShownCell(col, row);
  return cell == nullptr ? 0 : cell[1];
}

std::string RowText(int row) {
  std::string text;
  for (int col = 1; col <= bios::kColumns; ++col) text += static_cast<char>(CharAt(col, row));
  return text;
}

std::string RowUtf8(int row) {
  std::string text;
  for (int col = 1; col <= bios::kColumns; ++col) text += cp437::ToUtf8(CharAt(col, row));
  return text;
}

}  // namespace headless

namespace platform::backend {

void Open(int, char**) {}
void Close() { ReclaimDisplay(); }
int Rows() { return headless::rows; }
bool HasColours() { return true; }
void AllowRepeat(bool) {}  // the headless screen is the text memory itself

void ShowLinks(Links) {}  // links are marks of the text memory there
void Present(const Frame&) { ++headless::presentCount; }
void Repaint() {}  // the headless screen is the text memory itself
void ReportMouse(bool on) { headless::mouseReported = on; }
void SendToClipboard(std::string_view text) { headless::clipboardTexts.emplace_back(text); }

// A wait for input (timeout not 0) with an empty key script means the test gave too few keys.
bool Poll(int timeoutMs) {
  headless::rows = headless::pendingRows;
  if (keys::Empty() && timeoutMs != 0) throw headless::ScriptEnded{};
  return !keys::Empty();
}

void PauseMs(int milliseconds) { headless::clockMs += milliseconds; }
void StandardOutput(const char* bytes, int length) { headless::capturedOutput.append(bytes, length); }
bool CanOpen() { return headless::displayAtHand; }
std::string_view TextGlyph(uint8_t code) { return cp437::ToUtf8(code); }

int WriteText(std::string_view bytes) {
  int64_t& room = headless::textBytesBeforeFailure;
  if (room < 0) {
    headless::capturedOutput += bytes;
    return 0;
  }
  const auto taken = static_cast<std::size_t>(std::min<int64_t>(room, static_cast<int64_t>(bytes.size())));
  headless::capturedOutput += bytes.substr(0, taken);
  room -= static_cast<int64_t>(taken);
  return taken == bytes.size() ? 0 : headless::textFailure;
}

}  // namespace platform::backend

namespace platform::host {

uint64_t NowMs() { return headless::clockMs; }
std::time_t CalendarNow() { return headless::calendar; }
void HoldSignals() {}
[[noreturn]] void Exit(int code) { throw headless::ProgramEnded{code}; }
bool RaisedRights() { return headless::raisedRights; }

}  // namespace platform::host
