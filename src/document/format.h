// The document package's format, shared by the viewer and the packer: the sizes of its two blocks,
// the offsets of the header's fields, the line kinds and markup codes, and which start of a line
// the page hides.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace document {

inline constexpr int kHeaderBytes = 36960;
inline constexpr int kTextBytes = 64512;
inline constexpr int kMaxLines = 16800;
inline constexpr int kMaxSections = 56;
inline constexpr int kMaxSectionStarts = 140;
inline constexpr int kMaxInfoLines = 10;
inline constexpr int kMaxTitleLines = 3;
inline constexpr int kSchemeCount = 19;  // the colour schemes 0 to 18 that schemeNumber names
inline constexpr int kPhraseCount = 128;
inline constexpr int kPhraseEntryBytes = 7;
inline constexpr uint8_t kFirstPhraseCode = 127;
inline constexpr uint8_t kLastPhraseCode = 254;

// Header field offsets (bytes from the start of the header block).
namespace offset {
inline constexpr int marginWidth = 1;
inline constexpr int schemeNumber = 2;
inline constexpr int ownSchemeStatusBar = 3;
inline constexpr int ownSchemeText = 4;
inline constexpr int ownSchemeBold = 5;
inline constexpr int ownSchemeItalic = 6;
inline constexpr int ownSchemeUnderline = 7;
inline constexpr int menuNormalAttr = 8;
inline constexpr int menuHighlightAttr = 9;
inline constexpr int title = 10;               // 31-byte slot, at most 30 characters
inline constexpr int titleLineCount = 41;
inline constexpr int titleLines = 42;          // 3 slots of 41 bytes, at most 40 characters
inline constexpr int menuStyle = 165;
inline constexpr int sectionCount = 166;
inline constexpr int sectionTitleBase = 126;   // title k (1..56) at 126 + 41 k
inline constexpr int lineCount = 2477;         // line n's offset at 2477 + 2 n
inline constexpr int sectionStartCount = 36079;
inline constexpr int sectionStartBase = 36078;  // start of section k at 36078 + 2 k
inline constexpr int phraseCoded = 36360;
inline constexpr int infoLineCount = 36361;
inline constexpr int infoLineBase = 36303;     // info line i (1..10) at 36303 + 59 i
inline constexpr int printPermission = 36952;
inline constexpr int pageBreakChar = 36953;
inline constexpr int referenceTable = 36954;  // word: where the reference table starts, 0 for none
}  // namespace offset

inline constexpr int kTitleSlot = 31;
inline constexpr int kTitleLineSlot = 41;
inline constexpr int kSectionTitleSlot = 41;
inline constexpr int kInfoLineSlot = 59;

// Line kinds and markup codes.
inline constexpr uint8_t kCellLineAttrs = 0x1B;  // cell line of attribute, character, count runs
inline constexpr uint8_t kCellLinePlain = 0x00;  // cell line of character, count runs
inline constexpr uint8_t kLiteralMark = 0x01;
inline constexpr uint8_t kLineEnd = 0x0D;
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kBoldOn = 6, kBoldOff = 5, kItalicOn = 16, kItalicOff = 17, kUnderlineOn = 3, kUnderlineOff = 4;
inline constexpr std::array<uint8_t, 6> kMarkupCodes{kBoldOn, kBoldOff, kItalicOn, kItalicOff, kUnderlineOn, kUnderlineOff};

// The phrase table: entry k is the expansion of byte 127 + k (a length byte, then six character
// bytes).
using PhraseEntry = std::array<uint8_t, kPhraseEntryBytes>;
using PhraseTableArray = std::array<PhraseEntry, kPhraseCount>;

// The package slot of a viewer program: a marker, the phrase table and the two blocks, one after
// the other. The runtime viewer holds an empty slot (kEmptySlotMarker, zeros), which the packer
// finds in a copy of the runtime by its marker and fills (kFilledSlotMarker) with a document.
inline constexpr std::size_t kSlotMarkerBytes = 32;
using SlotMarker = std::array<char, kSlotMarkerBytes>;
struct PackageSlot {
  SlotMarker marker;
  PhraseTableArray phrases;
  std::array<uint8_t, kHeaderBytes> header;
  std::array<uint8_t, kTextBytes> text;
};
static_assert(sizeof(PackageSlot) == kSlotMarkerBytes + kPhraseCount * kPhraseEntryBytes + kHeaderBytes + kTextBytes,
              "the slot is read and written as its bytes");

