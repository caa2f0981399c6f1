// A program in a pseudo-terminal under libvterm: start, output, keys, screen and terminal modes.
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never below 0, since poll takes a negative timeout as a wait without end. The fraction is cut
// off, so 0.9 ms left counts as none.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    // write may take only part of the bytes; the loop goes on from the first one not taken.
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program has gone: keys to nobody are lost, as on a real terminal
    bytes += n;
    length -= size_t(n);
  }
}

// The emulator's answers and encoded keys go to the program as typed input.
void ToProgram(const char* bytes, size_t length, void* user) {
  WriteAll(static_cast<Terminal*>(user)->master, bytes, length);
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* t = static_cast<Terminal*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) t->altScreen = value->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) t->cursorVisible = value->boolean;
  if (prop == VTERM_PROP_REVERSE) t->reverseScreen = value->boolean;
  return 1;
}

std::string WithoutTrailingBlanks(std::string text) {
  // For a text of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A line that scrolls off the top is kept as text. An empty cell has 0 as its character and
// becomes a blank; only a cell's first code point is taken, without combining marks.
int OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    AppendUtf8(text, cells[column].chars[0] == 0 ? ' ' : cells[column].chars[0]);
  }
  static_cast<Terminal*>(user)->scrollback.push_back(WithoutTrailingBlanks(text));
  return 1;
}

// Rows moved as a block are the terminal's own scrolling; the screen buffer has moved them already.
int OnMoveRect(VTermRect dest, VTermRect src, void* user) {
  // A sideways move within the same rows, as when characters are inserted, is not counted.
  if (dest.start_row != src.start_row) ++static_cast<Terminal*>(user)->scrolls;
  return 1;
}

const VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr, .moverect = OnMoveRect, .movecursor = nullptr, .settermprop = OnTermProp,
    .bell = nullptr, .resize = nullptr, .sb_pushline = OnPushLine, .sb_popline = nullptr};

// The pointers borrow the strings' own buffers, so the strings must outlive the result and stay
// unchanged. The null at the end is what posix_spawn knows the end of the list by.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The program in a session of its own whose controlling terminal is the pseudo-terminal (opened
// by name once the session is made), as its standard streams, with SIGPIPE as the default. A
// spawn rather than a fork, so that the program's CPU time holds none of copying this process.
pid_t Spawn(int master, int slave, std::vector<std::string> argv, std::vector<std::string> env, const std::string& cwd) {
  std::array<char, 128> slaveName{};
  if (ptsname_r(master, slaveName.data(), slaveName.size()) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The actions run in this order in the child: the terminal must be open as standard input before
  // it can be copied to the other two streams.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slaveName.data(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  for (const int fd : {master, slave}) {
    // A descriptor from 0 to 2 has by now been replaced by the program's own stream, and closing
    // it would take that stream away.
    if (fd > STDERR_FILENO) posix_spawn_file_actions_addclose(&actions, fd);
  }
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across an exec, so a test process that ignores SIGPIPE would
  // hand that on.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> envp = CStrings(env);
  pid_t pid = -1;
  // No search along PATH is made: args[0] is used as a path. Failure comes back as the return
  // value, and pid is then unspecified, hence set to -1 again.
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Reads what is there now without waiting. Marks the end of output when the program's side is closed.
int ReadAvailable(Terminal& t) {
  char buffer[65536];
  int total = 0;
  for (;;) {
    // Relies on the master being non-blocking, as Start sets it; otherwise the read after the last
    // byte would hang.
    ssize_t n = read(t.master, buffer, sizeof buffer);
    if (n > 0) {
      t.transcript.append(buffer, size_t(n));
      // The emulator calls back from in here: the screen state in t changes, and answers to the
      // program's queries go out through ToProgram.
      vterm_input_write(t.vt, buffer, size_t(n));
      total += int(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) t.outputEnded = true;  // EIO: no program side open any more
    break;
  }
  return total;
}

}  // namespace

// The lead byte carries the top bits and each further byte six more: U+00E9 gives C3 A9, U+2500
// gives E2 94 80.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

Terminal::~Terminal() {
  // Once the status is stored the process has been reaped, and its number may belong to another
  // one, so it must not be signalled. Otherwise the wait after SIGKILL leaves no zombie behind.
  if (pid > 0 && !waitStatus) {
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
  }
  if (vt) vterm_free(vt);
  if (master >= 0) close(master);
}

// The emulator keeps the address of t for its callbacks, so t must not move afterwards. On
// failure, what was already opened stays in t for its destructor to release.
bool Start(Terminal& t, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env, const std::string& cwd) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(t.rows);
  size.ws_col = static_cast<unsigned short>(t.columns);
  int slave = -1;
  if (openpty(&t.master, &slave, nullptr, nullptr, &size) != 0) return false;
  // Read before the program is spawned, so that nothing the program sets is in it.
  tcgetattr(t.master, &t.termiosAtStart);

  t.vt = vterm_new(t.rows, t.columns);
  vterm_set_utf8(t.vt, 1);
  vterm_output_set_callback(t.vt, ToProgram, &t);
  t.screen = vterm_obtain_screen(t.vt);
  vterm_screen_enable_altscreen(t.screen, 1);
  vterm_screen_set_callbacks(t.screen, &kScreenCallbacks, &t);
  vterm_screen_reset(t.screen, 1);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  t.pid = Spawn(t.master, slave, argv, env, cwd);
  // With this side still open here, reading the master would never report that the program's side
  // has closed, and outputEnded would stay false.
  close(slave);
  fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
  return t.pid > 0;
}

