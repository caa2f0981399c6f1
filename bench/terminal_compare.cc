// bookview against GNU less on the same text in a pseudo-terminal of 80x25: per key, the bytes each
// sends to the terminal and the CPU it uses; a table of both at the end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/decode.h"
#include "document/package.h"
#include "e2e/pty_terminal.h"
#include "platform/cp437.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kQuietMs = 30;       // a response is over when the program has been silent this long
constexpr int kResponseMs = 2000;  // the longest a program may take to start answering a key

struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> args;
  std::string readyText;                   // shown once the first screen stands
  std::optional<VTermKey> toFirstPage;  // the key from the first screen to the document's first page
  std::string pageText;                    // shown on every page
};

struct KeyPress {
  VTermKey key = VTERM_KEY_NONE;  // a named key, or else
  char32_t ch = 0;                     // a character
  VTermModifier mod = VTERM_MOD_NONE;
};

// One measured key: pressed `run` times in a row after the reset key (not measured), again and
// again until `presses` have been measured.
struct Drill {
  std::string name;
  KeyPress press;
  std::optional<KeyPress> reset;
  int run;
  int presses;
  bool bookviewOnly;
};

struct Figures {
  double bytes = 0;
  double cpuNs = 0;
  int samples = 0;
  int scrolled = 0;  // presses after which the terminal had scrolled
};

// Measured figures by row of the table (start, then the keys) and program.
std::map<std::string, std::map<std::string, Figures>> figures;
std::vector<std::string> rowOrder;

fs::path workDir;
int documentLines = 0;

std::vector<std::string> CleanEnvironment() {
  return {"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "LESSHISTFILE=-"};
}

// bookview's document as plain text, as it stands on bookview's screen (margin included), decoded
// from the package built into this benchmark.
std::string PlainText() {
  headless::Reset();
  document::AttachPackage(document::builtInPackage);
  const std::string margin(document::MarginWidth(), ' ');
  std::string text;
  decode::PlainLine line;
  for (int n = 1; n <= document::LineCount(); ++n) {
    decode::DecodePlainLine(n, false, line);
    text += margin;
    for (char c : line.text()) text += cp437::ToUtf8(uint8_t(c));
    text += '\n';
  }
  documentLines = document::LineCount();
  return text;
}

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"bookview", VIEWER_BIN_DIR "/bookview", {}, "Select with arrow keys", VTERM_KEY_ENTER, "<Q>uit"},
      // -S cuts long lines at the screen's edge as bookview does, instead of folding them.
      {"less", "/usr/bin/less", {"-S", (workDir / "bookview.txt").string()}, "bookview.txt", std::nullopt, "bookview.txt"},
  };
  return programs;
}

void Fail(benchmark::State& state, e2e::Terminal& t, const std::string& what) {
  state.SkipWithError((what + "; the screen:\n" + e2e::ScreenDump(t)).c_str());
}

