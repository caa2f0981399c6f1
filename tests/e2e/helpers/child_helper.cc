// A program for the end-to-end tests to run from the viewer: prints each of its arguments in
// brackets on a line of its own, then leaves the terminal as its options ask and ends at once.
//   --raw    raw terminal modes        --alt    the alternate screen
//   --mouse  mouse reporting on        --hide   the cursor hidden
//   --sleep  waits until a signal ends it
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

void RawModes() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--raw") == 0) RawModes();
    if (std::strcmp(option, "--alt") == 0) std::printf("\x1b[?1049h\x1b[2JIn the alternate screen");
    if (std::strcmp(option, "--mouse") == 0) std::printf("\x1b[?1000h\x1b[?1006h\x1b[?2004h");
    if (std::strcmp(option, "--hide") == 0) std::printf("\x1b[?25l");
  }
  std::fflush(stdout);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sleep") == 0) {
      for (;;) pause();
    }
  }
  return 0;
}
