// bookview against GNU less on the same text in pseudo-terminals of 80x24 to 200x60, with bookview's
// manual and with the largest document the format allows: per key, the bytes each sends to the
// terminal, the least bytes that could have done it, and the CPU each uses; one table at the end.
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
#include "largest_package.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;

constexpr int kQuietMs = 30;       // a response is over when the program has been silent this long
constexpr int kResponseMs = 2000;  // the longest a program may take to start answering a key
constexpr int kStarts = 40;        // starts measured for each program in each setting, in turn with the others

struct Size {
  int rows, columns;
  std::string Name() const { return std::to_string(columns) + "x" + std::to_string(rows); }
};
const std::vector<Size> kSizes = {{24, 80}, {25, 80}, {43, 132}, {60, 200}};

struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> env;            // beyond the clean environment
  std::string readyText;                   // shown once the first screen stands
  std::optional<VTermKey> toFirstPage;  // the key from the first screen to the document's first page
  std::string pageText;                    // shown on every page
};

// A document shown by bookview and, as plain text, by less (unless bookview alone is measured).
struct Document {
  std::string name;
  std::vector<Program> programs;
  int lines;
};

struct KeyPress {
  VTermKey key = VTERM_KEY_NONE;  // a named key, or else
  char32_t ch = 0;                     // a character
  VTermModifier mod = VTERM_MOD_NONE;
};

// One measured key: pressed `run` times in a row after the reset key (not measured), again and
// again until `presses` have been measured; the opening keys are typed once before the first.
struct Drill {
  std::string name;
  KeyPress press;
  std::optional<KeyPress> reset;
  int run;
  int presses;
  bool bookviewOnly;
  std::string opening = "";
};

struct Figures {
  double bytes = 0;
  double floorBytes = 0;  // the least bytes that could have brought the screen from the old to the new
  std::vector<double> cpuNs;  // each sample's
  double peakKb = 0;  // peak resident memory (start to first screen)
  int samples = 0;
  int scrolled = 0;  // presses after which the terminal had scrolled
};

