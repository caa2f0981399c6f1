// The document package built into each program: the header and text blocks, their field offsets,
// and the phrase table shared by every build.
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

// The two blocks of one package, as a build or a test supplies them.
struct PackageImage {
  const uint8_t* header;  // kHeaderBytes
  const uint8_t* text;    // kTextBytes
};
// The package of this build: defined by the generated package source that each program links
// (tests point it at their own packages before start-up).
extern PackageImage builtInPackage;

// The phrase table of every build: entry k is the expansion of byte 127 + k (a length byte, then
// six character bytes). Defined by the generated phrase-table source.
using PhraseEntry = std::array<uint8_t, kPhraseEntryBytes>;
extern const std::array<PhraseEntry, kPhraseCount> PhraseTable;

// The references the viewer reads the package through: the header is the writable copy in the
// heap arena, the text the constant block.
extern uint8_t* DocHeader;
extern const uint8_t* DocText;

// Copies the package's header into the heap arena and points DocHeader and DocText at the blocks.
void AttachPackage(const PackageImage& package);

inline uint8_t HeaderByte(int offset) { return DocHeader[offset]; }
inline uint16_t HeaderWord(int offset) { return uint16_t(DocHeader[offset] | DocHeader[offset + 1] << 8); }
// A string slot: its length byte, then that many characters.
inline std::string_view HeaderString(int offset) {
  return {reinterpret_cast<const char*>(DocHeader + offset + 1), DocHeader[offset]};
}
inline uint16_t lineCount() { return HeaderWord(offset::lineCount); }
inline uint16_t LineStart(int n) { return HeaderWord(offset::lineCount + 2 * n); }
inline uint8_t marginWidth() { return HeaderByte(offset::marginWidth); }
inline uint8_t sectionCount() { return HeaderByte(offset::sectionCount); }
inline uint8_t sectionStartCount() { return HeaderByte(offset::sectionStartCount); }
inline uint16_t sectionStart(int k) { return HeaderWord(offset::sectionStartBase + 2 * k); }
inline std::string_view sectionTitle(int k) { return HeaderString(offset::sectionTitleBase + kSectionTitleSlot * k); }
inline bool phraseCoded() { return HeaderByte(offset::phraseCoded) != 0; }
inline uint8_t printPermission() { return HeaderByte(offset::printPermission); }
inline uint8_t pageBreakChar() { return HeaderByte(offset::pageBreakChar); }

}  // namespace document
