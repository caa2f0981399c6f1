// The PC key queue, and the decoder from what a terminal sends (bytes, escape sequences, UTF-8)
// to the keys a PC keyboard gives.
#include "platform/keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/text_memory.h"

namespace keys {

namespace {

// ---- The queue ---------------------------------------------------------------------------------

std::array<PcKey, kQueueCapacity> queue{};
int queueHead = 0;
int queueCount = 0;

// ---- PC keys -----------------------------------------------------------------------------------

constexpr uint8_t kEsc = 0x1B;
constexpr PcKey kEscKey{kEsc, 0};

// Which modifier a PC key code reflects; when several are held, Ctrl wins over Alt over Shift.
enum Modifier { kPlain, kShift, kCtrl, kAlt };

// A key's PC scan codes alone, with Shift, with Ctrl and with Alt (indexed by Modifier); 0 where the
// PC keyboard gives no code. Shift does not change the scan code of the cursor keys.
using ModifiedKey = std::array<uint8_t, 4>;

constexpr ModifiedKey kUpKey{kUp, kUp, 0x8D, 0x98};
constexpr ModifiedKey kDownKey{kDown, kDown, 0x91, 0xA0};
constexpr ModifiedKey kLeftKey{kLeft, kLeft, kCtrlLeft, 0x9B};
constexpr ModifiedKey kRightKey{kRight, kRight, kCtrlRight, 0x9D};
constexpr ModifiedKey kHomeKey{kHome, kHome, 0x77, 0x97};
constexpr ModifiedKey kEndKey{kEnd, kEnd, 0x75, 0x9F};
constexpr ModifiedKey kPgUpKey{kPgUp, kPgUp, kCtrlPgUp, 0x99};
constexpr ModifiedKey kPgDnKey{kPgDn, kPgDn, kCtrlPgDn, 0xA1};
constexpr ModifiedKey kInsKey{kIns, kIns, 0x92, 0xA2};
constexpr ModifiedKey kDelKey{kDel, kDel, 0x93, 0xA3};
constexpr ModifiedKey kShiftTabKey{kShiftTab, kShiftTab, kShiftTab, kShiftTab};
constexpr ModifiedKey kF11Key{kF11, 0x87, 0x89, 0x8B};
constexpr ModifiedKey kF12Key{kF12, 0x88, 0x8A, 0x8C};

// F1 to F10: 3Bh-44h, with Shift 54h-5Dh, with Ctrl 5Eh-67h, with Alt 68h-71h.
constexpr uint8_t kShiftF0 = kShiftF1 - 1, kCtrlF0 = 0x5D, kAltF0 = 0x67;
constexpr ModifiedKey F(int n) {
  return {FunctionKey(n), uint8_t(kShiftF0 + n), uint8_t(kCtrlF0 + n), uint8_t(kAltF0 + n)};
}
static_assert(F(10)[kPlain] == kF10 && F(3)[kShift] == kShiftF3);
// The key as it comes with Shift held, whatever else is.
constexpr ModifiedKey Shifted(ModifiedKey key) { return {key[kShift], key[kShift], key[kCtrl], key[kAlt]}; }

// ---- What terminals send -----------------------------------------------------------------------

// Sequences that end in a letter: CSI (ESC [ A, ESC [ 1 ; 5 A with a modifier parameter) and SS3
// (ESC O A, ESC O 5 A) forms of xterm and its followers.
struct LetterKey {
  char final;
  ModifiedKey key;
};
constexpr std::array<LetterKey, 11> kLetterKeys{{
    {'A', kUpKey},
    {'B', kDownKey},
    {'C', kRightKey},
    {'D', kLeftKey},
    {'H', kHomeKey},
    {'F', kEndKey},
    {'P', F(1)},
    {'Q', F(2)},
    {'R', F(3)},
    {'S', F(4)},
    {'Z', kShiftTabKey},  // ESC [ Z, back tab
}};

// The Linux console's function keys: ESC [ [ A to ESC [ [ E.
constexpr std::array<LetterKey, 5> kConsoleKeys{{
    {'A', F(1)}, {'B', F(2)}, {'C', F(3)}, {'D', F(4)}, {'E', F(5)},
}};

// Sequences ESC [ n ~ (the VT220 editing and function keys), with ESC [ n ; m ~ for modifiers;
// rxvt ends them in ^ (Ctrl), $ (Shift) or @ (Ctrl and Shift) instead.
struct NumberedKey {
  int number;
  ModifiedKey key;
};
constexpr std::array<NumberedKey, 28> kNumberedKeys{{
    {1, kHomeKey},  // Find on a VT220; Home on xterm and the Linux console
    {2, kInsKey},
    {3, kDelKey},
    {4, kEndKey},  // Select on a VT220
    {5, kPgUpKey},
    {6, kPgDnKey},
    {7, kHomeKey},  // rxvt
    {8, kEndKey},   // rxvt
    {11, F(1)},
    {12, F(2)},
    {13, F(3)},
    {14, F(4)},
    {15, F(5)},
    {17, F(6)},
    {18, F(7)},
    {19, F(8)},
    {20, F(9)},
    {21, F(10)},
    {23, kF11Key},
    {24, kF12Key},
    // F13 to F20 of a VT220: what the Linux console and rxvt send for Shift-F3 to Shift-F10
    // (their Shift-F1 and Shift-F2 are F11 and F12).
    {25, Shifted(F(3))},
    {26, Shifted(F(4))},
    {28, Shifted(F(5))},
    {29, Shifted(F(6))},
    {31, Shifted(F(7))},
    {32, Shifted(F(8))},
    {33, Shifted(F(9))},
    {34, Shifted(F(10))},
}};

// The modifier that rxvt's endings of ESC [ n stand for.
struct RxvtEnding {
  char final;
  Modifier modifier;
};
constexpr std::array<RxvtEnding, 3> kRxvtEndings{{{'^', kCtrl}, {'$', kShift}, {'@', kCtrl}}};

// Esc followed by a key is that key with Alt held. The PC's Alt scan codes run along the rows of
// the keyboard; a letter gives the same code with or without Shift.
struct KeyRow {
  std::string_view keys;
  uint8_t firstScan;
};
constexpr std::array<KeyRow, 8> kAltRows{{
    {"1234567890-=", 0x78},
    {"qwertyuiop[]", 0x10},
    {"asdfghjkl;'`", 0x1E},
    {"\\zxcvbnm,./", 0x2B},
    {"\x7F", 0x0E},  // Alt-Backspace, from either byte Backspace sends
    {"\b", 0x0E},
    {"\r", 0x1C},  // Alt-Enter
    {"\t", 0xA5},  // Alt-Tab
}};

constexpr std::array<uint8_t, 128> AltScanTable() {
  std::array<uint8_t, 128> table{};
  for (const KeyRow& row : kAltRows) {
    for (size_t i = 0; i < row.keys.size(); ++i) {
      const char c = row.keys[i];
      table[uint8_t(c)] = uint8_t(row.firstScan + i);
      if (c >= 'a' && c <= 'z') table[uint8_t(c - 'a' + 'A')] = uint8_t(row.firstScan + i);
    }
  }
  return table;
}
constexpr std::array<uint8_t, 128> kAltScans = AltScanTable();

// Single bytes that are not simply the character of their key.
struct SpecialByte {
  uint8_t byte;
  PcKey key;
};
constexpr std::array<SpecialByte, 3> kSpecialBytes{{
    {0x00, {0, 0x03}},  // Ctrl-@ (Ctrl-Space): the PC's extended code 03h
    {0x0A, {13, 0}},    // LF: Enter, as CR is
    {0x7F, {8, 0}},     // DEL: Backspace, as 08h is
}};

// ---- Escape sequences in progress --------------------------------------------------------------

constexpr int kMaxSequence = 32;
constexpr int kMaxAddedSequences = 96;

// A sequence from the terminal's own description (AddSequence).
struct AddedSequence {
  std::array<uint8_t, kMaxSequence> bytes;
  int length;
  PcKey key;
};
std::array<AddedSequence, kMaxAddedSequences> added{};
int addedCount = 0;

std::array<uint8_t, kMaxSequence> sequence;  // from its Esc on
int sequenceLength = 0;
bool skippingSequence = false;  // an overlong sequence: its remaining bytes up to its end are dropped
uint64_t lastByteMs = 0;

// ---- UTF-8 in progress -------------------------------------------------------------------------

// Lead bytes of well-formed UTF-8 and the continuation bytes that follow each.
struct Utf8Lead {
  uint8_t first, last;
  int continuations;
  uint8_t valueBits;
};
constexpr std::array<Utf8Lead, 3> kUtf8Leads{{
    {0xC2, 0xDF, 1, 0x1F},
    {0xE0, 0xEF, 2, 0x0F},
    {0xF0, 0xF4, 3, 0x07},
}};

int utf8Remaining = 0;
char32_t utf8Value = 0;
bool utf8Dropped = false;  // typed with Alt: a character without a PC key

// ---- Pushing keys ------------------------------------------------------------------------------

void PushExtended(uint8_t scan) {
  if (scan != 0) Push({0, scan});
}

void PushByte(uint8_t byte) {
  for (const SpecialByte& special : kSpecialBytes) {
    if (special.byte == byte) return Push(special.key);
  }
  Push({byte, 0});
}

void PushAlt(uint8_t byte) {
  if (byte < kAltScans.size()) PushExtended(kAltScans[byte]);
}

// A character typed as UTF-8 becomes its code page 437 code. The heart (03h) is left out: as a key
// it would be a Ctrl-Break and end the program.
void PushCharacter(char32_t c) {
  if (c < 0x80) return;  // an overlong form of ASCII
  const int code = cp437::FromUnicode(c);
  if (code > 0 && code != kCtrlBreakChar) Push({uint8_t(code), 0});
}

// ---- Mouse reports -----------------------------------------------------------------------------

constexpr uint8_t kMouseReportMarker = '<';
constexpr uint8_t kMousePress = 'M';  // 'm' ends a release
// The button's bits: Shift, Meta and Ctrl held (which do not matter here), and motion.
constexpr int kMouseModifierBits = 4 | 8 | 16;
constexpr int kMouseMotionBit = 32;
constexpr int kFirstButton = 0;
constexpr int kWheelUp = 64;
constexpr int kWheelDown = 65;

// The three numbers of ESC [ < button ; column ; row, each of digits; nothing for any other form.
std::optional<std::array<int, 3>> ReadMouseNumbers(const uint8_t* begin, const uint8_t* end) {
  std::array<int, 3> numbers{};
  size_t index = 0;
  bool digits = false;
  for (const uint8_t* p = begin; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = true;
      if (numbers[index] < 10000) numbers[index] = numbers[index] * 10 + (*p - '0');
    } else if (*p == ';' && digits && index + 1 < numbers.size()) {
      ++index;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digits || index + 1 != numbers.size()) return std::nullopt;
  return numbers;
}

bool OnTextMemory(int column, int row) {
  return column >= 1 && column <= platform::text_memory::kColumns && row >= 1 &&
         row <= platform::text_memory::kMaxRows;
}

void PushWheel(uint8_t scan) {
  for (int i = 0; i < kWheelLines; ++i) PushExtended(scan);
}

// ESC [ < button ; column ; row, then M for a press or m for a release.
void DecodeMouseReport() {
  if (sequence[sequenceLength - 1] != kMousePress) return;
  const std::optional<std::array<int, 3>> numbers = ReadMouseNumbers(&sequence[3], &sequence[sequenceLength - 1]);
  if (!numbers) return;
  const auto [button, column, row] = *numbers;
  if (button & kMouseMotionBit) return;
  switch (button & ~kMouseModifierBits) {
    case kFirstButton:
      if (OnTextMemory(column, row)) Push({0, kClick, uint8_t(column), uint8_t(row)});
      return;
    case kWheelUp:
      return PushWheel(kUp);
    case kWheelDown:
      return PushWheel(kDown);
  }
}

// ---- Reading a finished sequence ---------------------------------------------------------------

Modifier XtermModifier(int parameter) {
  const int bits = parameter - 1;  // 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
  if (bits <= 0) return kPlain;
  if (bits & 4) return kCtrl;
  if (bits & (2 | 8)) return kAlt;
  return (bits & 1) ? kShift : kPlain;
}

// The numeric parameters of a sequence, "n" or "n;m"; absent ones are 1, as in xterm.
struct Parameters {
  int first = 1;
  int second = 1;
  int last = 1;  // the last one given: the modifier of ESC O m P
};

// Nothing when the bytes hold anything but digits and one semicolon (a private or intermediate
// marker: a report, not a key).
std::optional<Parameters> ReadParameters(const uint8_t* begin, const uint8_t* end) {
  Parameters result;
  int* target = &result.first;
  bool digits = false;
  for (const uint8_t* p = begin; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (!digits) *target = 0;
      digits = true;
      if (*target < 10000) *target = *target * 10 + (*p - '0');
    } else if (*p == ';' && target == &result.first) {
      target = &result.second;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  result.last = *target;
  return result;
}

template <typename Table>
const ModifiedKey* FindLetter(const Table& table, uint8_t final) {
  for (const LetterKey& entry : table) {
    if (entry.final == final) return &entry.key;
  }
  return nullptr;
}

const ModifiedKey* FindNumbered(int number) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == number) return &entry.key;
  }
  return nullptr;
}

