// Tests of plain decoding and of drawing lines and pages.
#include "document/decode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

using document::kHeaderBytes;
using document::kTextBytes;
using headless::AttrAt;
using headless::CharAt;

// Each test builds a small document, decodes or draws lines of it and compares characters and
// attributes cell by cell. UseLines writes the two raw blocks byte by byte and UseSource packs
// written notation; both end in Start, which sets the known colours and a fresh view, so a test
// marks lines or moves the top line only after them. Drawn puts a line on screen row 5, and
// AttrRow(5) then reads the attributes of that same drawing. The reference tests call DecodeRow
// directly and need no screen row. A later change to the raw blocks takes a Reattach before the
// next decode.
constexpr uint8_t kText = 0x07, kBold = 0x0E, kItalic = 0x0A, kUnderline = 0x0F, kMarked = 0x70;
const std::string kLeft = "\xAE";
const std::string kRight = "\xAF";

// The length is given because many test lines hold 00h bytes, at which a plain conversion from a
// literal would stop.
std::string S(const char* bytes, std::size_t length) { return {bytes, length}; }

// The expansion of a phrase code in the build's phrase table.
std::string Phrase(uint8_t code) {
  const document::PhraseEntry& entry = document::PhraseTable[code - document::kFirstPhraseCode];
  // The entry's first byte is the phrase's length and its characters follow. The length is taken
  // as it stands here, so it must fit the entry.
  return std::string(reinterpret_cast<const char*>(entry.data() + 1), entry[0]);
}

// The first phrase code whose phrase is at least four characters without a blank, so that every
// character of it shows.
uint8_t WordPhraseCode() {
  for (int code = document::kFirstPhraseCode; code <= document::kLastPhraseCode; ++code) {
    const std::string phrase = Phrase(static_cast<uint8_t>(code));
    if (phrase.size() >= 4 && phrase.find(' ') == std::string::npos) return static_cast<uint8_t>(code);
  }
  // 0 stands for no such phrase; the tests that use the code assert that it is not 0 before they
  // build lines from it.
  return 0;
}

std::string AttrRow(int row) {
  std::string attrs;
  // Attributes come back as a string, one character for each column, so that a whole row compares
  // with a sum of Attrs pieces.
  for (int col = 1; col <= 80; ++col) attrs += static_cast<char>(AttrAt(col, row));
  return attrs;
}

std::string Attrs(int count, uint8_t attr) { return std::string(count, static_cast<char>(attr)); }

// Packages built byte by byte (the blocks on the heap, so that a read past them shows under a
// sanitizer), or packed from the notation of the document sources; then the view at its start.
class DecodeTest : public ::testing::Test {
 protected:
  // The package points into header_ and text_, which go away with the fixture, so the pointers are
  // cleared before that.
  void TearDown() override { document::builtInPackage = {}; }

  // Lines without their CR, one after the other from offset 0.
  void UseLines(const std::vector<std::string>& lines, bool phraseCoded = true, uint8_t margin = 0) {
    // Both blocks are filled anew at their full size, so a second UseLines in one test keeps
    // nothing of the first. The bytes behind the last line are 00h, not line ends.
    header_.assign(kHeaderBytes, 0);
    text_.assign(kTextBytes, 0);
    std::size_t offset = 0;
    for (std::size_t n = 1; n <= lines.size(); ++n) {
      // Each line takes its length and one line end: "one" and "two" start at 0 and 4.
      SetLineStart(static_cast<int>(n), static_cast<uint16_t>(offset));
      std::copy(lines[n - 1].begin(), lines[n - 1].end(), text_.begin() + offset);
      offset += lines[n - 1].size();
      text_[offset++] = document::kLineEnd;
    }
    SetWord(document::offset::lineCount, static_cast<uint16_t>(lines.size()));
    header_[document::offset::marginWidth] = margin;
    header_[document::offset::phraseCoded] = phraseCoded ? 1 : 0;
    // With this page-break character a ~ in a raw test line takes no column when drawn, yet stays
    // a character in the plain text.
    header_[document::offset::pageBreakChar] = '~';
    // The package holds bare pointers to the vectors' storage, so neither vector may be resized
    // while it is in use.
    document::builtInPackage = {header_.data(), text_.data()};
    Start();
  }

  void UseSource(const std::string& source) {
    harness::UsePackage(source);
    Start();
  }

  // Re-attaches the raw blocks after a change to them.
  void Reattach() { document::AttachPackage(document::builtInPackage); }

  void SetWord(int offset, uint16_t value) {
    // Header words are stored low byte first.
    header_[offset] = value & 0xFF;
    header_[offset + 1] = value >> 8;
  }
  void SetLineStart(int n, uint16_t offset) { SetWord(document::offset::lineCount + 2 * n, offset); }

