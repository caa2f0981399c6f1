// The viewer's screen as a whole: its row count, and handing it to DOS and taking it back.
#pragma once

namespace window {

// The rows of the screen as last read: the last row of the console window, which is the whole
// screen here and follows a change of the screen's size.
int Rows();
inline int BottomRow() { return Rows(); }

// 25 rows and the console attribute 07h until start-up reads them.
void InitWindow();
// Keeps the console's text attribute of the start, which ShutDown gives back.
void KeepConsoleAttr();
// Bright backgrounds off, the cursor shown, the start-up text attribute back, the screen cleared.
void ShutDown();
// The screen taken back from a program that ran, text mode 80x25 colour when the BIOS mode is a
// graphics mode, the rows read again, DisplayClass determined again with bright backgrounds, the
// cursor hidden.
void PrepareScreen();
// Reads the rows again, as PrepareScreen and a change of the screen's size do.
void ReadRows();

}  // namespace window
