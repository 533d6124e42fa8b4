// Byte buffer: growth, sizes, equality, inserts and the archive form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/runtime/FMemoryStream.h"

using Bytes = std::vector<uint8_t>;

// Copies the whole capacity and not just the used size, so the expected values below include bytes
// behind getSize().
static Bytes contentOf(const CmBuffer& b) { return Bytes(b.getData(), b.getData() + b.getCapacity()); }

TEST(CmBufferTest, AppendsGrowByTheStep) {
  CmBuffer b;
  const uint8_t one = 1;
  ASSERT_TRUE(b.append(&one, 1));
  // The new block holds the one byte asked for plus a step of 4096.
  EXPECT_EQ(b.getCapacity(), 4097);
  const uint8_t* block = b.getData();
  // One byte is in use already, so 4096 more fill the 4097 exactly and must not move the block.
  for (int i = 0; i < 4096; ++i) b.appendByte(static_cast<uint8_t>(i));
  EXPECT_EQ(b.getData(), block);  // no reallocation was needed
  EXPECT_EQ(b.getSize(), 4097);
  EXPECT_FALSE(b.append(nullptr, 1));

  // Appending a single byte to an empty buffer takes the plain step: 4096 and not 4097.
  CmBuffer c;
  EXPECT_TRUE(c.appendByte(9));
  EXPECT_EQ(c.getCapacity(), 4096);
  EXPECT_EQ(c.getSize(), 1);
}

TEST(CmBufferTest, SizesAndScratchByte) {
  CmBuffer b(8, 0x55);
  EXPECT_EQ(contentOf(b), Bytes(8, 0x55));
  // The used size may run from 0 up to and including the capacity; other values are refused.
  EXPECT_FALSE(b.setSize(9));
  EXPECT_FALSE(b.setSize(-1));
  EXPECT_TRUE(b.setSize(8));
  b.resize(4);
  EXPECT_EQ(b.getSize(), 4);  // lowered with the capacity
  // Index 4 is one past the four bytes, so the answer is a scratch byte outside the block.
  uint8_t* past = b.byteAt(4);
  EXPECT_EQ(*past, 0);
  *past = 7;
  // The 7 written to the scratch byte must not show up in a later out-of-range read, so it has to
  // be zeroed again for each such call.
  EXPECT_EQ(*b.byteAt(100), 0);
  EXPECT_EQ(*b.byteAt(-1), 0);
  // Growing from 4 to 6 fills just the two new bytes; the four old ones keep 0x55.
  b.resizeFilled(6, 0xAA, false);
  EXPECT_EQ(contentOf(b), (Bytes{0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA}));
  b.setSize(2);
  // Clears from the used size 2 up to the capacity 6.
  b.fillUnused(0);
  EXPECT_EQ(contentOf(b), (Bytes{0x55, 0x55, 0, 0, 0, 0}));
  // Reserving less than the present capacity does not shrink the block.
  b.reserve(3);
  EXPECT_EQ(b.getCapacity(), 6);
  // The caller owns the detached block and frees it with std::free, so the buffer must allocate
  // with the malloc family.
  void* block = b.detach();
  EXPECT_EQ(b.getCapacity(), 0);
  std::free(block);
}

TEST(CmBufferTest, EqualityComparesCapacityBytesOnly) {
  CmBuffer a("abcd", 4), b("abcd", 4), c("abc", 3);
  // The used sizes of a and b differ while their four bytes agree, and a and c share a used size
  // but not a capacity. Only the second difference may make them unequal.
  a.setSize(1);
  b.setSize(4);
  c.setSize(1);
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(a.isEqual(&c));
  CmObject other;
  EXPECT_FALSE(a.isEqual(&other));
  CmBuffer copy(a);
  EXPECT_TRUE(copy.isEqual(&a));
  EXPECT_EQ(copy.getSize(), 1);
}

