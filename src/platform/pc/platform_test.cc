// Tests of the platform's start-up: the command line and the adapter settings from the environment.
#include "platform/pc/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"
#include "platform/pc/ems.h"

namespace {

// Runs the whole of platform::Init on the headless back end under chosen environment variables,
// then looks at the state that it left in the services. A test sets its variables, calls Start,
// and reads the outcome from bios, dos, ems, display or headless. Start turns an end of the
// program into a plain exit code, so accepted and refused settings are checked alike. The
// environment is shared by the whole process, so the fixture clears the variables that its tests
// set both before and after each one.
class PlatformStart : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    unsetenv("VIEWER_ADAPTER");
    unsetenv("VIEWER_VIDEO_MODE");
    unsetenv("VIEWER_EMS");
    unsetenv("VIEWER_REPEAT");
    unsetenv("VIEWER_PRINTER");
    unsetenv("VIEWER_SECURE");
    unsetenv("VIEWER_MOUSE");
    unsetenv("VIEWER_CLIPBOARD");
    unsetenv("SUDO_UID");
    unsetenv("viewer_adapter");
  }
  // The same clearing serves as clean-up, so that a setting made by the last test does not reach
  // other tests of this process.
  void TearDown() override { SetUp(); }

  // platform::Init with the program name and one parameter; the exit code when it ends the program.
  static int Start(platform::Display display = platform::Display::kTaken) {
    char program[] = "bookview";
    char parameter[] = "12";
    char* argv[] = {program, parameter, nullptr};
    // On the headless back end an end of the program arrives as an exception, so a refused setting
    // unwinds out of Init to here instead of ending the test run.
    try {
      platform::Init(2, argv, display);
    } catch (const headless::ProgramEnded& end) {
      return end.exitCode;
    }
    // Init came back; -1 cannot be confused with the 1 that a refused setting gives.
    return -1;
  }
};

TEST_F(PlatformStart, KeepsTheCommandLineAndStartsAsAColourVga) {
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(dos::ParamCount(), 1);
  EXPECT_EQ(dos::ParamStr(0), "bookview");
  EXPECT_EQ(dos::ParamStr(1), "12");
  // With no adapter set, Init chooses between "vga" and "mda" by backend::HasColours, so this also
  // rests on the headless screen having colours.
  EXPECT_EQ(bios::ReadDisplayCombination().activeCode, 0x08);
  EXPECT_EQ(bios::VideoMode(), 3);
}

TEST_F(PlatformStart, TheEnvironmentPicksAdapterAndMode) {
  setenv("VIEWER_ADAPTER", "ega-mono", 1);
  ASSERT_EQ(Start(), -1);
  EXPECT_FALSE(bios::ReadDisplayCombination().confirmed);
  EXPECT_EQ(bios::ReadEgaInformation(0x10, 0xFFFF).bx >> 8, 1);
  // No mode is set yet, so this one is the adapter's own.
  EXPECT_EQ(bios::VideoMode(), 7);
  // The adapter setting is still in place; an explicit mode now overrides the adapter's own.
  // Starting twice in one test works because Init puts every service back to its start state.
  setenv("VIEWER_VIDEO_MODE", "19", 1);
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(bios::VideoMode(), 19);
}

TEST_F(PlatformStart, ExpandedMemoryIsPresentUnlessItsSettingIsZero) {
  ASSERT_EQ(Start(), -1);
  EXPECT_TRUE(ems::Present());
  setenv("VIEWER_EMS", "0", 1);
  ASSERT_EQ(Start(), -1);
  EXPECT_FALSE(ems::Present());
}

TEST_F(PlatformStart, RepeatIsOnOrOff) {
  // An empty value counts as not set and takes the default. Only acceptance is checked here, not
  // whether REP is then sent.
  for (const char* value : {"on", "off", ""}) {
    setenv("VIEWER_REPEAT", value, 1);
    EXPECT_EQ(Start(), -1) << value;
  }
}

// The mouse's reports are asked for only with on; the clipboard is off only with off.
TEST_F(PlatformStart, MouseIsOffAndTheClipboardOnUnlessSet) {
  const struct {
    const char* mouse;
    const char* clipboard;
    bool reported;
    // Null leaves the variable unset and "" sets it to nothing; ParseSwitch treats both as the
    // default, off for the mouse and on for the clipboard.
    bool copies;
  } cases[] = {{nullptr, nullptr, false, true}, {"on", "off", true, false}, {"off", "on", false, true}, {"", "", false, true}};
  for (const auto& c : cases) {
    c.mouse ? setenv("VIEWER_MOUSE", c.mouse, 1) : unsetenv("VIEWER_MOUSE");
    c.clipboard ? setenv("VIEWER_CLIPBOARD", c.clipboard, 1) : unsetenv("VIEWER_CLIPBOARD");
    ASSERT_EQ(Start(), -1);
    EXPECT_EQ(headless::MouseReported(), c.reported) << (c.mouse ? c.mouse : "not set");
    EXPECT_EQ(dos::ClipboardOn(), c.copies) << (c.clipboard ? c.clipboard : "not set");
  }
}

