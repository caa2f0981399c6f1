// Tests of key reading, upper-casing, the line editor and the prompted line.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace {

using headless::AttrAt;

// Pushes a key script: characters stand for themselves, and <Name> for a named key.
void PushKeys(std::string_view script) {
  // A positive value is a scan code; a negative one is an ordinary key's character negated, so one
  // table serves both kinds.
  static constexpr std::array<std::pair<std::string_view, int>, 11> kNamed{{
      {"Home", input::kHome},
      {"End", input::kEnd},
      {"Left", input::kLeft},
      {"Right", input::kRight},
      {"Up", input::kUp},
      {"Down", input::kDown},
      {"Ins", input::kIns},
      {"Del", input::kDel},
      {"BS", -8},
      {"Esc", -27},
      {"Enter", -13},
  }};
  while (!script.empty()) {
    const std::size_t close = script.find('>');
    // A bracket opens a name only if a '>' follows and the table knows the name; otherwise '<' is
    // pushed as a plain character. For "<Up>" close is 3, so the name is the 2 characters after
    // the bracket and 4 are removed.
    if (script.front() == '<' && close != std::string_view::npos) {
      const std::string_view name = script.substr(1, close - 1);
      const auto* named = std::find_if(kNamed.begin(), kNamed.end(), [name](const auto& n) { return n.first == name; });
      if (named != kNamed.end()) {
        if (named->second < 0) {
          headless::PushKey(static_cast<uint8_t>(-named->second));
        } else {
          headless::PushExtended(static_cast<uint8_t>(named->second));
        }
        script.remove_prefix(close + 1);
        continue;
      }
    }
    headless::PushKey(static_cast<uint8_t>(script.front()));
    script.remove_prefix(1);
  }
}

TEST(ReadKeyCode, GivesCharactersAndScanCodesWithTheFlag) {
  harness::StartClean();
  // H and Up arrive as the same byte, 48h, so the flag alone tells them apart. The fourth read
  // finds the script empty, which the headless host reports by throwing.
  PushKeys("H<Up>\x1B");
  EXPECT_EQ(input::ReadKeyCode(), 'H');
  EXPECT_FALSE(input::state.extendedKey);
  EXPECT_EQ(input::ReadKeyCode(), input::kUp);
  EXPECT_TRUE(input::state.extendedKey);
  EXPECT_EQ(input::ReadKeyCode(), 27);
  EXPECT_FALSE(input::state.extendedKey);
  EXPECT_THROW(input::ReadKeyCode(), headless::ScriptEnded);
}

TEST(UpperCase, ChangesOnlyAToZ) {
  EXPECT_EQ(input::UpperCase("abc xyz 09 {|}~ AZ"), "ABC XYZ 09 {|}~ AZ");
  // Bytes above 7Fh stay as they are, and so do the neighbours of the letter ranges: the backquote
  // just before a, @ just before A and [ just after Z.
  EXPECT_EQ(input::UpperCase("\x84\x81\xE1`@[" ), "\x84\x81\xE1`@[");
  EXPECT_EQ(input::UpperCase(""), "");
}

// The field of every editor case starts at column 11 of row 5, so the cursor column is 10 + pos.
constexpr int kFieldCol = 11;
constexpr int kFieldRow = 5;

struct EditCase {
  const char* initial;
  uint16_t maxLen;
  bool insert;
  const char* keys;
  const char* text;    // the result
  uint8_t key;         // the key that ended the edit
  bool extended;
  int cursorCol;       // where the cursor is left
  const char* field;   // the cells of the field, maxLen of them, after the edit
};

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLineTest, EndsWithTheTextKeyCursorAndField) {
  const EditCase& c = GetParam();
  harness::StartClean();
  // Set after StartClean, which leaves insert mode on.
  input::state.insertMode = c.insert;
  PushKeys(c.keys);
  uint8_t key = 0;
  const std::string text = input::EditLine(kFieldCol, kFieldRow, c.maxLen, c.initial, key);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(input::state.extendedKey, c.extended);
  EXPECT_EQ(dos::WhereX(), c.cursorCol);
  EXPECT_EQ(dos::WhereY(), kFieldRow);
  // Screen columns count from 1 and the string from 0, hence the - 1.
  EXPECT_EQ(headless::RowText(kFieldRow).substr(kFieldCol - 1, c.maxLen), c.field);
  // An edit that ended too early would leave keys of the script unread.
  EXPECT_EQ(headless::PendingKeys(), 0);
  EXPECT_EQ(bios::ReadCursor().startLine, 6);  // left visible, as an underline
  EXPECT_EQ(bios::ReadCursor().endLine, 7);
}

