/*
 * Checks the conversions of document notation to code page 437 bytes: text lines with their
 * reference and link marks, cell runs, header strings and decimal counts. Most tests walk a table
 * of sources and compare exact bytes, or expect a NotationError, and stream the source so that a
 * failure names its case. Three small wrappers drop the fold notes where a test does not look at
 * them; the folding test calls the conversions directly and compares the notes as well.
 */
#include "packer/notation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packer::notation {
namespace {

using namespace std::string_literals;

// The conversions with the notes of folded characters left aside.
std::string Text(std::string_view text) {
  Folds folds;
  return TextBytes(text, folds).bytes;
}
std::string Cells(std::string_view runs, bool withAttributes) {
  Folds folds;
  return CellBytes(runs, withAttributes, folds);
}
std::string Plain(std::string_view text) {
  Folds folds;
  return PlainString(text, folds);
}

// The expected bytes are built from plain literals, so a 00h in one would cut it short; tables
// that need 00h use the s suffix instead.
struct Case {
  std::string_view source;
  std::string bytes;
};

// Expected literals are split where a hex escape meets a letter that is itself a hex digit:
// "\x06bold" would read the b as part of the escape. The {x:HH} row takes both cases of digit, and
// a single closing brace stands for itself.
TEST(TextBytes, NotationGivesItsBytes) {
  const Case cases[] = {
      {"plain text", "plain text"},
      {"a\tb{tab}c", "a\tb\tc"},
      {"{b}bold{/b} {i}it{/i} {u}un{/u}", "\x06" "bold\x05 \x10it\x11 \x03un\x04"},
      {"page{ff}feed ~ break", "page\x0C" "feed ~ break"},
      {"{x:10}{x:ff}{x:7F}", "\x10\xFF\x7F"},
      {"{{b} and }", "{b} and }"},
      {"Café ░ ☺", "Caf\x82 \xB0 \x01"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.source), c.bytes) << c.source;
}

// A glyph whose code has a meaning in a text line is refused, while the same byte written out may
// pass: ► fails here, yet {x:10} is accepted in the test above. {x:0D} is refused even so, because
// a CR ends the line.
TEST(TextBytes, RefusesWhatCannotStandInATextLine) {
  const std::string_view cases[] = {
      "{x:0D}",     // would end the line
      "{x:1}",      // one digit
      "{x:GG}",     // not hexadecimal
      "{bold}",     // unknown notation
      "a { b",      // a lone brace
      "♥ glyph",    // 03h means underline on in a text line
      "►",          // 10h means italic on
      "♪",          // 0Dh ends the line
      "○",          // 09h is a TAB
      "price 5 €",  // no code page 437 form
      "\x01",       // a raw control character
      "bad \xC3",   // broken UTF-8
  };
  for (std::string_view c : cases) EXPECT_THROW(Text(c), NotationError) << c;
}

using document::ReferenceKind;

// A mark as a test writes it.
struct ExpectedMark {
  ReferenceKind kind;
  std::string target;
  std::size_t first, end;
};

// Positions count converted bytes, not source characters. In "see the start." the marked text
// begins at byte 4 and its 9 bytes end at 13. Markup outside the reference shifts the mark (1 to 5
// behind a 06h), markup inside belongs to it (0 to 6), and é counts as one byte. A title keeps its
// trailing space.
TEST(TextBytes, ReferencesAndLinksMarkTheirTextAndGiveNoBytes) {
  const struct {
    std::string_view source;
    std::string bytes;
    std::vector<ExpectedMark> marks;
  } cases[] = {
      {"see {see Intro}the start{/see}.", "see the start.", {{ReferenceKind::kSection, "Intro", 4, 13}}},
      {"{b}{see Keys}keys{/see}{/b}", "\x06keys\x05", {{ReferenceKind::kSection, "Keys", 1, 5}}},
      {"{see Keys}{b}keys{/b}{/see}", "\x06keys\x05", {{ReferenceKind::kSection, "Keys", 0, 6}}},
      {"{see Café }é{/see}", "\x82", {{ReferenceKind::kSection, "Caf\x82 ", 0, 1}}},
      {"{url https://example.org/a?b=1&c}site{/url} or {url mailto:me@example.org}me{/url}",
       "site or me",
       {{ReferenceKind::kLink, "https://example.org/a?b=1&c", 0, 4}, {ReferenceKind::kLink, "mailto:me@example.org", 8, 10}}},
      {"{{see X}}", "{see X}}", {}},
  };
  for (const auto& c : cases) {
    Folds folds;
    const MarkedText text = TextBytes(c.source, folds);
    EXPECT_EQ(text.bytes, c.bytes) << c.source;
    // The sizes must agree before the loop indexes both lists, so a mismatch stops the test here.
    ASSERT_EQ(text.marks.size(), c.marks.size()) << c.source;
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      EXPECT_EQ(text.marks[i].kind, c.marks[i].kind) << c.source;
      EXPECT_EQ(text.marks[i].target, c.marks[i].target) << c.source;
      EXPECT_EQ(text.marks[i].first, c.marks[i].first) << c.source;
      EXPECT_EQ(text.marks[i].end, c.marks[i].end) << c.source;
    }
  }
}

