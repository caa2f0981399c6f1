// Tests of the command line's questions: the usage and the version on standard output, answered
// before anything else, unknown options refused, and every other command line left to start-up.
#include "app/usage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/help.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/environment.h"

namespace {

// Runs the question on a fresh platform (as before platform::Init: the display not yet shown) with
// the document titled "Résumé & Notes". The exit code when the program ended, else nothing.
std::optional<int> Ask(const std::vector<std::string>& args, const std::string& programFolder = "") {
  harness::UsePackage(harness::NumberedLines(3, "@title R\u00e9sum\u00e9 & Notes"));
  headless::Reset();
  headless::SetArgs(args);
  dos::programPath = "/opt/tools/bookview";
  dos::programFolder = programFolder;
  try {
    usage::AnswerCommandLineQuestion();
  } catch (const headless::ProgramEnded& end) {
    return end.exitCode;
  }
  return std::nullopt;
}

TEST(UsageTest, HelpNamesTheProgramItsDocumentTheSchemeTheSettingsAndTheKeys) {
  for (const char* option : {"--help", "-h"}) {
    EXPECT_EQ(Ask({option}), 0) << option;
    const std::string out = headless::StandardOutput();
    EXPECT_TRUE(out.starts_with("Usage: bookview [SCHEME]\n")) << out;
    EXPECT_NE(out.find("\"R\u00e9sum\u00e9 & Notes\""), std::string::npos) << "the title as UTF-8:\n" << out;
    EXPECT_NE(out.find("0 to 18"), std::string::npos) << out;
    for (const char* name :
         {"VIEWER_ADAPTER", "VIEWER_VIDEO_MODE", "VIEWER_PRINTER", "VIEWER_EMS", "VIEWER_REPEAT", "NO_COLOR"}) {
      EXPECT_NE(out.find("\n  " + std::string(name) + " "), std::string::npos) << name << " in:\n" << out;
    }
    EXPECT_NE(out.find("Keys to start with: "), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("Help: HELP.DOC in the current folder, then along PATH, then in\n  " +
                              help::FarFolders().back() + "\n  (no help text is written into this program)\n"))
        << out;
    // It fits an 80x24 terminal without a line wrapped or scrolled away.
    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 80u) << line;
    EXPECT_LT(count, 24);
  }
}

// Every place that help is looked for, in the order of the search: the folders after PATH (the
// program's own, the data folder beside it, the installed one), then the text written into the
// program, when it has one.
TEST(UsageTest, HelpNamesEveryPlaceThatHelpIsLookedForInOrder) {
  for (const bool written : {false, true}) {
    const auto slot = std::make_unique<document::HelpSlot>();
    slot->marker = written ? document::kFilledHelpSlotMarker : document::kEmptyHelpSlotMarker;
    help::builtInHelp = slot.get();
    EXPECT_EQ(Ask({"--help"}, "/opt/tools"), 0);
    const std::vector<std::string> folders = help::FarFolders();
    help::builtInHelp = nullptr;
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], "/opt/tools");
    EXPECT_TRUE(folders[1].starts_with("/opt/share/")) << folders[1];
    std::string places = "Help: HELP.DOC in the current folder, then along PATH, then in\n";
    for (const std::string& folder : folders) places += "  " + folder + "\n";
    places += written ? "  else the help text written into this program\n" : "  (no help text is written into this program)\n";
    const std::string out = headless::StandardOutput();
    EXPECT_TRUE(out.ends_with(places)) << out;
  }
}

// Three numbers joined by dots, as 1.0.0.
bool IsVersionNumber(std::string_view text) {
  int dots = 0;
  bool digitBefore = false;
  for (const char c : text) {
    if (c == '.' && digitBefore) {
      ++dots;
      digitBefore = false;
    } else if (c >= '0' && c <= '9') {
      digitBefore = true;
    } else {
      return false;
    }
  }
  return dots == 2 && digitBefore;
}

TEST(UsageTest, VersionIsTheProgramsNameAndAVersionNumber) {
  EXPECT_EQ(Ask({"--version"}), 0);
  const std::string out = headless::StandardOutput();
  ASSERT_TRUE(out.starts_with("bookview ") && out.ends_with("\n")) << out;
  EXPECT_TRUE(IsVersionNumber(std::string_view(out).substr(9, out.size() - 10))) << out;
}

// Two parameters are ignored as the scheme number's are; a number, out of range or not, and a word
// that is not an option are the scheme's too.
TEST(UsageTest, AnyOtherCommandLineIsLeftToStartUp) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"5"}, {"--help", "5"}, {"5", "--version"}, {"help"}, {" --help"}, {"-1"}, {"-1234567"}, {"19"},
           {"abc"}, {" -x"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ask(args), std::nullopt) << testing::PrintToString(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << testing::PrintToString(args);
    EXPECT_EQ(headless::StandardOutput(), "") << testing::PrintToString(args);
  }
}

struct UnknownOption {
  const char* name;
  std::vector<std::string> args;
  std::string option;
};

void PrintTo(const UnknownOption& c, std::ostream* out) { *out << c.name; }

class UnknownOptionTest : public testing::TestWithParam<UnknownOption> {};