// CPU time the process has used so far: the scheduler's nanoseconds, or the coarse clock ticks of
// /proc/<pid>/stat where the kernel keeps no scheduler figures.
double CpuNs(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream schedstat(proc + "/schedstat");
  double ns;
  if (schedstat >> ns) return ns;
  std::ifstream stat(proc + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14 || k == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks * 1e9 / double(sysconf(_SC_CLK_TCK));
}

// Waits for the answer to a key: its first bytes, then silence. Returns the bytes.
size_t AwaitResponse(e2e::Terminal& t) {
  const size_t before = t.transcript.size();
  if (e2e::Pump(t, kResponseMs) > 0) e2e::DrainUntilQuiet(t, kQuietMs);
  return t.transcript.size() - before;
}

void PressKey(e2e::Terminal& t, const KeyPress& k) {
  if (k.key != VTERM_KEY_NONE) {
    e2e::Press(t, k.key, k.mod);
  } else {
    e2e::PressChar(t, k.ch, k.mod);
  }
}

bool StartToFirstScreen(e2e::Terminal& t, const Program& p) {
  return e2e::Start(t, p.path, p.args, CleanEnvironment(), workDir.string()) &&
         e2e::WaitForText(t, p.readyText) && (e2e::DrainUntilQuiet(t, kQuietMs), true);
}

void Record(const std::string& row, const std::string& program, const Figures& f) {
  if (std::find(rowOrder.begin(), rowOrder.end(), row) == rowOrder.end()) rowOrder.push_back(row);
  figures[row][program] = f;
}

// One iteration: start, wait for the first screen, quit; the CPU of the whole run from wait4.
void BM_StartToFirstScreen(benchmark::State& state, const Program& p) {
  Figures f;
  for (auto _ : state) {
    e2e::Terminal t;
    if (!StartToFirstScreen(t, p)) return Fail(state, t, "no first screen");
    const size_t bytes = t.transcript.size();
    e2e::Send(t, "q");
    if (!e2e::WaitForExit(t)) return Fail(state, t, "did not quit");
    const double ns = (t.usage.ru_utime.tv_sec + t.usage.ru_stime.tv_sec) * 1e9 +
                      (t.usage.ru_utime.tv_usec + t.usage.ru_stime.tv_usec) * 1e3;
    state.SetIterationTime(ns / 1e9);
    f.bytes += double(bytes);
    f.cpuNs += ns;
    ++f.samples;
  }
  state.counters["bytes"] = f.bytes / f.samples;
  Record("start to first screen", p.name, f);
}

// One iteration: one measured press of the drill's key (and the reset key before each run).
void BM_Key(benchmark::State& state, const Program& p, const Drill& d) {
  e2e::Terminal t;
  if (!StartToFirstScreen(t, p)) return Fail(state, t, "no first screen");
  if (p.toFirstPage) {
    e2e::Press(t, *p.toFirstPage);
    AwaitResponse(t);
  }
  if (!e2e::WaitForText(t, p.pageText)) return Fail(state, t, "no first page");
  Figures f;
  int inRun = 0;
  for (auto _ : state) {
    if (inRun == 0 && d.reset) {
      PressKey(t, *d.reset);
      AwaitResponse(t);
    }
    inRun = (inRun + 1) % d.run;
    const double cpuBefore = CpuNs(t.pid);
    const int scrollsBefore = t.scrolls;
    PressKey(t, d.press);
    const size_t bytes = AwaitResponse(t);
    const double ns = CpuNs(t.pid) - cpuBefore;
    state.SetIterationTime(ns / 1e9);
    f.bytes += double(bytes);
    f.cpuNs += ns;
    f.scrolled += t.scrolls > scrollsBefore;
    ++f.samples;
  }
  state.counters["bytes"] = f.bytes / f.samples;
  Record(d.name, p.name, f);
  e2e::Send(t, "q");
  e2e::WaitForExit(t);
}

std::vector<Drill> Drills() {
  // Runs stay inside the document: a page is 23 lines in bookview and 24 in less.
  const int lineRun = std::clamp(documentLines - 25, 1, 40);
  const int pageRun = std::clamp((documentLines - 25) / 24, 1, 10);
  const KeyPress home{VTERM_KEY_HOME}, end{VTERM_KEY_END};
  return {
      {"PgDn", {VTERM_KEY_PAGEDOWN}, home, pageRun, 50, false},
      {"Down", {VTERM_KEY_DOWN}, home, lineRun, 50, false},
      {"Up", {VTERM_KEY_UP}, end, lineRun, 50, false},
      {"Home", home, end, 1, 20, false},
      {"End", end, home, 1, 20, false},
      {"Alt-C", {VTERM_KEY_NONE, 'c', VTERM_MOD_ALT}, std::nullopt, 19, 38, true},
  };
}

void RegisterAll() {
  for (const Program& p : Programs()) {
    benchmark::RegisterBenchmark(("StartToFirstScreen/" + p.name).c_str(), BM_StartToFirstScreen, p)
        ->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
  }
  static const std::vector<Drill> drills = Drills();
  for (const Drill& d : drills) {
    for (const Program& p : Programs()) {
      if (d.bookviewOnly && p.name != "bookview") continue;
      benchmark::RegisterBenchmark(("Key/" + d.name + "/" + p.name).c_str(), BM_Key, p, d)
          ->UseManualTime()->Iterations(d.presses)->Unit(benchmark::kMicrosecond);
    }
  }
}

std::string Cell(const std::map<std::string, Figures>& row, const std::string& program, bool cpu) {
  auto it = row.find(program);
  if (it == row.end() || it->second.samples == 0) return "-";
  const Figures& f = it->second;
  char text[32];
  if (cpu) {
    std::snprintf(text, sizeof text, "%.3f ms", f.cpuNs / f.samples / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f", f.bytes / f.samples);
  }
  return text;
}

void PrintTable() {
  std::printf("\n%-22s | %14s | %10s | %12s | %10s\n", "key", "bookview bytes", "less bytes", "bookview CPU",
              "less CPU");
  std::printf("%s\n", std::string(80, '-').c_str());
  for (const std::string& name : rowOrder) {
    const auto& row = figures[name];
    std::printf("%-22s | %14s | %10s | %12s | %10s\n", name.c_str(), Cell(row, "bookview", false).c_str(),
                Cell(row, "less", false).c_str(), Cell(row, "bookview", true).c_str(),
                Cell(row, "less", true).c_str());
  }
  for (const auto& [program, f] : figures["Down"]) {
    std::printf("Down: %s scrolled the terminal after %d of %d presses\n", program.c_str(), f.scrolled, f.samples);
  }
  std::printf("(%d lines; CPU per key from /proc/<pid>/schedstat, at start from wait4; keys pressed after the "
              "document's first page)\n", documentLines);
}

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/terminal_compare.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  workDir = dir;
  std::ofstream(workDir / "bookview.txt") << PlainText();
  signal(SIGPIPE, SIG_IGN);

  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  fs::remove_all(workDir);
  return 0;
}
