// Memory and buffer streams: growth, lent memory, seeking, reading at the end, archive form.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/runtime/FMemoryStream.h"

using Bytes = std::vector<uint8_t>;

TEST(FMemoryStreamTest, OwnedMemoryGrowsInPages) {
  FMemoryStream s;
  const Bytes data(8192, 3);
  ASSERT_EQ(s.write(data.data(), 1), 1);
  // Capacity is rounded up to whole pages of 4096 bytes, so a single byte already takes a full
  // page while the size stays 1.
  EXPECT_EQ(s.getCapacity(), 4096);
  EXPECT_EQ(s.getSize(), 1);
  EXPECT_EQ(s.tell(), 1);
  const uint8_t* block = s.getBuffer();
  // 1 + 4095 bytes fill the page exactly, so the block stays where it is. The next byte needs a
  // second page, and a pointer from getBuffer must not be kept across such growth.
  EXPECT_EQ(s.write(data.data(), 4095), 4095);
  EXPECT_EQ(s.getBuffer(), block);
  EXPECT_EQ(s.write(data.data(), 1), 1);
  EXPECT_EQ(s.getCapacity(), 8192);
  EXPECT_TRUE(s.isValid());
}

TEST(FMemoryStreamTest, LentMemoryNeverGrows) {
  // The stream is told of 10 bytes out of 12. The last two keep the 0xCC pattern and would betray
  // a write past the lent size.
  uint8_t lent[12];
  std::memset(lent, 0xCC, sizeof lent);
  FMemoryStream s(lent, 10);
  // Lent memory counts as existing content: the size is 10 at once, with the position at the
  // start.
  EXPECT_EQ(s.getSize(), 10);
  EXPECT_EQ(s.tell(), 0);
  const Bytes data(11, 1);
  EXPECT_EQ(s.write(data.data(), 10), 10);
  EXPECT_EQ(s.write(data.data(), 1), 0);
  // The refused write also marks the stream as invalid. Its return value of 0 alone would not do,
  // as writing 0 bytes returns 0 too.
  EXPECT_FALSE(s.isValid());
  EXPECT_EQ(lent[10], 0xCC);
  EXPECT_EQ(s.write(data.data(), 0), 0);

  // A new stream is needed because the first is already invalid. Even shrinking lent memory is
  // refused, and the size stays 10.
  FMemoryStream t(lent, 10);
  t.setSize(5);
  EXPECT_FALSE(t.isValid());
  EXPECT_EQ(t.getSize(), 10);
  EXPECT_FALSE(t.compact());
}

TEST(FMemoryStreamTest, SeekReadAndTruncate) {
  FMemoryStream s;
  const Bytes data(20, 9);
  s.write(data.data(), 20);
  EXPECT_EQ(s.seek(-5, 2), 15);
  // A position past the end is cut back to 20 when counted from the end. Counted from the start it
  // is allowed, as the gap test below relies on.
  EXPECT_EQ(s.seek(5, 2), 20);
  EXPECT_EQ(s.seek(18, 0), 18);
  uint8_t out[8];
  EXPECT_EQ(s.read(out, 8), 2);
  EXPECT_EQ(s.read(out, 8), 0);
  EXPECT_EQ(s.tell(), 20);
  EXPECT_EQ(s.seek(-3, 1), 17);
  s.seek(7, 0);
  // The cut is made at the current position, 7, and the capacity shrinks with the size instead of
  // staying at a full page.
  EXPECT_TRUE(s.truncate());
  EXPECT_EQ(s.getSize(), 7);
  EXPECT_EQ(s.getCapacity(), 7);
  s.seek(-1, 0);
  // After the negative seek both reading and writing transfer nothing, so no byte in front of the
  // block is touched.
  EXPECT_EQ(s.read(out, 1), 0);
  EXPECT_EQ(s.write(out, 1), 0);
}

TEST(FMemoryStreamTest, GapAfterSeekingPastTheEndReadsAsZeros) {
  FMemoryStream s;
  const uint8_t one = 1;
  s.write(&one, 1);
  s.seek(100, 0);
  s.write(&one, 1);
  // The second byte lands at offset 100, which makes the size 101. Offsets 1 to 99 were not
  // written and must not show leftover memory.
  ASSERT_EQ(s.getSize(), 101);
  for (int i = 1; i < 100; ++i) ASSERT_EQ(s.getBuffer()[i], 0) << i;
}

