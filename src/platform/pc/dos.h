// The operating-system services the viewer relies on: console, keyboard, time, environment,
// file search, text and binary files, the printer device, heap, the program's memory block and
// program end. (Drive C: and its handle files: platform/pc/swap_drive.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/end.h"

namespace dos {

// ---- Console output at the cursor --------------------------------------------------------------
// The console writes into the text memory of the current video mode at the BIOS cursor, in the
// current text attribute, inside the console window (whole screen by default). Coordinates of the
// window are screen columns 1..80 and rows 1..ScreenRows(); positions inside it count from 1.
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
// Limits the console window; the cursor goes to its top left corner. A window that does not fit on
// the screen is ignored. While the window is the whole screen it follows a resized terminal.
void SetWindow(int x1, int y1, int x2, int y2);
// Moves the cursor to (col, row) of the window; a position outside the window is ignored.
void GotoXY(int col, int row);
// The console's cursor is the BIOS cursor; put outside the window by something else, it counts as
// the window's cell nearest to it (and is written there).
int WhereX();  // cursor column in the window, from 1
int WhereY();  // cursor row in the window, from 1
int WindowLastRow();  // last screen row of the window (screen coordinates)
// Writes text at the cursor; the cursor ends behind it. Control characters 7, 8, 10 and 13 act as
// a console's do (7 shows nothing; 8 moves back one column without erasing, not past the window's
// left edge; 10 goes down one row in the same column; 13 goes to the left edge); a character
// written in the window's last column wraps at once, and a line feed at its bottom scrolls the
// window up, the new row blank in the text attribute.
void Write(std::string_view text);
void ClearScreen();  // clears the window in the text attribute, cursor to its top left corner
void InsertLine();   // at the cursor row: rows below move down one, the last drops out
void DeleteLine();   // at the cursor row: rows below move up one, the last becomes blank

// Standard output (not the viewer's screen): shown on the normal terminal screen, after the viewer's
// screen has been given back if it is still held.
void WriteStandardOutput(std::string_view text);

// The document as text on standard output, while the display is not taken (platform::Init): a code
// page 437 character as the display's character set writes it in text (UTF-8, the one-byte set's
// own character, or an ASCII stand-in), and text written at once. When nobody reads it any more
// (a pipe closed early) the program ends quietly with exit code 0; any other failure ends it with
// the system's reason on standard error and exit code 1.
std::string_view TextGlyph(uint8_t code);
void WriteText(std::string_view text);

// ---- Console input -----------------------------------------------------------------------------
// A key: an ordinary key gives its character; an extended key gives 0, then its scan code on the
// next ReadKey. Ctrl-Break (the key 03h, Ctrl-C) ends the program (see Terminate). KeyAvailable
// hands the screen to the display at most every 200 ms and never waits; ReadKey hands it over
// before it waits.
bool KeyAvailable();
uint8_t ReadKey();
// The screen cell (columns 1..80, rows from 1) of the last click that ReadKey handed out: the
// extended key keys::kClick, which terminals report when the mouse is asked for (VIEWER_MOUSE).
struct Cell {
  int column = 0;
  int row = 0;
};
Cell ClickedCell();
// The idle call made on every poll of a key wait: when no key is waiting it hands the screen to the
// display and sleeps until input arrives, so a loop of Idle and KeyAvailable never spins.
void Idle();

// ---- The display -------------------------------------------------------------------------------
// The next hand-over of the screen to the display (before a key wait, a pause, or from the poll of
// long work) repaints the whole terminal from the text memory, not only what changed since the
// last one: whatever else was written on the terminal meanwhile disappears. A resize and a stop and
// continue (Ctrl-Z, fg) repaint so by themselves.
void RepaintScreen();

// ---- Links on the screen ---------------------------------------------------------------------------
// The cells from (col, row), `count` of them in the row, show a link to the address (printable
// ASCII, kept where it is for the run): a terminal that knows hyperlinks lets the reader open it
// there, for as long as the cells show what they show now. Marks on the same cells before go.
void MarkLink(int col, int row, int count, std::string_view address);

// ---- The terminal's clipboard ------------------------------------------------------------------
// The text (UTF-8) put on the clipboard of the terminal that shows the screen, which may take it or
// not (nothing tells which). Off when VIEWER_CLIPBOARD is off (platform::Init): then nothing is sent.
// A copy carries at most kClipboardTextLimit bytes of text: 100,000 bytes once in base64, as much as
// terminals take in one sequence.
inline constexpr std::size_t kClipboardTextLimit = 75000;
bool ClipboardOn();
void SendToClipboard(std::string_view text);

// ---- Time --------------------------------------------------------------------------------------
// Hands the screen to the display first; an end asked for meanwhile (a signal, Ctrl-C) ends the
// program at once, and keys typed meanwhile stay to be read.
void Pause(int milliseconds);

// ---- Command line and environment ---------------------------------------------------------------
int ParamCount();
std::string ParamStr(int index);  // 1..ParamCount()
// The last part of ParamStr(0), the name the program was started by; "viewer" when it has none.
std::string ProgramName();
// The full path of the folder that holds the running program's file, as the system knows it
// (symbolic links resolved); empty when it cannot be had.
std::string ProgramFolder();
// The value of a variable, its name matched exactly (as POSIX environments do); empty when absent.
std::string GetEnv(std::string_view name);
// Safe mode: nothing may start a program or write a file for the reader. platform::Init sets it
// from VIEWER_SECURE (1 on, 0 off); it is on by itself under sudo (SUDO_UID set) unless
// VIEWER_SECURE is 0, and always when the program runs with raised rights (set-user-ID and the
// like, platform/host.h), where no setting turns it off.
bool SafeMode();
// The first regular file called `name` (a link followed; not a directory, device or FIFO, which is
// looked at without waiting for a writer) in one of the directories of `dirList`
// (separated by ":" alone, as in PATH; an empty entry is the current directory), names
// compared case-blind: the exact spelling along the whole list first, then other spellings (the
// first in name order); empty when none. The result is the entry joined with the file's own name
// ("./help.doc" for the current directory).
std::string FileSearch(std::string_view name, std::string_view dirList);
// FileSearch's first step alone: the exact spelling along the list; empty when none.
std::string FileSearchExactly(std::string_view name, std::string_view dirList);
std::string ExpandPath(std::string_view name);  // a full path
// The program that a name stands for, to be started with Execute. A name with "/" is taken as
// written; any other is looked for only in the directories of `dirList` (PATH; separated as for
// FileSearch, an empty entry or "." is the current directory, an empty list names none), never in
// the current directory otherwise, so that a file planted there cannot stand in for a program.
// Only a regular file that we may execute counts; names are compared as for FileSearch ("LS"
// finds /usr/bin/ls). Empty when none.
std::string ProgramSearch(std::string_view name, std::string_view dirList);

// ---- DOS error codes -------------------------------------------------------------------------
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidFormat = 11;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kSeekError = 25;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;

// ---- Text files --------------------------------------------------------------------------------
// Every call reports failure through its result (0 or true is success), never by stopping.
struct TextFile;
// Only a regular file opens: a directory, a device or a FIFO gives 5 (access denied), and the open
// never waits for a writer.
TextFile* OpenRead(std::string_view path, int& ioResult);
// The file counts as ending after this many more bytes (no limit at the open), so that a huge file
// costs no more than what is read of it.
inline constexpr uint64_t kNoReadLimit = UINT64_MAX;
void LimitRead(TextFile* file, uint64_t bytes);
inline constexpr std::size_t kMaxLineLength = 255;
// Reads the next line, at most 255 characters (the rest of a longer line is dropped), without its
// line end (LF or CR LF); a last line without one is read too, and a Ctrl-Z ends the file as on
// DOS. Returns false at the end of the file or on a read error (ioResult tells which). I/O results
// are DOS's: 2 file not found, 3 path not found, 5 access denied, 6 invalid handle.
bool ReadLine(TextFile* file, std::string& line, int& ioResult);
bool AtEnd(TextFile* file);
int Close(TextFile* file);

// ---- Binary files ------------------------------------------------------------------------------
// A file is written under a name of its own beside the one it is meant for, and takes that one's
// place only when it is complete. I/O results are DOS's, as for text files, with 101 disk write
// error (the disk is full, or the bytes did not reach it).
inline constexpr uint8_t kReadOnlyAttr = 0x01;
inline constexpr uint8_t kDirectoryAttr = 0x10;
inline constexpr uint8_t kDeviceAttr = 0x40;  // a device, pipe or socket: no file to replace
inline constexpr int kDiskWriteError = 101;
// The place a file is written to: the directory that holds it, opened once, and the file's name in
// it. A symbolic link at the name is followed when the place is found, and never again, so that a
// link or a directory re-pointed afterwards changes nothing; in a directory that anybody may write
// and that has the sticky bit, only a link of ours or of the directory's owner is followed (any
// other gives kAccessDenied), as the system protects such links. A link that leads nowhere gives
// the place it leads to; a name that cannot be a file (empty, ending in "/"), more than 40 links
// in a row or a missing directory give their I/O result, and null.
struct FilePlace;
FilePlace* FindFilePlace(std::string_view path, int& ioResult);
void CloseFilePlace(FilePlace* place);  // harmless for null
// The exists test (DOS's get file attributes): 0 and the attributes of what is at the place, else
// the I/O result (2 file not found). A file that the program may not write, or that nobody may
// write, counts as read-only.
int GetFileAttr(const FilePlace* place, uint8_t& attr);
struct BinaryFile;
// A new, empty file under a unique name beside the place (DOS's create temporary file), with the
// permissions of the file there, or those of a new file when there is none, never with the
// set-user-ID, set-group-ID or sticky bits. Until it is put in place or discarded, the end of the
// program (Terminate) removes it and frees the handle. Null, with the I/O result, when it cannot
// be made; in safe mode none is made (kAccessDenied).
BinaryFile* CreateTempFile(const FilePlace* place, int& ioResult);
// Writes all the bytes, or writes what fits and gives kDiskWriteError.
int WriteFile(BinaryFile* file, std::string_view bytes);
// Once its bytes are on the disk, the file takes the place of the file there in one step: a file
// there is replaced, never lost or left half-written. Where that would change the file's owner or
// break its other hard links, the bytes are written into that file instead: its old text is first
// copied whole into a second file beside it, which is removed once the new text is in; when the
// writing in place fails, that copy is kept and `oldTextKeptIn` names it (the folder as given, with
// the links followed). A file written in place loses its set-user-ID and set-group-ID bits. 0 or
// kDiskWriteError; the file is closed and freed whatever the result.
int PutInPlace(BinaryFile* file, std::string& oldTextKeptIn);
// Closes, removes and frees the file; harmless for null.
void DiscardFile(BinaryFile* file);

// ---- Printer device (the first parallel port, LPT1) ----------------------------------------------
// Bytes go to the printer in order and unchanged, through a buffer of the channel (platform/pc/printer.h).
// Errors while sending are ignored; a target that stops taking bytes gets none for the rest of the
// job, and so does one that takes nothing while the reader presses Esc (the Esc stays to be read).
// Ctrl-C and the ending signals are answered at once while a target takes nothing. The first bytes
// after the end of a job begin the next one.
void PrinterWrite(std::string_view bytes);
void PrinterFlush();   // what is buffered goes to the printer now
void PrinterEndJob();  // flushes and ends the job: a spooler's job is handed over to be printed

// ---- Heap --------------------------------------------------------------------------------------
// The run time's heap lives in one arena of the platform: every block comes from it, so that the
// program's memory image is the arena's bytes up to `HeapTop()`. When a request cannot be met the
// program ends with exit code 203.
inline constexpr int kHeapExhaustedExitCode = 203;
void* HeapAllocate(std::size_t bytes);
// A block of zeros: memory the heap has not handed out since its start is zero already and is
// not written (its pages stay unmade until the caller writes them); the rest is cleared.
void* HeapAllocateZeroed(std::size_t bytes);
void HeapFree(void* block, std::size_t bytes);
std::size_t HeapTop();          // bytes of the arena in use, from its start up to the highest block
std::uint8_t* HeapArena();      // the arena's first byte
std::size_t HeapArenaSize();

// ---- The program's memory block ------------------------------------------------------------------
// The block is the heap arena, from its first byte: the program's memory image. At start it is the
// whole arena.
std::size_t MemoryBlockBytes();
// DOS's resize (4Ah). Shrinking gives every whole page of the arena above `bytes` back to the
// system, so the program's resident memory drops, and makes them unusable (touching one faults);
// HeapAllocate hands out nothing above the block then. Growing makes the pages usable again; their
// bytes are zero. False, with the block unchanged, for more than the arena.
bool ResizeMemoryBlock(std::size_t bytes);

// ---- Load and execute (int 21h, 4B00h) ----------------------------------------------------------
// Runs the program at the path (no search: a path without "/" gives kFileNotFound) to its end.
// The arguments are split into words at blanks (a run of blanks is one separator) and become its
// argv[1..], argv[0] being the path; no shell sees them, so quotes, "$", ";" and "*" mean nothing.
// The environment is the viewer's own. Gives 0 when the program ran, whatever its own exit
// status, else the DOS error of the start: 2, 3, 5 (a directory, no execute permission), 8, 11
// (a file that is no program: a text file without "#!"). A SIGTERM or SIGHUP to the viewer while
// the program runs is passed on to it, which gets 2 seconds to end before it is killed, and then
// ends the viewer through Terminate(kBreakExitCode). In safe mode nothing is started: 5.
// The display is lent to the program: before it starts, the terminal is given back as a suspended
// viewer gives it, and the shown text memory is put on the terminal's normal screen, cleared, with
// the cursor behind it, so that the program's output follows it. Afterwards keys are read raw
// again, but the display stays lent: it counts as showing the text memory as it stands, so that
// only what the viewer writes from then on is drawn, over the program's output.
int Execute(std::string_view programPath, std::string_view arguments);
// Ends the lending of the display: whatever the program left on the terminal (modes, the alternate
// screen, mouse reporting, a hidden cursor, colours, keypad modes) is reset, the viewer's screen is
// taken again and repainted in full at the next hand-over. Harmless when nothing is lent.
void ReclaimDisplay();

// ---- Interrupt vectors -------------------------------------------------------------------------
// The vectors are the signal dispositions that the display back end takes over (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT). RestoreVectors puts back those found at start, so
// that a program run meanwhile sees the system's own; TakeVectors takes them over again. Execute
// does both, around the program's own run alone; an end that was asked for before (a signal while
// the viewer's own were in force) ends the program at RestoreVectors, through Terminate.
void RestoreVectors();
void TakeVectors();

// ---- Program end -------------------------------------------------------------------------------
// The run time's chain of exit procedures: the head is called when the program ends, after it has
// been cleared; a procedure that installed itself puts back the head it found, which is then called
// in turn, until the head stays empty. Empty at start.
using ExitProc = void (*)();
ExitProc ExitProcedure();  // the head
void SetExitProcedure(ExitProc procedure);
// Runs the exit procedures, gives the terminal back as it was and ends the program with the code.
[[noreturn]] void Terminate(int exitCode);
// Ctrl-Break (Ctrl-C), Ctrl-\ (the quit key), SIGTERM, SIGHUP and SIGQUIT end the program with this code.
using platform::end::kBreakExitCode;

}  // namespace dos