// Options are spelt exactly; any parameter that begins with "-" and is neither a number nor a
// question is refused, wherever it stands, with the usage on standard error and exit code 2.
TEST_P(UnknownOptionTest, IsRefusedWithTheUsageOnStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ask(GetParam().args), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("bookview: unknown option '" + GetParam().option + "'\nUsage: bookview [SCHEME]\n"))
      << err;
  EXPECT_NE(err.find("Help: HELP.DOC"), std::string::npos) << err;
  EXPECT_EQ(headless::StandardOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Words, UnknownOptionTest,
                         testing::Values(UnknownOption{"Letter", {"-x"}, "-x"},
                                         UnknownOption{"HelpInCapitals", {"--HELP"}, "--HELP"},
                                         UnknownOption{"ShortHelpInCapitals", {"-H"}, "-H"},
                                         UnknownOption{"TwoMinuses", {"--"}, "--"}, UnknownOption{"OneMinus", {"-"}, "-"},
                                         UnknownOption{"NumberAndLetter", {"-5x"}, "-5x"},
                                         UnknownOption{"VersionWithValue", {"--version=2"}, "--version=2"},
                                         UnknownOption{"AfterANumber", {"5", "--bogus"}, "--bogus"},
                                         UnknownOption{"AfterAQuestion", {"--help", "-q"}, "-q"},
                                         UnknownOption{"DumpInCapitals", {"--DUMP"}, "--DUMP"},
                                         UnknownOption{"SectionsMisspelt", {"--sectoins"}, "--sectoins"},
                                         UnknownOption{"AfterDump", {"--dump", "-q"}, "-q"},
                                         UnknownOption{"AfterASectionsWord", {"--section", "2", "-q"}, "-q"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text's options are no questions: they are left for the text, the word after --section too,
// whatever it is.
TEST(UsageTest, TheTextsOptionsAreLeftForTheText) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--dump"}, {"--sections"}, {"--section", "2"}, {"--section=Keys"}, {"--section", "-x"}, {"--dump", "5"},
           {"--section", "--help"}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ask(args), std::nullopt) << testing::PrintToString(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << testing::PrintToString(args);
  }
}

TEST(UsageTest, ASectionOptionWithoutItsWordIsRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ask({"--dump", "--section"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("bookview: option '--section' needs a section's number or title\nUsage: bookview")) << err;
}

// The text instead of the viewer: asked for, or where no display can be had, whatever else the
// command line says.
TEST(UsageTest, TheTextIsWantedWhenAskedForOrWithoutADisplay) {
  struct Case {
    std::vector<std::string> args;
    bool displayAtHand;
    bool wanted;
  };
  const Case cases[] = {{{}, true, false},          {{"5"}, true, false},          {{}, false, true},
                        {{"5"}, false, true},       {{"--dump"}, true, true},      {{"--sections"}, true, true},
                        {{"--section", "x"}, true, true}, {{"--section=-1"}, true, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(Ask(c.args), std::nullopt);
    headless::SetDisplayAtHand(c.displayAtHand);
    EXPECT_EQ(usage::TextWanted(), c.wanted) << testing::PrintToString(c.args) << " display " << c.displayAtHand;
  }
}

struct TextCase {
  const char* name;
  std::string source;
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  std::string err;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class WrittenText : public testing::TestWithParam<TextCase> {};

// What goes to standard output and standard error, and how the program ends.
TEST_P(WrittenText, IsWhatTheCommandLineAskedFor) {
  const TextCase& c = GetParam();
  harness::UsePackage(c.source);
  headless::Reset();
  headless::SetArgs(c.args);
  dos::programPath = "/opt/tools/bookview";
  testing::internal::CaptureStderr();
  try {
    usage::WriteText();
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, c.exitCode);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  EXPECT_EQ(headless::StandardOutput(), c.out);
}

const std::string kTwoSections = "@text\nFirst\n@section One\nA\n@section Two\nB\nC\n";
const std::string kNoSections = "@text\nA\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrittenText,
    testing::Values(TextCase{"NothingAsked", kTwoSections, {}, 0, "First\nA\nB\nC\n", ""},
                    TextCase{"Dump", kTwoSections, {"--dump"}, 0, "First\nA\nB\nC\n", ""},
                    TextCase{"SectionByTitle", kTwoSections, {"--section", "two"}, 0, "B\nC\n", ""},
                    TextCase{"SectionByNumber", kTwoSections, {"--dump", "--section=1"}, 0, "A\n", ""},
                    TextCase{"Sections", kTwoSections, {"--sections"}, 0, " 1  One\n 2  Two\n", ""},
                    TextCase{"SectionsBeforeTheText", kTwoSections, {"--section", "1", "--sections"}, 0,
                             " 1  One\n 2  Two\n", ""},
                    TextCase{"UnknownSection", kTwoSections, {"--section", "Three"}, 2, "",
                             "bookview: no section 'Three'; the sections are:\n 1  One\n 2  Two\n"},
                    TextCase{"SectionNumberTooHigh", kTwoSections, {"--section=3"}, 2, "",
                             "bookview: no section '3'; the sections are:\n 1  One\n 2  Two\n"},
                    TextCase{"NoSectionsToName", kNoSections, {"--section", "1"}, 2, "",
                             "bookview: no section '1'; this document has no sections\n"},
                    TextCase{"NoSectionsToList", kNoSections, {"--sections"}, 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
