// The terminal's terminfo description read once into plain strings, and the output buffer that
// the capabilities are put into.
#include "platform/terminal/terminal_output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/terminal/terminal_params.h"
#include "platform/terminal/terminfo.h"

namespace platform::terminal::output {

Capabilities caps;
std::string bytes;
void (*afterWrite)() = nullptr;

namespace {

// terminfo's name of each capability, by the capability.
constexpr std::array<const char*, kPlainCount> kPlainNames = [] {
  std::array<const char*, kPlainCount> names{};
  names[kCarriageReturn] = "cr";
  names[kCursorDown] = "cud1";
  names[kCursorUp] = "cuu1";
  names[kCursorRight] = "cuf1";
  names[kCursorLeft] = "cub1";
  names[kScrollForward] = "ind";
  names[kScrollReverse] = "ri";
  names[kInsertLine] = "il1";
  names[kDeleteLine] = "dl1";
  names[kClearToLineEnd] = "el";
  names[kClearToScreenEnd] = "ed";
  names[kClearScreen] = "clear";
  names[kResetAttributes] = "sgr0";
  names[kHideCursor] = "civis";
  names[kNormalCursor] = "cnorm";
  names[kVisibleCursor] = "cvvis";
  names[kResetCursorShape] = "Se";
  names[kEnterAlternate] = "smcup";
  names[kExitAlternate] = "rmcup";
  names[kEnterLineDrawing] = "smacs";
  names[kExitLineDrawing] = "rmacs";
  names[kEnableLineDrawing] = "enacs";
  return names;
}();
constexpr std::array<const char*, kParamCount> kParamNames = [] {
  std::array<const char*, kParamCount> names{};
  names[kCursorDownBy] = "cud";
  names[kCursorUpBy] = "cuu";
  names[kCursorRightBy] = "cuf";
  names[kCursorLeftBy] = "cub";
  names[kColumn] = "hpa";
  names[kRow] = "vpa";
  names[kInsertLines] = "il";
  names[kDeleteLines] = "dl";
  names[kScrollForwardBy] = "indn";
  names[kScrollReverseBy] = "rin";
  names[kCursorShape] = "Ss";
  names[kEraseCharacters] = "ech";
  return names;
}();
static_assert(std::ranges::none_of(kPlainNames, [](const char* name) { return name == nullptr; }));
static_assert(std::ranges::none_of(kParamNames, [](const char* name) { return name == nullptr; }));

// The built-in description: only what every emulator of today has, so neither bce nor rep, nor
// the cursor's shapes. The cursor keys are left to the decoder's own reading of xterm's.
struct BuiltInString {
  std::string_view name;
  const char* value;
};
constexpr std::array<BuiltInString, 39> kBuiltInStrings{{
    {"cr", "\r"},
    {"cud1", "\n"},
    {"cuu1", "\x1b[A"},
    {"cuf1", "\x1b[C"},
    {"cub1", "\b"},
    {"ind", "\n"},
    {"ri", "\x1bM"},
    {"il1", "\x1b[L"},
    {"dl1", "\x1b[M"},
    {"el", "\x1b[K"},
    {"ed", "\x1b[J"},
    {"clear", "\x1b[H\x1b[2J"},
    {"sgr0", "\x1b(B\x1b[m"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?25h"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[?1049l"},
    {"cud", "\x1b[%p1%dB"},
    {"cuu", "\x1b[%p1%dA"},
    {"cuf", "\x1b[%p1%dC"},
    {"cub", "\x1b[%p1%dD"},
    {"hpa", "\x1b[%i%p1%dG"},
    {"vpa", "\x1b[%i%p1%dd"},
    {"il", "\x1b[%p1%dL"},
    {"dl", "\x1b[%p1%dM"},
    {"indn", "\x1b[%p1%dS"},
    {"rin", "\x1b[%p1%dT"},
    {"ech", "\x1b[%p1%dX"},
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"csr", "\x1b[%i%p1%d;%p2%dr"},
    {"bold", "\x1b[1m"},
    {"blink", "\x1b[5m"},
    {"rev", "\x1b[7m"},
    {"smul", "\x1b[4m"},
    {"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m"},
    {"setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m"},
    {"smacs", "\x1b(0"},
    {"rmacs", "\x1b(B"},
    {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
}};
constexpr std::array<std::string_view, 2> kBuiltInFlags{"am", "xenl"};
struct BuiltInNumber {
  std::string_view name;
  int value;
};
constexpr std::array<BuiltInNumber, 3> kBuiltInNumbers{{{"colors", 16}, {"lines", 24}, {"cols", 80}}};

bool builtIn = false;  // the capabilities come from the built-in description, not from terminfo

constexpr std::string_view kIntroducer = "\x1b[";
constexpr size_t kUsualLargestOutput = 16384;  // a full screen with a colour change at every cell

// terminfo's padding ($<5>, $<2/>) asks for delays that no terminal of today needs.
std::string WithoutPadding(const char* text) {
  std::string result;
  if (text == nullptr) return result;
  for (const char* p = text; *p != '\0'; ++p) {
    const char* end = p[0] == '$' && p[1] == '<' ? std::strchr(p, '>') : nullptr;
    if (end != nullptr) {
      p = end;
    } else {
      result += *p;
    }
  }
  return result;
}

std::string Expand(const std::string& capability, int first, int second = 0) {
  const std::array numbers{first, second};
  return WithoutPadding(params::Expand(capability, numbers).c_str());
}

const char* StringOrNull(const char* capability) {
  if (builtIn) {
    const auto* found = std::ranges::find(kBuiltInStrings, std::string_view(capability), &BuiltInString::name);
    return found == kBuiltInStrings.end() ? nullptr : found->value;
  }
  return terminfo::String(capability);
}

bool Flag(const char* capability) {
  return builtIn ? std::ranges::find(kBuiltInFlags, std::string_view(capability)) != kBuiltInFlags.end()
                 : terminfo::Flag(capability);
}

int Number(const char* capability) {
  if (!builtIn) return terminfo::Number(capability);
  const auto* found = std::ranges::find(kBuiltInNumbers, std::string_view(capability), &BuiltInNumber::name);
  return found == kBuiltInNumbers.end() ? -1 : found->value;
}

// Whether the capability is ESC [, its parameters as %p1%d (;%p2%d), all of them perhaps one more
// (%i), and a final character, as ECMA-48 writes them; then it is written here without terminfo's
// interpreter.
ControlForm FindForm(std::string_view capability, int count) {
  if (!capability.starts_with(kIntroducer)) return {};
  capability.remove_prefix(kIntroducer.size());
  const bool incremented = capability.starts_with("%i");
  if (incremented) capability.remove_prefix(2);
  const std::string_view numbers = count == 1 ? "%p1%d" : "%p1%d;%p2%d";
  if (!capability.starts_with(numbers)) return {};
  capability.remove_prefix(numbers.size());
  if (capability.size() != 1 || capability[0] < '@' || capability[0] > '~') return {};
  return {true, capability[0], incremented ? 1 : 0};
}

// The SGR parameters of a capability that is ESC [ parameters m.
std::string SgrParameter(const std::string& sequence) {
  if (!sequence.starts_with(kIntroducer) || !sequence.ends_with('m') || sequence.size() <= 3) return "";
  const std::string parameter = sequence.substr(2, sequence.size() - 3);
  return parameter.find_first_not_of("0123456789;") == std::string::npos ? parameter : "";
}

Rendition ReadRendition(std::string sequence) { return {SgrParameter(sequence), std::move(sequence)}; }

// sgr0 may reset more than the attributes (xterm's selects the character set too); its SGR 0 alone
// combines with what follows.
Rendition ReadReset(const std::string& sgr0) {
  const bool hasSgrZero = sgr0.find("\x1b[m") != std::string::npos || sgr0.find("\x1b[0m") != std::string::npos;
  return {hasSgrZero ? "0" : "", sgr0};
}

void ReadColours() {
  caps.setForeground = WithoutPadding(StringOrNull("setaf"));
  caps.setBackground = WithoutPadding(StringOrNull("setab"));
  const int colours = Number("colors");
  caps.colours = caps.setForeground.empty() || caps.setBackground.empty() || colours < 0 ? 0 : colours;
}

// A colour's rendition, read from setaf or setab when first needed.
const Rendition& Colour(std::array<std::optional<Rendition>, kColours>& renditions, const std::string& capability,
                        int colour) {
  std::optional<Rendition>& rendition = renditions[colour];
  if (!rendition) rendition = colour < caps.colours ? ReadRendition(Expand(capability, colour)) : Rendition{};
  return *rendition;
}

// GNU screen repeats nothing, even when it passes for an xterm; many terminals repeat only ASCII
// characters, which is all that REP is used for.
void ReadRepeat() {
  const std::string repeat = WithoutPadding(StringOrNull("rep"));
  caps.repeat = !repeat.empty() && Expand(repeat, 'x', 5) == "x\x1b[4b" && std::getenv("STY") == nullptr;
}

// What the forms below are written to: a piece, or a count of the bytes alone, so that a way of
// writing is weighed without being built.
struct Count {
  int length = 0;
  void Add(std::string_view part) { length += static_cast<int>(part.size()); }
};

template <typename Sink>
void AddNumber(Sink& sink, int number) {
  std::array<char, 12> digits;
  const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;
  sink.Add({digits.data(), static_cast<size_t>(end - digits.data())});
}

// A number's decimal digits counted, its sign with them.
void AddNumber(Count& count, int number) {
  long magnitude = number;
  if (magnitude < 0) {
    magnitude = -magnitude;
    ++count.length;
  }
  do {
    ++count.length;
    magnitude /= 10;
  } while (magnitude > 0);
}

template <typename Sink>
void AddControl(Sink& sink, const ControlForm& form, int number) {
  sink.Add(kIntroducer);
  if (number + form.offset != 1) AddNumber(sink, number + form.offset);  // 1 is the default
  sink.Add({&form.final, 1});
}

template <typename Sink>
bool AddParam(Sink& sink, Param capability, int number) {
  if (!Has(capability)) return false;
  if (caps.paramForm[capability].plain) {
    AddControl(sink, caps.paramForm[capability], number);
  } else {
    sink.Add(Expand(caps.param[capability], number));
  }
  return true;
}

template <typename Sink>
void AddAddress(Sink& sink, int row, int column) {
  const ControlForm& form = caps.cursorAddressForm;
  if (!form.plain) {
    sink.Add(Expand(caps.cursorAddress, row, column));
    return;
  }
  sink.Add(kIntroducer);
  if (row + form.offset != 1 || column + form.offset != 1) AddNumber(sink, row + form.offset);
  if (column + form.offset != 1) {
    sink.Add(";");
    AddNumber(sink, column + form.offset);
  }
  sink.Add({&form.final, 1});
}

// LINES and COLUMNS, as the environment may give the size of a terminal that cannot tell it
// itself, before the description's own.
int SizeFromEnvironment(const char* variable, int described) {
  const char* text = std::getenv(variable);
  int number = 0;
  if (text == nullptr) return described;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, number);
  return error == std::errc() && stop == end && number > 0 ? number : described;
}

// The capabilities where a terminal that sets DEC private modes shows it.
constexpr std::array<const char*, 7> kDecModeSetters{"flash", "cnorm", "civis", "smcup", "rmcup", "smkx", "rmkx"};
constexpr std::string_view kDecPrivateMode = "\x1b[?";

bool SetsDecPrivateModes() {
  return std::ranges::any_of(kDecModeSetters, [](const char* capability) {
    const char* text = StringOrNull(capability);
    return text != nullptr && std::string_view(text).find(kDecPrivateMode) != std::string_view::npos;
  });
}

// The capabilities from the description that StringOrNull, Flag and Number read.
void ReadCapabilities() {
  caps = {};
  caps.autoMargins = Flag("am");
  caps.lateWrap = Flag("xenl");
  caps.backgroundErase = Flag("bce");
  caps.decPrivateModes = SetsDecPrivateModes();
  caps.defaultRows = SizeFromEnvironment("LINES", Number("lines"));
  caps.defaultColumns = SizeFromEnvironment("COLUMNS", Number("cols"));
  for (int i = 0; i < kPlainCount; ++i) caps.plain[i] = WithoutPadding(StringOrNull(kPlainNames[i]));
  for (int i = 0; i < kParamCount; ++i) {
    caps.param[i] = WithoutPadding(StringOrNull(kParamNames[i]));
    caps.paramForm[i] = FindForm(caps.param[i], 1);
  }
  caps.cursorAddress = WithoutPadding(StringOrNull("cup"));
  caps.cursorAddressForm = FindForm(caps.cursorAddress, 2);
  caps.scrollRegion = WithoutPadding(StringOrNull("csr"));
  caps.scrollRegionForm = FindForm(caps.scrollRegion, 2);
  ReadRepeat();
  caps.reset = ReadReset(caps.plain[kResetAttributes]);
  caps.bold = ReadRendition(WithoutPadding(StringOrNull("bold")));
  caps.blink = ReadRendition(WithoutPadding(StringOrNull("blink")));
  caps.reverse = ReadRendition(WithoutPadding(StringOrNull("rev")));
  caps.underline = ReadRendition(WithoutPadding(StringOrNull("smul")));
  ReadColours();
}

}  // namespace