// Returns the number of bytes read; 0 means a timeout, an interrupted poll or ended output. A
// hangup wakes poll as well, and the read then sets outputEnded. Without the first check, later
// calls would return at once and loops around them would spin.
int Pump(Terminal& t, int timeoutMs) {
  if (t.outputEnded) return 0;
  pollfd p{t.master, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return 0;
  return ReadAvailable(t);
}

// The condition is tested before any waiting and again after each batch of output. One that
// changes without output is noticed only with the next output or at the deadline.
bool WaitUntil(Terminal& t, const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (t.outputEnded || MsLeft(deadline) == 0) return done();
    Pump(t, MsLeft(deadline));
  }
  return true;
}

// Looks at the present screen row by row: text that wraps onto the next row, or has scrolled off,
// is not found.
bool WaitForText(Terminal& t, std::string_view text, int timeoutMs) {
  return WaitUntil(t, [&] {
    for (int row = 1; row <= t.rows; ++row) {
      if (Row(t, row).find(text) != std::string::npos) return true;
    }
    return false;
  }, timeoutMs);
}

// Each batch starts the quiet time anew: with quietMs 100 and output at 0, 60 and 130 ms, it
// returns at about 230 ms. The deadline ends it even if output keeps coming.
int DrainUntilQuiet(Terminal& t, int quietMs, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int total = 0;
  while (!t.outputEnded && MsLeft(deadline) > 0) {
    int n = Pump(t, std::min(quietMs, MsLeft(deadline)));
    if (n == 0) break;
    total += n;
  }
  return total;
}

// Returns the raw wait status, not the exit code: an exit with 130 is 130 << 8, or 33280. Output
// is taken in meanwhile, since a program blocked on a full terminal could not end. A second call
// returns the stored status.
std::optional<int> WaitForExit(Terminal& t, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!t.waitStatus) {
    int status;
    pid_t done = wait4(t.pid, &status, WNOHANG, &t.usage);
    if (done == t.pid) {
      t.waitStatus = status;
      break;
    }
    if (MsLeft(deadline) == 0) return std::nullopt;
    // Until the output ends, poll wakes on data; afterwards it is a short pause between looks.
    if (t.outputEnded) {
      poll(nullptr, 0, std::min(10, MsLeft(deadline)));
    } else {
      Pump(t, std::min(50, MsLeft(deadline)));
    }
  }
  if (!t.outputEnded) ReadAvailable(t);  // what the program wrote just before it ended
  return t.waitStatus;
}

