// The usage and the version, answered on standard output without a terminal.
#include "app/usage.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "commands/help.h"
#include "document/package.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "view/schemes.h"

namespace usage {

namespace {

constexpr std::string_view kVersion = VIEWER_VERSION;

constexpr std::string_view kOptionsAndSettings =
    "  -h, --help   this text;   --version   the version\n"
    "Settings, from the environment:\n"
    "  VIEWER_ADAPTER     vga, vga-mono, mcga, mcga-mono, ega, ega-mono, cga, mda,\n"
    "                     none, unknown (vga on a colour terminal, else mda)\n"
    "  VIEWER_VIDEO_MODE  3 colour text (the default), 7 monochrome, 2 black-white\n"
    "  VIEWER_PRINTER     device:PATH, command:PROGRAM ARGUMENTS or file:PATH\n"
    "  VIEWER_EMS         expanded memory in KB: 0 or a multiple of 16 up to 32768\n"
    "  NO_COLOR           any value: the monochrome reading\n";

constexpr std::string_view kFirstKeys =
    "Keys to start with: PgDn, PgUp, Down and Up move; F or / finds, R or n again;\n"
    "  M or Esc the section menu; H, ? or F1 help; Q quits.\n";

// The title's code page 437 characters as the terminal shows them.
std::string TitleText() {
  std::string text;
  for (const char c : document::PackageTitle(document::builtInPackage)) {
    text += cp437::ToUtf8(static_cast<uint8_t>(c));
  }
  return text;
}

std::string HelpFileText() {
  std::string text = "Help: " + std::string(document::kHelpFileName) + " in the current folder, then along PATH";
  const std::string programFolder = dos::ProgramFolder();
  if (!programFolder.empty()) text += ", then in\n  " + programFolder;
  return text + "\n";
}

std::string UsageText() {
  const std::string lastScheme = std::to_string(schemes::kSchemeCount - 1);
  return "Usage: " + dos::ProgramName() + " [SCHEME]\n" + "Shows \"" + TitleText() + "\" in this terminal.\n" +
         "  SCHEME       a colour scheme 0 to " + lastScheme + " in place of the document's own\n" +
         std::string(kOptionsAndSettings) + std::string(kFirstKeys) + HelpFileText();
}

std::string VersionText() { return dos::ProgramName() + " " + std::string(kVersion) + "\n"; }

struct Question {
  std::string_view argument;
  std::string (*answer)();
};
constexpr std::array kQuestions{Question{"--help", UsageText}, Question{"-h", UsageText},
                                Question{"--version", VersionText}};

}  // namespace

void AnswerCommandLineQuestion() {
  if (dos::ParamCount() != 1) return;
  const std::string argument = dos::ParamStr(1);
  const auto found = std::ranges::find(kQuestions, argument, &Question::argument);
  if (found == kQuestions.end()) return;
  dos::WriteStandardOutput(found->answer());
  dos::Terminate(0);
}

}  // namespace usage
