// The end of the program as the back ends reach it (Ctrl-C, Ctrl-\, an ending signal, a start that
// fails): a slot that the PC services bind at start to their end, which runs the exit procedures and
// gives the terminal back.
#pragma once

namespace platform::end {

// Ctrl-Break (Ctrl-C), Ctrl-\ (the quit key), SIGTERM, SIGHUP and SIGQUIT end the program with this code.
inline constexpr int kBreakExitCode = 130;

using Procedure = void (*)(int exitCode);  // never returns
void Bind(Procedure procedure);
// Ends the program with the code through the bound procedure; with none bound, the host's exit.
[[noreturn]] void Now(int exitCode);

}  // namespace platform::end