TEST(FMemoryStreamTest, CopiesAndTypedIo) {
  FMemoryStream s;
  // With byteOrder 1 the most significant byte goes first, so 0x01020304 is stored as 1, 2, 3, 4.
  // The copy takes over this setting and the position as well.
  s.byteOrder = 1;
  s.writeInt32(0x01020304);
  FMemoryStream copy(s);
  EXPECT_EQ(copy.getSize(), 4);
  EXPECT_EQ(copy.tell(), 4);
  EXPECT_EQ(copy.byteOrder, 1);
  EXPECT_EQ(Bytes(copy.getBuffer(), copy.getBuffer() + 4), (Bytes{1, 2, 3, 4}));

  FMemoryStream target;
  EXPECT_TRUE(s.copyTo(target));
  EXPECT_EQ(target.getSize(), 4);
  // The source stood at 4 before and is at 0 after copyTo, so a caller who needs the old position
  // must save it.
  EXPECT_EQ(s.tell(), 0);

  FMemoryStream moved;
  // The content changes hands, and the source is left as an empty stream that owns its memory.
  moved.take(copy);
  EXPECT_EQ(moved.getSize(), 4);
  EXPECT_EQ(copy.getSize(), 0);
  EXPECT_TRUE(copy.ownsMemory());

  CmObject* cloned = s.clone();
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(static_cast<FMemoryStream*>(cloned)->getSize(), 4);
  cloned->release();
}

TEST(FMemoryStreamTest, MemoryStreamInterface) {
  EXPECT_TRUE(FUID(0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF) == IID_IMemoryStream);
  auto* s = new FMemoryStream;
  void* out = nullptr;
  ASSERT_EQ(s->queryInterface(IID_IMemoryStream, &out), S_OK);
  auto* marker = static_cast<IMemoryStream*>(out);
  void* object = nullptr;
  marker->queryInterface(GUID{}, &object);
  EXPECT_EQ(object, static_cast<CmObject*>(s));
  ASSERT_EQ(marker->queryInterface(IID_IByteStream, &out), S_OK);
  static_cast<IByteStream*>(out)->release();
  // The references from the two interface queries have been given back, so the one from new is
  // left.
  EXPECT_EQ(marker->release(), 1u);
  EXPECT_TRUE(s->isKindOf("FStream"));
  s->release();
}

TEST(FMemoryStreamTest, ArchiveForm) {
  FMemoryStream body;
  body.write("xyz", 3);
  FMemoryStream file;
  {
    FObjectArchive w(&file, true);
    ASSERT_TRUE(body.storeToArchive(w));
  }
  // The stored form is a 32-bit length with the low byte first, followed by the content.
  EXPECT_EQ(Bytes(file.getBuffer(), file.getBuffer() + file.getSize()), (Bytes{3, 0, 0, 0, 'x', 'y', 'z'}));
  file.rewind();
  FMemoryStream back;
  {
    FObjectArchive r(&file, false);
    ASSERT_TRUE(back.loadFromArchive(r));
  }
  EXPECT_EQ(back.getSize(), 3);
  EXPECT_EQ(back.tell(), 0);
  EXPECT_EQ(std::memcmp(back.getBuffer(), "xyz", 3), 0);

  uint8_t zero[4] = {0, 0, 0, 0};
  FMemoryStream empty(zero, 4);
  FObjectArchive r0(&empty, false);
  // A stored length of 0 counts as success but does not empty the target, which keeps its 3 bytes.
  EXPECT_TRUE(back.loadFromArchive(r0));
  EXPECT_EQ(back.getSize(), 3);  // unchanged

  // The first four bytes claim a length of 0x7FFFFFF0 while 2 bytes follow. Loading has to compare
  // the claim with what is left before it allocates anything.
  uint8_t huge[6] = {0xF0, 0xFF, 0xFF, 0x7F, 1, 2};
  FMemoryStream damaged(huge, 6);
  FObjectArchive r1(&damaged, false);
  FMemoryStream victim;
  EXPECT_FALSE(victim.loadFromArchive(r1));
  EXPECT_EQ(victim.getCapacity(), 0);  // nothing was allocated for the claimed size
}

TEST(FBufferStreamTest, ReadsUpToTheCapacityAndStopsThere) {
  CmBuffer b("abcd", 4);
  FBufferStream s(&b);
  uint8_t out[8];
  EXPECT_EQ(s.read(out, 8), 4);
  EXPECT_EQ(b.getSize(), 4);
  EXPECT_EQ(s.read(out, 8), 0);
  EXPECT_EQ(s.tell(), 4);  // stays at the end, so a reading loop ends
  s.rewind();
  EXPECT_EQ(s.tell(), 0);
  EXPECT_EQ(s.seek(2, 0), 2);
  EXPECT_EQ(s.seek(1, 1), 3);
  // An offset of 1 from the end gives 3 in a buffer of 4, not the 5 that adding it would give.
  EXPECT_EQ(s.seek(1, 2), 3);
  EXPECT_EQ(s.seek(10, 0), 10);
  // Seeking past the capacity enlarges the buffer itself, so even a stream used for reading can
  // change its buffer.
  EXPECT_GE(b.getCapacity(), 10);
  EXPECT_EQ(s.seek(-1, 0), -1);

  CmBuffer w;
  FBufferStream ws(&w);
  EXPECT_EQ(ws.write("hello", 5), 5);
  EXPECT_EQ(w.getSize(), 5);
  EXPECT_EQ(ws.tell(), 5);

  // Without a buffer each call transfers nothing and the position reads as 0.
  FBufferStream none;
  EXPECT_EQ(none.read(out, 1), 0);
  EXPECT_EQ(none.write(out, 1), 0);
  EXPECT_EQ(none.tell(), 0);
}
