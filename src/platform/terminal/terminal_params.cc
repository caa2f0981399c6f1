// The interpreter of terminfo's parameterised strings. A capability is read as a list of steps (a
// character of text, or % with its flags and its operation); one pass checks it and finds whether it
// is of termcap's form, the next runs it on a stack of numbers. Nothing is allocated until the
// expansion is returned.
#include "platform/terminal/terminal_params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace platform::terminal::params {

namespace {

constexpr int kStackDepth = 20;  // the library's
constexpr int kVariables = 26;   // a to z, and A to Z
constexpr int kLargestWidth = 10000;  // a wider width or precision drops the flags, as in the library
constexpr int kTermcapNumbers = 2;    // what a string of termcap's form finds pushed at most

// printf's flags, width and precision of a %d, %o, %x or %X.
struct Format {
  bool left = false;  // %:-
  bool sign = false;  // %:+
  bool space = false;
  bool alternate = false;  // %#
  bool zeros = false;      // a width written with a leading 0
  int width = 0;
  int precision = -1;  // none
};

// One step of a capability.
struct Step {
  bool text = false;    // a character of text, `argument`
  char operation = 0;   // the letter after % (0 when the string ends first)
  char argument = 0;    // the character after %p, %P, %g or %'
  uint32_t number = 0;  // %{number}, wrapping as the library's int does
  Format format;
  size_t end = 0;  // where the next step starts
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The flags, width and precision after the % at `at`, up to the operation's letter, read as the
// library reads them: - (and +) only after a :, which would otherwise be operations.
Format ReadFormat(std::string_view text, size_t& at) {
  Format format;
  bool afterColon = false;
  bool dot = false;
  bool wrong = false;
  int value = 0;
  bool digits = false;  // of the width
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ':') {
      afterColon = true;
    } else if (c == '#') {
      format.alternate = true;
    } else if (c == ' ') {
      format.space = true;
    } else if (afterColon && (c == '-' || c == '+')) {
      (c == '-' ? format.left : format.sign) = true;
    } else if (c == '.') {
      wrong = wrong || dot;
      dot = true;
      format.width = value;
      value = 0;
    } else if (IsDigit(c)) {
      if (!dot && !digits && c == '0') format.zeros = true;
      digits = digits || !dot;
      value = value * 10 + (c - '0');
      wrong = wrong || value > kLargestWidth;
      if (wrong) value = 0;
    } else {
      break;
    }
  }
  if (wrong) return {};
  (dot ? format.precision : format.width) = value;
  return format;
}

Step Read(std::string_view text, size_t at) {
  Step step;
  if (text[at] != '%') {
    step.text = true;
    step.argument = text[at];
    step.end = at + 1;
    return step;
  }
  ++at;
  step.format = ReadFormat(text, at);
  if (at == text.size()) {
    step.end = at;
    return step;
  }
  step.operation = text[at++];
  switch (step.operation) {
    case 'p':
    case 'P':
    case 'g':
    case '\'':
      if (at == text.size()) {
        step.operation = 0;  // cut off: nothing to do
        break;
      }
      step.argument = text[at++];
      if (step.operation == '\'' && at < text.size()) ++at;  // the closing quote, whatever it is
      break;
    case '{':
      for (; at < text.size() && IsDigit(text[at]); ++at) step.number = step.number * 10 + (text[at] - '0');
      if (at < text.size()) ++at;  // the closing brace, whatever it is
      break;
    default:
      break;
  }
  step.end = at;
  return step;
}

// %p1 to %p9; %p0 and %p with another character push nothing.
bool NamesParameter(const Step& step) { return step.operation == 'p' && step.argument >= '1' && step.argument <= '9'; }

bool IsConversion(char operation) {
  return operation == 'd' || operation == 'o' || operation == 'x' || operation == 'X' || operation == 'c';
}

bool IsBinary(char operation) {
  constexpr std::string_view kBinary = "+-*/mAO&|^=<>";
  return operation != 0 && kBinary.find(operation) != std::string_view::npos;
}

// What the check finds in a capability.
struct Shape {
  bool sound = false;
  bool termcap = false;    // no %p1-%p9: the numbers are pushed before the start
  int termcapNumbers = 0;  // how many
};

