// Tests of the PC key queue and of the decoder of terminal input.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<int, int>;  // character, scan code
using Keys = std::vector<Key>;

Key Ch(int ch) { return {ch, 0}; }
Key Ext(int scan) { return {0, scan}; }

constexpr uint64_t kStart = 1000;

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys::Clear();
    keys::ResetDecoder();
    keys::RemoveAddedSequences();
  }

  static void FeedAt(std::string_view bytes, uint64_t nowMs) {
    for (char byte : bytes) keys::Feed(static_cast<uint8_t>(byte), nowMs);
  }

  static Keys Queued() {
    Keys result;
    keys::PcKey key;
    while (keys::Pop(key)) result.push_back({key.ch, key.scan});
    return result;
  }

  // The keys of bytes that arrive together, with nothing left waiting afterwards.
  static Keys Decode(std::string_view bytes) {
    FeedAt(bytes, kStart);
    EXPECT_EQ(keys::PendingTimeout(kStart), -1) << "still waiting after " << testing::PrintToString(bytes);
    return Queued();
  }
};

struct Row {
  std::string_view bytes;
  Keys keys;
};

void ExpectRows(const std::vector<Row>& rows, Keys (*decode)(std::string_view)) {
  for (const Row& row : rows) {
    keys::Clear();
    keys::ResetDecoder();
    EXPECT_EQ(decode(row.bytes), row.keys) << "bytes " << testing::PrintToString(row.bytes);
  }
}

TEST_F(KeysTest, SingleBytesAreTheirPcKeys) {
  ExpectRows({
      {"a", {Ch('a')}},
      {"Z~ ", {Ch('Z'), Ch('~'), Ch(' ')}},
      {"\r", {Ch(13)}},
      {"\n", {Ch(13)}},
      {"\x7F", {Ch(8)}},
      {"\b", {Ch(8)}},
      {"\t", {Ch(9)}},
      {"\x0C", {Ch(0x0C)}},  // Ctrl-L
      {"\x13", {Ch(0x13)}},  // Ctrl-S
      {"\x03\x1A", {Ch(3), Ch(0x1A)}},
      {std::string_view("\0", 1), {Ext(0x03)}},  // Ctrl-@
  }, Decode);
}

TEST_F(KeysTest, XtermCursorAndEditingKeys) {
  ExpectRows({
      {"\x1b[A", {Ext(0x48)}},   {"\x1b[B", {Ext(0x50)}},   {"\x1b[C", {Ext(0x4D)}},
      {"\x1b[D", {Ext(0x4B)}},   {"\x1bOA", {Ext(0x48)}},   {"\x1bOB", {Ext(0x50)}},
      {"\x1bOC", {Ext(0x4D)}},   {"\x1bOD", {Ext(0x4B)}},   {"\x1b[H", {Ext(0x47)}},
      {"\x1b[F", {Ext(0x4F)}},   {"\x1bOH", {Ext(0x47)}},   {"\x1bOF", {Ext(0x4F)}},
      {"\x1b[5~", {Ext(0x49)}},  {"\x1b[6~", {Ext(0x51)}},  {"\x1b[2~", {Ext(0x52)}},
      {"\x1b[3~", {Ext(0x53)}},  {"\x1b[1~", {Ext(0x47)}},  {"\x1b[4~", {Ext(0x4F)}},
      {"\x1b[7~", {Ext(0x47)}},  {"\x1b[8~", {Ext(0x4F)}},  {"\x1b[Z", {Ext(0x0F)}},
      {"\x1b[1;5A", {Ext(0x8D)}},  // Ctrl-Up
      {"\x1b[1;5B", {Ext(0x91)}},  // Ctrl-Down
      {"\x1b[1;5D", {Ext(0x73)}},  // Ctrl-Left
      {"\x1b[1;5C", {Ext(0x74)}},  // Ctrl-Right
      {"\x1b[1;5F", {Ext(0x75)}},  // Ctrl-End
      {"\x1b[1;5H", {Ext(0x77)}},  // Ctrl-Home
      {"\x1b[5;5~", {Ext(0x84)}},  // Ctrl-PgUp
      {"\x1b[6;5~", {Ext(0x76)}},  // Ctrl-PgDn
      {"\x1b[1;2A", {Ext(0x48)}},  // Shift-Up: as Up on a PC
      {"\x1b[1;3D", {Ext(0x9B)}},  // Alt-Left
      {"\x1b[3;7~", {Ext(0x93)}},  // Ctrl-Alt-Del: Ctrl wins
  }, Decode);
}