// The median of the samples' CPU: a press or a start that the machine held up for a while (a few
// of them double a mean on this shared machine) does not move it.
double MedianCpuNs(const Figures& f) {
  std::vector<double> sorted = f.cpuNs;
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  const size_t middle = sorted.size() / 2;
  return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Measured figures by row of the table (a key at a size with a document) and program.
std::map<std::string, std::map<std::string, Figures>> figures;
std::vector<std::string> rowOrder;

fs::path workDir;

std::vector<std::string> Environment(const Program& p) {
  std::vector<std::string> env = {"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8",
                                  "LESSHISTFILE=-"};
  env.insert(env.end(), p.env.begin(), p.env.end());
  return env;
}

// The package's document as plain text, as it stands on bookview's screen (margin included).
std::string PlainText(const document::PackageImage& package) {
  headless::Reset();
  document::AttachPackage(package);
  const std::string margin(document::MarginWidth(), ' ');
  std::string text;
  decode::PlainLine line;
  for (int n = 1; n <= document::LineCount(); ++n) {
    decode::DecodePlainLine(n, false, line);
    text += margin;
    for (char c : line.text()) text += cp437::ToUtf8(uint8_t(c));
    text += '\n';
  }
  return text;
}

Program Less(const fs::path& text) {
  // -S cuts long lines at the screen's edge as bookview does, instead of folding them.
  const std::string name = text.filename().string();
  return {"less", "/usr/bin/less", {"-S", text.string()}, {}, name, std::nullopt, name};
}

// bookview's manual, shown also with REP turned off; the largest document, written into a viewer
// by the packer as an author makes one.
std::vector<Document> Documents() {
  const fs::path manualText = workDir / "bookview.txt";
  std::ofstream(manualText) << PlainText(document::builtInPackage);
  const int manualLines = document::LineCount();
  const Program bookview{"bookview", VIEWER_BIN_DIR "/bookview", {}, {}, "Select with arrow keys", VTERM_KEY_ENTER,
                         "<Q>uit"};
  Program withoutRepeat = bookview;
  withoutRepeat.env = {"VIEWER_REPEAT=off"};

  const fs::path largestSource = workDir / "largest.src", largestText = workDir / "largest.txt";
  std::ofstream(largestSource) << bench::LargestSource(bench::LargestLongLines());
  const std::string pack = VIEWER_BIN_DIR "/docpack --viewer " + (workDir / "largest").string() + " " +
                           largestSource.string() + " >/dev/null";
  if (std::system(pack.c_str()) != 0) std::fprintf(stderr, "the packer could not make the largest viewer\n");
  const packer::Package& largest = bench::LargestPackage();
  std::ofstream(largestText) << PlainText({largest.header.data(), largest.text.data()});
  const int largestLines = document::LineCount();
  Program largestViewer = bookview;
  largestViewer.path = (workDir / "largest").string();
  largestViewer.readyText = "<Q>uit";
  largestViewer.toFirstPage = std::nullopt;
  return {
      {"manual", {bookview, Less(manualText)}, manualLines},
      {"manual, VIEWER_REPEAT=off", {withoutRepeat}, manualLines},
      {"largest", {largestViewer, Less(largestText)}, largestLines},
  };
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

// The process's peak resident memory so far in kB (VmHWM): after its exec, unlike wait4's figure,
// which counts the benchmark's own pages of the fork before it.
double PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  }
  return 0;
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

bool StartToFirstScreen(e2e::Terminal& t, const Program& p, const Size& size) {
  t.rows = size.rows;
  t.columns = size.columns;
  return e2e::Start(t, p.path, p.args, Environment(p), workDir.string()) &&
         e2e::WaitForText(t, p.readyText) && (e2e::DrainUntilQuiet(t, kQuietMs), true);
}

void Record(const std::string& row, const std::string& program, const Figures& f) {
  if (std::find(rowOrder.begin(), rowOrder.end(), row) == rowOrder.end()) rowOrder.push_back(row);
  figures[row][program] = f;
}

// A document at a terminal size: one block of the table.
struct Setting {
  const Document* document;
  Size size;
  std::string Row(const std::string& key) const { return key + " | " + size.Name() + " | " + document->name; }
};

// ---- The floor: the least bytes from one screen to the next -----------------------------------------

struct Screen {
  int rows = 0, columns = 0;
  std::vector<VTermScreenCell> cells;
  VTermPos cursor{};  // from 0
  const VTermScreenCell& At(int row, int column) const { return cells[size_t(row * columns + column)]; }
};

Screen Snapshot(const e2e::Terminal& t) {
  Screen screen{t.rows, t.columns, {}, {}};
  for (int row = 1; row <= t.rows; ++row) {
    for (int column = 1; column <= t.columns; ++column) screen.cells.push_back(e2e::CellAt(t, column, row));
  }
  const VTermPos cursor = e2e::CursorAt(t);
  screen.cursor = {cursor.row - 1, cursor.col - 1};
  return screen;
}

bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  const bool blank = (a.chars[0] == 0 || a.chars[0] == ' ') && (b.chars[0] == 0 || b.chars[0] == ' ');
  const bool sameChars = blank || std::equal(a.chars, a.chars + VTERM_MAX_CHARS_PER_CELL, b.chars);
  return sameChars && vterm_color_is_equal(&a.bg, &b.bg) && a.attrs.reverse == b.attrs.reverse &&
         a.attrs.underline == b.attrs.underline &&
         (blank || (vterm_color_is_equal(&a.fg, &b.fg) && a.attrs.bold == b.attrs.bold &&
                    a.attrs.blink == b.attrs.blink && a.attrs.italic == b.attrs.italic));
}

