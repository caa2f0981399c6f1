// Tests of attaching the document package.
#include "document/package.h"

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "platform/dos.h"

namespace {

TEST(AttachPackage, CopiesTheHeaderIntoTheHeapAndKeepsTheTextInPlace) {
  std::vector<uint8_t> header(document::kHeaderBytes), text(document::kTextBytes);
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 7);
  document::builtInPackage = {header.data(), text.data()};
  harness::StartClean();
  document::builtInPackage = {};

  const uint8_t* arena = dos::HeapArena();
  EXPECT_GE(document::DocHeader, arena);
  EXPECT_LE(document::DocHeader + document::kHeaderBytes, arena + dos::HeapTop());
  EXPECT_EQ(std::vector<uint8_t>(document::DocHeader, document::DocHeader + document::kHeaderBytes), header);
  EXPECT_EQ(document::DocText, text.data());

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

}  // namespace