TEST_F(KeysTest, XtermFunctionKeysWithModifiers) {
  ExpectRows({
      {"\x1bOP", {Ext(0x3B)}},      {"\x1bOQ", {Ext(0x3C)}},      {"\x1bOR", {Ext(0x3D)}},
      {"\x1bOS", {Ext(0x3E)}},      {"\x1b[11~", {Ext(0x3B)}},    {"\x1b[12~", {Ext(0x3C)}},
      {"\x1b[13~", {Ext(0x3D)}},    {"\x1b[14~", {Ext(0x3E)}},    {"\x1b[15~", {Ext(0x3F)}},
      {"\x1b[17~", {Ext(0x40)}},    {"\x1b[18~", {Ext(0x41)}},    {"\x1b[19~", {Ext(0x42)}},
      {"\x1b[20~", {Ext(0x43)}},    {"\x1b[21~", {Ext(0x44)}},    {"\x1b[23~", {Ext(0x85)}},
      {"\x1b[24~", {Ext(0x86)}},
      {"\x1b[1;2P", {Ext(0x54)}},   // Shift-F1
      {"\x1b[1;2R", {Ext(0x56)}},   // Shift-F3
      {"\x1b[21;2~", {Ext(0x5D)}},  // Shift-F10
      {"\x1b[1;5P", {Ext(0x5E)}},   // Ctrl-F1
      {"\x1b[18;5~", {Ext(0x64)}},  // Ctrl-F7
      {"\x1b[21;5~", {Ext(0x67)}},  // Ctrl-F10
      {"\x1b[1;3P", {Ext(0x68)}},   // Alt-F1
      {"\x1b[1;3S", {Ext(0x6B)}},   // Alt-F4
      {"\x1b[17;3~", {Ext(0x6D)}},  // Alt-F6
      {"\x1b[20;3~", {Ext(0x70)}},  // Alt-F9
      {"\x1b[21;3~", {Ext(0x71)}},  // Alt-F10
      {"\x1b[23;2~", {Ext(0x87)}},  // Shift-F11
      {"\x1b[24;5~", {Ext(0x8A)}},  // Ctrl-F12
      {"\x1b[24;3~", {Ext(0x8C)}},  // Alt-F12
      {"\x1bO2P", {Ext(0x54)}},     // Shift-F1 of older xterms
      {"\x1bO5S", {Ext(0x61)}},     // Ctrl-F4 of older xterms
  }, Decode);
}

TEST_F(KeysTest, LinuxConsoleAndRxvtKeys) {
  ExpectRows({
      {"\x1b[[A", {Ext(0x3B)}},  // F1 to F5 of the Linux console
      {"\x1b[[B", {Ext(0x3C)}},
      {"\x1b[[C", {Ext(0x3D)}},
      {"\x1b[[D", {Ext(0x3E)}},
      {"\x1b[[E", {Ext(0x3F)}},
      {"\x1b[25~", {Ext(0x56)}},  // Shift-F3 (F13)
      {"\x1b[29~", {Ext(0x59)}},  // Shift-F6
      {"\x1b[34~", {Ext(0x5D)}},  // Shift-F10
      {"\x1b[5^", {Ext(0x84)}},   // rxvt Ctrl-PgUp
      {"\x1b[7^", {Ext(0x77)}},   // rxvt Ctrl-Home
      {"\x1b[8^", {Ext(0x75)}},   // rxvt Ctrl-End
      {"\x1b[11^", {Ext(0x5E)}},  // rxvt Ctrl-F1
      {"\x1b[2$", {Ext(0x52)}},   // rxvt Shift-Ins
      {"\x1b[24$", {Ext(0x88)}},  // rxvt Shift-F12
  }, Decode);
}