TEST(CmBufferTest, TextsAndFrontInserts) {
  CmBuffer b;
  // An empty text still appends its terminator, hence a used size of 1.
  EXPECT_TRUE(b.appendCmStr(""));
  EXPECT_EQ(b.getSize(), 1);
  EXPECT_EQ(b.getData()[0], 0);
  EXPECT_FALSE(b.appendString(nullptr));

  CmBuffer xy("xy", 2);
  xy.setSize(2);
  // The text goes in front together with its NUL: 2 + 1 + 2 bytes give 5.
  EXPECT_TRUE(xy.insertStringAtFront("ab"));
  EXPECT_EQ(xy.getCapacity(), 5);
  EXPECT_EQ(xy.getSize(), 5);
  EXPECT_EQ(contentOf(xy), (Bytes{'a', 'b', 0, 'x', 'y'}));
  EXPECT_FALSE(xy.insertStringAtFront(""));
  EXPECT_TRUE(xy.moveBytes(0, 3, 3));  // overlapping, grows to 6
  EXPECT_EQ(contentOf(xy), (Bytes{'a', 'b', 0, 'a', 'b', 0}));
  // Five bytes from offset 4 would end at 9, past the capacity of 6, so the move is refused.
  EXPECT_FALSE(xy.moveBytes(4, 0, 5));

  CmBuffer donor("zz", 2);
  CmBuffer taker;
  // The block changes owner, which leaves the donor without capacity.
  taker.take(donor);
  EXPECT_EQ(taker.getCapacity(), 2);
  EXPECT_EQ(donor.getCapacity(), 0);
}

TEST(CmBufferTest, ArchiveForm) {
  CmBuffer b("ABCDEFGH", 8);
  b.setSize(3);
  FMemoryStream s;
  {
    FObjectArchive w(&s, true);
    ASSERT_TRUE(b.storeToArchive(w));
  }
  // Four bytes of capacity, four of used size, then the whole capacity of 8, although just 3 bytes
  // are in use.
  EXPECT_EQ(s.getSize(), 16);
  const Bytes expected = {8, 0, 0, 0, 3, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  EXPECT_EQ(Bytes(s.getBuffer(), s.getBuffer() + 16), expected);
  s.rewind();
  CmBuffer back;
  FObjectArchive r(&s, false);
  ASSERT_TRUE(back.loadFromArchive(r));
  EXPECT_TRUE(back.isEqual(&b));
  EXPECT_EQ(back.getSize(), 3);

  // A capacity far beyond the data fails without allocating it; a used size past the capacity is lowered.
  uint8_t damaged[] = {0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 2};
  FMemoryStream bad(damaged, sizeof damaged);
  EXPECT_FALSE(back.readFrom(bad));
  // Says capacity 2 but used size 9; the load succeeds and lowers the used size to 2.
  uint8_t oversize[] = {2, 0, 0, 0, 9, 0, 0, 0, 1, 2};
  FMemoryStream over(oversize, sizeof oversize);
  ASSERT_TRUE(back.readFrom(over));
  EXPECT_EQ(back.getSize(), 2);
}

TEST(CmBufferTest, ReadTrimmedLine) {
  const char text[] = "  x y \r\n\r\nz";
  // The size leaves out the literal's own NUL, so the stream ends right behind the z.
  FMemoryStream s(const_cast<char*>(text), sizeof text - 1);
  CmBuffer line;
  ASSERT_TRUE(readTrimmedLine(s, line, 1));
  EXPECT_EQ(line.getSize(), 3);
  EXPECT_EQ(std::memcmp(line.getData(), "x y", 4), 0);  // NUL behind the bytes
  // Six characters and two CR LF pairs make 10: the empty line behind the first one is consumed
  // too, and the next read starts at the z.
  EXPECT_EQ(s.tell(), 10);
  ASSERT_TRUE(readTrimmedLine(s, line, 0));
  EXPECT_EQ(line.getSize(), 1);
  EXPECT_FALSE(readTrimmedLine(s, line, 0));
  EXPECT_EQ(line.getSize(), 1);  // unchanged at the end

  const char blank[] = " \t \n";
  FMemoryStream b(const_cast<char*>(blank), sizeof blank - 1);
  // A line of blanks is a successful read of an empty text, unlike the end of the stream, and it
  // still gets its NUL.
  ASSERT_TRUE(readTrimmedLine(b, line, 1));
  EXPECT_EQ(line.getSize(), 0);
  EXPECT_EQ(line.getData()[0], 0);
}

TEST(CmBufferTest, TextHelpersAppendOrReplaceWithoutTheTerminator) {
  CmBuffer b;
  EXPECT_FALSE(b.appendText(nullptr));
  EXPECT_TRUE(b.appendText("ab"));
  EXPECT_TRUE(b.appendText("cd"));
  // The string is built from pointer and length because the used size does not count a terminator
  // here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.getData()), static_cast<size_t>(b.getSize())), "abcd");
  EXPECT_TRUE(b.setText("xyz"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.getData()), static_cast<size_t>(b.getSize())), "xyz");
  EXPECT_FALSE(b.setText(nullptr));
  EXPECT_EQ(b.getSize(), 0) << "a null text still clears";
}