constexpr SlotMarker MakeSlotMarker(std::string_view text) {
  SlotMarker marker{};
  for (std::size_t i = 0; i < text.size() && i < marker.size(); ++i) marker[i] = text[i];
  return marker;
}
// The version at the end of both markers changes with the slot's layout.
inline constexpr SlotMarker kEmptySlotMarker = MakeSlotMarker("\x7F" "viewer package slot: empty v1");
inline constexpr SlotMarker kFilledSlotMarker = MakeSlotMarker("\x7F" "viewer package slot: filled v1");

// The help file that the viewer looks for and that the packer writes into a viewer it makes.
inline constexpr std::string_view kHelpFileName = "HELP.DOC";

// The help slot of a viewer program: a marker, the length of the help text and room for it, the
// bytes of a help file as they are. The runtime viewer holds an empty one (kEmptyHelpSlotMarker,
// length 0), which the packer finds by its marker and fills (kFilledHelpSlotMarker), so that a
// viewer has help wherever it is moved. The room holds every line that the help window shows on the
// tallest screen, of lines no wider than the window shows them with their CR LF (196 of 80 bytes:
// 15,680); untouched, it costs the program file its bytes and no memory.
inline constexpr std::size_t kHelpTextBytes = 16 * 1024;
struct HelpSlot {
  SlotMarker marker;
  uint32_t length;
  std::array<char, kHelpTextBytes> text;
};
static_assert(sizeof(HelpSlot) == kSlotMarkerBytes + sizeof(uint32_t) + kHelpTextBytes,
              "the help slot is read and written as its bytes");
inline constexpr SlotMarker kEmptyHelpSlotMarker = MakeSlotMarker("\x7F" "viewer help slot: empty v1");
inline constexpr SlotMarker kFilledHelpSlotMarker = MakeSlotMarker("\x7F" "viewer help slot: filled v1");

// What the document allows: printing, and printing and sending to a file.
inline constexpr uint8_t kPrintOnly = 1;
inline constexpr uint8_t kPrintAndFile = 2;

// A text line that begins with kScreenOnlyTag is shown but never printed or sent; one that begins
// with kProgramTag names a program, and the page shows it from behind the first "]" after the tag.
inline constexpr std::string_view kScreenOnlyTag = "-C-";
inline constexpr std::string_view kProgramTag = "[X";
// A program line's options, each "-" and a letter (either case) in one of the slots after the tag:
// no pause after the program, no swapping of the viewer's memory.
inline constexpr char kNoPauseOption = 'P';
inline constexpr char kNoSwapOption = 'S';
inline constexpr int kProgramOptionSlots = 2;

// References to sections and links to addresses outside the document. The lines keep only their
// text: where it lies and what it names is a table behind the last line's CR in the text block,
// bytes that a viewer without references never reads, found through the header's word at
// offset::referenceTable (0, as it was before references, when there is no table). The table: a
// word, the number of entries; the entries, in the order of their lines and, in a line, of their
// positions, none overlapping another; then the addresses, each a length byte and its characters.
// An entry: the line (word); the positions of the text's first character and of the character
// behind its last (a byte each), counted from 0 in the line's plain text with its markup kept (a
// TAB 8 characters, a phrase its length, any other byte of the line one); the kind (byte); the
// target (word): a section number, or the offset of an address in the text block.
enum class ReferenceKind : uint8_t { kSection = 1, kLink = 2 };
inline constexpr int kReferenceEntryBytes = 7;
inline constexpr int kMaxAddressLength = 255;
// The beginnings that an address must have: the viewer shows a link's address but opens none.
inline constexpr std::array<std::string_view, 3> kAddressSchemes{"http://", "https://", "mailto:"};

// How much of the start of a text line the page hides: the screen-only tag, or a program line's
// tag up to and with its "]" (the whole line when the tag is not closed); 0 for any other line.
constexpr std::size_t HiddenPrefixLength(std::string_view text) {
  if (text.starts_with(kScreenOnlyTag)) return kScreenOnlyTag.size();
  if (!text.starts_with(kProgramTag)) return 0;
  const std::size_t close = text.find(']', kProgramTag.size());
  return close == std::string_view::npos ? text.size() : close + 1;
}

}  // namespace document