TEST_F(KeysTest, EscWithAKeyIsAlt) {
  ExpectRows({
      {"\x1bq", {Ext(0x10)}}, {"\x1bp", {Ext(0x19)}}, {"\x1b" "a", {Ext(0x1E)}},
      {"\x1bl", {Ext(0x26)}}, {"\x1bz", {Ext(0x2C)}}, {"\x1bm", {Ext(0x32)}},
      {"\x1b" "c", {Ext(0x2E)}}, {"\x1b" "C", {Ext(0x2E)}}, {"\x1bx", {Ext(0x2D)}},
      {"\x1b" "1", {Ext(0x78)}}, {"\x1b" "9", {Ext(0x80)}}, {"\x1b" "0", {Ext(0x81)}},
      {"\x1b-", {Ext(0x82)}}, {"\x1b=", {Ext(0x83)}}, {"\x1b\x7F", {Ext(0x0E)}},
      {"\x1b\r", {Ext(0x1C)}},
      {"\x1b!", {}},  // no PC key: swallowed, not leaked as "!"
  }, Decode);
}

TEST_F(KeysTest, LoneEscBecomesEscAtTheTimeout) {
  keys::Feed(0x1B, kStart);
  EXPECT_EQ(keys::PendingTimeout(kStart), keys::kEscTimeoutMs);
  EXPECT_EQ(keys::PendingTimeout(kStart + keys::kEscTimeoutMs - 1), 1);
  keys::Flush(kStart + keys::kEscTimeoutMs - 1);
  EXPECT_TRUE(keys::Empty());
  keys::Flush(kStart + keys::kEscTimeoutMs);
  EXPECT_EQ(Queued(), Keys{Ch(27)});
  EXPECT_EQ(keys::PendingTimeout(kStart + keys::kEscTimeoutMs), -1);
}

TEST_F(KeysTest, KeyAfterEscIsAltOnlyBeforeTheTimeout) {
  keys::Feed(0x1B, kStart);
  keys::Feed('x', kStart + keys::kEscTimeoutMs - 1);
  EXPECT_EQ(Queued(), Keys{Ext(0x2D)});

  keys::Feed(0x1B, kStart);
  keys::Feed('x', kStart + keys::kEscTimeoutMs);
  EXPECT_EQ(Queued(), (Keys{Ch(27), Ch('x')}));
}

TEST_F(KeysTest, EscTwiceIsTwoEscKeys) {
  FeedAt("\x1b\x1b", kStart);
  keys::Flush(kStart + keys::kEscTimeoutMs);
  EXPECT_EQ(Queued(), (Keys{Ch(27), Ch(27)}));
}

TEST_F(KeysTest, UnfinishedStartsAtTheTimeout) {
  const std::vector<Row> rows = {
      {"\x1b[", {Ext(0x1A)}},  // Alt-[
      {"\x1bO", {Ext(0x18)}},  // Alt-O
      {"\x1b[1;", {}},
      {"\x1bO5", {}},
  };
  for (const Row& row : rows) {
    keys::ResetDecoder();
    FeedAt(row.bytes, kStart);
    keys::Flush(kStart + keys::kEscTimeoutMs);
    EXPECT_EQ(Queued(), row.keys) << testing::PrintToString(row.bytes);
    EXPECT_EQ(keys::PendingTimeout(kStart + keys::kEscTimeoutMs), -1);
  }
}

TEST_F(KeysTest, SequenceSplitOverTwoReads) {
  FeedAt("\x1b[1;", kStart);
  keys::Flush(kStart + 10);
  EXPECT_TRUE(keys::Empty());
  FeedAt("5A", kStart + keys::kEscTimeoutMs - 1);
  EXPECT_EQ(Queued(), Keys{Ext(0x8D)});

  FeedAt("\xC3", kStart);  // é in two reads
  FeedAt("\xA9", kStart + 500);
  EXPECT_EQ(Queued(), Keys{Ch(0x82)});
}