// Whether the capability asks for no string, closes each conditional it opens and has %t and %e
// only inside one; and, when it names no parameter, how many numbers the library pushes for it: one
// for each conversion, %! or %~ that finds the stack empty, as the library counts the stack, two at
// most.
Shape Check(std::string_view text) {
  int open = 0;
  bool namesParameter = false;
  int level = -1;  // the library's count of the stack, less one
  int termcapNumbers = 0;
  for (size_t at = 0; at < text.size();) {
    const Step step = Read(text, at);
    at = step.end;
    if (step.text) continue;
    const char operation = step.operation;
    if (operation == 's' || operation == 'l') return {};
    if ((operation == 't' || operation == 'e' || operation == ';') && open == 0) return {};
    if (operation == '?') ++open;
    if (operation == ';') --open;
    namesParameter = namesParameter || NamesParameter(step);
    const bool popsOne = IsConversion(operation) || operation == '!' || operation == '~';
    if (popsOne && level < 0 && termcapNumbers < kTermcapNumbers) ++termcapNumbers;
    if (IsConversion(operation) || IsBinary(operation)) --level;
    if ((operation == 'p' && IsDigit(step.argument)) || operation == 'g' || operation == '\'' || operation == '{') {
      ++level;
    }
  }
  if (open != 0) return {};
  return {true, !namesParameter, namesParameter ? 0 : termcapNumbers};
}

// The expansion being made.
struct Machine {
  std::array<int, kParameters> numbers{};
  std::array<int, kStackDepth> stack{};
  int depth = 0;
  std::array<int, kVariables> dynamic{};
  std::array<int, kVariables> fixed{};  // %PA-%PZ: for this expansion too
  bool termcap = false;
  bool incremented = false;
  std::array<char, kLongestExpansion + 1> out{};  // and the end that snprintf writes
  size_t used = 0;
  bool failed = false;
  bool ended = false;  // a character 0 was written
};

void Push(Machine& m, int value) {
  if (m.depth == kStackDepth) {
    m.failed = true;
    return;
  }
  m.stack[m.depth++] = value;
}

int Pop(Machine& m) {
  if (m.depth == 0) {
    m.failed = true;
    return 0;
  }
  return m.stack[--m.depth];
}

void PutCharacter(Machine& m, char c) {
  if (m.used == kLongestExpansion) {
    m.failed = true;
    return;
  }
  m.out[m.used++] = c;
}

// %c: the library writes 0 as 0200, and another number whose low byte is 0 ends its string.
void PutConverted(Machine& m, int value) {
  const char c = static_cast<char>(value == 0 ? 0200 : value);
  if (c == '\0') {
    m.ended = true;
  } else {
    PutCharacter(m, c);
  }
}

// No flag, width or precision: printf's %d then writes the number alone.
bool Plain(const Format& format) {
  return !format.left && !format.sign && !format.space && !format.alternate && !format.zeros && format.width == 0 &&
         format.precision < 0;
}

void PutNumber(Machine& m, const Format& format, char conversion, int value) {
  if (conversion == 'd' && Plain(format)) {  // most numbers of most capabilities, without printf
    const auto [end, error] = std::to_chars(&m.out[m.used], m.out.data() + kLongestExpansion, value);
    if (error != std::errc()) {
      m.failed = true;
      return;
    }
    m.used = static_cast<size_t>(end - m.out.data());
    return;
  }
  std::array<char, 16> pattern{};
  auto* p = pattern.data();
  *p++ = '%';
  if (format.left) *p++ = '-';
  if (format.sign) *p++ = '+';
  if (format.space) *p++ = ' ';
  if (format.alternate) *p++ = '#';
  if (format.zeros) *p++ = '0';
  for (const char c : {'*', '.', '*', conversion}) *p++ = c;
  const size_t room = m.out.size() - m.used;
  const int length = conversion == 'd' ? std::snprintf(&m.out[m.used], room, pattern.data(), format.width,
                                                       format.precision, value)
                                       : std::snprintf(&m.out[m.used], room, pattern.data(), format.width,
                                                       format.precision, static_cast<unsigned>(value));
  if (length < 0 || static_cast<size_t>(length) >= room) {
    m.failed = true;
    return;
  }
  m.used += static_cast<size_t>(length);
}

