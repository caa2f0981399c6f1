// Reading a document source: its header lines into the header block, its body into lines.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

#include "document/format.h"
#include "packer/input_file.h"
#include "packer/message.h"
#include "packer/notation.h"
#include "packer/packer.h"

namespace packer {

namespace {

namespace off = document::offset;

// PutDefaults writes these before any source line is read, so a directive simply overwrites its
// default.
constexpr uint8_t kDefaultPageBreak = '~';
// In the order of the five @own-scheme attributes, which lie side by side in the header from
// ownSchemeStatusBar on.
constexpr std::array<uint8_t, 5> kDefaultOwnScheme{0x70, 0x07, 0x0F, 0x0E, 0x0B};
// The normal attribute, then the highlight attribute, as @menu-colours takes them.
constexpr std::array<uint8_t, 2> kDefaultMenuColours{0x1F, 0x70};

// A section start noted while reading. Whether the section holds a line is known only at the next
// start or the end, so PutSections checks it later and needs sourceLine to name the right place.
struct SectionMark {
  int sourceLine;
  std::size_t start;  // 1-based document line
};

// Everything the parse of one source keeps between lines.
struct ParseState {
  Document doc;
  int line = 0;  // source line being read, 1-based
  int titleLines = 0;
  int infoLines = 0;
  std::vector<SectionMark> sections;
  std::vector<std::string> seen;  // header directives that may appear once
  std::set<std::string> folded;   // the notes of the characters folded so far
};

// Being noreturn, it lets a function such as WordValue end in a call to it without a return value.
[[noreturn]] void Fail(const ParseState& state, const std::string& message) {
  throw PackError(state.doc.file, state.line, message);
}

// The bytes that a conversion of the notation gives on this line, its fault told with the line;
// each character folded to its nearest form is warned about once, at its first line.
template <typename Conversion>
auto Converted(ParseState& s, Conversion conversion) {
  notation::Folds folds;
  decltype(conversion(folds)) bytes;
  try {
    bytes = conversion(folds);
  } catch (const notation::NotationError& e) {
    Fail(s, e.what());
  }
  for (const std::string& fold : folds) {
    if (!s.folded.insert(fold).second) continue;
    s.doc.warnings += Str(s.doc.file, ":", s.line, ": warning: ", fold,
                          ", its nearest form in code page 437 (here and wherever it comes again)\n");
  }
  return bytes;
}

std::string ConvertedString(ParseState& s, std::string_view text) {
  return Converted(s, [&](notation::Folds& folds) { return notation::PlainString(text, folds); });
}

// The result is a view into the argument and lives only as long as the source text does.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// TEXT of a header line or a section: trimmed, or exactly as it stands between double quotes.
std::string_view TextArgument(std::string_view arg) {
  const std::string_view text = Trimmed(arg);
  // The length test keeps a lone double quote from counting as both the opening and the closing
  // one. Blanks inside the quotes survive, so " Centred " keeps its 9 characters.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// Converts a string and puts it into its slot: length byte, characters, zero filler.
void PutString(ParseState& state, int offset, int slot, std::string_view arg, std::string_view what) {
  const std::string bytes = ConvertedString(state, TextArgument(arg));
  if (int(bytes.size()) > slot - 1) Fail(state, Str(what, " has ", bytes.size(), " characters, at most ", slot - 1, " fit"));
  state.doc.header[offset] = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), state.doc.header.begin() + offset + 1);
}

// Decimal is given the upper bound, and the lower one is checked here. Callers store the result in
// one byte, so `high` must not exceed 255.
int Number(const ParseState& state, std::string_view arg, int low, int high, std::string_view what) {
  const std::string_view digits = Trimmed(arg);
  const std::optional<int> value = notation::Decimal(digits, high);
  if (!value || *value < low) Fail(state, Str("bad number '", digits, "' for ", what, " (", low, " to ", high, ")"));
  return *value;
}

// Blank-separated hexadecimal bytes, exactly as many as `into` holds.
template <std::size_t N>
void HexBytes(const ParseState& state, std::string_view arg, std::array<uint8_t, N>& into, std::string_view what) {
  // One message serves for too few bytes, too many and malformed ones.
  const auto fail = [&] { Fail(state, Str(what, " needs ", N, " attributes of two hexadecimal digits")); };
  std::string_view rest = Trimmed(arg);
  for (uint8_t& b : into) {
    // find gives npos for the last byte, and min turns that into the rest of the text. When bytes
    // are lacking, the piece is empty and is refused as a bad one.
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::optional<uint8_t> value = notation::HexByte(rest.substr(0, end));
    if (!value) fail();
    b = *value;
    rest = Trimmed(rest.substr(end));
  }
  // Text left over after N bytes means that too many were given.
  if (!rest.empty()) fail();
}

void SetTitle(ParseState& s, std::string_view arg) { PutString(s, off::title, document::kTitleSlot, arg, "the title"); }
void SetMargin(ParseState& s, std::string_view arg) { s.doc.header[off::marginWidth] = uint8_t(Number(s, arg, 0, 80, "@margin")); }
void SetScheme(ParseState& s, std::string_view arg) { s.doc.header[off::schemeNumber] = uint8_t(Number(s, arg, 0, document::kSchemeCount - 1, "@scheme")); }
void SetMenuStyle(ParseState& s, std::string_view arg) { s.doc.header[off::menuStyle] = uint8_t(Number(s, arg, 0, 255, "@menu-style")); }

void SetOwnScheme(ParseState& s, std::string_view arg) {
  std::array<uint8_t, 5> attrs{};
  HexBytes(s, arg, attrs, "@own-scheme");
  std::copy(attrs.begin(), attrs.end(), s.doc.header.begin() + off::ownSchemeStatusBar);
}

void SetMenuColours(ParseState& s, std::string_view arg) {
  std::array<uint8_t, 2> attrs{};
  HexBytes(s, arg, attrs, "@menu-colours");
  s.doc.header[off::menuNormalAttr] = attrs[0];
  s.doc.header[off::menuHighlightAttr] = attrs[1];
}

void AddTitleLine(ParseState& s, std::string_view arg) {
  // Tested before the write, so that a fourth line cannot run into the fields behind the slots.
  if (s.titleLines == document::kMaxTitleLines) Fail(s, "more than 3 @title-line lines");
  PutString(s, off::titleLines + document::kTitleLineSlot * s.titleLines, document::kTitleLineSlot, arg, "the title line");
  // The count is stored after each line, so the header is right wherever the directives stop.
  s.doc.header[off::titleLineCount] = uint8_t(++s.titleLines);
}

void AddInfoLine(ParseState& s, std::string_view arg) {
  if (s.infoLines == document::kMaxInfoLines) Fail(s, "more than 10 @info lines");
  // Raised before the slot is computed, because information lines are numbered from 1: the first
  // lies one slot past infoLineBase. An @info without text still takes a slot and counts.
  ++s.infoLines;
  PutString(s, off::infoLineBase + document::kInfoLineSlot * s.infoLines, document::kInfoLineSlot, arg, "the information line");
  s.doc.header[off::infoLineCount] = uint8_t(s.infoLines);
}

// A word accepted as an argument, and the number it stands for.
struct Word {
  std::string_view name;
  uint8_t value;
};

constexpr std::array<Word, 3> kPrintWords{{{"none", 0}, {"printer", 1}, {"printer+file", 2}}};
constexpr std::array<Word, 2> kPhraseWords{{{"on", 1}, {"off", 0}}};

template <std::size_t N>
uint8_t WordValue(const ParseState& s, std::string_view arg, const std::array<Word, N>& words, std::string_view what) {
  // The match is exact and case-sensitive. A failure lists the accepted words, as in ('on',
  // 'off').
  const std::string_view word = Trimmed(arg);
  for (const Word& w : words) {
    if (w.name == word) return w.value;
  }
  std::string choices;
  for (const Word& w : words) choices += Str(choices.empty() ? "" : ", ", "'", w.name, "'");
  Fail(s, Str("bad value '", word, "' for ", what, " (", choices, ")"));
}

void SetPrint(ParseState& s, std::string_view arg) { s.doc.header[off::printPermission] = WordValue(s, arg, kPrintWords, "@print"); }
// Kept in the Document and not in the header block. AddTextLine reads it for each line, which
// works because the header directives come before the body.
void SetPhrases(ParseState& s, std::string_view arg) { s.doc.phraseCoded = WordValue(s, arg, kPhraseWords, "@phrases") != 0; }

void SetPageBreak(ParseState& s, std::string_view arg) {
  const std::string bytes = ConvertedString(s, TextArgument(arg));
  if (bytes.size() != 1) Fail(s, "@page-break needs exactly one character");
  if (uint8_t(bytes[0]) < 0x20) Fail(s, "the page-break character must be a printable character");
  s.doc.header[off::pageBreakChar] = uint8_t(bytes[0]);
}

// `apply` gets the text after the name, untrimmed. Directives with `repeats` set keep their own
// count and limit instead of going through `seen`.
struct HeaderDirective {
  std::string_view name;
  void (*apply)(ParseState&, std::string_view);
  bool repeats;
};

constexpr std::array<HeaderDirective, 11> kHeaderDirectives{{
    {"title", SetTitle, false},
    {"margin", SetMargin, false},
    {"scheme", SetScheme, false},
    {"own-scheme", SetOwnScheme, false},
    {"menu-colours", SetMenuColours, false},
    {"menu-style", SetMenuStyle, false},
    {"title-line", AddTitleLine, true},
    {"info", AddInfoLine, true},
    {"print", SetPrint, false},
    {"page-break", SetPageBreak, false},
    {"phrases", SetPhrases, false},
}};

// A directive line split after "@": the name up to the first blank, the argument after it.
struct Directive {
  std::string_view name;
  std::string_view arg;
};

// The line must start with '@', which is dropped unchecked. Only the first blank is cut, so
// "@literal   kept" gives the argument "  kept" with two blanks. A tab does not end the name.
Directive SplitDirective(std::string_view line) {
  const std::string_view body = line.substr(1);
  const std::size_t blank = body.find(' ');
  if (blank == std::string_view::npos) return {body, {}};
  return {body.substr(0, blank), body.substr(blank + 1)};
}

void HeaderLine(ParseState& s, std::string_view line) {
  // Blank lines and '#' comments are skipped only in the header; in the body both are text.
  if (Trimmed(line).empty() || line.starts_with('#')) return;
  if (!line.starts_with('@')) Fail(s, "header lines start with '@' (the text follows a line '@text')");
  const Directive d = SplitDirective(line);
  for (const HeaderDirective& h : kHeaderDirectives) {
    if (h.name != d.name) continue;
    if (!h.repeats) {
      // Checked before `apply`, so a second @margin fails and does not silently replace the first.
      if (std::find(s.seen.begin(), s.seen.end(), h.name) != s.seen.end()) Fail(s, Str("@", h.name, " is given twice"));
      s.seen.emplace_back(h.name);
    }
    h.apply(s, d.arg);
    return;
  }
  Fail(s, Str("unknown header directive '@", d.name, "'"));
}

void AddLine(ParseState& s, std::string bytes, bool literal, bool cell) {
  if (s.doc.lines.size() == std::size_t(document::kMaxLines)) Fail(s, "the document has more than 16,800 lines");
  s.doc.lines.push_back({std::move(bytes), s.line, literal, cell, {}});
}

// The references and links of a text line, each where the page shows it: not in a program line,
// whose label the launcher shows and the starter reads, and not over a screen-only line's "-C-".
std::vector<SourceReference> PlacedReferences(const ParseState& s, std::string_view bytes, std::vector<notation::Mark> marks) {
  std::vector<SourceReference> references;
  if (marks.empty()) return references;
  if (bytes.starts_with(document::kProgramTag)) Fail(s, "a program line cannot hold a reference or link");
  for (notation::Mark& mark : marks) {
    if (mark.first < document::HiddenPrefixLength(bytes)) Fail(s, "a reference or link cannot cover the '-C-' that the page hides");
    references.push_back({mark.kind, std::move(mark.target), mark.first, mark.end, s.line});
  }
  return references;
}

// A text line's bytes checked against the format's rules and stored, literal when it must be.
void AddTextLine(ParseState& s, std::string_view text, bool forceLiteral) {
  notation::MarkedText marked = Converted(s, [&](notation::Folds& folds) { return notation::TextBytes(text, folds); });
  std::string& bytes = marked.bytes;
  if (!bytes.empty() && (uint8_t(bytes[0]) == document::kCellLineAttrs || uint8_t(bytes[0]) == document::kCellLinePlain)) {
    Fail(s, Str("a text line cannot start with byte ", Hex2(uint8_t(bytes[0])), "h (it would be read as a cell line)"));
  }
  if (bytes.starts_with(document::kProgramTag) && bytes.find(']') == std::string::npos) Fail(s, "the program tag is not closed with ']' on its line");
  const int width = notation::PlainWidth(bytes);
  if (width > 255) Fail(s, Str("the line is ", width, " characters long once decoded, more than 255"));
  // A first byte 01h would be taken for the literal mark, so such a line carries a mark of its own.
  const bool markLike = !bytes.empty() && uint8_t(bytes[0]) == document::kLiteralMark;
  std::vector<SourceReference> references = PlacedReferences(s, bytes, std::move(marked.marks));
  AddLine(s, std::move(bytes), s.doc.phraseCoded && (forceLiteral || markLike), false);
  s.doc.lines.back().references = std::move(references);
}

void AddCellLine(ParseState& s, std::string_view runs, bool withAttributes) {
  AddLine(s, Converted(s, [&](notation::Folds& folds) { return notation::CellBytes(runs, withAttributes, folds); }),
          false, true);
}

void AddSection(ParseState& s, std::string_view title) {
  if (s.sections.size() == std::size_t(document::kMaxSections)) Fail(s, "more than 56 sections");
  // Title slots are numbered from 1, so the first title lies one slot past sectionTitleBase.
  const int k = int(s.sections.size()) + 1;
  PutString(s, off::sectionTitleBase + document::kSectionTitleSlot * k, document::kSectionTitleSlot, title, "the section title");
  // The section starts at the line that will be added next; the directive itself adds none.
  s.sections.push_back({s.line, s.doc.lines.size() + 1});
}

void BodyLine(ParseState& s, std::string_view line) {
  if (!line.starts_with('@')) return AddTextLine(s, line, false);
  // Must come before the directive names are looked at. Dropping one '@' turns "@@at sign" into
  // the text "@at sign".
  if (line.starts_with("@@")) return AddTextLine(s, line.substr(1), false);
  // A comment adds no document line, but it still counts as a source line in messages.
  if (line.starts_with("@#")) return;
  const Directive d = SplitDirective(line);
  if (d.name == "section") return AddSection(s, d.arg);
  if (d.name == "cells") return AddCellLine(s, d.arg, true);
  if (d.name == "cells-plain") return AddCellLine(s, d.arg, false);
  if (d.name == "literal") return AddTextLine(s, d.arg, true);
  Fail(s, Str("unknown directive '@", d.name, "' (write '@@' for a line that begins with '@')"));
}

// Section starts into the header, once every line is known: each section needs a line of its own.
void PutSections(ParseState& s) {
  for (std::size_t k = 0; k < s.sections.size(); ++k) {
    // The last section is measured against one past the last line, so a section at the very end
    // with no line after it fails too.
    const std::size_t next = k + 1 < s.sections.size() ? s.sections[k + 1].start : s.doc.lines.size() + 1;
    if (s.sections[k].start >= next) {
      // Reading has moved on by now, so the line is set back to the section's own directive before
      // failing.
      s.line = s.sections[k].sourceLine;
      Fail(s, "the section has no lines before the next section or the end");
    }
    const int at = off::sectionStartBase + 2 * int(k + 1);
    // Low byte first, two bytes for each section: starts 1 and 3 are stored as 01 00 03 00.
    s.doc.header[at] = uint8_t(s.sections[k].start);
    s.doc.header[at + 1] = uint8_t(s.sections[k].start >> 8);
  }
  s.doc.header[off::sectionCount] = uint8_t(s.sections.size());
  s.doc.header[off::sectionStartCount] = uint8_t(s.sections.size());
}

// ---- References, once every section's title is known ----

// A title as references name it: without the blanks around it, a to z as A to Z.
std::string TitleKey(std::string_view title) {
  std::string key(Trimmed(title));
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return key;
}

// The edits (a character put in, taken out or changed) that turn one text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view SectionTitleOf(const ParseState& s, int k) {
  const uint8_t* slot = s.doc.header.data() + off::sectionTitleBase + document::kSectionTitleSlot * k;
  return {reinterpret_cast<const char*>(slot + 1), slot[0]};
}