// The bytes of the cell's character in UTF-8 (a blank for an empty cell).
int CharacterBytes(const VTermScreenCell& cell) {
  const uint32_t c = cell.chars[0];
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }
// ESC [ n final, n left out where it is 1.
int ControlBytes(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

// From one column to another in the row: a relative move or the column's address, or writing the
// cells between again (`between`: their bytes, or -1 when they cannot be written).
int HorizontalBytes(int from, int to, int between) {
  if (from == to) return 0;
  const int best = std::min(ControlBytes(std::abs(to - from)), ControlBytes(to + 1));
  return to > from && between >= 0 ? std::min(best, between) : best;
}

// The shortest cursor move: a cursor address, or moves down (line feeds) or up and then along the
// row, or a carriage return first.
int MoveBytes(VTermPos from, VTermPos to, int between) {
  if (from.row == to.row && from.col == to.col) return 0;
  const int address = 3 + Digits(to.row + 1) + (to.col > 0 ? 1 + Digits(to.col + 1) : 0);
  const int rows = std::abs(to.row - from.row);
  const int vertical = rows == 0 ? 0 : std::min(to.row > from.row ? rows : 2 + rows, ControlBytes(rows));
  const int sameRow = from.row == to.row ? between : -1;
  const int relative = vertical + HorizontalBytes(from.col, to.col, sameRow);
  const int fromLineStart = 1 + vertical + HorizontalBytes(0, to.col, -1);
  return std::min({address, relative, fromLineStart});
}

bool Blank(const VTermScreenCell& cell) { return cell.chars[0] == 0 || cell.chars[0] == ' '; }

// The bytes of the new cells from..to-1: their characters, but a run of blanks erased where that
// is shorter (erased to the row's end, or erased and moved over).
int RunBytes(const Screen& after, int row, int from, int to) {
  int bytes = 0;
  for (int column = from; column < to;) {
    int end = column;
    while (end < to && Blank(after.At(row, end))) ++end;
    const int blanks = end - column;
    if (blanks > 0) {
      const bool toRowEnd = end == after.columns;
      bytes += std::min(blanks, toRowEnd ? 3 : ControlBytes(blanks) + ControlBytes(blanks));
      column = end;
      continue;
    }
    bytes += CharacterBytes(after.At(row, column));
    ++column;
  }
  return bytes;
}

// The changed cells' characters (blanks erased where that is shorter) and the shortest cursor move
// before each run of changes.
int FloorBytes(const Screen& before, const Screen& after) {
  int bytes = 0;
  VTermPos at = before.cursor;
  for (int row = 0; row < after.rows; ++row) {
    for (int column = 0; column < after.columns;) {
      if (SameCell(before.At(row, column), after.At(row, column))) {
        ++column;
        continue;
      }
      int between = 0;
      for (int k = at.col; at.row == row && k < column; ++k) between += CharacterBytes(after.At(row, k));
      bytes += MoveBytes(at, {row, column}, between);
      int end = column;
      while (end < after.columns && !SameCell(before.At(row, end), after.At(row, end))) ++end;
      bytes += RunBytes(after, row, column, end);
      at = {row, std::min(end, after.columns - 1)};
      column = end;
    }
  }
  return bytes;
}

// ---- The measurements --------------------------------------------------------------------------------

// One start of the program: start, wait for the first screen, quit. The CPU up to the first
// screen from the scheduler's figures while the program waits for its first key; the bytes and
// the CPU of the whole run to its end (from wait4) in a row of their own; the peak memory at the
// first screen. False, the benchmark failed, where the program did not start or end.
bool MeasureStart(benchmark::State& state, const Program& p, const Setting& setting, Figures& f, Figures& run) {
  e2e::Terminal t;
  if (!StartToFirstScreen(t, p, setting.size)) {
    Fail(state, t, p.name + ": no first screen");
    return false;
  }
  const size_t bytes = t.transcript.size();
  const double ns = CpuNs(t.pid);
  f.peakKb = std::max(f.peakKb, PeakKb(t.pid));
  e2e::Send(t, "q");
  if (!e2e::WaitForExit(t)) {
    Fail(state, t, p.name + ": did not quit");
    return false;
  }
  run.bytes += double(t.transcript.size());
  run.cpuNs.push_back((t.usage.ru_utime.tv_sec + t.usage.ru_stime.tv_sec) * 1e9 +
                      (t.usage.ru_utime.tv_usec + t.usage.ru_stime.tv_usec) * 1e3);
  ++run.samples;
  f.bytes += double(bytes);
  f.cpuNs.push_back(ns);
  ++f.samples;
  return true;
}

// One iteration starts each program of the setting once, in turn: a change in the machine's load
// while the row is measured then weighs on every program alike, not on whichever ran during it.
void BM_StartToFirstScreen(benchmark::State& state, const Setting& setting) {
  const std::vector<Program>& programs = setting.document->programs;
  std::vector<Figures> f(programs.size()), run(programs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < programs.size(); ++i) {
      if (!MeasureStart(state, programs[i], setting, f[i], run[i])) return;
    }
    state.SetIterationTime(f[0].cpuNs.back() / 1e9);
  }
  state.counters["bytes"] = f[0].bytes / f[0].samples;
  for (size_t i = 0; i < programs.size(); ++i) {
    Record(setting.Row("start to first screen"), programs[i].name, f[i]);
    Record(setting.Row("start to the end, Q pressed at the first screen"), programs[i].name, run[i]);
  }
}