void Init() {
  bytes.clear();
  bytes.reserve(kUsualLargestOutput);
}

Description Load(const char* type) {
  builtIn = false;
  if (type == nullptr) type = std::getenv("TERM");
  if (type == nullptr || !terminfo::Load(type)) return Description::kUnknown;
  ReadCapabilities();
  return caps.cursorAddress.empty() ? Description::kNoCursorAddressing : Description::kRead;
}

void LoadBuiltIn() {
  builtIn = true;
  ReadCapabilities();
}

const char* TerminfoString(const char* capability) { return StringOrNull(capability); }

const Rendition& Foreground(int colour) { return Colour(caps.foreground, caps.setForeground, colour); }
const Rendition& Background(int colour) { return Colour(caps.background, caps.setBackground, colour); }

bool Has(Plain capability) { return !caps.plain[capability].empty(); }
bool Has(Param capability) { return !caps.param[capability].empty(); }
bool Has(const Rendition& rendition) { return !rendition.parameter.empty() || !rendition.sequence.empty(); }

void Put(std::string_view text) { bytes.append(text); }
void Put(Plain capability) { bytes.append(caps.plain[capability]); }

int Shortest(std::span<const int> lengths) {
  constexpr int kLongestPiece = static_cast<int>(std::tuple_size_v<decltype(Piece::text)>);
  int taken = -1;
  for (int way = 0; way < static_cast<int>(lengths.size()); ++way) {
    const int length = lengths[way];
    if (length < 0 || length > kLongestPiece) continue;
    if (taken < 0 || length < lengths[taken]) taken = way;
  }
  return taken;
}