// The one section whose title the reference names; a title that no section or more than one has
// is refused, the nearest title offered.
int NamedSection(ParseState& s, const SourceReference& reference) {
  const std::string key = TitleKey(reference.target);
  std::vector<int> named;
  int nearest = 1;
  std::size_t nearestDistance = std::string::npos;
  for (int k = 1; k <= int(s.sections.size()); ++k) {
    const std::string title = TitleKey(SectionTitleOf(s, k));
    if (title == key) named.push_back(k);
    const std::size_t distance = EditDistance(title, key);
    if (distance < nearestDistance) nearest = k, nearestDistance = distance;
  }
  s.line = reference.sourceLine;
  if (named.size() > 1) {
    Fail(s, Str("the reference to '", reference.target, "' is ambiguous: sections ", named[0], " and ", named[1], " have that title"));
  }
  if (named.empty()) {
    const std::string hint = s.sections.empty() ? "the document has no sections" : Str("the nearest title is '", SectionTitleOf(s, nearest), "'");
    Fail(s, Str("no section is titled '", reference.target, "' (", hint, ")"));
  }
  return named[0];
}

void ResolveReferences(ParseState& s) {
  for (SourceLine& line : s.doc.lines) {
    for (SourceReference& reference : line.references) {
      if (reference.kind == document::ReferenceKind::kSection) reference.section = NamedSection(s, reference);
    }
  }
}