// The display is not taken before a setting is refused.
TEST_F(PlatformStart, SettingsThatMeanNothingEndTheStartBeforeTheDisplayIsTaken) {
  // The modes fail in different ways: "256" and "-1" are numbers outside 0..255, while "3x" stops
  // the parse before the end of the text. "command:" and "device:" name a kind of printer but no
  // target.
  for (const auto& [variable, value] : {std::pair{"VIEWER_ADAPTER", "hercules"},
                                        {"VIEWER_PRINTER", "command:"},
                                        {"VIEWER_PRINTER", "device:"},
                                        {"VIEWER_VIDEO_MODE", "256"},
                                        {"VIEWER_VIDEO_MODE", "3x"},
                                        {"VIEWER_VIDEO_MODE", "-1"},
                                        {"VIEWER_EMS", "1000"},
                                        {"VIEWER_EMS", "64M"},
                                        {"VIEWER_REPEAT", "no"},
                                        {"VIEWER_MOUSE", "1"},
                                        {"VIEWER_CLIPBOARD", "no"},
                                        {"VIEWER_SECURE", "yes"}}) {
    // Settings are checked in a fixed order and the first bad one ends the start, so a value left
    // from the case before could be reported in place of this one.
    SetUp();
    setenv(variable, value, 1);
    platform::display::held = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Start(), 1) << variable << "=" << value;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(value), std::string::npos);
    EXPECT_FALSE(platform::display::held) << variable << "=" << value;
  }
}

TEST_F(PlatformStart, ASettingSpelledInLowerCaseIsNotOurs) {
  // The value would be refused under the upper-case name, so a start that succeeds shows that this
  // spelling was not read.
  setenv("viewer_adapter", "hercules", 1);
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(bios::ReadDisplayCombination().activeCode, 0x08);
}

// For the document as text the display is left alone, the settings read all the same.
TEST_F(PlatformStart, LeavesTheDisplayWhenToldTo) {
  platform::display::held = false;
  ASSERT_EQ(Start(platform::Display::kLeft), -1);
  EXPECT_FALSE(platform::display::held);
  EXPECT_EQ(dos::ParamStr(1), "12");
  // A bad value is still refused here, because the settings are read before Init looks at whether
  // to take the display.
  setenv("VIEWER_EMS", "17", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Start(platform::Display::kLeft), 1);
  testing::internal::GetCapturedStderr();
}

struct SafeModeCase {
  const char* secure;  // VIEWER_SECURE; null: not set
  bool underSudo;
  bool raisedRights;
  bool safe;
};

// Safe mode from the setting, sudo and the rights the process runs with: a caller can turn it off
// under sudo, never with raised rights.
TEST_F(PlatformStart, SafeModeComesFromTheSettingSudoAndRaisedRights) {
  // For example, "0" under sudo gives false, since the text is neither "1" nor empty; the same "0"
  // with raised rights gives true, since those are enough by themselves.
  const SafeModeCase cases[] = {
      {nullptr, false, false, false}, {"", false, false, false},  {"0", false, false, false},
      {"1", false, false, true},      {nullptr, true, false, true}, {"", true, false, true},
      {"0", true, false, false},      {"1", true, false, true},     {nullptr, false, true, true},
      {"0", false, true, true},       {"0", true, true, true},      {"1", false, true, true},
  };
  for (const SafeModeCase& c : cases) {
    SetUp();
    if (c.secure != nullptr) setenv("VIEWER_SECURE", c.secure, 1);
    if (c.underSudo) setenv("SUDO_UID", "1000", 1);
    // Set in every case, false included, so that one case's rights do not carry over to the next.
    headless::SetRaisedRights(c.raisedRights);
    const std::string name = std::string("VIEWER_SECURE=") + (c.secure ? c.secure : "(not set)") +
                             (c.underSudo ? " under sudo" : "") + (c.raisedRights ? " with raised rights" : "");
    ASSERT_EQ(Start(), -1) << name;
    EXPECT_EQ(dos::SafeMode(), c.safe) << name;
  }
}

// In safe mode the services themselves start no program and make no file, whoever asks.
TEST_F(PlatformStart, InSafeModeNoProgramStartsAndNoFileIsMade) {
  setenv("VIEWER_SECURE", "1", 1);
  ASSERT_EQ(Start(), -1);
  EXPECT_EQ(dos::Execute("/bin/sh", "-c true"), dos::kAccessDenied);
  EXPECT_TRUE(headless::ExecutedPrograms().empty());
  int ioResult = 0;
  dos::FilePlace* place = dos::FindFilePlace("/tmp/safe-mode-test-file", ioResult);
  // Finding the place still succeeds in safe mode; the refusal comes only when the file is to be
  // made.
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(dos::CreateTempFile(place, ioResult), nullptr);
  EXPECT_EQ(ioResult, dos::kAccessDenied);
  // The refused creation leaves the place open, and the test still has to close it.
  dos::CloseFilePlace(place);
}

}  // namespace