// One iteration: one measured press of the drill's key (and the reset key before each run).
void BM_Key(benchmark::State& state, const Program& p, const Setting& setting, const Drill& d) {
  e2e::Terminal t;
  if (!StartToFirstScreen(t, p, setting.size)) return Fail(state, t, "no first screen");
  if (p.toFirstPage) {
    e2e::Press(t, *p.toFirstPage);
    AwaitResponse(t);
  }
  if (!e2e::WaitForText(t, p.pageText)) return Fail(state, t, "no first page");
  if (!d.opening.empty()) {
    e2e::Send(t, d.opening);
    AwaitResponse(t);
  }
  Figures f;
  int inRun = 0;
  for (auto _ : state) {
    if (inRun == 0 && d.reset) {
      PressKey(t, *d.reset);
      AwaitResponse(t);
    }
    inRun = (inRun + 1) % d.run;
    state.PauseTiming();
    const Screen before = Snapshot(t);
    state.ResumeTiming();
    const double cpuBefore = CpuNs(t.pid);
    const int scrollsBefore = t.scrolls;
    PressKey(t, d.press);
    const size_t bytes = AwaitResponse(t);
    const double ns = CpuNs(t.pid) - cpuBefore;
    state.SetIterationTime(ns / 1e9);
    f.bytes += double(bytes);
    f.floorBytes += FloorBytes(before, Snapshot(t));
    f.cpuNs.push_back(ns);
    f.scrolled += t.scrolls > scrollsBefore;
    ++f.samples;
  }
  state.counters["bytes"] = f.bytes / f.samples;
  Record(setting.Row(d.name), p.name, f);
  e2e::Send(t, "q");
  e2e::WaitForExit(t);
}

std::vector<Drill> Drills(const Setting& setting) {
  // Runs stay inside the document: a page is two rows fewer than the terminal in bookview.
  const int rows = setting.size.rows;
  const int lines = setting.document->lines;
  const int lineRun = std::clamp(lines - rows, 1, 40);
  const int pageRun = std::clamp((lines - rows) / (rows - 1), 1, 10);
  const KeyPress home{VTERM_KEY_HOME}, end{VTERM_KEY_END};
  std::vector<Drill> drills{
      {"PgDn", {VTERM_KEY_PAGEDOWN}, home, pageRun, 50, false},
      {"Down", {VTERM_KEY_DOWN}, home, lineRun, 50, false},
      {"Up", {VTERM_KEY_UP}, end, lineRun, 50, false},
      {"Home", home, end, 1, 20, false},
      {"End", end, home, 1, 20, false},
      {"Alt-C", {VTERM_KEY_NONE, 'c', VTERM_MOD_ALT}, std::nullopt, 19, 38, true},
      // A character typed at the prompt of the search as you type and of the filter, each time
      // after the Backspace that took the last one away.
      {"/ typed character", {VTERM_KEY_NONE, 's'}, KeyPress{VTERM_KEY_BACKSPACE}, 1, 20, true, "/"},
      {"& typed character", {VTERM_KEY_NONE, 'e'}, KeyPress{VTERM_KEY_BACKSPACE}, 1, 20, true, "&"},
  };
  // The manual's first page leads with ] to its first reference: Enter follows it, Backspace goes
  // back to it selected again; each measured after the other, not measured.
  if (setting.document->name == "manual") {
    const KeyPress enter{VTERM_KEY_ENTER}, back{VTERM_KEY_BACKSPACE};
    drills.push_back({"Enter on a reference", enter, back, 1, 20, true, "]\r"});
    drills.push_back({"Backspace after a reference", back, enter, 1, 20, true, "]"});
  }
  return drills;
}

