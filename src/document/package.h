// The document package built into each program: its two blocks as the viewer reads them, and the
// phrase table shared by every build.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "document/format.h"

namespace document {

// The two blocks of one package, as a build or a test supplies them.
struct PackageImage {
  const uint8_t* header;  // kHeaderBytes
  const uint8_t* text;    // kTextBytes
};
// The package of this build: defined by the generated package source that each program links
// (tests point it at their own packages before start-up).
extern PackageImage builtInPackage;

// The phrase table of the program: the generated phrase-table source's, or its package slot's.
extern const PhraseTableArray& PhraseTable;

// The references the viewer reads the package through: the header is the writable copy in the
// heap arena, the text the constant block.
extern uint8_t* DocHeader;
extern const uint8_t* DocText;

// Copies the package's header into the heap arena and points DocHeader and DocText at the blocks.
void AttachPackage(const PackageImage& package);
// The document's title as the package's own header holds it, readable before any package is
// attached or the heap is there (the command line's usage names it).
std::string_view PackageTitle(const PackageImage& package);
// What is wrong with a package's header (kHeaderBytes), or an empty view when nothing is: the
// scheme number, the line count, every line offset inside the text block, the counts of title
// lines, sections, section starts and information lines, and the length in every string slot that
// is read, each within its range. Start-up refuses a package that fails it; the readers of the
// header trust a package that passed.
std::string_view HeaderFault(const uint8_t* header);

inline uint8_t HeaderByte(int offset) { return DocHeader[offset]; }
inline uint16_t HeaderWord(int offset) { return uint16_t(DocHeader[offset] | DocHeader[offset + 1] << 8); }
// A string slot: its length byte, then that many characters.
inline std::string_view SlotString(const uint8_t* slot) { return {reinterpret_cast<const char*>(slot + 1), slot[0]}; }
inline std::string_view HeaderString(int offset) { return SlotString(DocHeader + offset); }
inline uint16_t LineCount() { return HeaderWord(offset::lineCount); }
inline uint16_t LineStart(int n) { return HeaderWord(offset::lineCount + 2 * n); }
inline uint8_t MarginWidth() { return HeaderByte(offset::marginWidth); }
inline uint8_t SectionCount() { return HeaderByte(offset::sectionCount); }
inline uint8_t SectionStartCount() { return HeaderByte(offset::sectionStartCount); }
inline uint16_t SectionStart(int k) { return HeaderWord(offset::sectionStartBase + 2 * k); }
inline int SectionTitleOffset(int k) { return offset::sectionTitleBase + kSectionTitleSlot * k; }
inline uint8_t* SectionTitleSlot(int k) { return DocHeader + SectionTitleOffset(k); }
inline std::string_view SectionTitle(int k) { return HeaderString(SectionTitleOffset(k)); }
inline bool PhraseCoded() { return HeaderByte(offset::phraseCoded) != 0; }
inline uint8_t PrintPermission() { return HeaderByte(offset::printPermission); }
inline uint8_t PageBreakChar() { return HeaderByte(offset::pageBreakChar); }
inline bool MayPrint() { return PrintPermission() == kPrintOnly || PrintPermission() == kPrintAndFile; }
inline bool MaySendToFile() { return PrintPermission() == kPrintAndFile; }
// The margin's blanks: marginWidth of them, at most a screen's width.
std::string_view MarginBlanks();

}  // namespace document
