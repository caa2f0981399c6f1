// Tests of how terminal descriptions are read and their capabilities written.
#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/terminal/terminal_testing.h"

namespace {

namespace output = platform::terminal::output;

// Takes the adder as a pointer, so it fits functions whose two arguments are plain ints, such as
// AddCursorAddress. The bytes are copied into a string because View points into the local piece,
// which is gone after the return. A refused add is recorded as a failure, but the bytes are still
// returned.
std::string Built(bool (*add)(output::Piece&, int, int), int a, int b) {
  output::Piece piece;
  EXPECT_TRUE(add(piece, a, b));
  return std::string(piece.View());
}

// Separate from Built because Add takes a Param, and a function with an enum parameter does not
// convert to Built's pointer type.
std::string WithNumber(output::Param capability, int number) {
  output::Piece piece;
  EXPECT_TRUE(output::Add(piece, capability, number));
  return std::string(piece.View());
}

// PutScrollRegion writes to the shared buffer, not to a piece; Init empties it first, so that the
// result holds this region's bytes alone.
std::string Scrolling(int top, int bottom, bool wholeScreen) {
  output::Init();
  output::PutScrollRegion(top, bottom, wholeScreen);
  return output::bytes;
}

TEST(TerminalOutput, EcmaFormsAreWrittenInTheirShortestForm) {
  ASSERT_TRUE(terminal_testing::LoadDescription("xterm-256color"));
  EXPECT_EQ(Built(output::AddCursorAddress, 0, 0), "\x1b[H");
  // Row 23 counts from 0 and is sent as 24; column 0 would be sent as 1, the default, and is left
  // out.
  EXPECT_EQ(Built(output::AddCursorAddress, 23, 0), "\x1b[24H");
  EXPECT_EQ(Built(output::AddCursorAddress, 23, 4), "\x1b[24;5H");
  // A default row is still written when a column follows it.
  EXPECT_EQ(Built(output::AddCursorAddress, 0, 79), "\x1b[1;80H");
  EXPECT_EQ(WithNumber(output::kColumn, 0), "\x1b[G");
  EXPECT_EQ(WithNumber(output::kColumn, 9), "\x1b[10G");
  EXPECT_EQ(WithNumber(output::kCursorRightBy, 1), "\x1b[C");
  EXPECT_EQ(WithNumber(output::kCursorRightBy, 12), "\x1b[12C");
  EXPECT_EQ(WithNumber(output::kScrollForwardBy, 1), "\x1b[S");
  EXPECT_EQ(WithNumber(output::kCursorShape, 4), "\x1b[4 q");  // not ECMA's form: through terminfo
  EXPECT_EQ(Scrolling(1, 23, false), "\x1b[2;24r");
  // With wholeScreen both numbers are dropped, leaving the terminal's defaults.
  EXPECT_EQ(Scrolling(0, 24, true), "\x1b[r");
  // The buffer still holds the scroll region's bytes from the line before.
  output::Init();
  output::PutRepeat(7);
  EXPECT_EQ(output::bytes, "\x1b[7b");
  EXPECT_EQ(output::RepeatLength(7), 4);
}

// The lengths that moves are weighed by are those of the bytes built, in the ECMA-48 forms and in
// the forms that only terminfo's interpreter writes (a 1 for the default, padding, other orders).
TEST(TerminalOutput, LengthsAreThoseOfTheBytesBuilt) {
  for (const char* type : {"xterm-256color", "screen", "linux", "vt100", "vt52"}) {
    if (!terminal_testing::LoadDescription(type)) continue;
    SCOPED_TRACE(type);
    // With an offset of 1, 9 becomes 10 and 99 becomes 100, so a length counted before the offset
    // is added would be one byte short. The negative numbers add a minus sign to be counted.
    for (const int number : {0, 1, 2, 8, 9, 10, 98, 99, 100, 131, 199, 1000, -1, -10}) {
      for (int capability = 0; capability < output::kParamCount; ++capability) {
        const auto param = static_cast<output::Param>(capability);
        output::Piece piece;
        // A refused add becomes -1, the value by which Length says that the capability cannot be
        // used.
        const int built = output::Add(piece, param, number) ? piece.length : -1;
        EXPECT_EQ(output::Length(param, number), built) << capability << " " << number;
      }
      output::Piece address;
      // The column varies with the number: 99 gives 79 - 19 = 60, and -1 gives 80, as the
      // remainder keeps its sign.
      output::AddCursorAddress(address, number, 79 - number % 80);
      EXPECT_EQ(output::CursorAddressLength(number, 79 - number % 80), address.length) << number;
    }
    for (int capability = 0; capability < output::kPlainCount; ++capability) {
      const auto plain = static_cast<output::Plain>(capability);
      output::Piece piece;
      // Three copies can exceed the 96 bytes of a piece, from 33 bytes a copy; AddTimes then
      // returns false, and TimesLength has to give -1 as well.
      const int built = output::AddTimes(piece, plain, 3) ? piece.length : -1;
      EXPECT_EQ(output::TimesLength(plain, 3), built) << capability;
    }
  }
}

TEST(TerminalOutput, DescriptionsAreReadAsTheTerminalsDiffer) {
  const struct {
    const char* type;
    int colours;
    bool repeat, backgroundErase, hidesCursor, scrollsByNumber;
    const char* resetSequence;
    const char* boldParameter;
    const char* brightRedParameter;  // colour 9, or empty where there is none
  } cases[] = {
      {"xterm-256color", 256, true, true, true, true, "\x1b(B\x1b[m", "1", "91"},
      {"xterm", 8, true, true, true, true, "\x1b(B\x1b[m", "1", ""},
      {"linux", 8, false, true, true, false, "\x1b[m\x0f", "1", ""},
      {"screen", 8, false, false, true, true, "\x1b[m\x0f", "1", ""},
      {"vt100", 0, false, false, false, false, "\x1b[m\x0f", "1", ""},  // padding taken out
      {terminal_testing::kBuiltIn, 16, false, false, true, true, "\x1b(B\x1b[m", "1", "91"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::LoadDescription(c.type)) << c.type;
    const output::Capabilities& caps = output::caps;
    EXPECT_EQ(caps.colours, c.colours) << c.type;
    EXPECT_EQ(caps.repeat, c.repeat) << c.type;
    EXPECT_EQ(caps.backgroundErase, c.backgroundErase) << c.type;
    EXPECT_EQ(output::Has(output::kHideCursor), c.hidesCursor) << c.type;
    EXPECT_EQ(output::Has(output::kScrollForwardBy), c.scrollsByNumber) << c.type;
    EXPECT_TRUE(caps.autoMargins && caps.lateWrap) << c.type;
    EXPECT_TRUE(caps.cursorAddressForm.plain) << c.type;
    EXPECT_EQ(caps.reset.sequence, c.resetSequence) << c.type;
    // Unlike other renditions, the reset has both fields set: the whole sgr0 as its sequence, and
    // the 0 that can be combined with other SGR parameters.
    EXPECT_EQ(caps.reset.parameter, "0") << c.type;
    EXPECT_EQ(caps.bold.parameter, c.boldParameter) << c.type;
    EXPECT_EQ(output::Foreground(9).parameter, c.brightRedParameter) << c.type;
    // "$<" opens terminfo's padding notes, which would show up as text if they were sent.
    EXPECT_EQ(caps.cursorAddress.find("$<"), std::string::npos) << c.type;
  }
}

// The reverse screen that a program may leave is turned off where the entry shows DEC's private
// modes: in its visual bell (xterm, linux) or in its other capabilities (screen, tmux, a VT100's
// keypad); not on a terminal whose description sets none.
TEST(TerminalOutput, DecPrivateModesAreToldFromTheDescription) {
  for (const auto& [type, decModes] :
       {std::pair{"xterm-256color", true}, std::pair{"linux", true}, std::pair{"screen", true},
        std::pair{"tmux-256color", true}, std::pair{"vt100", true}, std::pair{terminal_testing::kBuiltIn, true},
        std::pair{"ansi", false}, std::pair{"sun", false}}) {
    ASSERT_TRUE(terminal_testing::LoadDescription(type)) << type;
    EXPECT_EQ(output::caps.decPrivateModes, decModes) << type;
  }
}

TEST(TerminalOutput, EightColoursAreAnsiColourNumbers) {
  ASSERT_TRUE(terminal_testing::LoadDescription("linux"));
  // Foreground parameters are 30 plus the colour and background ones 40 plus it: 1 gives 31, 4
  // gives 44.
  EXPECT_EQ(output::Foreground(1).parameter, "31");
  EXPECT_EQ(output::Background(4).parameter, "44");
  // Eight colours are numbered 0 to 7, so 8 is the first with neither a parameter nor a sequence.
  EXPECT_FALSE(output::Has(output::Foreground(8)));
}

// Multiplexers that pass for an xterm: tmux repeats ASCII characters, GNU screen none.
TEST(TerminalOutput, RepeatIsLimitedInsideMultiplexers) {
  const struct {
    const char* variable;
    bool repeat;
  } cases[] = {{"TMUX", true}, {"STY", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(terminal_testing::LoadDescription("xterm-256color"));
    setenv(c.variable, "1", 1);
    // The description is read again because caps.repeat is settled during Load, so the variable
    // has to be set before the call.
    ASSERT_EQ(output::Load("xterm-256color"), output::Description::kRead);
    // Removed before the next case, which would otherwise run with both variables set.
    unsetenv(c.variable);
    EXPECT_EQ(output::caps.repeat, c.repeat) << c.variable;
  }
}

TEST(TerminalOutput, UnknownTypesAndTypesWithoutCursorAddressingAreToldApart) {
  // Load is called directly here, as its result tells the two refusals apart: no entry at all, or
  // an entry without cursor addressing.
  EXPECT_EQ(output::Load("no-such-terminal-type"), output::Description::kUnknown);
  EXPECT_EQ(output::Load("dumb"), output::Description::kNoCursorAddressing);
}

}  // namespace
