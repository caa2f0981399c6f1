// The document's references to its sections and links to addresses outside it, as the package's
// reference table holds them. Every read stays inside the text block; a package without a table
// has no references.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/format.h"

namespace references {

struct Reference {
  uint16_t line;
  uint8_t first;  // positions of its text in the line's plain text with markup kept
  uint8_t end;    // behind its last character
  document::ReferenceKind kind;
  uint16_t target;  // a section number, or where the address lies in the text block
};

// References first to end - 1, by their index in the table.
struct Range {
  int first;
  int end;
  bool empty() const { return first >= end; }
};

int Count();
// Reference i, 0 to Count() - 1.
Reference At(int i);
// The references of the lines first to last.
Range OnLines(int first, int last);
inline Range OnLine(int n) { return OnLines(n, n); }
// Whether the viewer knows what the reference names: a section or an address.
inline bool Known(const Reference& reference) {
  return reference.kind == document::ReferenceKind::kSection || reference.kind == document::ReferenceKind::kLink;
}
// A link's address; empty for a reference to a section.
std::string_view Address(const Reference& reference);
// The line where the section that a reference names begins; 0 when it names none of the
// document's sections.
int TargetLine(const Reference& reference);

}  // namespace references