  std::string Plain(int n, bool keepMarkup = false) {
    decode::PlainLine line;
    decode::DecodePlainLine(n, keepMarkup, line);
    // Kept beside the returned text so that a test can check the cell-line flag of its latest
    // Plain call.
    lastWasCellLine_ = line.cellLine;
    return std::string(line.text());
  }

  std::string Drawn(int n, int sideOffset = 0) {
    // Only the sideways offset changes here; a marked block set in the view since Start stays in
    // force for the drawing.
    view_state::view.sideOffset = static_cast<uint8_t>(sideOffset);
    page::DrawLine(n, 5);
    return headless::RowText(5);
  }

  std::vector<uint8_t> header_;
  std::vector<uint8_t> text_;
  bool lastWasCellLine_ = false;

 private:
  void Start() {
    harness::StartClean();
    schemes::state.scheme = {kText, kBold, kItalic, kUnderline, 0x70};
    schemes::state.markedAttr = kMarked;
    view_state::view = {};
    view_state::view.topLine = 1;
  }
};

// ---- Plain decoding ----

TEST_F(DecodeTest, PlainTextOfEveryKindOfLine) {
  struct Case {
    bool phraseCoded;
    std::string line;
    bool keepMarkup;
    std::string plain;
    bool cellLine;
  };
  std::string literalBytes = "\x01";
  std::string allCodes;
  // The bytes 7Fh to FEh, the phrase codes. Behind the literal mark 01h they must come out
  // unchanged.
  for (int b = 127; b <= 254; ++b) allCodes += static_cast<char>(b);
  // Where the results are less plain: 01h is a mark only in a phrase-coded package and otherwise a
  // character. Forty TABs would give 320 blanks and stop at 255; two runs of 200 give 200 a and 55
  // b for the same reason. In cell lines characters below 20h turn into blanks, so 1Ah three times
  // and A twice read as three blanks and AA. Hidden prefixes and the page-break character stay,
  // since only drawing treats them specially.
  const Case cases[] = {
      {false, "\x01\x80x", false, "\x01\x80x", false},
      {true, "\x01\x80x", false, "\x80x", false},
      {true, "a\x80", false, "a" + Phrase(0x80), false},
      {true, "\x7F\xFE\xFF", false, Phrase(0x7F) + Phrase(0xFE) + "\xFF", false},
      {false, "\x7F\xFE", false, "\x7F\xFE", false},
      {true, "\x01" + allCodes, false, allCodes, false},
      {true, "a\tb", false, "a        b", false},
      {true, "\x03" "a\x04\x05\x06" "b\x10\x11\x0C~", false, "ab\x0C~", false},
      {true, "\x03" "a\x04\x05\x06" "b\x10\x11\x0C~", true, "\x03" "a\x04\x05\x06" "b\x10\x11\x0C~", false},
      {true, "-C-abc", false, "-C-abc", false},
      {true, "[Xw:cmd]Label", false, "[Xw:cmd]Label", false},
      {true, "", false, "", false},
      {true, std::string(40, '\t'), false, std::string(255, ' '), false},
      {true, S("\x00\x1A\x03" "A\x02", 5), false, "   AA", true},
      {true, S("\x1B\x1E\x01\x02\x4F" "b\x01", 7), false, "  b", true},
      {true, S("\x00\x00\x00\x33\x02", 5), false, "  ", true},
      {true, S("\x00" "a\xC8" "b\xC8", 5), false, std::string(200, 'a') + std::string(55, 'b'), true},
      {true, S("\x00", 1), false, "", true},
  };
  for (const Case& c : cases) {
    UseLines({c.line}, c.phraseCoded);
    EXPECT_EQ(Plain(1, c.keepMarkup), c.plain) << testing::PrintToString(c.line);
    EXPECT_EQ(lastWasCellLine_, c.cellLine) << testing::PrintToString(c.line);
  }
}

TEST_F(DecodeTest, LinesOutsideTheDocumentAreEmpty) {
  UseLines({"one", "two"});
  // One past the last line, zero, a negative number and two far beyond: each fails the range
  // check, after the decoder has already reset the length and the cell flag.
  for (int n : {3, 0, -1, 16801, 40000}) {
    EXPECT_EQ(Plain(n), "") << n;
    EXPECT_FALSE(lastWasCellLine_) << n;
  }
  EXPECT_EQ(Plain(2), "two");
}

// ---- Cell lines ----