// ---- Program lines, as the viewer will read them ----

// The options that the viewer's program starter knows: -P no pause, -S no swap, in either case.
constexpr std::array<char, 2> kProgramOptions = {document::kNoPauseOption, document::kNoSwapOption};
constexpr int kOptionSlots = document::kProgramOptionSlots;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }  // a TAB shows as blanks

// The command of a program line: up to two options after the tag, each after blanks, then the text
// from the first ":" to the "]". Refuses an option the viewer does not know, a third one, and a
// command that names no program (none, or a blank first).
void CheckProgramLine(const std::string& file, const SourceLine& line) {
  const std::string_view text = line.bytes;
  const auto fail = [&](const std::string& message) { throw PackError(file, line.sourceLine, message); };
  std::size_t pos = document::kProgramTag.size();
  for (int slot = 0;; ++slot) {
    std::size_t at = pos;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at + 1 >= text.size() || text[at] != '-') break;
    const std::string_view option = text.substr(at, 2);
    if (slot == kOptionSlots) fail(Str("a third option '", option, "': the viewer reads two at most"));
    if (std::ranges::find(kProgramOptions, char(std::toupper(uint8_t(option[1])))) == kProgramOptions.end()) {
      fail(Str("unknown option '", option, "' of a program line (the viewer knows -P, no pause, and -S, no swap)"));
    }
    pos = at + 2;
  }
  const std::size_t colon = text.find(':', pos);
  const std::string_view command = colon == std::string_view::npos ? "" : text.substr(colon + 1);
  if (command.empty() || command.front() == ']' || IsBlank(command.front())) {
    fail("the program line names no program: write its command after ':', as in [X:PROGRAM ARGUMENTS]");
  }
}