// The modifier of ESC [ n ~ (in its parameter) or of rxvt's endings; nothing for other endings.
std::optional<Modifier> NumberedKeyModifier(uint8_t final, const Parameters& parameters) {
  if (final == '~') return XtermModifier(parameters.second);
  for (const RxvtEnding& ending : kRxvtEndings) {
    if (ending.final == final) return ending.modifier;
  }
  return std::nullopt;
}

// ESC [ parameters final.
void DecodeCsi() {
  const uint8_t final = sequence[sequenceLength - 1];
  if (sequence[2] == kMouseReportMarker) return DecodeMouseReport();
  if (sequence[2] == '[') {
    if (const ModifiedKey* key = FindLetter(kConsoleKeys, final)) PushExtended((*key)[kPlain]);
    return;
  }
  const std::optional<Parameters> parameters = ReadParameters(&sequence[2], &sequence[sequenceLength - 1]);
  if (!parameters) return;
  if (const std::optional<Modifier> modifier = NumberedKeyModifier(final, *parameters)) {
    if (const ModifiedKey* key = FindNumbered(parameters->first)) PushExtended((*key)[*modifier]);
  } else if (const ModifiedKey* key = FindLetter(kLetterKeys, final)) {
    PushExtended((*key)[XtermModifier(parameters->second)]);
  }
}