TEST_F(DecodeTest, CellFieldsAndTheirEscapes) {
  struct Case {
    std::string runs;  // behind the 1Bh that starts the line
    uint8_t attr, ch;
    int count;
  };
  // An escape may stand in any of the three fields. In 00 00 35 Z 00 00 32 the attribute is 1Bh
  // and the count 0Ah, so ten Z are drawn. A single 00h followed by another byte is the value 00h
  // itself, and an escape with an unlisted byte, here 39h or 78h, gives 00h too. Drawing keeps
  // such control characters, where plain decoding blanks them.
  const Case cases[] = {
      {S("\x1E\x00\x00\x33\x02", 5), 0x1E, 0x0D, 2},
      {S("\x00\x00\x39" "A\x01", 5), 0x00, 'A', 1},
      {S("\x00" "A\x03", 3), 0x00, 'A', 3},
      {S("\x1E\x00\x00\x31\x02", 5), 0x1E, 0x09, 2},
      {S("\x1E\x00\x00\x32\x02", 5), 0x1E, 0x0A, 2},
      {S("\x1E\x00\x00\x34\x02", 5), 0x1E, 0x1A, 2},
      {S("\x1E\x00\x00\x35\x02", 5), 0x1E, 0x1B, 2},
      {S("\x00\x00\x35" "Z\x00\x00\x32", 7), 0x1B, 'Z', 10},
      {S("\x4F\x00\x00\x78\x04", 5), 0x4F, 0x00, 4},
  };
  for (const Case& c : cases) {
    UseLines({"\x1B" + c.runs});
    const std::string row = Drawn(1);
    EXPECT_EQ(row.substr(0, c.count), std::string(c.count, static_cast<char>(c.ch))) << testing::PrintToString(c.runs);
    EXPECT_EQ(AttrRow(5).substr(0, c.count), Attrs(c.count, c.attr)) << testing::PrintToString(c.runs);
    EXPECT_EQ(row.substr(c.count), std::string(80 - c.count, ' '));
    // A run's attribute belongs to the run alone, so the blanks behind the last run return to the
    // text attribute.
    EXPECT_EQ(AttrRow(5).substr(c.count), Attrs(80 - c.count, kText));
  }
}

TEST_F(DecodeTest, PlainCellLinesTakeTheTextAttributeOrTheMarkedOne) {
  // Without attribute fields the escape here is the character: 1Bh twice, then b three times.
  UseLines({S("\x00\x00\x00\x35\x02" "b\x03", 7)});
  EXPECT_EQ(Drawn(1).substr(0, 6), "\x1B\x1B" "bbb ");
  EXPECT_EQ(AttrRow(5), Attrs(80, kText));
  UseLines({"\x1B\x1E" "a\x05"});
  // Set after UseLines, which resets the view and with it the block.
  view_state::view.blockOn = true;
  view_state::view.blockFirst = view_state::view.blockLast = 1;
  // Five a at offset 2: two are hidden, the left marker covers the third and two remain. The
  // marked attribute replaces the run's own 1Eh.
  EXPECT_EQ(Drawn(1, 2).substr(0, 5), kLeft + "aa  ");
  EXPECT_EQ(AttrRow(5), Attrs(80, kMarked));
}

TEST_F(DecodeTest, ALongRunPaintsEightyCellsWithoutMarkerAndNeverSpillsIntoTheNextRow) {
  // The counts are hexadecimal: 5Ah is 90 cells, and the second line holds 40 a, 40 b and 10 c.
  UseLines({"\x1B\x1E" "a\x5A", "\x1B\x1E" "a\x28\x4F" "b\x28\x2F" "c\x0A"});
  screen::WriteText(1, 6, 0x4E, std::string(80, 'z'));  // the next row must keep what it shows
  EXPECT_EQ(Drawn(1), std::string(80, 'a'));
  EXPECT_EQ(AttrRow(5), Attrs(80, 0x1E));
  // The marker is in the row's current attribute, which cell runs do not change, so column 1 shows
  // the text attribute and not 1Eh.
  EXPECT_EQ(Drawn(1, 1), kLeft + std::string(79, 'a'));
  EXPECT_EQ(AttrRow(5), Attrs(1, kText) + Attrs(79, 0x1E));
  EXPECT_EQ(headless::RowText(6), std::string(80, 'z'));
  EXPECT_EQ(AttrRow(6), Attrs(80, 0x4E));
  EXPECT_EQ(Drawn(2, 1), kLeft + std::string(38, 'a') + std::string(40, 'b') + "c");
  // Offset 45 hides all 40 a and five b. Of the 35 b left the marker covers one, which leaves 34,
  // then the ten c and 35 blanks.
  EXPECT_EQ(Drawn(2, 45), kLeft + std::string(34, 'b') + std::string(10, 'c') + std::string(35, ' '));
  EXPECT_EQ(AttrRow(5).substr(34, 12), Attrs(1, 0x4F) + Attrs(10, 0x2F) + Attrs(1, kText));
  // The runs are exactly 90 wide, so at offset 90 they end while still hidden and the whole row is
  // blank behind the marker.
  EXPECT_EQ(Drawn(2, 90), kLeft + std::string(79, ' '));
}