void RegisterAll(const std::vector<Document>& documents) {
  static std::vector<Setting> settings;
  static std::vector<std::vector<Drill>> drills;
  for (const Document& document : documents) {
    for (const Size& size : kSizes) settings.push_back({&document, size});
  }
  drills.reserve(settings.size());
  for (const Setting& setting : settings) {
    drills.push_back(Drills(setting));
    const std::string where = "/" + setting.size.Name() + "/" + setting.document->name + "/";
    benchmark::RegisterBenchmark(("StartToFirstScreen" + where.substr(0, where.size() - 1)).c_str(), BM_StartToFirstScreen, setting)
        ->UseManualTime()->Iterations(kStarts)->Unit(benchmark::kMillisecond);
    for (const Drill& d : drills.back()) {
      for (const Program& p : setting.document->programs) {
        if (d.bookviewOnly && p.name != "bookview") continue;
        benchmark::RegisterBenchmark(("Key/" + d.name + where + p.name).c_str(), BM_Key, p, setting, d)
            ->UseManualTime()->Iterations(d.presses)->Unit(benchmark::kMicrosecond);
      }
    }
  }
}

const Figures* Find(const std::map<std::string, Figures>& row, const std::string& program) {
  auto it = row.find(program);
  return it == row.end() || it->second.samples == 0 ? nullptr : &it->second;
}

std::string Number(const Figures* f, double Figures::*field, double scale, const char* format) {
  if (f == nullptr) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, f->*field / (field == &Figures::peakKb ? 1 : f->samples) / scale);
  return text;
}

// a's field over b's, per sample.
std::string Ratio(const Figures* a, double Figures::*aField, const Figures* b, double Figures::*bField) {
  if (a == nullptr || b == nullptr || b->*bField == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", (a->*aField / a->samples) / (b->*bField / b->samples));
  return text;
}

std::string MedianCpu(const Figures* f) {
  if (f == nullptr) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", MedianCpuNs(*f) / 1e6);
  return text;
}

std::string CpuRatio(const Figures* a, const Figures* b) {
  if (a == nullptr || b == nullptr || MedianCpuNs(*b) == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", MedianCpuNs(*a) / MedianCpuNs(*b));
  return text;
}

void PrintTable(const std::vector<Document>& documents) {
  std::printf("\n| key | size | document | bookview bytes | less bytes | ratio | floor | bookview/floor | "
              "bookview CPU | less CPU | CPU ratio |\n|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const std::string& name : rowOrder) {
    const Figures* ours = Find(figures[name], "bookview");
    const Figures* less = Find(figures[name], "less");
    const bool keyRow = ours != nullptr && ours->floorBytes > 0;
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(),
                Number(ours, &Figures::bytes, 1, "%.0f").c_str(), Number(less, &Figures::bytes, 1, "%.0f").c_str(),
                Ratio(ours, &Figures::bytes, less, &Figures::bytes).c_str(),
                keyRow ? Number(ours, &Figures::floorBytes, 1, "%.0f").c_str() : "-",
                keyRow ? Ratio(ours, &Figures::bytes, ours, &Figures::floorBytes).c_str() : "-",
                MedianCpu(ours).c_str(), MedianCpu(less).c_str(), CpuRatio(ours, less).c_str());
  }
  std::printf("\n| size | document | bookview peak RSS | less peak RSS |\n|---|---|---:|---:|\n");
  for (const std::string& name : rowOrder) {
    if (name.rfind("start to first screen", 0) != 0) continue;
    std::printf("| %s | %s kB | %s kB |\n", name.substr(name.find('|') + 2).c_str(),
                Number(Find(figures[name], "bookview"), &Figures::peakKb, 1, "%.0f").c_str(),
                Number(Find(figures[name], "less"), &Figures::peakKb, 1, "%.0f").c_str());
  }
  std::printf("\n");
  for (const std::string& name : rowOrder) {
    if (name.rfind("Down", 0) != 0) continue;
    for (const auto& [program, f] : figures[name]) {
      std::printf("%s: %s scrolled the terminal after %d of %d presses\n", name.c_str(), program.c_str(), f.scrolled,
                  f.samples);
    }
  }
  for (const Document& document : documents) std::printf("%s: %d lines\n", document.name.c_str(), document.lines);
  std::printf("(CPU: medians; per key and to the first screen from /proc/<pid>/schedstat, to the end of a run "
              "from wait4; keys pressed after the document's first page)\n");
}

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/terminal_compare.XXXXXX";
  if (!mkdtemp(dir)) return 1;
  workDir = dir;
  signal(SIGPIPE, SIG_IGN);
  const std::vector<Document> documents = Documents();

  benchmark::Initialize(&argc, argv);
  RegisterAll(documents);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(documents);
  fs::remove_all(workDir);
  return 0;
}