// Fields not set here keep the zero they were initialised with, such as an empty title and a
// margin of 0.
void PutDefaults(Document& doc) {
  doc.header[0] = 1;
  std::copy(kDefaultOwnScheme.begin(), kDefaultOwnScheme.end(), doc.header.begin() + off::ownSchemeStatusBar);
  doc.header[off::menuNormalAttr] = kDefaultMenuColours[0];
  doc.header[off::menuHighlightAttr] = kDefaultMenuColours[1];
  doc.header[off::pageBreakChar] = kDefaultPageBreak;
}

}  // namespace

// The base class is initialised first, so the message is built while file_ is still intact; only
// then is file_ moved into the member.
PackError::PackError(std::string file_, int line_, const std::string& message)
    : std::runtime_error(line_ > 0 ? Str(file_, ":", line_, ": ", message) : Str(file_, ": ", message)),
      file(std::move(file_)),
      line(line_) {}

Document Parse(std::string_view file, std::string_view source) {
  ParseState s;
  s.doc.file = std::string(file);
  PutDefaults(s.doc);
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  bool inBody = false;
  std::size_t pos = 0;
  while (pos < source.size()) {
    const std::size_t end = std::min(source.find('\n', pos), source.size());
    std::string_view line = source.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    pos = end + 1;
    ++s.line;
    if (inBody) {
      BodyLine(s, line);
    } else if (Trimmed(line) == "@text") {
      inBody = true;
    } else {
      HeaderLine(s, line);
    }
  }
  if (!inBody) Fail(s, "no line '@text' starts the document's text");
  if (s.doc.lines.empty()) Fail(s, "the document has no lines");
  PutSections(s);
  ResolveReferences(s);
  return std::move(s.doc);
}

Document ReadDocument(const std::string& file) {
  Document doc = Parse(file, ReadSource(file));
  for (const SourceLine& line : doc.lines) {
    if (!line.cell && line.bytes.starts_with(document::kProgramTag)) CheckProgramLine(doc.file, line);
  }
  return doc;
}

std::string ReadSource(const std::string& file) { return input_file::Read(file, kMaxSourceBytes, "the source"); }

}  // namespace packer
