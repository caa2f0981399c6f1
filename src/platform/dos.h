// The operating-system services the viewer relies on: console, keyboard, time, environment,
// file search, text files, heap and program end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// ---- Console output at the cursor --------------------------------------------------------------
// The console writes into the text memory of the current video mode at the BIOS cursor, in the
// current text attribute, inside the console window (whole screen by default). Coordinates of the
// window are screen columns 1..80 and rows 1..ScreenRows(); positions inside it count from 1.
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
// Limits the console window; the cursor goes to its top left corner.
void SetWindow(int x1, int y1, int x2, int y2);
// Moves the cursor to (col, row) of the window; a position outside the window is ignored.
void GotoXY(int col, int row);
int WhereX();  // cursor column in the window, from 1
int WhereY();  // cursor row in the window, from 1
int WindowLastRow();  // last screen row of the window (screen coordinates)
// Writes text at the cursor; the cursor ends behind it. Control characters 7, 8, 10 and 13 act as
// a console's do; a write past the window's right edge wraps, past its bottom scrolls the window.
void Write(std::string_view text);
void ClearScreen();  // clears the window in the text attribute, cursor to its top left corner
void InsertLine();   // at the cursor row: rows below move down one, the last drops out
void DeleteLine();   // at the cursor row: rows below move up one, the last becomes blank

// Standard output (not the viewer's screen): shown on the normal terminal screen, after the viewer's
// screen has been given back if it is still held.
void WriteStandardOutput(std::string_view text);

// ---- Console input -----------------------------------------------------------------------------
// A key: an ordinary key gives its character; an extended key gives 0, then its scan code on the
// next ReadKey. Ctrl-Break ends the program (see Terminate). Both hand the screen to the display
// first when something changed.
bool KeyAvailable();
uint8_t ReadKey();
void Idle();  // the idle call made on every poll of a key wait; never spins the processor

// ---- Time --------------------------------------------------------------------------------------
void Pause(int milliseconds);

// ---- Command line and environment ---------------------------------------------------------------
int ParamCount();
std::string ParamStr(int index);  // 1..ParamCount()
// The value of a variable, name matched case-blind; empty when absent.
std::string GetEnv(std::string_view name);
// The first existing file (not a directory) called `name` in one of the directories of `dirList`
// (separated by ";" or by the platform's own ":"), names compared case-blind; empty when none.
std::string FileSearch(std::string_view name, std::string_view dirList);
std::string ExpandPath(std::string_view name);  // a full path

// ---- Text files --------------------------------------------------------------------------------
// Every call reports failure through its result (0 or true is success), never by stopping.
struct TextFile;
TextFile* OpenRead(std::string_view path, int& ioResult);
// Reads the next line, at most 255 characters (the rest of a longer line is dropped), without its
// line end. Returns false at the end of the file or on a read error (ioResult tells which).
bool ReadLine(TextFile* file, std::string& line, int& ioResult);
bool AtEnd(TextFile* file);
int Close(TextFile* file);

// ---- Heap --------------------------------------------------------------------------------------
// The run time's heap lives in one arena of the platform: every block comes from it, so that the
// program's memory image is the arena's bytes up to `HeapTop()`. When a request cannot be met the
// program ends with exit code 203.
inline constexpr int kHeapExhaustedExitCode = 203;
void* HeapAllocate(std::size_t bytes);
void HeapFree(void* block, std::size_t bytes);
std::size_t HeapTop();          // bytes of the arena in use, from its start up to the highest block
std::uint8_t* HeapArena();      // the arena's first byte
std::size_t HeapArenaSize();

// ---- Program end -------------------------------------------------------------------------------
// Gives the terminal back as it was and ends the program with the code.
[[noreturn]] void Terminate(int exitCode);
// Ctrl-Break (Ctrl-C), SIGTERM and SIGHUP end the program with this code.
inline constexpr int kBreakExitCode = 130;

}  // namespace dos