// ESC O final, or ESC O modifier final as older xterms send it.
void DecodeSs3() {
  const uint8_t final = sequence[sequenceLength - 1];
  const std::optional<Parameters> parameters = ReadParameters(&sequence[2], &sequence[sequenceLength - 1]);
  if (!parameters) return;
  if (const ModifiedKey* key = FindLetter(kLetterKeys, final)) {
    PushExtended((*key)[XtermModifier(parameters->last)]);
  }
}

bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

bool BeginsWithSequenceSoFar(const AddedSequence& entry) {
  return entry.length >= sequenceLength &&
         std::memcmp(entry.bytes.data(), sequence.data(), static_cast<size_t>(sequenceLength)) == 0;
}

const AddedSequence* FindAdded() {
  for (int i = 0; i < addedCount; ++i) {
    if (added[i].length == sequenceLength && BeginsWithSequenceSoFar(added[i])) return &added[i];
  }
  return nullptr;
}

// True when an added sequence is longer than what has come and begins with it.
bool AddedContinues() {
  for (int i = 0; i < addedCount; ++i) {
    if (added[i].length > sequenceLength && BeginsWithSequenceSoFar(added[i])) return true;
  }
  return false;
}

// Whether the bytes so far make a whole sequence by the syntax of escape sequences.
bool SequenceEnded() {
  if (sequenceLength < 2) return false;
  const uint8_t intro = sequence[1];
  const uint8_t last = sequence[sequenceLength - 1];
  if (intro == '[') {
    if (sequenceLength == 2) return false;
    if (sequence[2] == '[') return sequenceLength == 4;
    return IsFinalByte(last) || last == '$';
  }
  if (intro == 'O') return sequenceLength > 2 && IsFinalByte(last);
  return true;  // Esc and one key: Alt with it
}

