// The document as text on standard output, for a pipe, a file or a terminal that the viewer does not
// take: the lines that printing puts out, each as the page shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dump {

// Writes lines first to last of the attached document to standard output (dos::WriteText), each
// ended with a line feed: the lines that printing puts out (a screen-only line is left out), each as
// the page shows it. A text line has the margin's blanks, its tabs as blanks, no markup and, for a
// program line, nothing of the tag; a cell line has its characters from the first column. Every
// character is written in the display's character set (dos::TextGlyph), except that in a text line
// a form feed and the page-break character both stand for a new page and are written as a form feed.
void WriteLines(int first, int last);
// The lines of section k (1 to SectionCount()), as printing takes a section's.
void WriteSection(int k);
// Lines first to last as WriteLines writes them, but in UTF-8 whatever the display's character
// set: as many whole lines as fit into `limit` bytes, and the number of those and of the lines of
// the range that came after them.
struct Utf8Lines {
  std::string text;
  int lines = 0;
  int linesLeftOut = 0;
};
Utf8Lines LinesInUtf8(int first, int last, std::size_t limit);

// The number of sections that can be named: those with a title and a start.
int SectionCount();
// The section that the word names: its number, or else the first whose title begins with the word
// (ASCII letters compared case-blind); 0 when none does.
int FindSection(std::string_view word);
// Every section on a line of its own: its number, right-aligned in two columns, two blanks and its
// title without trailing blanks, in the display's character set.
std::string SectionList();

}  // namespace dump
