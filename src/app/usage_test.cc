// Tests of the command line's questions: the usage and the version on standard output, answered
// before anything else, and every other command line left to start-up.
#include "app/usage.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "platform/dos.h"
#include "platform/environment.h"
#include "platform/headless.h"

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
    for (const char* name : {"VIEWER_ADAPTER", "VIEWER_VIDEO_MODE", "VIEWER_PRINTER", "VIEWER_EMS", "NO_COLOR"}) {
      EXPECT_NE(out.find("\n  " + std::string(name) + " "), std::string::npos) << name << " in:\n" << out;
    }
    EXPECT_NE(out.find("Keys to start with: "), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("Help: HELP.DOC in the current folder, then along PATH\n")) << out;
    // It fits an 80x24 terminal without a line wrapped or scrolled away.
    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 80u) << line;
    EXPECT_LT(count, 24);
  }
}

TEST(UsageTest, HelpNamesTheProgramsFolderAsTheHelpFilesLastPlace) {
  EXPECT_EQ(Ask({"--help"}, "/opt/tools"), 0);
  EXPECT_TRUE(headless::StandardOutput().ends_with("along PATH, then in\n  /opt/tools\n"))
      << headless::StandardOutput();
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

// Two parameters are ignored as the scheme number's are, and options are spelt exactly.
TEST(UsageTest, AnyOtherCommandLineIsLeftToStartUp) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"5"}, {"--help", "5"}, {"5", "--version"}, {"--HELP"}, {"-H"}, {"--"}, {"help"}, {" --help"}}) {
    EXPECT_EQ(Ask(args), std::nullopt) << testing::PrintToString(args);
    EXPECT_EQ(headless::StandardOutput(), "") << testing::PrintToString(args);
  }
}

}  // namespace