// ---- Text lines ----

TEST_F(DecodeTest, MarginAndSidewaysOffset) {
  UseLines({"abcdefgh"}, true, 5);
  EXPECT_EQ(Drawn(1, 0), "     abcdefgh" + std::string(67, ' '));
  // The margin scrolls with the text: of five blanks three are hidden and the marker covers one,
  // which leaves one before the a.
  EXPECT_EQ(Drawn(1, 3), kLeft + " abcdefgh" + std::string(70, ' '));
  EXPECT_EQ(Drawn(1, 5), kLeft + "bcdefgh" + std::string(72, ' '));
  // Margin and text span 13 columns. Offset 11 leaves g and h, and the marker covers g; at 12 it
  // covers h, the last character, and from 13 on nothing is left to cover.
  EXPECT_EQ(Drawn(1, 11), kLeft + "h" + std::string(78, ' '));
  EXPECT_EQ(Drawn(1, 12), kLeft + std::string(79, ' '));
  EXPECT_EQ(Drawn(1, 13), kLeft + std::string(79, ' '));
  EXPECT_EQ(Drawn(1, 200), kLeft + std::string(79, ' '));
  EXPECT_EQ(AttrRow(5), Attrs(80, kText));
}

TEST_F(DecodeTest, MarkupColoursTheTextAndWhatFollowsIt) {
  // The literals are split because a hex escape takes every hex digit that follows, and b, c, d, e
  // and f are such digits.
  UseLines({"a\x06" "b\x05" "c\x10" "d\x11" "e\x03" "f\x04" "g\x06"});
  EXPECT_EQ(Drawn(1), "abcdefg" + std::string(73, ' '));
  std::string expected;
  for (uint8_t attr : {kText, kBold, kText, kItalic, kText, kUnderline, kText}) expected += static_cast<char>(attr);
  // The closing 06h switches bold on behind the g, so the 73 blanks after the text are bold.
  EXPECT_EQ(AttrRow(5), expected + Attrs(73, kBold));
}

TEST_F(DecodeTest, BoldSwitchedOnInTheHiddenPartStillColoursTheVisibleText) {
  UseLines({"\x06" "abcdef"});
  // The skipped part is read byte by byte and its markup applied. The code takes no column: a and
  // b are hidden, c lies under the marker and def shows in bold.
  EXPECT_EQ(Drawn(1, 2), kLeft + "def" + std::string(76, ' '));
  EXPECT_EQ(AttrRow(5), Attrs(80, kBold));
}

TEST_F(DecodeTest, AMarkedLineIsAllInTheMarkedAttribute) {
  // Bold, italic, a TAB and a text long enough for the right marker in one line: none of them may
  // change the marked attribute.
  UseLines({"x", "\x06" "ab\x10" "cd\tef" + std::string(90, 'g'), "y"}, true, 2);
  view_state::view.blockOn = true;
  view_state::view.blockFirst = view_state::view.blockLast = 2;
  // Offset 0 draws the margin first, while offset 3 goes through the code that skips hidden text;
  // both must use the line attribute.
  for (int side : {0, 3}) {
    Drawn(2, side);
    EXPECT_EQ(AttrRow(5), Attrs(80, kMarked)) << side;
    Drawn(3, side);
    EXPECT_EQ(AttrRow(5), Attrs(80, kText)) << side;
  }
  // A TAB is eight blanks wherever it starts, not a move to the next stop: behind the d in column
  // 6 it fills columns 7 to 14.
  EXPECT_EQ(Drawn(2, 0).substr(0, 16), "  abcd        ef");
}

TEST_F(DecodeTest, TabsArePaintedAsEightBlanksAndClippedAtTheEdge) {
  // The TAB starts in column 74 and reaches to 81. In the second line y follows beyond the edge,
  // so the right marker shows; in the third only markup follows, so the TAB's seven visible blanks
  // stay without one.
  UseLines({"a\tb", std::string(73, 'x') + "\tyz", std::string(73, 'x') + "\x06\t" "\x05"});
  EXPECT_EQ(Drawn(1), "a        b" + std::string(70, ' '));
  EXPECT_EQ(Drawn(2), std::string(73, 'x') + std::string(6, ' ') + kRight);
  EXPECT_EQ(Drawn(3), std::string(73, 'x') + std::string(7, ' '));
  EXPECT_EQ(AttrRow(5), Attrs(73, kText) + Attrs(7, kBold));
}

