// The usage and the version, answered on standard output without a terminal; an unknown option,
// refused with the usage on standard error; and the document's text, written where it is asked for
// or where no terminal can show the viewer.
#include "app/usage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dump.h"
#include "commands/help.h"
#include "document/package.h"
#include "platform/cp437.h"
#include "platform/pc/dos.h"
#include "platform/pc/platform.h"
#include "view/schemes.h"

namespace usage {

namespace {

constexpr std::string_view kVersion = VIEWER_VERSION;
constexpr int kCommandLineFaultExitCode = 2;

constexpr std::string_view kDumpOption = "--dump";
constexpr std::string_view kSectionOption = "--section";
constexpr std::string_view kSectionsOption = "--sections";

constexpr std::string_view kOptionsAndSettings =
    "  --dump       the text, as a pipe gets it (--section N|TITLE: one section)\n"
    "  --sections   the sections;  -h, --help   this text;  --version   the version\n"
    "Settings, from the environment:\n"
    "  VIEWER_ADAPTER     vga, vga-mono, mcga, mcga-mono, ega, ega-mono, cga, mda,\n"
    "                     none, unknown (vga on a colour terminal, else mda)\n"
    "  VIEWER_VIDEO_MODE  3 colour text (the default), 7 monochrome, 2 black-white\n"
    "  VIEWER_PRINTER     device:PATH, command:PROGRAM ARGUMENTS or file:PATH\n"
    "  VIEWER_EMS         expanded memory in KB: 0 or a multiple of 16 up to 32768\n"
    "  VIEWER_REPEAT      off: runs of a character sent whole, not with REP (on)\n"
    "  VIEWER_MOUSE       on: clicks and the wheel reported by the terminal (off)\n"
    "  VIEWER_CLIPBOARD   off: C copies nothing to the terminal's clipboard (on)\n"
    "  VIEWER_SECURE      1 safe mode: no programs, no files written; on under sudo\n"
    "  NO_COLOR           any value: monochrome;  VIEWER_LINKS=off: no hyperlinks\n";

constexpr std::string_view kFirstKeys =
    "Keys to start with: PgDn, PgUp, Down and Up move; F or / finds, R or n again;\n"
    "  M or Esc the section menu; H, ? or F1 help; Q quits.\n";

// The title's code page 437 characters as the terminal shows them.
std::string TitleText() {
  std::string text;
  for (const char c : document::PackageTitle(document::builtInPackage)) {
    // The cast keeps bytes from 128 up positive where char is signed: é is 0x82, which would
    // otherwise arrive as a negative number.
    text += cp437::ToUtf8(static_cast<uint8_t>(c));
  }
  return text;
}

// Every place that help is looked for, in order.
std::string HelpPlacesText() {
  std::string text = "Help: " + std::string(document::kHelpFileName) + " in the current folder, then along PATH, then in\n";
  for (const std::string& folder : help::FarFolders()) text += "  " + folder + "\n";
  return text + (help::WrittenText() ? "  else the help text written into this program\n"
                                     : "  (no help text is written into this program)\n");
}

std::string UsageText() {
  const std::string lastScheme = std::to_string(schemes::kSchemeCount - 1);
  return "Usage: " + dos::ProgramName() + " [SCHEME]\n" + "Shows \"" + TitleText() + "\" in this terminal.\n" +
         "  SCHEME       a colour scheme 0 to " + lastScheme + " in place of the document's own\n" +
         std::string(kOptionsAndSettings) + std::string(kFirstKeys) + HelpPlacesText();
}

std::string VersionText() { return dos::ProgramName() + " " + std::string(kVersion) + "\n"; }

struct Question {
  std::string_view argument;
  std::string (*answer)();
};
constexpr std::array kQuestions{Question{"--help", UsageText}, Question{"-h", UsageText},
                                Question{"--version", VersionText}};

// A minus and digits: a scheme number, if out of range, and no option.
bool IsNegativeNumber(std::string_view word) {
  return word.size() > 1 && word.front() == '-' &&
         std::ranges::all_of(word.substr(1), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsUnknownOption(std::string_view word) {
  return word.starts_with('-') && !IsNegativeNumber(word) &&
         std::ranges::find(kQuestions, word, &Question::argument) == kQuestions.end();
}

// What the command line asks of the text: the text (--dump, or --section with its word), the list
// of the sections (--sections); or the fault of the first word that is wrong.
struct TextRequest {
  bool text = false;
  bool sectionList = false;
  std::optional<std::string> section;  // the number or the start of a title
  std::string fault;
};

TextRequest ReadTextRequest() {
  TextRequest request;
  const std::string sectionJoined = std::string(kSectionOption) + "=";
  for (int i = 1; i <= dos::ParamCount() && request.fault.empty(); ++i) {
    const std::string word = dos::ParamStr(i);
    if (word == kDumpOption) {
      request.text = true;
    } else if (word == kSectionsOption) {
      request.sectionList = true;
    } else if (word.starts_with(sectionJoined)) {
      request.text = true;
      request.section = word.substr(sectionJoined.size());
    } else if (word == kSectionOption && i < dos::ParamCount()) {
      request.text = true;
      request.section = dos::ParamStr(++i);
    } else if (word == kSectionOption) {
      request.fault = "option '" + word + "' needs a section's number or title";
    } else if (IsUnknownOption(word)) {
      request.fault = "unknown option '" + word + "'";
    }
  }
  return request;
}

// Ends the program with the message on standard error and exit code 2.
[[noreturn]] void RefuseCommandLine(const std::string& message) {
  std::fputs((dos::ProgramName() + ": " + message).c_str(), stderr);
  std::fflush(stderr);
  dos::Terminate(kCommandLineFaultExitCode);
}

[[noreturn]] void RefuseSection(const std::string& word) {
  const std::string sections = dump::SectionList();
  RefuseCommandLine("no section '" + word + "'" +
                    (sections.empty() ? "; this document has no sections\n" : "; the sections are:\n" + sections));
}

}  // namespace

void AnswerCommandLineQuestion() {
  const std::string fault = ReadTextRequest().fault;
  if (!fault.empty()) RefuseCommandLine(fault + "\n" + UsageText());
  if (dos::ParamCount() != 1) return;
  const std::string argument = dos::ParamStr(1);
  const auto found = std::ranges::find(kQuestions, argument, &Question::argument);
  if (found == kQuestions.end()) return;
  dos::WriteStandardOutput(found->answer());
  dos::Terminate(0);
}

bool TextWanted() {
  const TextRequest request = ReadTextRequest();
  return request.text || request.sectionList || !platform::DisplayAtHand();
}

void WriteText() {
  document::AttachPackage(document::builtInPackage);
  const TextRequest request = ReadTextRequest();
  if (request.sectionList) {
    dos::WriteText(dump::SectionList());
  } else if (!request.section) {
    dump::WriteLines(1, document::LineCount());
  } else if (const int k = dump::FindSection(*request.section); k > 0) {
    dump::WriteSection(k);
  } else {
    RefuseSection(*request.section);
  }
  dos::Terminate(0);
}

}  // namespace usage
