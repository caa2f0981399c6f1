// Tests of the parameterised strings' interpreter: every parameterised capability of the installed
// entries, and each operation and format of the language, expanded as the system's terminfo library
// expands them over a grid of numbers; strings that the library misreads or that break the rules,
// each with its defined expansion.
#include "platform/terminal/terminal_params.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace params = platform::terminal::params;

using Numbers = std::array<int, params::kParameters>;

// The numbers tried: each of 0 to 1000 as the first (the others following from it), pairs of
// numbers where terminals change their ways (one digit to two, a byte's end, the character
// cells' offsets) and negative ones, and every choice of 0 and 1 for the nine.
const std::vector<Numbers>& Grid() {
  static const std::vector<Numbers> grid = [] {
    std::vector<Numbers> grid;
    for (int n = 0; n <= 1000; ++n) {
      grid.push_back({n, 1000 - n, n / 7, n % 17, n % 2, n / 2 % 2, n / 4 % 2, n / 8 % 2, n / 16 % 2});
    }
    constexpr std::array kEdges{-1000, -256, -8, -2, -1, 0,   1,   2,   3,   7,   8,   9,   10,   15,   16,
                                31,    32,   33, 64, 95, 96, 99,  100, 127, 128, 223, 224, 255, 256, 1000};
    for (const int a : kEdges) {
      for (const int b : kEdges) grid.push_back({a, b, b, a, a, b, a, b, a});
    }
    for (int bits = 0; bits < 1 << params::kParameters; ++bits) {
      Numbers numbers{};
      for (int i = 0; i < params::kParameters; ++i) numbers[i] = bits >> i & 1;
      grid.push_back(numbers);
    }
    return grid;
  }();
  return grid;
}

std::string Library(const std::string& capability, const Numbers& n) {
  const char* expanded = tiparm(capability.c_str(), n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]);
  return expanded == nullptr ? "(none)" : expanded;
}

// Where our expansion of the capability differs from the library's, the first few lines.
std::string Differences(const std::string& capability) {
  std::string differences;
  int shown = 0;
  for (const Numbers& n : Grid()) {
    const std::string ours = params::Expand(capability, n);
    const std::string theirs = Library(capability, n);
    if (ours == theirs || ++shown > 3) continue;
    differences += "(" + std::to_string(n[0]) + "," + std::to_string(n[1]) + ",...): \"" + ours + "\" / \"" +
                   theirs + "\"\n";
  }
  return differences;
}

// Whether the library would take one of the numbers for a string: the capability has %s or %l,
// after flags perhaps.
bool AsksForAString(std::string_view capability) {
  for (size_t at = capability.find('%'); at != std::string_view::npos; at = capability.find('%', at + 1)) {
    const size_t letter = capability.find_first_not_of("-:# .0123456789", at + 1);
    if (letter == std::string_view::npos) break;
    if (capability[letter] == 's' || capability[letter] == 'l') return true;
    if (capability[letter] == '%') at = letter;  // %% writes a %
  }
  return false;
}

// The parameterised string capabilities, standard and extended, of the terminal type the library
// has set up.
void AddParameterised(std::set<std::string>& capabilities) {
  std::vector<const char*> names;
  for (const char* const* name = strnames; *name != nullptr; ++name) names.push_back(*name);
  const TERMTYPE& description = cur_term->type;
  const int extended = description.ext_Booleans + description.ext_Numbers + description.ext_Strings;
  for (int i = 0; i < extended; ++i) names.push_back(description.ext_Names[i]);
  for (const char* name : names) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1) && std::strchr(value, '%') != nullptr) {
      capabilities.insert(value);
    }
  }
}