TEST_F(DecodeTest, FormFeedIsABlankAndThePageBreakTakesNoColumn) {
  UseLines({"a~b\x0C" "c", "~~~"});
  EXPECT_EQ(Drawn(1), "ab c" + std::string(76, ' '));
  EXPECT_EQ(Drawn(2), std::string(80, ' '));
}

TEST_F(DecodeTest, ScreenOnlyAndProgramLinesHideTheirPrefix) {
  // The prefix is looked for behind a literal mark as well, a [X without its closing bracket hides
  // the whole line, and the lower-case forms are ordinary text.
  UseLines({"-C-shown", "[Xw:edit.com]Edit", "\x01-C-lit\x80", "[Xno end", "-c-lower", "[x]small"});
  EXPECT_EQ(Drawn(1).substr(0, 6), "shown ");
  EXPECT_EQ(Drawn(2).substr(0, 5), "Edit ");
  EXPECT_EQ(Drawn(3).substr(0, 5), "lit\x80 ");
  EXPECT_EQ(Drawn(4), std::string(80, ' '));
  EXPECT_EQ(Drawn(5).substr(0, 9), "-c-lower ");
  EXPECT_EQ(Drawn(6).substr(0, 9), "[x]small ");
  // The offset counts from the shown part, not from the prefix: s and h are hidden, o lies under
  // the marker.
  EXPECT_EQ(Drawn(1, 2), kLeft + "wn" + std::string(77, ' '));
}

TEST_F(DecodeTest, PhrasesExpandUnlessTheLineIsLiteral) {
  // FFh lies outside the phrase codes and shows as itself even in a coded line.
  UseLines({"a\x7F" "b\xFE\xFF", "\x01\x7F\xFE\xFF"});
  const std::string expanded = "a" + Phrase(0x7F) + "b" + Phrase(0xFE) + "\xFF";
  EXPECT_EQ(Drawn(1).substr(0, expanded.size() + 1), expanded + " ");
  EXPECT_EQ(Drawn(2).substr(0, 4), "\x7F\xFE\xFF ");
  UseLines({"a\x7F"}, false);
  EXPECT_EQ(Drawn(1).substr(0, 3), "a\x7F ");
}

TEST_F(DecodeTest, APhraseCrossingAnEdgeShowsItsVisiblePart) {
  // The expected rows cut the phrase at fixed places, which needs at least four characters and no
  // blank that could pass for padding.
  const uint8_t code = WordPhraseCode();
  ASSERT_NE(code, 0);
  const std::string phrase = Phrase(code);
  const std::string coded(1, static_cast<char>(code));
  const int length = static_cast<int>(phrase.size());
  UseLines({std::string(78, 'x') + coded, coded + "abc", "ab" + coded + "c"});
  // The phrase starts in column 79, so one character shows and the marker takes the place of the
  // second.
  EXPECT_EQ(Drawn(1), std::string(78, 'x') + phrase.substr(0, 1) + kRight);
  EXPECT_EQ(Drawn(2, length - 1), kLeft + "abc" + std::string(76, ' '));
  // Two characters of the phrase remain visible, and the marker covers the first of them.
  EXPECT_EQ(Drawn(2, length - 2), kLeft + phrase.substr(length - 1) + "abc" + std::string(75, ' '));
  EXPECT_EQ(Drawn(3, 1), kLeft + phrase + "c" + std::string(78 - length, ' '));
  // The offset hides a, b and the phrase's first character, and the marker covers its second, so
  // the phrase shows from its third.
  EXPECT_EQ(Drawn(3, 3), kLeft + phrase.substr(2) + "c" + std::string(80 - length, ' '));
}