bool Add(Piece& piece, Param capability, int number) { return AddParam(piece, capability, number); }

int Length(Param capability, int number) {
  Count count;
  return AddParam(count, capability, number) ? count.length : -1;
}

bool AddTimes(Piece& piece, Plain capability, int times) {
  if (!Has(capability)) return false;
  for (int i = 0; i < times; ++i) piece.Add(caps.plain[capability]);
  return !piece.overflowed;
}

int TimesLength(Plain capability, int times) {
  return Has(capability) ? static_cast<int>(caps.plain[capability].size()) * times : -1;
}

bool AddCursorAddress(Piece& piece, int row, int column) {
  AddAddress(piece, row, column);
  return true;
}

int CursorAddressLength(int row, int column) {
  Count count;
  AddAddress(count, row, column);
  return count.length;
}

void PutScrollRegion(int top, int bottom, bool wholeScreen) {
  Piece piece;
  const ControlForm& form = caps.scrollRegionForm;
  if (!form.plain) {
    piece.Add(Expand(caps.scrollRegion, top, bottom));
  } else if (wholeScreen) {
    piece.Add(kIntroducer);  // no numbers: the whole screen
    piece.Add({&form.final, 1});
  } else {
    piece.Add(kIntroducer);
    AddNumber(piece, top + form.offset);
    piece.Add(";");
    AddNumber(piece, bottom + form.offset);
    piece.Add({&form.final, 1});
  }
  Put(piece.View());
}

void PutRepeat(int times) {
  Piece piece;
  AddControl(piece, {true, 'b', 0}, times);
  Put(piece.View());
}

int RepeatLength(int times) {
  Count count;
  AddControl(count, {true, 'b', 0}, times);
  return count.length;
}

void Send() {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t written = write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // the terminal is gone
    rest.remove_prefix(static_cast<size_t>(written));
    if (afterWrite != nullptr) afterWrite();
  }
  bytes.clear();
}

}  // namespace platform::terminal::output
