// Programs run as child processes: a command's words, the test for a file we may execute, the start
// with the signal state of a fresh process, and the wait for a program that the viewer runs.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::child {

// The words of a command: split at blanks, a run of blanks one separator. Nothing else has a
// meaning: no quotes, no "$", no ";".
std::vector<std::string> Words(std::string_view text);

// 0 when the path names a regular file (a symbolic link followed) that we may execute; else the
// errno that starting it would give: ENOENT, ENOTDIR, EACCES for a directory or without the
// execute permission.
int ExecutableFileError(const std::string& path);
bool IsExecutableFile(const std::string& path);

// The DOS error of a start that failed with the errno: 2 not found, 3 path not found, 5 access
// denied, 8 not enough memory (also for arguments too long), 11 invalid format (a file that is no
// program and has no "#!"); the file services' I/O results otherwise.
int StartError(int error);

// Starts the program at `path` (no search) with the words as its argv and the viewer's
// environment. The child begins with every signal at its default disposition and none blocked
// (but for the C library's own two below SIGRTMIN, which it keeps ignored).
// `actions` may be null. 0 with the child's pid, or the errno of the start (also of the exec).
int Spawn(const std::string& path, const std::vector<std::string>& words, const posix_spawn_file_actions_t* actions,
          pid_t& pid);

// How long a child may take to end after a SIGTERM or SIGHUP to the viewer was passed on to it,
// before it is killed.
inline constexpr int kEndWaitMs = 2000;

// Runs the program to its end and gives 0, or the DOS error of the start; the child's own exit
// status is not examined. While it runs the viewer ignores SIGINT and SIGQUIT, so that Ctrl-C
// reaches the child alone, and stops with it on SIGTSTP. A SIGTERM or SIGHUP to the viewer is
// passed on to the child, which is given kEndWaitMs to end and then killed; the viewer then ends
// through dos::Terminate(dos::kBreakExitCode). The signal dispositions are put back on return.
// A terminal's foreground that the program took for a process group of its own, and did not give
// back, is taken back for the viewer's group first.
int Run(const std::string& path, const std::vector<std::string>& words);

}  // namespace platform::child