// The right marker shows whenever a character of the line lies beyond column 80.
TEST_F(DecodeTest, RightMarkerWhenACharacterIsCutOff) {
  struct Case {
    std::string line;
    std::string column80;
  };
  const std::string x80(80, 'x');
  const uint8_t code = WordPhraseCode();
  ASSERT_NE(code, 0);
  const std::string phrase = Phrase(code);
  const std::string coded(1, static_cast<char>(code));
  const int length = static_cast<int>(phrase.size());
  // Only something that shows a character beyond column 80 brings the marker. Markup, the
  // page-break character and a TAB do not by themselves, but the scan goes on past them to a y
  // behind. A form feed counts although it shows as a blank. A phrase that ends exactly in column
  // 80 is whole; one column further right it is cut.
  const Case cases[] = {
      {x80, "x"},
      {x80 + "y", kRight},
      {x80 + "yz", kRight},
      {x80 + "~", "x"},
      {x80 + "~y", kRight},
      {x80 + "\x06", "x"},
      {x80 + "\t", "x"},
      {x80 + "\t\x06~y", kRight},
      {x80 + "\x0C", kRight},
      {std::string(73, 'x') + "\ty", kRight},
      {std::string(80 - length, 'x') + coded, phrase.substr(length - 1)},
      {std::string(81 - length, 'x') + coded, kRight},
      {x80 + coded, kRight},
  };
  for (const Case& c : cases) {
    UseLines({c.line});
    EXPECT_EQ(Drawn(1).substr(79), c.column80) << testing::PrintToString(c.line);
  }
  UseLines({"\x06" + x80 + "y"});
  EXPECT_EQ(Drawn(1).substr(79), kRight);
  EXPECT_EQ(AttrAt(80, 5), kBold);
  // A cell line of 90 cells is clipped without a marker, since only text lines note that a
  // character was cut.
  UseLines({"\x1B\x1E" "a\x5A"});
  EXPECT_EQ(Drawn(1).substr(79), "a");
}

TEST_F(DecodeTest, TheLeftMarkerTakesTheAttributeLeftOpenAtTheLineEnd) {
  UseLines({"abcdef\x10"});
  EXPECT_EQ(Drawn(1, 2), kLeft + "def" + std::string(76, ' '));
  // The markers are drawn last, in the attribute current at the line's end: the italic code behind
  // the f colours column 1 and the trailing blanks but not def.
  EXPECT_EQ(AttrRow(5), Attrs(1, kItalic) + Attrs(3, kText) + Attrs(76, kItalic));
}

TEST_F(DecodeTest, ALineOutsideTheDocumentIsABlankRowWithoutMarkers) {
  UseLines({"one"});
  // The row of a missing line is finished before the markers are drawn, so not even a sideways
  // offset puts one there.
  EXPECT_EQ(Drawn(2, 5), std::string(80, ' '));
  EXPECT_EQ(AttrRow(5), Attrs(80, kText));
  EXPECT_EQ(Drawn(0, 0), std::string(80, ' '));
}

// ---- Packages that break the rules: never a read outside the blocks ----

TEST_F(DecodeTest, MalformedPackagesStopAtTheBlocksEnd) {
  UseLines({"one", "two", "three"});
  SetLineStart(1, 65000);                                 // past the text block
  SetLineStart(2, kTextBytes - 3);                        // runs to the block's end without a CR
  std::copy_n("abc", 3, text_.end() - 3);
  Reattach();
  EXPECT_EQ(Plain(1), "");
  EXPECT_EQ(Drawn(1), std::string(80, ' '));
  EXPECT_EQ(Plain(2), "abc");
  EXPECT_EQ(Drawn(2).substr(0, 4), "abc ");

  // Three runs that the block's end cuts off and one that ends on its very last byte. In the first
  // the escape's third byte already lies past the block and reads as a line end; the count is then
  // missing and the run is dropped.
  const std::vector<std::string> cutRuns = {S("\x00\x00\x00", 3), S("\x1B\x1E", 2), S("\x00" "a", 2),
                                            S("\x1B\x1E" "a\x05", 4)};
  for (const std::string& run : cutRuns) {
    // The bytes before the run are set to q, so that a read starting too early would show.
    std::fill(text_.end() - 8, text_.end(), 'q');
    std::copy(run.begin(), run.end(), text_.end() - run.size());
    SetLineStart(2, static_cast<uint16_t>(kTextBytes - run.size()));
    Reattach();
    const std::string shown = run.size() == 4 ? "aaaaa" : "";
    EXPECT_EQ(Plain(2), shown) << testing::PrintToString(run);
    // The first byte alone makes it a cell line, even when no run could be read.
    EXPECT_TRUE(lastWasCellLine_);
    EXPECT_EQ(Drawn(2, 0), shown + std::string(80 - shown.size(), ' '));
    EXPECT_EQ(Drawn(2, 3).substr(0, 1), kLeft);
  }

  // The count is capped at the number of lines the header has room for, so a line number within
  // the claimed 60000 is still refused.
  SetWord(document::offset::lineCount, 60000);  // more lines than the header can index
  Reattach();
  EXPECT_EQ(Plain(16801), "");
  EXPECT_EQ(Drawn(30000), std::string(80, ' '));
}

// ---- Pages ----