// The cursor column is 10 + pos except after Esc, where Restore leaves it behind the padded field:
// 11 + 10 = 21. A full field starts with pos at 6 of 5, so in the "<Ins>x" case the x is refused
// and the cursor stays at 16; after <End> pos is 5 and overwriting replaces the e. With no cells
// pos 1 is already too far, so nothing is taken. The literal with \x80 is split because the c
// after it would otherwise be read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLineTest,
    ::testing::Values(
        // The first typed character replaces the proposal; other first keys keep it.
        EditCase{"old", 10, true, "abc<Enter>", "abc", 13, false, 14, "abc       "},
        EditCase{"oldtext", 10, true, "x<Enter>", "x", 13, false, 12, "x         "},
        EditCase{"old", 10, true, "<End>x<Enter>", "oldx", 13, false, 15, "oldx      "},
        EditCase{"old", 10, true, "<Right>x<Enter>", "oldx", 13, false, 15, "oldx      "},
        EditCase{"old", 10, true, "<BS><Enter>", "ol", 13, false, 13, "ol        "},
        EditCase{"old", 10, true, "<Enter>", "old", 13, false, 14, "old       "},
        // Insert and overwrite at the field's end.
        EditCase{"", 5, true, "abcdef<Enter>", "abcde", 13, false, 15, "abcde"},
        EditCase{"", 5, false, "abcdef<Enter>", "abcdf", 13, false, 15, "abcdf"},
        EditCase{"abcde", 5, true, "<Home>x<Enter>", "abcde", 13, false, 11, "abcde"},
        EditCase{"abcde", 5, false, "<End>x<Enter>", "abcdx", 13, false, 15, "abcdx"},
        EditCase{"abcde", 5, true, "<End>x<Enter>", "abcde", 13, false, 15, "abcde"},
        EditCase{"abcde", 5, true, "<Ins>x<Enter>", "abcde", 13, false, 16, "abcde"},
        EditCase{"abc", 10, true, "<Home>x<Enter>", "xabc", 13, false, 12, "xabc      "},
        EditCase{"abc", 10, false, "<Home>x<Enter>", "xbc", 13, false, 12, "xbc       "},
        EditCase{"abc", 10, true, "<Home><Ins>x<Enter>", "xbc", 13, false, 12, "xbc       "},
        EditCase{"abc", 10, true, "<Home><Right>xy<Enter>", "axybc", 13, false, 14, "axybc     "},
        // Deleting.
        EditCase{"abc", 10, true, "<Home><Del><Enter>", "bc", 13, false, 11, "bc        "},
        EditCase{"abc", 10, true, "<Del><Enter>", "abc", 13, false, 14, "abc       "},
        EditCase{"abc", 10, true, "<Left><Left><BS><Enter>", "bc", 13, false, 11, "bc        "},
        EditCase{"abc", 10, true, "<Home><BS><Enter>", "abc", 13, false, 11, "abc       "},
        // Movement stops at 1, at length + 1 and at maxLen.
        EditCase{"abc", 10, true, "<Left><Left><Left><Left><Enter>", "abc", 13, false, 11, "abc       "},
        EditCase{"abc", 10, true, "<Home><Right><Right><Right><Right><Enter>", "abc", 13, false, 14, "abc       "},
        EditCase{"abcde", 5, true, "<Home><Right><Right><Right><Right><Right><Enter>", "abcde", 13, false, 15, "abcde"},
        EditCase{"abcde", 5, true, "<End><Enter>", "abcde", 13, false, 15, "abcde"},
        // Esc gives back the initial text and wipes what the edits left.
        EditCase{"abc", 10, true, "<End>defgh<Esc>", "abc", 27, false, 21, "abc       "},
        EditCase{"abc", 10, true, "xyzxyzxyz<Esc>", "abc", 27, false, 21, "abc       "},
        // Up and Down end the edit as extended keys only.
        EditCase{"", 10, true, "HP<Up>", "HP", input::kUp, true, 13, "HP        "},
        EditCase{"", 10, true, "<Down>", "", input::kDown, true, 11, "          "},
        // What cannot be typed.
        EditCase{"", 10, true, "a~b\x80" "c\x7F\x09<Enter>", "abc", 13, false, 14, "abc       "},
        EditCase{"", 0, true, "abc<Left><Enter>", "", 13, false, 11, ""},
        EditCase{"", 0, true, "<End>abc<Enter>", "", 13, false, 11, ""},
        EditCase{"", 0, false, "<End>abc<Enter>", "", 13, false, 11, ""},
        // A proposal longer than the field is cut to it.
        EditCase{"abcdefgh", 5, true, "<Enter>", "abcde", 13, false, 16, "abcde"}));

