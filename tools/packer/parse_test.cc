/*
 * Checks how a source text becomes a header block and a list of lines, and how bad sources are
 * refused. Nothing is coded or packed: the tests feed short sources to Parse and inspect the
 * Document it returns, reading header fields as raw bytes at their offsets. The tables of cases
 * hold a source fragment and its expected bytes or error, and run in one loop, so a new rule
 * usually needs just a new row. Error rows expect PackError with both the line and part of the
 * message, so adding a line to a row's source can shift its expected number.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"
#include "packer/packer.h"

namespace packer {
namespace {

namespace off = document::offset;
using namespace std::string_literals;

Document ParseBody(std::string_view header, std::string_view body) {
  return Parse("doc.txt", std::string(header) + "@text\n" + std::string(body));
}

// Built from a pointer and a count, so zero bytes inside the field are kept; an expected value
// with a zero byte therefore needs the s suffix, or it ends at that byte.
std::string HeaderBytes(const Document& doc, int at, int count) {
  return {reinterpret_cast<const char*>(doc.header.data()) + at, std::size_t(count)};
}

// The seven bytes compared are the five own-scheme attributes and the two menu colours, so this
// also relies on those fields lying side by side in the header.
TEST(ParseHeader, DefaultsOfAnEmptyHeader) {
  const Document doc = ParseBody("", "one\n");
  EXPECT_EQ(doc.header[0], 1);
  EXPECT_EQ(HeaderBytes(doc, off::ownSchemeStatusBar, 7), "\x70\x07\x0F\x0E\x0B\x1F\x70");
  EXPECT_EQ(doc.header[off::pageBreakChar], '~');
  EXPECT_EQ(doc.header[off::marginWidth], 0);
  EXPECT_EQ(doc.header[off::title], 0);
  EXPECT_EQ(doc.header[off::printPermission], 0);
  EXPECT_TRUE(doc.phraseCoded);
  // The header array starts zeroed, so a nonzero byte in this range means that parsing wrote where
  // an empty header and one plain line should leave no trace.
  for (int at = 36954; at < kHeaderBytes; ++at) EXPECT_EQ(doc.header[at], 0) << at;
}

// Strings are stored as a length byte and then the characters: "Order form" trims to 10
// characters, hence 0Ah, and the zero behind it checks the filler. Title-line slots are 41 bytes
// apart from index 0, so the second is at +41. Information lines count from 1 in slots of 59, so
// the first is at +59, and the empty @info still takes the slot at +118 with length 0.
TEST(ParseHeader, EachLinePutsItsFieldAtItsOffset) {
  const struct {
    std::string_view line;
    int at;
    // Its size decides how many header bytes are compared. "\x00" without the s suffix would be an
    // empty string and the row would check nothing.
    std::string bytes;
  } cases[] = {
      {"@title  Order form  ", off::title, "\x0AOrder form\0"s},
      {"@title \" Centred \"", off::title, "\x09 Centred \0"s},
      {"@title Über", off::title, "\x04\x9A" "ber"s},
      {"@margin 80", off::marginWidth, "\x50"},
      {"@scheme 18", off::schemeNumber, "\x12"},
      {"@own-scheme 1f 70 71 74 7A", off::ownSchemeStatusBar, "\x1F\x70\x71\x74\x7A"},
      {"@menu-colours 4E 07", off::menuNormalAttr, "\x4E\x07"},
      {"@menu-style 255", off::menuStyle, "\xFF"},
      {"@print none", off::printPermission, "\x00"s},
      {"@print printer", off::printPermission, "\x01"},
      {"@print printer+file", off::printPermission, "\x02"},
      {"@page-break |", off::pageBreakChar, "|"},
      {"# a comment\n\n@margin 3", off::marginWidth, "\x03"},
      {"@title-line A\n@title-line BB\n@title-line CCC", off::titleLineCount, "\x03\x01" "A"s},
      {"@title-line A\n@title-line BB\n@title-line CCC", off::titleLines + 41, "\x02" "BB"},
      {"@title-line A\n@title-line BB\n@title-line CCC", off::titleLines + 82, "\x03" "CCC"},
      {"@info first\n@info\n@info third", off::infoLineCount, "\x03"},
      {"@info first\n@info\n@info third", off::infoLineBase + 59, "\x05" "first"},
      {"@info first\n@info\n@info third", off::infoLineBase + 118, "\x00"s},
      {"@info first\n@info\n@info third", off::infoLineBase + 177, "\x05" "third"},
  };
  for (const auto& c : cases) {
    const Document doc = ParseBody(std::string(c.line) + "\n", "one\n");
    EXPECT_EQ(HeaderBytes(doc, c.at, int(c.bytes.size())), c.bytes) << c.line;
  }
  // This setting goes to a member of Document and not into the header bytes, so it cannot be a row
  // of the table above.
  EXPECT_FALSE(ParseBody("@phrases off\n", "x\n").phraseCoded);
}

// Comment lines are dropped but still counted, which is why the source lines jump from 3 to 5.
// @literal takes one blank as its separator, so two of the three blanks stay in the text. The line
// starting with byte 01h becomes literal without being asked, while "Café" with its byte 82h does
// not: that choice is left to Pack.
TEST(ParseBody, LinesAndTheirKinds) {
  const Document doc = ParseBody("",
                                 "plain {b}text{/b}\n"
                                 "@@at sign\n"
                                 "@# a comment\n"
                                 "@literal   kept as is\n"
                                 "Café\n"
                                 "{x:01}mark-like\n"
                                 "@cells 1F:a*2\n"
                                 "@cells-plain b*3\n"
                                 "\n"
                                 "[Xw:prog]Label\n"
                                 "crlf\r\n"
                                 "last without newline");
  const struct {
    std::string bytes;
    bool literal;
    bool cell;
    // Counted from the "@text" line that ParseBody adds, so the first body line has number 2.
    int sourceLine;
  } expected[] = {
      {"plain \x06text\x05", false, false, 2}, {"@at sign", false, false, 3},     {"  kept as is", true, false, 5},
      {"Caf\x82", false, false, 6},             {"\x01mark-like", true, false, 7}, {"\x1B\x1F" "a\x02", false, true, 8},
      {"\x00" "b\x03"s, false, true, 9},       {"", false, false, 10},            {"[Xw:prog]Label", false, false, 11},
      {"crlf", false, false, 12},              {"last without newline", false, false, 13},
  };
  // Must stop the test on a mismatch, because the loop below indexes the expected array by the
  // document's line count.
  ASSERT_EQ(doc.lines.size(), std::size(expected));
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    EXPECT_EQ(doc.lines[i].bytes, expected[i].bytes) << i;
    EXPECT_EQ(doc.lines[i].literal, expected[i].literal) << i;
    EXPECT_EQ(doc.lines[i].cell, expected[i].cell) << i;
    EXPECT_EQ(doc.lines[i].sourceLine, expected[i].sourceLine) << i;
  }
}

// Both reasons for a literal line are tried, the directive and a first byte 01h; AddTextLine drops
// either when phrase coding is off.
TEST(ParseBody, WithoutPhraseCodingNoLineIsLiteral) {
  const Document doc = ParseBody("@phrases off\n", "@literal forced\nCafé\n{x:01}x\n");
  for (const SourceLine& line : doc.lines) EXPECT_FALSE(line.literal) << line.bytes;
}

// A section starts at the number of lines stored so far plus one: the first at 1, the second,
// after two lines, at 3. Section directives are not lines themselves.
TEST(ParseBody, SectionsStartAtTheNextLine) {
  const Document doc = ParseBody("", "@section First\none\ntwo\n@section \" Second \"\nthree\n");
  EXPECT_EQ(doc.header[off::sectionCount], 2);
  EXPECT_EQ(doc.header[off::sectionStartCount], 2);
  EXPECT_EQ(HeaderBytes(doc, off::sectionTitleBase + 41, 6), "\x05" "First");
  // Blanks inside the double quotes belong to the title, so the length is 8 for six letters.
  EXPECT_EQ(HeaderBytes(doc, off::sectionTitleBase + 82, 9), "\x08 Second ");
  // Starts are two-byte values, low byte first, and section 1 sits two bytes behind the base.
  EXPECT_EQ(HeaderBytes(doc, off::sectionStartBase + 2, 4), "\x01\x00\x03\x00"s);
}

// The largest count accepted; the 57th section is refused in the error table below.
TEST(ParseBody, FiftySixSectionsFit) {
  std::string body;
  for (int k = 0; k < 56; ++k) body += "@section S\nline\n";
  EXPECT_EQ(ParseBody("", body).header[off::sectionCount], 56);
}

std::string Repeat(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// Each character folded to its nearest form is told once, at the first line where it stands.
TEST(ParseWarnings, EachFoldedCharacterOnceAtItsFirstLine) {
  const Document doc = Parse("doc.txt",
                             "@title “Recipes”\n"
                             "@text\n"
                             "Tom’s soup\n"
                             "5–10 minutes — or more…\n"
                             "“Stir”, then it’s done\n"
                             "@cells-plain –*3\n"
                             "plain\n");
  EXPECT_EQ(doc.warnings,
            "doc.txt:1: warning: '“' (U+201C) written as '\"', its nearest form in code page 437 (here and wherever it comes again)\n"
            "doc.txt:1: warning: '”' (U+201D) written as '\"', its nearest form in code page 437 (here and wherever it comes again)\n"
            "doc.txt:3: warning: '’' (U+2019) written as ''', its nearest form in code page 437 (here and wherever it comes again)\n"
            "doc.txt:4: warning: '–' (U+2013) written as '-', its nearest form in code page 437 (here and wherever it comes again)\n"
            "doc.txt:4: warning: '—' (U+2014) written as '--', its nearest form in code page 437 (here and wherever it comes again)\n"
            "doc.txt:4: warning: '…' (U+2026) written as '...', its nearest form in code page 437 (here and wherever it comes again)\n");
  EXPECT_EQ(doc.lines[1].bytes, "5-10 minutes -- or more...");
  // Quotes are stripped before characters are folded, so curly quotes survive as two straight
  // ones: 7 letters plus 2 make 9.
  EXPECT_EQ(doc.header[off::title], 9) << "\"Recipes\"";
  // A no-break space is converted without being reported as a fold.
  EXPECT_EQ(Parse("doc.txt", "@text\nno\u00A0break\n").warnings, "");
}

// Limits are tried one step beyond: 31 characters for a slot that takes 30, 16,801 lines for
// 16,800. The row with 248 characters and a TAB has just 249 bytes, yet it is refused because the
// limit applies to the decoded width. An empty section is found only after the whole source is
// read, but is reported at its own @section line.
TEST(ParseErrors, NameTheFileAndLine) {
  const std::string longLine = std::string(256, 'x') + "\n";
  const struct {
    std::string source;
    // The line PackError must carry, 1-based over the whole source: 56 sections of two lines after
    // "@text" put the 57th at 1 + 112 + 1 = 114.
    int line;
    std::string_view message;
  } cases[] = {
      {"@title " + std::string(31, 'x') + "\n@text\nx\n", 1, "at most 30"},
      {"@title-line " + std::string(41, 'x') + "\n@text\nx\n", 1, "at most 40"},
      {"@info " + std::string(59, 'x') + "\n@text\nx\n", 1, "at most 58"},
      {"@title-line a\n@title-line b\n@title-line c\n@title-line d\n@text\nx\n", 4, "more than 3"},
      {Repeat("@info i\n", 11) + "@text\nx\n", 11, "more than 10"},
      {"@margin 81\n@text\nx\n", 1, "bad number"},
      {"@margin -1\n@text\nx\n", 1, "bad number"},
      {"@margin\n@text\nx\n", 1, "bad number"},
      {"@margin 99999999999\n@text\nx\n", 1, "bad number"},
      {"@text\n@cells-plain A*99999999999\n", 2, "bad run count"},
      {"@scheme 19\n@text\nx\n", 1, "bad number"},
      {"@menu-style 256\n@text\nx\n", 1, "bad number"},
      {"@own-scheme 70 07 0F 0E\n@text\nx\n", 1, "5 attributes"},
      {"@menu-colours 1F 7\n@text\nx\n", 1, "2 attributes"},
      {"@print always\n@text\nx\n", 1, "bad value"},
      {"@phrases maybe\n@text\nx\n", 1, "bad value"},
      {"@page-break ab\n@text\nx\n", 1, "exactly one character"},
      {"@page-break ♥\n@text\nx\n", 1, "printable"},
      {"@margin 1\n@margin 2\n@text\nx\n", 2, "twice"},
      {"@colour 3\n@text\nx\n", 1, "unknown header directive"},
      {"title\n@text\nx\n", 1, "header lines start with '@'"},
      {"@title x\n", 1, "no line '@text'"},
      {"@text\n@# only a comment\n", 2, "no lines"},
      {"@text\none\n@bogus\n", 3, "unknown directive"},
      {"@text\none\n" + longLine, 3, "256 characters"},
      {"@text\n" + std::string(248, 'x') + "\t\n", 2, "more than 255"},
      {"@text\nok\n{x:1B}escape first\n", 3, "1Bh"},
      {"@text\n{x:00}\n", 2, "00h"},
      {"@text\n← arrow first\n", 2, "1Bh"},
      {"@text\n[Xw:prog label\n", 2, "not closed"},
      {"@text\n{x:0D}\n", 2, "0Dh"},
      {"@text\nprice €\n", 2, "no code page 437 form"},
      {"@text\n@cells 1F:x\n", 2, "'*'"},
      {"@text\n@section\n@section B\nx\n", 2, "no lines"},
      {"@text\nx\n@section End\n", 3, "no lines"},
      {"@text\n@section " + std::string(41, 's') + "\nx\n", 2, "at most 40"},
      {"@text\n" + Repeat("@section S\nline\n", 56) + "@section S\nline\n", 114, "more than 56"},
      {"@text\n" + Repeat("x\n", 16801), 16802, "more than 16,800 lines"},
  };
  for (const auto& c : cases) {
    try {
      Parse("bad.txt", c.source);
      // Reached only when Parse accepts the source. The text is cut because one row is thousands
      // of lines long.
      ADD_FAILURE() << "no error for: " << c.source.substr(0, 60);
    } catch (const PackError& e) {
      EXPECT_EQ(e.file, "bad.txt");
      EXPECT_EQ(e.line, c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Searching backwards from position 0 can match only at the start, so this requires the
      // message to begin with file and line.
      EXPECT_EQ(std::string(e.what()).rfind("bad.txt:" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
    }
  }
}

// The section each reference of the body's lines names, line after line.
std::vector<int> NamedSections(const Document& doc) {
  std::vector<int> sections;
  for (const SourceLine& line : doc.lines) {
    // A link to an address keeps section 0, since only references to sections are resolved.
    for (const SourceReference& reference : line.references) sections.push_back(reference.section);
  }
  return sections;
}

// Titles match whatever the case and surrounding blanks, even when the section's own title is
// stored with blanks. "Searching" is named before its section appears, which works because
// references are resolved after the last line.
TEST(ParseReferences, NameTheSectionWhoseTitleTheyGive) {
  const std::string_view body =
      "@section Getting started\n"
      "{see KEYS AND COMMANDS}keys{/see} and {see  getting Started }here{/see}\n"
      "@section \" Keys and commands \"\n"
      "{b}{see Searching}find{/see}{/b}, {url https://example.org}site{/url}\n"
      "-C-{see Searching}on screen{/see}\n"
      "@literal {see searching}literal{/see}\n"
      "@section Searching\n"
      "{tab}{see Getting started}back{/see}\n";
  const Document doc = ParseBody("", body);
  // The 0 is the link, which stands between two references on its line.
  EXPECT_EQ(NamedSections(doc), (std::vector<int>{2, 1, 3, 0, 3, 3, 1}));
  // The bold codes remain as bytes 06h and 05h, while the reference and link notation leaves only
  // its text.
  EXPECT_EQ(doc.lines[1].bytes, "\x06" "find\x05, site");
  EXPECT_EQ(doc.lines[1].references[1].target, "https://example.org");
  EXPECT_EQ(doc.lines[1].references[1].sourceLine, 5);
}

// Unknown and ambiguous titles are found once all sections are known, the other faults while their
// line is read; both must report the line of the reference. Titles differing only in case count as
// the same, hence "Keys" and "keys" are ambiguous.
TEST(ParseReferences, RefusedWhereTheViewerCouldNotShowThem) {
  const struct {
    std::string body;
    int line;
    std::string_view message;
  } cases[] = {
      {"@section Keys\nsee {see Kyes}keys{/see}\n", 3, "no section is titled 'Kyes' (the nearest title is 'Keys')"},
      {"@section Keys\nx\n@section Search\n{see Serch}find{/see}\n", 5, "the nearest title is 'Search'"},
      {"plain\n{see Keys}keys{/see}\n", 3, "the document has no sections"},
      {"@section Keys\nx\n@section keys\n{see KEYS}k{/see}\n", 5, "ambiguous: sections 1 and 2"},
      {"@section Keys\n[X:prog] {see Keys}run{/see}\n", 3, "program line"},
      {"@section Keys\n{see Keys}-C-hidden{/see}\n", 3, "'-C-'"},
      {"@section Keys\n@cells-plain {see Keys}x*3\n", 3, "cell line"},
      {"@section Keys\n{see Keys}open\n", 3, "not closed"},
  };
  for (const auto& c : cases) {
    try {
      // The added "@text" line makes the first line of each body number 2.
      Parse("refs.txt", "@text\n" + c.body);
      ADD_FAILURE() << "no error for: " << c.body;
    } catch (const PackError& e) {
      EXPECT_EQ(e.line, c.line) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("refs.txt:" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// @literal gives no exemption: the first byte is checked before the line is marked literal.
TEST(ParseErrors, ALiteralLineMayNotStartAsACellLine) {
  EXPECT_THROW(ParseBody("", "@literal {x:1B}x\n"), PackError);
  EXPECT_THROW(ParseBody("", "@literal {x:00}x\n"), PackError);
}

}  // namespace
}  // namespace packer