TEST_F(DecodeTest, DrawPageFillsTheTextRowsFromTheTopLine) {
  UseSource(harness::NumberedLines(30));
  // The whole screen is filled first, so that what the page leaves alone can be told from what it
  // blanks. Colours 14 on 4 make the attribute 4Eh.
  popups::FillRect(1, 1, 80, 25, 14, 4, '#');
  view_state::view.topLine = 10;
  page::DrawPage();
  EXPECT_EQ(headless::RowText(1), std::string(80, '#'));
  EXPECT_EQ(headless::RowText(25), std::string(80, '#'));
  EXPECT_EQ(AttrAt(1, 25), 0x4E);
  for (int row = 2; row <= 22; ++row) {
    EXPECT_EQ(harness::Trimmed(row), "Line " + std::to_string(row + 8)) << row;
    EXPECT_EQ(AttrRow(row), Attrs(80, kText)) << row;
  }
  EXPECT_EQ(headless::RowText(23), std::string(80, ' '));
  EXPECT_EQ(headless::RowText(24), std::string(80, ' '));
  EXPECT_EQ(AttrRow(24), Attrs(80, kText));

  // A taller text mode: the rows as the text memory holds them.
  const auto memoryRow = [](int row) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(*screen::CellAddress(col, row));
    return text;
  };
  headless::SetRows(50);
  dos::KeyAvailable();
  window::ReadRows();
  view_state::view.topLine = 1;
  page::DrawPage();
  EXPECT_EQ(memoryRow(31).substr(0, 8), "Line 30 ");
  EXPECT_EQ(memoryRow(49), std::string(80, ' '));
  popups::FillRect(1, 50, 80, 50, 14, 4, '#');
  page::DrawPage();
  EXPECT_EQ(memoryRow(50), std::string(80, '#'));
}

TEST_F(DecodeTest, DocumentSourcesDrawAsWritten) {
  UseSource(
      "@margin 3\n@text\n"
      "Plain {b}bold{/b} and {i}italic{/i}\n"
      "@cells 1E:a*3 4F:{x:0D}*2\n"
      "-C-screen only\n");
  EXPECT_EQ(Drawn(1).substr(0, 30), "   Plain bold and italic      ");
  EXPECT_EQ(AttrRow(5).substr(8, 6), Attrs(1, kText) + Attrs(4, kBold) + Attrs(1, kText));
  EXPECT_EQ(AttrRow(5).substr(18, 7), Attrs(6, kItalic) + Attrs(1, kText));
  // The margin of 3 moves text lines only; the cell line starts in column 1.
  EXPECT_EQ(Drawn(2).substr(0, 6), "aaa\x0D\x0D ");
  EXPECT_EQ(AttrRow(5).substr(0, 6), Attrs(3, 0x1E) + Attrs(2, 0x4F) + Attrs(1, kText));
  EXPECT_EQ(Drawn(3).substr(0, 16), "   screen only  ");
  // The plain text leaves the margin out and keeps the markup codes as bytes.
  EXPECT_EQ(Plain(1, true), "Plain \x06" "bold\x05 and \x10" "italic\x11");
}

// ---- References and links ----

constexpr uint8_t kReference = 0x0D, kSelected = 0xD0;

// Line n's row as DecodeRow composes it with the references' attributes, and where they show.
struct ReferenceRow {
  std::string chars;
  std::string attrs;
  std::vector<decode::ShownReference> shown;
};

ReferenceRow RowWithReferences(int n, int sideOffset = 0, bool marked = false, int selected = -1) {
  // Reference and selected attributes differ from all the others here, so a painted cell cannot be
  // taken for markup or a marked line.
  const decode::RowLook look{kText, kBold, kItalic, kUnderline, kMarked, uint8_t(sideOffset), kReference, kSelected, selected};
  decode::RowCells cells;
  decode::RowReferences shown;
  decode::DecodeRow(n, look, marked, cells, &shown);
  ReferenceRow row;
  for (int i = 0; i < 80; ++i) {
    row.chars += static_cast<char>(cells[2 * i]);
    row.attrs += static_cast<char>(cells[2 * i + 1]);
  }
  // Only the first count items are filled; the rest of the array holds nothing to compare.
  row.shown.assign(shown.items.begin(), shown.items.begin() + shown.count);
  return row;
}

// Where the references of a row show: (index, first column, last column) for each.
std::vector<std::array<int, 3>> Places(const ReferenceRow& row) {
  // Plain arrays of three numbers, since ShownReference has no comparison of its own.
  std::vector<std::array<int, 3>> places;
  for (const decode::ShownReference& r : row.shown) places.push_back({r.index, r.firstCol, r.lastCol});
  return places;
}

