// The glyph table of the locale's character set, and the terminal's line-drawing set switched on
// and off around the glyphs that need it.
#include "platform/terminal/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/terminal_output.h"

namespace platform::terminal::charset {

namespace {

// An ASCII character for every code, one cell wide as the glyph is: letters without their
// accents, Greek as its Latin look-alike, "+ - |" for frames, "#" for shades and blocks.
constexpr std::string_view kStandIns =
    " oo*****#o#mfdd*><|!PS_|^v><L-^v"                                   // 00h-1Fh
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 20h-5Fh
    "`abcdefghijklmnopqrstuvwxyz{|}~^"                                   // 60h-7Fh
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"                   // 80h-AFh
    "###|++++++|+++++++++-++++++++-++"                                   // B0h-CFh
    "+++++++++++#####aBGpSsutFTOd8fen=+><||/~o..vn2# ";                  // D0h-FFh
static_assert(kStandIns.size() == 256);

// The line-drawing character (VT100's, as acsc names it) of each frame and shade, by code from
// B0h to DFh; doubled lines as single ones. A blank: none.
constexpr std::string_view kLineDrawing =
    "aaaxuuukkuxkjjjk"   // B0h-BFh
    "mvwtqnttmlvwtqnv"   // C0h-CFh
    "vwwmmllnnjl0    ";  // D0h-DFh
static_assert(kLineDrawing.size() == 0xE0 - 0xB0);

Set current = kUtf8;
std::array<std::string_view, 256> glyphBytes;  // into code page 437's UTF-8, kStandIns or oneByte
std::array<char, 256> oneByte{};               // by code: the set's own byte, or the line-drawing one
std::array<bool, 256> lineDrawing{};
enum class Mode { kNormal, kLineDrawing };
Mode mode = Mode::kNormal;  // as the terminal writes
// What the terminal's sets are: as it was taken (its line-drawing set not yet enabled), enabled
// (enacs sent, where the entry has one), or not known (a program has had the terminal).
enum class Sets { kAsTaken, kEnabled, kNotKnown };
Sets sets = Sets::kAsTaken;

// G0 and G1 designated as ASCII and G0 shifted in, as a terminal's own reset leaves them.
constexpr std::string_view kSetsReset = "\x1b(B\x1b)B\x0f";
// The terminal designates and shifts sets (ESC ( and ESC ), SO and SI), as the capabilities that
// switch its line drawing or reset its attributes show.
bool designatesSets = false;

constexpr std::array kSwitchingCapabilities{output::kEnterLineDrawing, output::kExitLineDrawing,
                                            output::kEnableLineDrawing, output::kResetAttributes};

bool DesignatesSets() {
  return std::ranges::any_of(kSwitchingCapabilities, [](output::Plain capability) {
    const std::string& text = output::caps.plain[capability];
    return text.find_first_of("\x0e\x0f") != std::string::npos || text.find("\x1b(") != std::string::npos ||
           text.find("\x1b)") != std::string::npos;
  });
}

void Enable() {
  output::Put(output::kEnableLineDrawing);
  sets = Sets::kEnabled;
}

// The sets reset, and the line-drawing set enabled again.
void ResetSets() {
  if (designatesSets) output::Put(kSetsReset);
  mode = Mode::kNormal;
  Enable();
}

constexpr char32_t kFirstUpper = 0x80;

// The one-byte set's own character for the glyph; 0 when the set has none.
char OwnByte(uint8_t code, Set set) {
  const char32_t c = cp437::ToUnicode(code);
  if (c < kFirstUpper) return static_cast<char>(c);
  if (set.upper == nullptr) return 0;
  const auto found = std::ranges::find(*set.upper, c);
  if (found == set.upper->end()) return 0;
  return static_cast<char>(kFirstUpper + (found - set.upper->begin()));
}

// The terminal's line-drawing character for the code, from acsc; 0 when it has none.
char TerminalLineDrawing(uint8_t code) {
  if (code < 0xB0 || code >= 0xE0 || !output::Has(output::kEnterLineDrawing) ||
      !output::Has(output::kExitLineDrawing)) {
    return 0;
  }
  const char wanted = kLineDrawing[code - 0xB0];
  const char* pairs = output::TerminfoString("acsc");
  if (wanted == ' ' || pairs == nullptr) return 0;
  for (const char* p = pairs; p[0] != '\0' && p[1] != '\0'; p += 2) {
    if (p[0] == wanted) return p[1];
  }
  return 0;
}

}  // namespace

Set FromCodeset(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (name == "UTF8") return kUtf8;
  const auto found = std::ranges::find(charset_tables::kSets, std::string_view(name), &charset_tables::NamedSet::name);
  return found == charset_tables::kSets.end() ? kAscii : Set{false, found->upper};
}

namespace {

// The locale that the environment names for the character type, as setlocale reads it: LC_ALL,
// else LC_CTYPE, else LANG, empty values passed over.
std::string_view LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

}  // namespace

// A name that carries its set ("language_TERRITORY.set@modifier") is read without loading the
// locale, which costs more than the rest of the start-up's reading together.
Set OfLocale() {
  const std::string_view name = LocaleName();
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) return FromCodeset(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  if (setlocale(LC_CTYPE, "") == nullptr) return kAscii;
  const Set set = FromCodeset(nl_langinfo(CODESET));
  setlocale(LC_CTYPE, "C");
  return set;
}

// The set's own bytes for the glyph, else the terminal's line-drawing character, else the stand-in.
void ReadGlyph(uint8_t code, Set set) {
  lineDrawing[code] = false;
  if (set.utf8) {
    glyphBytes[code] = cp437::ToUtf8(code);
    return;
  }
  oneByte[code] = OwnByte(code, set);
  if (oneByte[code] == 0) {
    oneByte[code] = TerminalLineDrawing(code);
    lineDrawing[code] = oneByte[code] != 0;
  }
  glyphBytes[code] = oneByte[code] != 0 ? std::string_view(&oneByte[code], 1) : kStandIns.substr(code, 1);
}

void Init(Set set) {
  current = set;
  for (int code = 0; code < 256; ++code) ReadGlyph(static_cast<uint8_t>(code), set);
  mode = Mode::kNormal;
  sets = Sets::kAsTaken;
  designatesSets = DesignatesSets();
}

Set Current() { return current; }

Glyph Of(uint8_t code) { return {glyphBytes[code], lineDrawing[code]}; }

std::string_view TextOf(uint8_t code) {
  return lineDrawing[code] ? kStandIns.substr(code, 1) : std::string_view(glyphBytes[code]);
}

void Put(const Glyph& glyph) {
  if (sets == Sets::kNotKnown) ResetSets();
  const Mode wanted = glyph.lineDrawing ? Mode::kLineDrawing : Mode::kNormal;
  if (mode != wanted) {
    if (glyph.lineDrawing && sets == Sets::kAsTaken) Enable();
    output::Put(glyph.lineDrawing ? output::kEnterLineDrawing : output::kExitLineDrawing);
  }
  mode = wanted;
  output::Put(glyph.bytes);
}

void LeaveLineDrawing() {
  if (sets == Sets::kNotKnown) {
    ResetSets();
  } else if (mode == Mode::kLineDrawing) {
    output::Put(output::kExitLineDrawing);
  }
  mode = Mode::kNormal;
}

void Taken() {
  if (sets == Sets::kEnabled) sets = Sets::kAsTaken;
}

void Forget() { sets = Sets::kNotKnown; }

void AfterReset() {
  const std::string& exit = output::caps.plain[output::kExitLineDrawing];
  if (!exit.empty() && output::caps.plain[output::kResetAttributes].find(exit) != std::string::npos) mode = Mode::kNormal;
}

int FromTyped(uint8_t byte) {
  if (current.utf8 || current.upper == nullptr || byte < kFirstUpper) return -1;
  const char32_t c = (*current.upper)[byte - kFirstUpper];
  return c == 0 ? -1 : cp437::FromUnicode(c);
}

}  // namespace platform::terminal::charset