void Take(uint8_t byte);

// An Alt key, and the bytes after it when they were taken only because an added sequence began
// the same way.
void DecodeAlt() {
  PushAlt(sequence[1]);
  const std::array<uint8_t, kMaxSequence> rest = sequence;
  const int length = sequenceLength;
  sequenceLength = 0;
  for (int i = 2; i < length; ++i) Take(rest[i]);
}

void DecodeSequence() {
  if (const AddedSequence* entry = FindAdded()) {
    Push(entry->key);
  } else if (sequence[1] == '[') {
    DecodeCsi();
  } else if (sequence[1] == 'O') {
    DecodeSs3();
  } else {
    return DecodeAlt();
  }
  sequenceLength = 0;
}

bool IsSequenceIntro(uint8_t byte) { return byte == '[' || byte == 'O'; }

// A sequence that got no further for kEscTimeoutMs: Esc alone is the Esc key, Esc and one byte is
// Alt with that key (ESC [ and ESC O included); the unfinished start of a longer CSI or SS3
// sequence is dropped.
void EndWaitingSequence() {
  if (skippingSequence) {
    skippingSequence = false;
  } else if (const AddedSequence* entry = FindAdded()) {
    Push(entry->key);
  } else if (sequenceLength == 1) {
    Push(kEscKey);
  } else if (sequenceLength == 2 || !IsSequenceIntro(sequence[1])) {
    return DecodeAlt();
  }
  sequenceLength = 0;
}