// Each reference's text, wherever the markup, TABs, phrases, margin and the sideways offset put
// it, shows in the reference attribute; the text around it keeps the attribute it has.
TEST_F(DecodeTest, ReferencesShowInTheReferenceAttributeWhereTheirTextIs) {
  UseSource(
      "@margin 2\n@text\n"
      "@section Intro\n"
      "see {see Intro}the introduction{/see} or the rest\n"
      "{b}bold {see intro}and referred{/see} still bold{/b}\n"
      "{tab}x{see Intro}{tab}tabbed{/see}~{url https://example.org}site{/url}\n"
      "-C-{see Intro}hidden tag{/see}\n"
      "@literal {see Intro}literal line{/see}\n");
  struct Case {
    int line;
    int sideOffset;
    std::string attrs;  // from column 1 on, the rest in the text attribute
    std::vector<std::array<int, 3>> places;
  };
  const Case cases[] = {
      {1, 0, Attrs(6, kText) + Attrs(16, kReference) + Attrs(12, kText), {{0, 7, 22}}},
      {2, 0, Attrs(2, kText) + Attrs(5, kBold) + Attrs(12, kReference) + Attrs(11, kBold) + Attrs(50, kText), {{1, 8, 19}}},
      {3, 0, Attrs(11, kText) + Attrs(14, kReference) + Attrs(4, kReference), {{2, 12, 25}, {3, 26, 29}}},
      {4, 0, Attrs(2, kText) + Attrs(10, kReference), {{4, 3, 12}}},
      {5, 0, Attrs(2, kText) + Attrs(12, kReference), {{5, 3, 14}}},
      // The left marker keeps its cell; the visible rest of the reference shows.
      {1, 10, Attrs(12, kReference) + Attrs(1, kText), {{0, 2, 12}}},
      {1, 30, std::string(80, char(kText)), {}},
  };
  for (const Case& c : cases) {
    const ReferenceRow row = RowWithReferences(c.line, c.sideOffset);
    std::string expected = c.attrs;
    if (expected.size() < 80) expected += Attrs(80 - int(expected.size()), kText);
    // The case lists the reference from column 1, but that cell belongs to the left marker and
    // keeps the text attribute.
    if (c.sideOffset > 0) expected[0] = char(kText);
    EXPECT_EQ(row.attrs, expected) << c.line << " at " << c.sideOffset << ": " << row.chars;
    EXPECT_EQ(Places(row), c.places) << c.line << " at " << c.sideOffset;
  }
  EXPECT_EQ(RowWithReferences(3).chars.substr(0, 29), "          x        tabbedsite");
}

TEST_F(DecodeTest, TheSelectedReferenceShowsInAMarkedLineTooAndTheRightMarkerKeepsItsCell) {
  UseSource("@text\n@section S\n{see S}first{/see} and {see S}second{/see}\n" + std::string(70, 'x') + "{see S}cut off here{/see}\n");
  EXPECT_EQ(RowWithReferences(1, 0, false, 1).attrs.substr(0, 16), Attrs(5, kReference) + Attrs(5, kText) + Attrs(6, kSelected));
  EXPECT_EQ(RowWithReferences(1, 0, true, -1).attrs.substr(0, 16), Attrs(16, kMarked));
  // In a marked line only the selected reference is painted; the second one keeps the marked
  // attribute.
  EXPECT_EQ(RowWithReferences(1, 0, true, 0).attrs.substr(0, 16), Attrs(5, kSelected) + Attrs(11, kMarked));
  const ReferenceRow cut = RowWithReferences(2);
  EXPECT_EQ(cut.chars.substr(79), kRight);
  // The reference would reach from column 71 to 82. Since the text is cut it ends at 79, and
  // column 80 stays with the marker.
  EXPECT_EQ(cut.attrs.substr(70), Attrs(9, kReference) + Attrs(1, kText));
  EXPECT_EQ(Places(cut), (std::vector<std::array<int, 3>>{{2, 71, 79}}));
}

// With its markup kept a line gives each link's address behind its text, as printing and sending
// to a file put it out; without its markup, as the search reads it, the line is its text alone.
TEST_F(DecodeTest, PlainTextWithMarkupGivesEachLinksAddress) {
  UseSource(
      "@text\n@section S\n"
      "{b}{url https://example.org/a}site{/url}{/b}, {see S}section{/see}, {url mailto:me@example.org}me{/url}\n"
      "{url https://x.org}" + std::string(250, 'y') + "{/url}\n");
  // The address comes directly behind the link's last character, before the code that ends bold. A
  // section reference gives no address.
  EXPECT_EQ(Plain(1, true), "\x06site <https://example.org/a>\x05, section, me <mailto:me@example.org>");
  EXPECT_EQ(Plain(1, false), "site, section, me");
  // The limit of 255 holds for the address too: 250 y leave five characters, a blank, the bracket
  // and htt.
  EXPECT_EQ(Plain(2, true), std::string(250, 'y') + " <htt");
}

}  // namespace