// Each distinct parameterised capability of the entries installed in the shared directories.
std::set<std::string> InstalledCapabilities() {
  std::set<std::string> capabilities;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const std::string kept = getenv("TERMINFO") == nullptr ? "" : getenv("TERMINFO");
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo"}) {
    setenv("TERMINFO", root, 1);
    std::error_code error;
    for (const auto& file : fs::recursive_directory_iterator(root, error)) {
      if (!file.is_regular_file() || file.path().parent_path().filename().string().size() != 1) continue;
      int status = 0;
      if (setupterm(file.path().filename().c_str(), null, &status) != 0) continue;
      AddParameterised(capabilities);
      del_curterm(cur_term);
    }
  }
  kept.empty() ? unsetenv("TERMINFO") : setenv("TERMINFO", kept.c_str(), 1);
  close(null);
  return capabilities;
}

TEST(ParameterStrings, EveryInstalledCapabilityExpandsAsTheLibraryExpandsIt) {
  const std::set<std::string> capabilities = InstalledCapabilities();
  ASSERT_FALSE(capabilities.empty());
  for (const std::string& capability : capabilities) {
    SCOPED_TRACE(capability);
    if (AsksForAString(capability)) {
      EXPECT_EQ(params::Expand(capability, Numbers{'x', 5}), "");  // where the library would crash
    } else {
      EXPECT_EQ(Differences(capability), "");
    }
  }
}

TEST(ParameterStrings, EveryOperationAndFormatExpandsAsTheLibraryExpandsIt) {
  const std::vector<std::string> capabilities = {
      // Conversions and their flags, widths and precisions.
      "%p1%d", "%p1%o", "%p1%x", "%p1%X", "%p1%c|", "100%%", "%p1%5d|", "%p1%05d", "%p1%:-5d|", "%p1%#x", "%p1%#o",
      "%p1%#X", "%p1% d", "%p1%.3d", "%p1%8.3x", "%p1%.0d", "%p1%.d", "%p1%0.3d", "%p1%:-#8.3x|", "%p1%5%",
      "%p1%1000d", "%p1%10001d", "%p1%1.2.3d", "%p1%5c",
      // Parameters, constants and variables.
      "%p9%p8%p7%p6%p5%p4%p3%p2%p1%d%d%d%d%d%d%d%d%d", "%'a'%p1%+%c", "%'a%p1%d", "%{1000}%p1%-%d", "%{12x%d",
      "%p1%Pa%p2%Pz%gz%ga%ga%d%d%d", "%p1%PA%p2%PZ%gZ%gA%d%d", "%ga%d", "%p1%P5%g5%d", "%p0%p1%d",
      // Arithmetic, logic and comparisons.
      "%p1%p2%+%d", "%p1%p2%-%d", "%p1%p2%*%d", "%p1%p2%/%d", "%p1%p2%m%d", "%p1%p2%A%d", "%p1%p2%O%d",
      "%p1%p2%&%d", "%p1%p2%|%d", "%p1%p2%^%d", "%p1%p2%=%d", "%p1%p2%<%d", "%p1%p2%>%d", "%p1%!%d", "%p1%~%d",
      "%p1%{65535}%*%{1000}%/%4.4X", "%p1%p1%*%p1%*%d",
      // %i, once, and before or after the parameters are pushed.
      "%i%p1%d;%p2%d", "%i%i%p1%d", "%p1%i%d %p1%d", "%i%p3%d",
      // Termcap's form: the numbers pushed in reverse, as many as conversions, %! and %~ find the
      // stack empty, two at most; %i writing the stack's first two places.
      "%d;%dH", "%i%d;%dR", "%d%i;%d", "%{5}%i%d", "%{3}%d%d", "%~%i%d", "%!%d%d", "%i%~%~%~%d", "%'a'%+%i%d",
      // Conditionals: %e chains, nesting, one after another.
      "%?%p1%t1%e2%;", "%?%p1%{1}%=%tA%e%p1%{2}%=%tB%e%p1%{3}%=%tC%eD%;", "%?%p1%t%?%p2%tA%eB%;%eC%;",
      "%?%p1%tA%;%?%p2%tB%;.", "%?%p1%{2}%>%t%?%p2%t<%e>%;%p1%d%e=%;", "%?%p1%p2%<%t%p1%e%p2%;%d",
      "%?%p1%tA%e%?%p2%tB%e%?%p3%tC%;%;%;",
      // Unknown letters and text around the operations.
      "%z%p1%d", "\x1b[%p1%dm$<5>",
  };
  for (const std::string& capability : capabilities) {
    SCOPED_TRACE(capability);
    EXPECT_EQ(Differences(capability), "");
  }
}