// The library's int arithmetic, wrapping where an int would overflow, and 0 for a division by 0.
int Binary(char operation, int x, int y) {
  const auto wrapped = [](uint32_t value) { return static_cast<int>(value); };
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  const bool divisible = y != 0 && !(x == INT_MIN && y == -1);
  switch (operation) {
    case '+': return wrapped(ux + uy);
    case '-': return wrapped(ux - uy);
    case '*': return wrapped(ux * uy);
    case '/': return divisible ? x / y : y == 0 ? 0 : x;
    case 'm': return divisible ? x % y : 0;
    case 'A': return x != 0 && y != 0;
    case 'O': return x != 0 || y != 0;
    case '&': return x & y;
    case '|': return x | y;
    case '^': return x ^ y;
    case '=': return x == y;
    case '<': return x < y;
    default: return x > y;  // '>'
  }
}

// %i: the first two numbers one more, once; in termcap's form the stack's first two places are
// written as well, as the library writes them.
void Increment(Machine& m) {
  if (m.incremented) return;
  m.incremented = true;
  for (int i = 0; i < 2; ++i) {
    m.numbers[i] = static_cast<int>(static_cast<uint32_t>(m.numbers[i]) + 1);
    if (m.termcap) m.stack[i] = m.numbers[i];
  }
}

std::array<int, kVariables>* Variables(Machine& m, char name) {
  return IsLower(name) ? &m.dynamic : IsUpper(name) ? &m.fixed : nullptr;
}

int VariableIndex(char name) { return IsLower(name) ? name - 'a' : name - 'A'; }

void Apply(Machine& m, const Step& step) {
  const char operation = step.operation;
  if (IsBinary(operation)) {
    const int y = Pop(m);
    const int x = Pop(m);
    Push(m, Binary(operation, x, y));
    return;
  }
  switch (operation) {
    case '%': PutCharacter(m, '%'); break;
    case 'd':
    case 'o':
    case 'x':
    case 'X': PutNumber(m, step.format, operation, Pop(m)); break;
    case 'c': PutConverted(m, Pop(m)); break;
    case 'p':
      if (NamesParameter(step)) Push(m, m.numbers[step.argument - '1']);
      break;
    case 'P':
      if (auto* variables = Variables(m, step.argument)) (*variables)[VariableIndex(step.argument)] = Pop(m);
      break;
    case 'g':
      if (auto* variables = Variables(m, step.argument)) Push(m, (*variables)[VariableIndex(step.argument)]);
      break;
    case '\'': Push(m, static_cast<unsigned char>(step.argument)); break;
    case '{': Push(m, static_cast<int>(step.number)); break;
    case '!': Push(m, Pop(m) == 0); break;
    case '~': Push(m, ~Pop(m)); break;
    case 'i': Increment(m); break;
    default: break;  // %? and %; mark places only; an unknown letter does nothing, as in the library
  }
}

// Where the steps go on after a condition that does not hold (at its %e or past its %;), or after
// the branch that ran (past the conditional's %;): nested conditionals are passed over.
size_t Skip(std::string_view text, size_t at, bool toElse) {
  int nested = 0;
  while (at < text.size()) {
    const Step step = Read(text, at);
    at = step.end;
    if (step.text) continue;
    if (step.operation == '?') ++nested;
    if (step.operation == ';' && nested-- == 0) break;
    if (step.operation == 'e' && toElse && nested == 0) break;
  }
  return at;
}

}  // namespace

std::string Expand(std::string_view capability, std::span<const int> numbers) {
  capability = capability.substr(0, capability.find('\0'));  // as a C string
  const Shape shape = Check(capability);
  if (!shape.sound) return "";
  Machine m;
  // In termcap's form the library takes only the numbers it pushes, and %i may show the others as 0.
  const size_t taken = shape.termcap ? static_cast<size_t>(shape.termcapNumbers) : m.numbers.size();
  std::copy_n(numbers.begin(), std::min(numbers.size(), taken), m.numbers.begin());
  m.termcap = shape.termcap;
  for (int i = shape.termcapNumbers - 1; i >= 0; --i) Push(m, m.numbers[i]);
  for (size_t at = 0; at < capability.size() && !m.failed && !m.ended;) {
    const Step step = Read(capability, at);
    at = step.end;
    if (step.text) {
      PutCharacter(m, step.argument);
    } else if (step.operation == 't') {
      if (Pop(m) == 0) at = Skip(capability, at, true);
    } else if (step.operation == 'e') {
      at = Skip(capability, at, false);
    } else {
      Apply(m, step);
    }
  }
  return m.failed ? "" : std::string(m.out.data(), m.used);
}

}  // namespace platform::terminal::params
