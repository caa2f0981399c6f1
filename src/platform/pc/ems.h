// Expanded memory: an emulated LIM expanded memory manager. Its logical pages of 16 KB live in a
// memory file of their own; the page frame is four physical pages of 16 KB in the platform's
// memory, and mapping a logical page into the frame maps that page of the memory file there, so
// the frame and the logical page are the same memory (nothing is copied).
//
// How much expanded memory there is comes from VIEWER_EMS, in kilobytes: a multiple of 16 up to
// 32768 (2048 pages); 0 means there is none; unset or empty means the default of 1024 (64 pages,
// four times the heap arena). The platform reads it at start; a value that is not one of these
// stops the start.
//
// Every service answers with the status byte a LIM manager gives: kOk, or one of the errors below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ems {

inline constexpr std::size_t kPageBytes = 16 * 1024;
inline constexpr int kPhysicalPages = 4;  // the page frame: physical pages 0..3
inline constexpr int kDefaultKilobytes = 1024;
inline constexpr int kMaxKilobytes = 32768;

using Status = uint8_t;
inline constexpr Status kOk = 0x00;
inline constexpr Status kInternalError = 0x80;       // the manager's own memory failed
inline constexpr Status kInvalidHandle = 0x83;       // not a handle that AllocatePages gave
inline constexpr Status kNoHandleLeft = 0x85;        // every handle is in use
inline constexpr Status kMoreThanInstalled = 0x87;   // more pages asked for than there are at all
inline constexpr Status kMoreThanFree = 0x88;        // more pages asked for than are free
inline constexpr Status kZeroPages = 0x89;           // an allocation of no page
inline constexpr Status kLogicalPageOutOfRange = 0x8A;
inline constexpr Status kPhysicalPageOutOfRange = 0x8B;
inline constexpr Status kMapAlreadySaved = 0x8D;     // SavePageMap twice for one handle
inline constexpr Status kNoSavedMap = 0x8E;          // RestorePageMap without a SavePageMap

// Sets the amount from the text of VIEWER_EMS (empty: the default) and frees every handle. False,
// with nothing changed, for text that is not a decimal multiple of 16 from 0 to kMaxKilobytes.
bool Configure(std::string_view kilobytes);
// The text is one that Configure takes.
bool Understood(std::string_view kilobytes);
// The amount of the default, every handle freed, the frame empty (platform start and reset).
void Init();
// An expanded memory manager is installed: there is expanded memory (the DOS device "EMMXXXX0"
// opens only then).
bool Present();

// 41h: the page frame's first byte; its four physical pages follow each other.
Status GetPageFrame(uint8_t*& frame);
// 43h: a new handle that owns `pages` logical pages, numbered from 0.
Status AllocatePages(int pages, uint16_t& handle);
// 44h: physical page `physicalPage` of the frame shows logical page `logicalPage` of `handle`.
Status MapPage(int physicalPage, int logicalPage, uint16_t handle);
// 45h: gives the handle's pages back; a physical page that showed one of them shows none.
Status DeallocatePages(uint16_t handle);
// 47h, 48h: keep the frame's mapping under the handle, and bring it back (once).
Status SavePageMap(uint16_t handle);
Status RestorePageMap(uint16_t handle);

// For tests: the bytes of a logical page of a handle (as if something else wrote expanded memory
// while a child ran), or null when the handle or page is not allocated.
uint8_t* LogicalPageForTest(uint16_t handle, int logicalPage);

}  // namespace ems