// Each case must fail for its own reason, so a part of the message is compared and not merely the
// type of the error.
TEST(TextBytes, RefusesReferencesAndLinksThatAreNotWhole) {
  const struct {
    std::string source;
    std::string_view message;
  } cases[] = {
      {"{see Intro}never closed", "not closed"},
      {"closes {/see} nothing", "closes no reference"},
      {"{see Intro}text{/url}", "closed with '{/url}'"},
      {"{see Intro}{/see}", "no text"},
      {"{see  }text{/see}", "needs a section's title"},
      {"{see Intro", "lacks its '}'"},
      {"{see A}a {url https://x.org}b{/url}{/see}", "inside another reference"},
      {"{url ftp://x.org}f{/url}", "must begin with"},
      {"{url https://}empty{/url}", "must begin with"},
      {"{url example.org}e{/url}", "must begin with"},
      {"{url https://x.org/a b}e{/url}", "printable ASCII"},
      {"{url https://x.org/é}e{/url}", "printable ASCII"},
      {"{url https://" + std::string(248, 'x') + "}e{/url}", "at most 255"},
  };
  for (const auto& c : cases) {
    try {
      Text(c.source);
      // Reached only when the conversion returned; without it a source that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.source;
    } catch (const NotationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.source << ": " << e.what();
    }
  }
  EXPECT_NO_THROW(Text("{url https://" + std::string(247, 'x') + "}e{/url}"));
}

// A brace alone is a valid cell character, as "{*2" shows further down, but one that opens a
// reference or link is refused, with attributes or without.
TEST(CellBytes, RefusesReferencesAndLinks) {
  EXPECT_THROW(Cells("{see Intro}x*3", false), NotationError);
  EXPECT_THROW(Cells("1F:x*3 {url https://x.org}", true), NotationError);
}

// Authors' typography that code page 437 lacks takes its nearest form there, in text lines and
// header strings alike, with a note for each time; a cell's character is folded only to one byte.
TEST(Folding, TypographyTakesItsNearestFormWithANote) {
  const struct {
    std::string_view source;
    std::string bytes;
    Folds folds;
  } cases[] = {
      {"“Quoted”", "\"Quoted\"", {"'“' (U+201C) written as '\"'", "'”' (U+201D) written as '\"'"}},
      {"it’s ‘so’", "it's 'so'",
       {"'’' (U+2019) written as '''", "'‘' (U+2018) written as '''", "'’' (U+2019) written as '''"}},
      {"1–2 — end…", "1-2 -- end...",
       {"'–' (U+2013) written as '-'", "'—' (U+2014) written as '--'", "'…' (U+2026) written as '...'"}},
      {"no\u00A0break", "no\xFF" "break", {}},  // code page 437 has the no-break space
  };
  for (const auto& c : cases) {
    // Each conversion gets its own list, so the comparison covers exactly the notes of that call,
    // in the order of the characters and with repeats kept: the two ’ of "it’s ‘so’" give two
    // notes.
    Folds textFolds, plainFolds;
    EXPECT_EQ(TextBytes(c.source, textFolds).bytes, c.bytes) << c.source;
    EXPECT_EQ(textFolds, c.folds) << c.source;
    EXPECT_EQ(PlainString(c.source, plainFolds), c.bytes) << c.source;
    EXPECT_EQ(plainFolds, c.folds) << c.source;
  }
  EXPECT_EQ(Text("{b}—{/b}"), "\x06--\x05");
  Folds folds;
  // The s suffix keeps the leading 00h of a line without attributes, which would otherwise end the
  // literal at once.
  EXPECT_EQ(CellBytes("“*2 –*3", false, folds), "\x00\"\x02-\x03"s);
  // One note for each run, not for each cell: the two runs fill five cells but give two notes.
  EXPECT_EQ(folds.size(), 2u);
  // These fold to "--" and "...", and a run has room for one character byte before its count.
  for (std::string_view runs : {"—*2", "…*1"}) {
    try {
      CellBytes(runs, false, folds);
      ADD_FAILURE() << runs;
    } catch (const NotationError& e) {
      EXPECT_NE(std::string(e.what()).find("is more than one"), std::string::npos) << e.what();
    }
  }
  for (std::string_view other : {"€", "„", "−", "\u2009"}) {  // euro, low quote, minus, thin space: no form
    EXPECT_THROW(Text(other), NotationError) << other;
  }
}

