// Tests of attaching the document package.
#include "document/package.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "platform/pc/dos.h"

namespace {

TEST(AttachPackage, CopiesTheHeaderIntoTheHeapAndKeepsTheTextInPlace) {
  std::vector<uint8_t> header(document::kHeaderBytes), text(document::kTextBytes);
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a copy that
  // is off by a few bytes fails the comparison.
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 7);
  document::builtInPackage = {header.data(), text.data()};
  harness::StartClean();
  // Emptied before the checks, so that they see what StartClean attached and no later test starts
  // from pointers into these local vectors.
  document::builtInPackage = {};

  const uint8_t* arena = dos::HeapArena();
  EXPECT_GE(document::DocHeader, arena);
  EXPECT_LE(document::DocHeader + document::kHeaderBytes, arena + dos::HeapTop());
  EXPECT_EQ(std::vector<uint8_t>(document::DocHeader, document::DocHeader + document::kHeaderBytes), header);
  EXPECT_EQ(document::DocText, text.data());

  // Writing to the copy must leave the source block alone: its byte still holds the fill pattern,
  // cast to wrap at 256 as in the loop, while HeaderByte sees 17.
  document::DocHeader[document::offset::schemeNumber] = 17;
  EXPECT_EQ(header[document::offset::schemeNumber], static_cast<uint8_t>(document::offset::schemeNumber * 7));
  EXPECT_EQ(document::HeaderByte(document::offset::schemeNumber), 17);
}

TEST(AttachPackage, FieldsReadThroughTheHeaderCopy) {
  harness::UsePackage(
      "@title Manual\n@margin 4\n@print printer+file\n@text\n@section One\nfirst\n@section Two\nsecond\n");
  harness::StartClean();
  EXPECT_EQ(document::HeaderString(document::offset::title), "Manual");
  EXPECT_EQ(document::MarginWidth(), 4);
  EXPECT_EQ(document::PrintPermission(), 2);
  EXPECT_EQ(document::LineCount(), 2);
  EXPECT_EQ(document::LineStart(1), 0);
  EXPECT_EQ(document::SectionCount(), 2);
  EXPECT_EQ(document::SectionStartCount(), 2);
  EXPECT_EQ(document::SectionStart(2), 2);
  EXPECT_EQ(document::SectionTitle(2), "Two");
  EXPECT_EQ(document::PageBreakChar(), '~');
}

namespace header_check {

namespace off = document::offset;

// A sound header of two lines, the first section titled, one information line.
std::vector<uint8_t> SoundHeader() {
  std::vector<uint8_t> header(document::kHeaderBytes);
  header[off::schemeNumber] = 18;
  header[off::title] = 30;
  header[off::titleLineCount] = 3;
  header[off::lineCount] = 2;
  header[off::lineCount + 4] = 10;
  header[off::sectionCount] = 1;
  header[off::sectionStartCount] = 1;
  header[document::SectionTitleOffset(1)] = 40;
  header[off::infoLineCount] = 1;
  header[off::infoLineBase + document::kInfoLineSlot] = 58;
  return header;
}

TEST(HeaderFault, NoneInASoundHeaderOrInTheProgramsOwnPackages) {
  EXPECT_EQ(document::HeaderFault(SoundHeader().data()), "");
  harness::UsePackage("@title Manual\n@text\n@section One\nfirst\n@section Two\nsecond\n");
  EXPECT_EQ(document::HeaderFault(document::builtInPackage.header), "");
}

struct Damage {
  const char* name;
  int offset;
  uint8_t value;
  const char* fault;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Damage's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class AHeaderFault : public testing::TestWithParam<Damage> {};

TEST_P(AHeaderFault, IsNamed) {
  std::vector<uint8_t> header = SoundHeader();
  header[GetParam().offset] = GetParam().value;
  // An empty answer contains no fragment, so a fault that goes unnoticed fails here too.
  EXPECT_NE(document::HeaderFault(header.data()).find(GetParam().fault), std::string_view::npos)
      << document::HeaderFault(header.data());
}

INSTANTIATE_TEST_SUITE_P(
    Damages, AHeaderFault,
    testing::Values(Damage{"SchemeAbove18", off::schemeNumber, 19, "colour scheme"},
                    Damage{"SchemeAt255", off::schemeNumber, 255, "colour scheme"},
                    Damage{"FourTitleLines", off::titleLineCount, 4, "title lines"},
                    Damage{"FiftySevenSections", off::sectionCount, 57, "section titles"},
                    Damage{"SectionStartsAbove140", off::sectionStartCount, 141, "section starts"},
                    Damage{"ElevenInformationLines", off::infoLineCount, 11, "information lines"},
                    Damage{"MoreThan16800Lines", off::lineCount + 1, 0x42, "16800 lines"},
                    Damage{"ALineBehindTheText", off::lineCount + 5, 0xFC, "outside its text"},
                    Damage{"ATitleLongerThan30", off::title, 31, "longer than its slot"},
                    Damage{"ATitleLineLongerThan40", off::titleLines + 2 * document::kTitleLineSlot, 41,
                           "longer than its slot"},
                    Damage{"ASectionTitleLongerThan40", document::SectionTitleOffset(1), 41, "longer than its slot"},
                    Damage{"AnInformationLineLongerThan58", off::infoLineBase + document::kInfoLineSlot, 59,
                           "longer than its slot"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last byte of the text block is a line's place still: 64,511 fits, 64,512 does not.
TEST(HeaderFault, ALineMayBeginAtTheTextsLastByte) {
  std::vector<uint8_t> header = SoundHeader();
  header[off::lineCount + 4] = 0xFF;
  header[off::lineCount + 5] = 0xFB;
  EXPECT_EQ(document::HeaderFault(header.data()), "");
  header[off::lineCount + 4] = 0x00;
  header[off::lineCount + 5] = 0xFC;
  EXPECT_NE(document::HeaderFault(header.data()), "");
}

// Slots behind the counts are not read, whatever they hold.
TEST(HeaderFault, SlotsBehindTheCountsAreNotRead) {
  std::vector<uint8_t> header = SoundHeader();
  header[document::SectionTitleOffset(2)] = 255;
  header[off::infoLineBase + 2 * document::kInfoLineSlot] = 255;
  header[off::lineCount + 6] = 0xFF;
  header[off::lineCount + 7] = 0xFF;
  EXPECT_EQ(document::HeaderFault(header.data()), "");
}

}  // namespace header_check

}  // namespace