// ---- Taking bytes ------------------------------------------------------------------------------

void StartUtf8(uint8_t lead, bool dropped) {
  utf8Remaining = 0;
  for (const Utf8Lead& form : kUtf8Leads) {
    if (lead >= form.first && lead <= form.last) {
      utf8Remaining = form.continuations;
      utf8Value = lead & form.valueBits;
      utf8Dropped = dropped;
    }
  }
}

void ContinueUtf8(uint8_t byte) {
  utf8Value = utf8Value << 6 | (byte & 0x3F);
  if (--utf8Remaining == 0 && !utf8Dropped) PushCharacter(utf8Value);
}

void ContinueSequence(uint8_t byte) {
  if (sequenceLength == 1 && byte == kEsc) return Push(kEscKey);  // Esc twice: two Esc keys
  if (sequenceLength == 1 && byte >= 0x80) {
    sequenceLength = 0;
    return StartUtf8(byte, true);
  }
  if (sequenceLength >= 2 && (byte < 0x20 || byte >= 0x7F)) {
    sequenceLength = 0;  // a control or non-ASCII byte breaks a sequence off
    return Take(byte);
  }
  sequence[sequenceLength++] = byte;
  if (AddedContinues()) return;
  if (FindAdded() || SequenceEnded()) return DecodeSequence();
  if (sequenceLength == kMaxSequence) {
    sequenceLength = 0;
    skippingSequence = true;
  }
}

void SkipSequenceByte(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F && !IsFinalByte(byte)) return;
  skippingSequence = false;
  if (!IsFinalByte(byte)) Take(byte);
}

void Take(uint8_t byte) {
  if (skippingSequence) return SkipSequenceByte(byte);
  if (sequenceLength > 0) return ContinueSequence(byte);
  if (utf8Remaining > 0 && (byte & 0xC0) == 0x80) return ContinueUtf8(byte);
  utf8Remaining = 0;  // an unfinished character is dropped
  if (byte == kEsc) {
    sequence[0] = byte;
    sequenceLength = 1;
  } else if (byte < 0x80) {
    PushByte(byte);
  } else {
    StartUtf8(byte, false);
  }
}

bool SequencePending() { return sequenceLength > 0 || skippingSequence; }

}  // namespace

void Clear() {
  queueHead = 0;
  queueCount = 0;
}

void Push(PcKey key) {
  if (queueCount == kQueueCapacity) return;
  queue[(queueHead + queueCount) % kQueueCapacity] = key;
  ++queueCount;
}

bool Pop(PcKey& key) {
  if (queueCount == 0) return false;
  key = queue[queueHead];
  queueHead = (queueHead + 1) % kQueueCapacity;
  --queueCount;
  return true;
}

bool Empty() { return queueCount == 0; }

int FeedRoom() { return std::max(kQueueCapacity - queueCount - sequenceLength, 0); }

void ResetDecoder() {
  sequenceLength = 0;
  skippingSequence = false;
  lastByteMs = 0;
  utf8Remaining = 0;
  utf8Dropped = false;
}

void Feed(uint8_t byte, uint64_t nowMs) {
  Flush(nowMs);
  lastByteMs = nowMs;
  Take(byte);
}

void Flush(uint64_t nowMs) {
  if (SequencePending() && nowMs >= lastByteMs + kEscTimeoutMs) EndWaitingSequence();
}

int PendingTimeout(uint64_t nowMs) {
  if (!SequencePending()) return -1;
  const uint64_t due = lastByteMs + kEscTimeoutMs;
  return nowMs >= due ? 0 : static_cast<int>(due - nowMs);
}

void AddSequence(const char* bytes, PcKey key) {
  if (bytes == nullptr || bytes[0] != kEsc) return;
  const size_t length = std::strlen(bytes);
  if (length < 2 || length > kMaxSequence) return;
  AddedSequence entry{};
  std::memcpy(entry.bytes.data(), bytes, length);
  entry.length = static_cast<int>(length);
  entry.key = key;
  for (int i = 0; i < addedCount; ++i) {
    if (added[i].length == entry.length && added[i].bytes == entry.bytes) {
      added[i].key = key;
      return;
    }
  }
  if (addedCount < kMaxAddedSequences) added[addedCount++] = entry;
}

void RemoveAddedSequences() { addedCount = 0; }

}  // namespace keys