TEST_F(KeysTest, UnknownSequencesAreSwallowedWhole) {
  ExpectRows({
      {"\x1b[99~x", {Ch('x')}},
      {"\x1b[?1;2cx", {Ch('x')}},      // a device report
      {"\x1b[1;5Xx", {Ch('x')}},
      {"\x1bOXx", {Ch('x')}},
      {"\x1b[[Zx", {Ch('x')}},
      {"\x1b[200~x", {Ch('x')}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16~x", {Ch('x')}},  // longer than any key
  }, Decode);
}

// A click as its key and its cell: character, scan code, column, row.
using CellKey = std::array<int, 4>;
constexpr int kClick = keys::kClick, kUp = keys::kUp, kDown = keys::kDown;

std::vector<CellKey> QueuedWithCells() {
  std::vector<CellKey> result;
  keys::PcKey key;
  while (keys::Pop(key)) result.push_back({key.ch, key.scan, key.column, key.row});
  return result;
}

TEST_F(KeysTest, MouseReportsBecomeClicksAndWheelKeys) {
  const CellKey up{0, kUp, 0, 0}, down{0, kDown, 0, 0};
  const struct {
    std::string_view bytes;
    std::vector<CellKey> keys;
  } rows[] = {
      {"\x1b[<0;1;1M", {{0, kClick, 1, 1}}},
      {"\x1b[<0;80;200M", {{0, kClick, 80, 200}}},  // the last cell of the text memory
      {"\x1b[<16;12;7M", {{0, kClick, 12, 7}}},     // with Ctrl held
      {"\x1b[<0;12;7Mx", {{0, kClick, 12, 7}, {'x', 0, 0, 0}}},
      {"\x1b[<64;40;9M", {up, up, up}},
      {"\x1b[<65;40;9M", {down, down, down}},
      {"\x1b[<65;200;300M", {down, down, down}},  // the wheel anywhere on the terminal
      {"\x1b[<0;12;7m", {}},                      // a release
      {"\x1b[<1;12;7M", {}},                      // the middle button
      {"\x1b[<2;12;7M", {}},                      // the right button
      {"\x1b[<32;12;7M", {}},                     // a move with the first button held
      {"\x1b[<66;12;7M", {}},                     // the wheel sideways
      {"\x1b[<128;12;7M", {}},                    // a button beyond the wheel
      {"\x1b[<0;81;7M", {}},                      // beyond the 80 columns
      {"\x1b[<0;12;201M", {}},                    // below the text memory
      {"\x1b[<0;0;7M", {}},
      {"\x1b[<0;12;0M", {}},
      {"\x1b[<0;12M", {}},                        // malformed: a number short, one too many, one empty
      {"\x1b[<0;12;7;1M", {}},
      {"\x1b[<0;;7M", {}},
      {"\x1b[<0;12;7Xx", {{'x', 0, 0, 0}}},      // another final byte: swallowed whole
  };
  for (const auto& row : rows) {
    keys::Clear();
    keys::ResetDecoder();
    FeedAt(row.bytes, kStart);
    EXPECT_EQ(keys::PendingTimeout(kStart), -1) << testing::PrintToString(row.bytes);
    EXPECT_EQ(QueuedWithCells(), row.keys) << "bytes " << testing::PrintToString(row.bytes);
  }
}

TEST_F(KeysTest, MouseReportSplitOverReads) {
  for (const std::size_t cut : {1, 2, 3, 5, 8, 10}) {
    const std::string_view report = "\x1b[<0;42;17M";
    keys::ResetDecoder();
    FeedAt(report.substr(0, cut), kStart);
    keys::Flush(kStart + 10);
    EXPECT_TRUE(keys::Empty()) << cut;
    FeedAt(report.substr(cut), kStart + keys::kEscTimeoutMs - 1);
    const std::vector<CellKey> click{{0, kClick, 42, 17}};
    EXPECT_EQ(QueuedWithCells(), click) << "cut after " << cut;
  }
}

TEST_F(KeysTest, ControlByteBreaksASequenceOff) {
  ExpectRows({
      {"\x1b[1\x1b[A", {Ext(0x48)}},
      {"\x1b[1\r", {Ch(13)}},
      {"\x1bO\t", {Ch(9)}},
  }, Decode);
}

TEST_F(KeysTest, Utf8CharactersBecomeTheirCodePage437Codes) {
  ExpectRows({
      {"é", {Ch(0x82)}},
      {"§", {Ch(0x15)}},
      {"░╔ß", {Ch(0xB0), Ch(0xC9), Ch(0xE1)}},
      {"€a", {Ch('a')}},              // not in the code page
      {"♥a", {Ch('a')}},              // would be a Ctrl-Break
      {"\xC3" "a", {Ch('a')}},        // unfinished character
      {"\xA9\xFF" "a", {Ch('a')}},    // stray continuation and a byte no UTF-8 has
      {"\xC1\x81" "a", {Ch('a')}},    // overlong form of "A"
      {"\xE0\x81\x81" "a", {Ch('a')}},
      {"\x1b" "éa", {Ch('a')}},       // Alt with é: no PC key
  }, Decode);
}

TEST_F(KeysTest, TerminalsOwnSequencesComeFirst) {
  keys::AddSequence("\x1b[11~", {0, 0x54});  // a terminal whose F1 sequence is another's Shift-F1
  keys::AddSequence("\x1b$", {0, 0x53});     // outside the usual syntax
  keys::AddSequence("\x1bxy", {0, 0x3B});    // its first two bytes alone are Alt-X
  keys::AddSequence("\x01" "A", {0, 0x3B});  // not an escape sequence: refused
  ExpectRows({
      {"\x1b[11~", {Ext(0x54)}},
      {"\x1b$", {Ext(0x53)}},
      {"\x1bxy", {Ext(0x3B)}},
      {"\x1bxz", {Ext(0x2D), Ch('z')}},
      {"\x01" "A", {Ch(1), Ch('A')}},
      {"\x1b[12~", {Ext(0x3C)}},
  }, Decode);

  FeedAt("\x1bx", kStart);
  keys::Flush(kStart + keys::kEscTimeoutMs);
  EXPECT_EQ(Queued(), Keys{Ext(0x2D)});

  keys::AddSequence("\x1b$", {0, 0x52});  // the same sequence again: the newer key
  EXPECT_EQ(Decode("\x1b$"), Keys{Ext(0x52)});
  keys::RemoveAddedSequences();
  EXPECT_EQ(Decode("\x1b[11~"), Keys{Ext(0x3B)});
}

TEST_F(KeysTest, QueueIsFirstInFirstOutAndDropsWhenFull) {
  for (int i = 0; i < keys::kQueueCapacity + 5; ++i) keys::Push({static_cast<uint8_t>(i % 200 + 1), 0});
  keys::PcKey key;
  for (int i = 0; i < keys::kQueueCapacity; ++i) {
    ASSERT_TRUE(keys::Pop(key));
    EXPECT_EQ(key.ch, i % 200 + 1);
  }
  EXPECT_FALSE(keys::Pop(key));
  EXPECT_TRUE(keys::Empty());

  keys::Push({'a', 0});
  keys::Clear();
  EXPECT_TRUE(keys::Empty());
}

// Bytes fed only while FeedRoom allows, the last sequence then ended by the wait, lose no key:
// the queue holds what it held and every key of the bytes fed, as an empty queue would take them.
TEST_F(KeysTest, BytesFedWithinTheFeedRoomLoseNoKey) {
  const std::string escapes(40, '\x1b');
  const std::string longStart = "\x1b[" + std::string(30, '1');  // an unfinished sequence of 32 bytes
  const std::string paste = std::string(300, 'x') + "\r";
  std::string wheel;  // each report gives three keys
  for (int i = 0; i < 40; ++i) wheel += "\x1b[<65;1;1M";
  for (const std::string& stream :
       {paste, escapes + paste, longStart + "abc", "\x1b" "b\x1b[A\x1b[1;5" + paste, wheel + paste}) {
    for (const int held : {0, 200, 250, keys::kQueueCapacity - 1}) {
      keys::Clear();
      keys::ResetDecoder();
      for (int i = 0; i < held; ++i) keys::Push({'q', 0});
      std::size_t fed = 0;
      while (fed < stream.size() && keys::FeedRoom() > 0) keys::Feed(static_cast<uint8_t>(stream[fed++]), kStart);
      keys::Flush(kStart + keys::kEscTimeoutMs);
      const std::size_t queued = Queued().size();
      keys::ResetDecoder();
      FeedAt(stream.substr(0, fed), kStart);
      keys::Flush(kStart + keys::kEscTimeoutMs);
      EXPECT_EQ(queued, held + Queued().size()) << held << " keys held, " << testing::PrintToString(stream);
    }
  }
}

TEST_F(KeysTest, TheFeedRoomLeavesPlaceForTheBytesOfAnUnfinishedSequence) {
  EXPECT_EQ(keys::FeedRoom(), keys::kQueueCapacity);
  keys::Push({'a', 0});
  FeedAt("\x1b[1;5", kStart);
  EXPECT_EQ(keys::FeedRoom(), keys::kQueueCapacity - 1 - 5);
  for (int i = 0; i < keys::kQueueCapacity; ++i) keys::Push({'q', 0});
  EXPECT_EQ(keys::FeedRoom(), 0);
}

}  // namespace
