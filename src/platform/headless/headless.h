// Control of the headless back end that the tests link instead of the terminal: scripted keys,
// a virtual clock, an injected write fault, the screen read back cell by cell, and fake programs
// for dos::Execute.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// Thrown by dos::Terminate under the headless back end, so that a test sees how the program ended.
struct ProgramEnded {
  int exitCode;
};
// Thrown by a key wait (dos::ReadKey, dos::Idle) when the key script has run out: the test forgot a
// key, or the program asked for one more than the test expected.
struct ScriptEnded {};

// Puts the whole platform back to its start: text memories blank (20h in attribute 07h), cursor at
// the top left and visible (underline 6..7), console window the whole screen in attribute 07h,
// heap empty, key script empty, clock at 0, calendar at noon of the default day, standard output
// empty, no write fault and no file-write hook, no mouse reports, nothing on the clipboard, the
// display at hand, no text failure, no raised
// rights, no printer (a job under way is ended first), no exit procedure, no open handle, the
// default expanded memory with no handle, no injected fault (platform/pc/faults.h), the given
// adapter and video mode
// (bios::kAdapterMode: the adapter's own), the given screen rows, no arguments, the display held
// and not lent, the vectors taken, no fake programs and none executed.
// An unknown adapter name throws std::invalid_argument.
void Reset(int rows = 25, std::string_view adapter = "vga", int videoMode = 3);
void SetArgs(const std::vector<std::string>& args);
// As if the terminal were resized: ScreenRows() follows at the next poll for keys (KeyAvailable,
// ReadKey, Idle), and the mode-change handler runs in the next key wait (ReadKey, Idle).
void SetRows(int rows);

void PushKey(uint8_t ch);          // an ordinary key
void PushExtended(uint8_t scan);   // an extended key: 0, then the scan code
void PushText(std::string_view text);  // ordinary keys, one per character
void PushClick(int col, int row);      // a click on the cell: the extended key keys::kClick
int PendingKeys();  // keys not yet read; an extended key counts once, and no more once its 0 is read

// From now on dos::WriteFile puts only this many more bytes on the disk and then fails as on a
// full disk (until the next Reset).
void FailWritesAfter(int64_t bytes);
// Runs the hook after every dos::WriteFile (until the next Reset), so that a test can change the
// file system while a file is being written.
void AfterEachFileWrite(std::function<void()> hook);

uint64_t ClockMilliseconds();      // virtual time; Pause advances it

// The calendar clock (today's date and the time stamps of files the platform writes). It stands
// still unless set. Reset puts it at noon, local time, of the default day: 15 June 2026, or the day
// that the environment variable HEADLESS_TODAY gives as YYYY-MM-DD (read at the first Reset; a
// malformed one throws std::invalid_argument), so that the whole suite can be run on any date.
std::time_t LocalNoon(int year, int month, int day);
void SetCalendar(std::time_t when);
void SetToday(int year, int month, int day);  // noon of that day, local time
// What reached standard output: text written while the display is held arrives when
// dos::Terminate gives the display back.
std::string StandardOutput();
int PresentCount();                // how often the screen was handed to the display
bool MouseReported();              // the display was last told to report the mouse (off at Reset)
// The texts put on the terminal's clipboard since the last Reset, oldest first.
const std::vector<std::string>& ClipboardTexts();

// The document as text (backend.h): the display can be taken unless a test says it cannot; the text
// glyphs are UTF-8; standard output takes only this many more bytes of text and then fails with the
// error (EPIPE: its reader has gone), until the next Reset.
void SetDisplayAtHand(bool atHand);
void FailTextAfter(int64_t bytes, int error);
// The process runs with raised rights (platform/host.h), until the next Reset.
void SetRaisedRights(bool raised);

// The screen as the display shows it (the text memory of the current mode), columns 1..80 and rows
// 1..ScreenRows(); 0 outside.
uint8_t CharAt(int col, int row);
uint8_t AttrAt(int col, int row);
std::string RowText(int row);      // the 80 characters of a row, as code page 437 bytes
std::string RowUtf8(int row);      // the same row as the terminal would show it

// ---- Programs for dos::Execute ---------------------------------------------------------------------
// No real program is ever started. A start first checks the file as the system would: missing
// gives 2 (3 when a part of the path on the way is no directory), a directory or a file without the execute
// permission 5. Then the fake program registered under the file's name runs; a file that no fake
// stands for gives 11 (invalid format: nothing here can run it).
// A fake gets its words (argv: the path, then the arguments) and the environment ("NAME=value")
// and gives kProgramRan or the DOS error of its start. While it runs it may use any service, as a
// real program would: write to the console (dos::Write), change the video mode (bios::SetTextMode)
// or the rows (SetRows), touch files.
inline constexpr int kProgramRan = 0;
using FakeProgram =
    std::function<int(const std::vector<std::string>& words, const std::vector<std::string>& environment)>;
// The fake stands for every file of that name in any directory: the last part of the path compared
// case-blind, the exact spelling first. A name registered again gets the new fake.
void RegisterProgram(std::string_view name, FakeProgram program);

// A start that reached the back end (a path with "/"), in the order made.
struct ExecutedProgram {
  std::string path;
  std::vector<std::string> words;
  bool vectorsRestored;  // dos::RestoreVectors was in force
  bool operator==(const ExecutedProgram&) const = default;
};
const std::vector<ExecutedProgram>& ExecutedPrograms();

bool DisplayLent();      // from dos::Execute until dos::ReclaimDisplay or the end of the program
bool VectorsRestored();  // from dos::RestoreVectors until dos::TakeVectors

}  // namespace headless