// A run is stored as attribute (if the line has them), character and count, so "1F:═*40" becomes
// 1Fh, CDh, 28h behind the leading 1Bh. A field of 0Dh or 00h becomes three bytes, 00h 00h and
// then '3' or '0'. In "0D:x*13" both the attribute and the count are 0Dh, so both are escaped,
// while 09h, 1Ah and 1Bh stay as they are.
TEST(CellBytes, RunsWithAndWithoutAttributes) {
  const struct {
    std::string_view runs;
    bool attrs;
    std::string bytes;
  } cases[] = {
      {"1F:═*40", true, "\x1B\x1F\xCD\x28"s},
      {"70: *10  07:x*3", true, "\x1B\x70 \x0A\x07x\x03"s},
      {"a*2 {x:10}*1 {{*5", false, "\x00" "a\x02\x10\x01{\x05"s},
      {"{*2", false, "\x00{\x02"s},
      {"♪*1", false, "\x00\x00\x00" "3\x01"s},                              // character 0Dh: escape
      {"0D:x*13", true, "\x1B\x00\x00" "3x\x00\x00" "3"s},                    // attribute and count 0Dh
      {"00:{x:00}*1 07:a*1", true, "\x1B\x00\x00" "0\x00\x00" "0\x01\x07" "a\x01"s},  // 00h always escaped
      {"{x:09}*26 {x:1B}*27", false, "\x00\x09\x1A\x1B\x1B"s},                // plain where that is safe
  };
  for (const auto& c : cases) EXPECT_EQ(Cells(c.runs, c.attrs), c.bytes) << c.runs;
}

// A count runs from 1 to 255, and so does the sum over the line: 200 and 56 are each valid but
// make 256 cells. The long digit strings must be refused as too large, not wrapped round to a
// small count.
TEST(CellBytes, RefusesBadRuns) {
  const struct {
    std::string_view runs;
    bool attrs;
  } cases[] = {
      {"", true},         {"   ", false},        {"1F:x", true},        {"1F:x*", true},     {"1F:x*0", true},
      {"1F:x*256", true}, {"1F:x*2a", true},     {"1Fx*2", true},       {"G1:x*2", true},    {"x2", false},
      {"x*200 y*56", false},  // 256 cells
      {"A*99999999999", false}, {"1F:x*99999999999999999999", true},
  };
  for (const auto& c : cases) EXPECT_THROW(Cells(c.runs, c.attrs), NotationError) << c.runs;
}

// The bound applies to the value and not to the number of digits, so leading zeros are harmless.
// 2147483647 is the largest 32-bit int; one more must give no value even when that is the bound
// itself.
TEST(Decimal, ReadsAnyNumberOfDigitsWithoutOverflow) {
  const struct {
    std::string_view digits;
    int most;
    std::optional<int> value;
  } cases[] = {
      {"0", 0, 0},           {"255", 255, 255},   {"0000000000255", 255, 255}, {"256", 255, std::nullopt},
      {"", 9, std::nullopt}, {"1a", 99, std::nullopt}, {"-1", 9, std::nullopt},   {" 1", 9, std::nullopt},
      {"99999999999", 255, std::nullopt}, {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483647, std::nullopt}, {"99999999999999999999999", 2147483647, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.digits, c.most), c.value) << c.digits;
}

// Braces pass through unchanged here, and ☺ becomes 01h. A character with neither a code nor a
// nearest form is still an error.
TEST(PlainString, ConvertsWithoutBraceNotation) {
  EXPECT_EQ(Plain("Über {b} ☺"), "\x9A" "ber {b} \x01");
  EXPECT_THROW(Plain("€"), NotationError);
}

}  // namespace
}  // namespace packer::notation