std::string Repeated(std::string_view part, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += part;
  return repeated;
}

TEST(ParameterStrings, HostileStringsGiveNothingOrADefinedExpansion) {
  const struct {
    const char* behaviour;
    std::string capability;
    Numbers numbers;
    std::string expanded;
  } cases[] = {
      {"a number taken for a string (crashes the library)", "%p1%s", {'x', 5}, ""},
      {"a number's length", "%p1%l%d", {5}, ""},
      {"a string in termcap's form", "%s", {5}, ""},
      {"a conditional left open", "%?%p1%t1", {1}, ""},
      {"a nested conditional left open", "%?%p1%t%?%p2%t1%;", {1, 1}, ""},
      {"%t outside a conditional", "%p1%t1", {1}, ""},
      {"%e outside a conditional", "1%e2", {1}, ""},
      {"%; outside a conditional", "1%;2", {1}, ""},
      {"a conditional closed twice", "%?%p1%t1%;%;", {1}, ""},
      {"a conversion of an empty stack", "%p1%d%d", {5}, ""},
      {"a third conversion in termcap's form, which pushes two", "%d%d%d", {1, 2, 3}, ""},
      {"an operation on an empty stack", "%+%d", {5}, ""},
      {"a variable set from an empty stack", "%p1%d%Pa", {5}, ""},
      {"a condition from an empty stack", "%?%t1%;", {5}, ""},
      {"%p with no parameter's number", "%p0%d", {5}, ""},
      {"twenty numbers, as many as the stack holds", Repeated("%{1}", 20) + "%d", {}, "1"},
      {"a twenty-first number", Repeated("%{1}", 21), {}, ""},
      {"an expansion as long as allowed", "%p1%1024d", {5}, std::string(1023, ' ') + "5"},
      {"an expansion a byte too long", "%p1%1025d", {5}, ""},
      {"text a byte too long", std::string(1025, 'x'), {}, ""},
      {"a division by 0", "%p1%{0}%/%d", {7}, "0"},
      {"a remainder by 0", "%p1%{0}%m%d", {7}, "0"},
      {"the smallest number divided by -1 (the library's signal)", "%{2147483648}%{0}%{1}%-%/%d", {}, "-2147483648"},
      {"the smallest number's remainder by -1", "%{2147483648}%{0}%{1}%-%m%d", {}, "0"},
      {"a sum past the largest number wraps", "%{2147483647}%p1%+%d", {1}, "-2147483648"},
      {"a constant past the largest number wraps", "%{4294967297}%d", {}, "1"},
      {"a character 0 written as 0200", "%p1%c|", {0}, "\x80|"},
      {"a character 0 from 256 ends the expansion", "a%p1%c|", {256}, "a"},
      {"a character 0 in the text ends the capability", std::string("a\0%p1%s", 7), {5}, "a"},
      {"a % at the end", "a%", {}, "a"},
      {"a %p at the end", "a%p", {}, "a"},
      {"a %' at the end", "a%'", {}, "a"},
      {"a %{ at the end", "%{12", {}, ""},
      {"a format at the end", "a%:-5", {}, "a"},
      {"%:+ as printf's sign, as the manual has it", "%p1%:+d", {5}, "+5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    EXPECT_EQ(params::Expand(c.capability, c.numbers), c.expanded);
  }
}

}  // namespace
