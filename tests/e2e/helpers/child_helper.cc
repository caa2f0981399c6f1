// A program for the end-to-end tests to run from the viewer: prints each of its arguments in
// brackets on a line of its own, then leaves the terminal as its options ask and ends at once.
// The options come from its arguments and from CHILD_HELPER_OPTIONS (words split at blanks), so
// that it can stand for a program of a document's program line:
//   --raw    raw terminal modes        --alt    the alternate screen
//   --mouse  mouse reporting on        --hide   the cursor hidden
//   --sleep  waits until a signal ends it  --line   waits for a line on its input
//   --foreground  takes the terminal's foreground for a group of its own and is killed, as a shell
//                 killed with SIGKILL leaves it
//   --lines  prints "line 1" to "line 30"  --reverse  the screen in reverse video
//   --g0-line-drawing  the line-drawing set designated as G0
//   --g1-line-drawing  the line-drawing set designated as G1 and shifted out to
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SIGTTOU ignored: the new group is in the background until it has the terminal.
[[noreturn]] void TakeTheForegroundAndDie() {
  setpgid(0, 0);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  for (;;) raise(SIGKILL);
}

void RawModes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  std::vector<std::string> options(argv + 1, argv + argc);
  std::istringstream extra(std::getenv("CHILD_HELPER_OPTIONS") ? std::getenv("CHILD_HELPER_OPTIONS") : "");
  for (std::string word; extra >> word;) options.push_back(word);
  for (const std::string& option : options) {
    if (option == "--raw") RawModes();
    if (option == "--alt") std::printf("\x1b[?1049h\x1b[2JIn the alternate screen");
    if (option == "--mouse") std::printf("\x1b[?1000h\x1b[?1006h\x1b[?2004h");
    if (option == "--hide") std::printf("\x1b[?25l");
    if (option == "--lines") {
      for (int line = 1; line <= 30; ++line) std::printf("line %d\n", line);
    }
    if (option == "--reverse") std::printf("\x1b[?5h");
    if (option == "--g0-line-drawing") std::printf("\x1b(0");
    if (option == "--g1-line-drawing") std::printf("\x1b)0\x0e");
  }
  std::fflush(stdout);
  if (std::find(options.begin(), options.end(), "--line") != options.end()) {
    char line[256];
    if (std::fgets(line, sizeof line, stdin) != nullptr) std::printf("read %s", line);
  }
  if (std::find(options.begin(), options.end(), "--foreground") != options.end()) TakeTheForegroundAndDie();
  if (std::find(options.begin(), options.end(), "--sleep") != options.end()) {
    for (;;) pause();
  }
  return 0;
}