TEST(EditLine, InsertModeCarriesOverToTheNextEdit) {
  harness::StartClean();
  EXPECT_TRUE(input::state.insertMode);
  PushKeys("<Ins><Enter>");
  uint8_t key = 0;
  input::EditLine(1, 1, 10, "", key);
  EXPECT_FALSE(input::state.insertMode);
  // Home comes first so that the proposal is kept; x then replaces the a. Had insert mode come
  // back on, the result would be "xabc".
  PushKeys("<Home>x<Enter>");
  EXPECT_EQ(input::EditLine(1, 1, 10, "abc", key), "xbc");
}

TEST(PromptLine, ColoursThePromptAndFieldWhileEditingAndTheCallersAfter) {
  harness::StartClean();
  dos::SetTextAttr(0xCE);
  // Without an ending key the read after b throws inside EditLine, which leaves the screen as it
  // looks during the edit.
  PushKeys("ab");
  std::string text = "old";
  uint8_t key = 0;
  EXPECT_THROW(input::PromptLine(1, 25, 6, " Find: ", text, key), headless::ScriptEnded);
  EXPECT_EQ(headless::RowText(25).substr(0, 14), " Find: ab     ");
  EXPECT_EQ(AttrAt(1, 25), 0x4F);
  // The prompt is 7 characters long, so column 7 is its last cell and the 6 cells of the field are
  // columns 8 to 13.
  EXPECT_EQ(AttrAt(7, 25), 0x4F);
  for (int col = 8; col <= 13; ++col) EXPECT_EQ(AttrAt(col, 25), 0x1F) << col;
  // The cell behind the field keeps its colour, so the painting stops after maxLen cells.
  EXPECT_EQ(AttrAt(14, 25), 0x07);

  // The throw skipped PromptLine's restoring of the attribute, so the second run starts afresh. It
  // also skipped the assignment to text, which still proposes "old" until the a discards it.
  harness::StartClean();
  dos::SetTextAttr(0xCE);
  PushKeys("ab<Enter>");
  input::PromptLine(1, 25, 6, " Find: ", text, key);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(key, 13);
  EXPECT_EQ(headless::RowText(25).substr(0, 14), " Find: ab     ");
  // Covers the blanks behind "ab" too, which must lose the field's colour as well.
  for (int col = 1; col <= 13; ++col) EXPECT_EQ(AttrAt(col, 25), 0xCE) << col;
  EXPECT_EQ(dos::TextAttr(), 0xCE);
}

TEST(PromptLine, MonochromeFieldIsBlackOnGrey) {
  harness::StartClean(25, "mda", 7);
  EXPECT_TRUE(input::state.monoInput);
  // With no keys the first read throws, by which time the field is painted and the cursor shaped.
  // The prompt takes one cell, so the field starts at column 2.
  PushKeys("");
  std::string text;
  uint8_t key = 0;
  EXPECT_THROW(input::PromptLine(1, 2, 3, ">", text, key), headless::ScriptEnded);
  EXPECT_EQ(AttrAt(2, 2), 0x70);
  EXPECT_EQ(bios::ReadCursor().startLine, 12);
  EXPECT_EQ(bios::ReadCursor().endLine, 13);
}

TEST(InitInput, ChoosesMonochromeInputByTheModeAndStartsInInsertMode) {
  struct Case {
    const char* adapter;
    int mode;
    bool mono;
  };
  // InitInput is not called here: the checks read the state StartClean leaves for each adapter and
  // mode. The mode decides, not the adapter's make: "ega-mono" in mode 7 counts as monochrome just
  // as "mda" does.
  for (const Case c : {Case{"vga", 3, false}, Case{"cga", 3, false}, Case{"mda", 7, true}, Case{"mcga", 3, false},
                       Case{"ega-mono", 7, true}}) {
    harness::StartClean(25, c.adapter, c.mode);
    EXPECT_EQ(input::state.monoInput, c.mono) << c.adapter;
    EXPECT_TRUE(input::state.insertMode);
  }
}

}  // namespace
