// The program launcher: the program lines in the text window, one picked with a highlight bar and
// run by the program starter.
#pragma once

namespace launcher {

// With no program line in the window only redraws; with one runs it at once; with more lets the
// reader pick one (arrows, Enter or X, or clicks; Esc leaves); in safe mode, with any, says that
// programs are turned off. Ends with the status rows and the page redrawn.
void LauncherMenu();
// The same with the bar on line n, a program line in the window, even when it is the only one: a
// click on the highlighted line chooses it as Enter does, a click on another program line moves
// the bar there.
void LauncherMenuAt(int n);
// Line n is a program line: not a cell line, and its plain text begins with "[X".
bool IsProgramLine(int n);

}  // namespace launcher