void Resize(Terminal& t, int rows, int columns) {
  t.rows = rows;
  t.columns = columns;
  // The emulator gets the new size first: the ioctl signals SIGWINCH to the foreground group,
  // whose redrawing must meet a screen of that size.
  vterm_set_size(t.vt, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(t.master, TIOCSWINSZ, &size);
}

void Send(Terminal& t, std::string_view bytes) { WriteAll(t.master, bytes.data(), bytes.size()); }

// The emulator encodes the key by the modes the program has set, and the bytes reach it through
// ToProgram.
void Press(Terminal& t, VTermKey key, VTermModifier mod) { vterm_keyboard_key(t.vt, key, mod); }

void PressChar(Terminal& t, char32_t ch, VTermModifier mod) { vterm_keyboard_unichar(t.vt, ch, mod); }

// Columns and rows count from 1 here and from 0 in libvterm. Bytes go out only if the program has
// turned mouse reports on.
void Click(Terminal& t, int col, int row) {
  constexpr int kFirstButton = 1;
  vterm_mouse_move(t.vt, row - 1, col - 1, VTERM_MOD_NONE);
  vterm_mouse_button(t.vt, kFirstButton, true, VTERM_MOD_NONE);
  vterm_mouse_button(t.vt, kFirstButton, false, VTERM_MOD_NONE);
}

void Wheel(Terminal& t, int col, int row, bool up) {
  constexpr int kWheelUp = 4, kWheelDown = 5;  // libvterm's numbers of the wheel's two ways
  vterm_mouse_move(t.vt, row - 1, col - 1, VTERM_MOD_NONE);
  // A wheel step is a press alone, with no release.
  vterm_mouse_button(t.vt, up ? kWheelUp : kWheelDown, true, VTERM_MOD_NONE);
}

VTermScreenCell CellAt(const Terminal& t, int col, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(t.screen, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

VTermPos CursorAt(const Terminal& t) {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(t.vt), &pos);
  return VTermPos{pos.row + 1, pos.col + 1};
}

std::string Row(const Terminal& t, int row) {
  std::string text;
  for (int col = 1; col <= t.columns; ++col) {
    uint32_t c = CellAt(t, col, row).chars[0];
    AppendUtf8(text, c == 0 ? ' ' : c);
  }
  return text;
}

std::string ScreenDump(const Terminal& t) {
  std::string dump;
  for (int row = 1; row <= t.rows; ++row) dump += Row(t, row) + "\n";
  return dump;
}

// Blank rows at the bottom of the screen are dropped, but never a blank line of the scrollback:
// the size check stops there.
std::vector<std::string> Lines(const Terminal& t) {
  std::vector<std::string> lines = t.scrollback;
  for (int row = 1; row <= t.rows; ++row) lines.push_back(WithoutTrailingBlanks(Row(t, row)));
  while (lines.size() > t.scrollback.size() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Gives -1 for the default colours and for RGB ones. The default is tested apart, since a default
// colour can carry an index too.
int ColourIndex(const VTermColor& colour) {
  if (!VTERM_COLOR_IS_INDEXED(&colour) || VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  return colour.indexed.idx;
}

// Empty if the mode was never switched. After "?1000;1006h" and then "?1006l", mode 1000 is true
// and 1006 false.
std::optional<bool> LastDecMode(std::string_view bytes, int mode) {
  std::optional<bool> last;
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789;", at + 3);
    // A sequence cut off at the end of the bytes has no final letter yet and counts for nothing.
    if (end == std::string_view::npos) break;
    if (bytes[end] != 'h' && bytes[end] != 'l') continue;
    std::string_view params = bytes.substr(at + 3, end - at - 3);
    while (!params.empty()) {
      size_t semi = params.find(';');
      std::string_view param = params.substr(0, semi);
      // Whole parameters are compared, so 100 does not match inside 1000.
      if (param == std::to_string(mode)) last = bytes[end] == 'h';
      params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    }
  }
  return last;
}

}  // namespace e2e
