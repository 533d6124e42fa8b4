// Stream base: typed values in both byte orders, strings, lines, copies, the COM face; the counting stream.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "framework/core/FStream.h"
#include "framework/core/FSeekMode.h"
#include "framework/core/FStreamCounter.h"
#include "framework/core/FUID.h"
#include "tests/common/framework/VectorStream.h"

using Bytes = std::vector<uint8_t>;

TEST(FStreamTest, TypedValuesInBothByteOrders) {
  // Order 0 puts the low byte first and order 1 the high byte; a single byte looks the same in
  // both.
  for (int16_t order : {0, 1}) {
    VectorStream s;
    s.byteOrder = order;
    EXPECT_TRUE(s.writeUInt8(0xAB));
    EXPECT_TRUE(s.writeInt16(0x0102));
    EXPECT_TRUE(s.writeUInt32(0x01020304u));
    EXPECT_TRUE(s.writeInt64(0x0102030405060708LL));
    EXPECT_TRUE(s.writeFloat(1.0f));  // 3F800000
    EXPECT_TRUE(s.writeDouble(2.0));  // 4000000000000000
    // A bool takes 16 bits, so the byte order shows here too: 1, 0 or 0, 1. That makes 29 bytes in
    // all.
    EXPECT_TRUE(s.writeBool(true));
    const Bytes le = {0xAB, 2, 1, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40, 1, 0};
    const Bytes be = {0xAB, 1, 2, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(s.bytes, order ? be : le);

    s.rewind();
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    // The values must be read in the order they were written, as nothing in the data marks their
    // types.
    ASSERT_TRUE(s.readUInt8(u8) && s.readInt16(i16) && s.readUInt32(u32) && s.readInt64(i64) && s.readFloat(f) &&
                s.readDouble(d) && s.readBool(b));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i16, 0x0102);
    EXPECT_EQ(u32, 0x01020304u);
    EXPECT_EQ(i64, 0x0102030405060708LL);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 2.0);
    EXPECT_TRUE(b);
  }
}

TEST(FStreamTest, ShortReadsGiveZeroAndFalse) {
  VectorStream s(Bytes{1, 2, 3});
  int32_t v = 77;
  // Three bytes cannot fill an int32. The output is cleared to 0 and does not keep its old 77 or a
  // partly read value.
  EXPECT_FALSE(s.readInt32(v));
  EXPECT_EQ(v, 0);

  VectorStream b(Bytes{0, 2});
  b.byteOrder = 1;
  bool flag = false;
  // The bytes 0, 2 are the number 2 in this order, so the reader may not compare with 1.
  EXPECT_TRUE(b.readBool(flag));
  EXPECT_TRUE(flag);  // any nonzero 16-bit value

  VectorStream full;
  // The stream takes at most three bytes, so a four-byte write must report failure.
  full.limit = 3;
  EXPECT_FALSE(full.writeInt32(5));
}

TEST(FStreamTest, ArraysStopAtFirstFailure) {
  VectorStream s;
  const int32_t values[3] = {1, -2, 3};
  EXPECT_TRUE(s.writeInt32Array(values, 3));
  EXPECT_TRUE(s.writeInt32Array(values, 0));
  // Leaves 11 of 12 bytes: two whole values and three bytes of the third. That last element is
  // therefore zeroed, while those before it stay valid.
  s.bytes.pop_back();
  s.rewind();
  int32_t back[3] = {9, 9, 9};
  EXPECT_FALSE(s.readInt32Array(back, 3));
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], -2);
  EXPECT_EQ(back[2], 0);
}

TEST(FStreamTest, CountedStrings) {
  for (int16_t order : {0, 1}) {
    VectorStream s;
    s.byteOrder = order;
    // Null is written as a zero length with no bytes after it, and reads back as null.
    EXPECT_TRUE(s.writeString(nullptr));
    EXPECT_TRUE(s.writeString("abc"));
    ByteBuilder expected{order != 0};
    expected.i32(0).str("abc");
    EXPECT_EQ(s.bytes, expected.out);
    // Four bytes of length plus the three letters and their terminator, which the length includes.
    EXPECT_EQ(FStream::stringSize("abc"), 8);

    s.rewind();
    EXPECT_EQ(s.readString(), nullptr);
    // The text is an array that the caller must free, hence `char[]`; a plain `unique_ptr<char>`
    // would use the wrong delete.
    std::unique_ptr<char[]> text(s.readString());
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "abc");
  }
}

TEST(FStreamTest, DamagedStringLengthsAreRefused) {
  // A length far beyond the data must fail cleanly, not allocate gigabytes.
  VectorStream huge(ByteBuilder().i32(0x7FFFFFFF).raw({'a', 'b', 0}).out);
  EXPECT_EQ(huge.readString(), nullptr);

  // As a signed 32-bit length this is -16.
  VectorStream negative(ByteBuilder().i32(0xFFFFFFF0u).out);
  EXPECT_EQ(negative.readString(), nullptr);

  VectorStream tooLong(ByteBuilder().str("abcdef").out);
  // The stored length is 7 with the terminator, above the 4 allowed here, so the string is refused
  // and not cut short.
  EXPECT_EQ(tooLong.readString(4), nullptr);

  // No terminator in the data: the text still ends where its length says.
  VectorStream unterminated(ByteBuilder().i32(3).raw({'x', 'y', 'z'}).out);
  std::unique_ptr<char[]> text(unterminated.readString());
  ASSERT_TRUE(text);
  // The last counted byte is taken as the terminator's place, so of three bytes only "xy" remains.
  EXPECT_STREQ(text.get(), "xy");

  // Longer than the first growth block, to exercise the incremental reading.
  std::string big(10000, 'q');
  VectorStream large;
  large.writeString(big.c_str());
  large.rewind();
  std::unique_ptr<char[]> back(large.readString());
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back.get()), big);
}

TEST(FStreamTest, ReadLine) {
  VectorStream s(Bytes{'a', 'b', '\r', '\n', 'c', 'd', '\n'});
  char line[64];
  // A CR LF pair is consumed but not stored, whereas the bare LF on the next line is kept and
  // counted, giving 3 for "cd\n".
  EXPECT_EQ(s.readLine(line, sizeof line), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(s.readLine(line, sizeof line), 3);
  EXPECT_STREQ(line, "cd\n");
  // Zero means that the data has ended.
  EXPECT_EQ(s.readLine(line, sizeof line), 0);

  VectorStream letters(Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
  // A buffer of 4 holds three letters and the terminator. The position still ends at 4, so the
  // next read would start at 'e'.
  EXPECT_EQ(letters.readLine(line, 4), 3);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(letters.tell(), 4);
  EXPECT_EQ(letters.readLine(line, 0), 0);

  VectorStream withNul(Bytes{'x', 0, 'y'});
  // A zero byte ends the line as well; it is consumed but not counted, and 'y' is next.
  EXPECT_EQ(withNul.readLine(line, sizeof line), 1);
  EXPECT_EQ(withNul.tell(), 2);
}

TEST(FStreamTest, WriteTextAndCopies) {
  VectorStream s;
  EXPECT_EQ(s.writeText("hey", false), 3);
  // The result counts bytes written, so the terminator requested by `true` makes it 3 for two
  // letters.
  EXPECT_EQ(s.writeText("yo", true), 3);
  EXPECT_EQ(s.bytes, (Bytes{'h', 'e', 'y', 'y', 'o', 0}));

  VectorStream empty;
  VectorStream sink;
  EXPECT_TRUE(empty.copyTo(sink));
  EXPECT_TRUE(sink.bytes.empty());

  // Exactly one full read: `copyTo` cannot tell that the data ends there until a second read comes
  // back empty.
  VectorStream exact(Bytes(1024, 7));
  exact.position = 5;  // copyTo starts from the beginning
  EXPECT_TRUE(exact.copyTo(sink));
  EXPECT_EQ(sink.bytes, Bytes(1024, 7));
  EXPECT_EQ(exact.reads, 2);  // one more read that delivers nothing

  VectorStream source(Bytes(3000, 1));
  VectorStream small;
  small.limit = 100;
  // A sink that fills up is a failure, unlike a source that runs short further down.
  EXPECT_FALSE(source.copyTo(small));

  Bytes pattern(2500);
  // Varying bytes, such as 3 at index 37 (259 modulo 256), make a shifted or repeated stretch
  // visible where equal bytes would hide it.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7);
  VectorStream from(pattern);
  VectorStream to;
  EXPECT_TRUE(to.copyBytesFrom(from, 2100));
  EXPECT_EQ(to.bytes, Bytes(pattern.begin(), pattern.begin() + 2100));
  VectorStream rest;
  EXPECT_TRUE(from.copyBytesTo(rest, 1000));  // only 400 left: a short source stops early
  EXPECT_EQ(rest.bytes, Bytes(pattern.begin() + 2100, pattern.end()));
}

TEST(FStreamTest, EqualContent) {
  Bytes a(3000, 5);
  Bytes b = a;
  VectorStream x(a), y(b);
  // The comparison covers the whole content, so a position in the middle must make no difference.
  x.position = 10;
  EXPECT_TRUE(x.isEqualContent(y));
  // Differs only in the very last byte, which a comparison that skipped the final partial block
  // would miss.
  b[2999] = 6;
  VectorStream z(b);
  EXPECT_FALSE(x.isEqualContent(z));
  // Equal as far as it goes but one byte shorter, so the length has to count too.
  VectorStream shorter(Bytes(2999, 5));
  EXPECT_FALSE(x.isEqualContent(shorter));
}

TEST(FStreamTest, ByteStreamFace) {
  EXPECT_TRUE(FUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B) == IID_IByteStream);
  auto* s = new VectorStream(Bytes{1, 2, 3});
  void* out = nullptr;
  ASSERT_EQ(s->queryInterface(IID_IByteStream, &out), S_OK);
  auto* com = static_cast<IByteStream*>(out);
  EXPECT_EQ(com, s->asByteStream());
  // Both faces share one count: 1 from creation plus 1 for the query. The two releases at the end
  // return them, the last one ending the stream.
  EXPECT_EQ(s->getRefCount(), 2);
  void* object = nullptr;
  ASSERT_EQ(com->queryInterface(GUID{}, &object), S_OK);
  EXPECT_EQ(object, static_cast<CmObject*>(s));

  uint8_t buffer[8];
  int32_t count = -1;
  // Fewer bytes than asked for is still a success as long as some arrive.
  EXPECT_EQ(com->comRead(buffer, 8, &count), S_OK);
  EXPECT_EQ(count, 3);
  count = -1;
  EXPECT_EQ(com->comRead(buffer, 8, &count), S_FALSE);  // at the end: count untouched
  EXPECT_EQ(count, -1);
  EXPECT_EQ(com->comWrite(buffer, 2, &count), S_OK);
  EXPECT_EQ(count, 2);
  // The stream already holds 3 + 2 = 5 bytes, so the next write has no room. It also shows that
  // the count pointer may be null.
  s->limit = 5;
  EXPECT_EQ(com->comWrite(buffer, 2, nullptr), S_FALSE);
  int64_t where = 0;
  EXPECT_EQ(com->comSeek(1, 9, &where), S_OK);  // unknown mode counts as from the start
  EXPECT_EQ(where, 1);
  // A target before the start is refused and the position stays at 1, as the `comTell` below
  // confirms.
  EXPECT_EQ(com->comSeek(-5, 0, &where), S_FALSE);
  EXPECT_EQ(com->comTell(nullptr), E_INVALIDARG);
  EXPECT_EQ(com->comTell(&where), S_OK);
  EXPECT_EQ(where, 1);

  EXPECT_TRUE(s->isKindOf("FStream"));
  EXPECT_EQ(com->release(), 1u);
  s->release();
}

TEST(FStreamCounterTest, CountsWithoutKeeping) {
  FStreamCounter c;
  uint8_t bytes[20] = {};
  EXPECT_EQ(c.write(bytes, 10), 10);
  EXPECT_EQ(c.write(bytes, 5), 5);
  EXPECT_EQ(c.tell(), 15);
  EXPECT_EQ(c.getSize(), 15);
  EXPECT_EQ(c.seek(0, 0), 0);
  // Writing over counted bytes moves the position only; the size stays at the furthest point
  // reached.
  c.write(bytes, 4);
  EXPECT_EQ(c.tell(), 4);
  EXPECT_EQ(c.getSize(), 15);
  // From the end the offset counts backwards: 15 - 3 = 12. Going back 20 would give -5 and stops
  // at 0.
  EXPECT_EQ(c.seek(3, 2), 12);
  EXPECT_EQ(c.seek(20, 2), 0);
  EXPECT_EQ(c.seek(5, 0), 5);
  // An unknown mode fails here and leaves the position at 5, while `comSeek` above treats one as
  // from the start.
  EXPECT_EQ(c.seek(1, 3), -1);
  EXPECT_EQ(c.tell(), 5);
  EXPECT_EQ(c.seek(30, 1), 35);
  EXPECT_EQ(c.getSize(), 35);  // the size follows a seek past it
  EXPECT_EQ(c.read(bytes, 4), 0);

  CmObject* copy = c.clone();
  ASSERT_NE(copy, nullptr);
  // The clone carries the counted size with it.
  EXPECT_EQ(static_cast<FStreamCounter*>(copy)->getSize(), 35);
  EXPECT_TRUE(copy->isKindOf("FStream"));
  copy->release();

  // Rewinding starts a new count: it clears the size too, which a seek to 0 does not.
  c.rewind();
  EXPECT_EQ(c.tell(), 0);
  EXPECT_EQ(c.getSize(), 0);
  CmObject* made = ClassRegistry::createByName("FStreamCounter");
  ASSERT_NE(made, nullptr);
  made->release();
}

TEST(FSeekModeTest, TargetsFromEachBaseSaturateAndUnknownModesLandNowhere) {
  const FSeekFrame forward{.start = 10, .current = 50, .end = 100};
  // With `endBackwards` the offset is subtracted from the end, so -5 lands at 105 and 5 at 95.
  const FSeekFrame backward{.start = 10, .current = 50, .end = 100, .endBackwards = true};
  struct Case {
    int64_t offset;
    int32_t mode;
    FSeekFrame frame;
    std::optional<int64_t> landed;
  };
  // The extreme offsets would overflow a plain sum: INT64_MAX + 50 must stop at INT64_MAX, and 100
  // - INT64_MIN likewise. Modes outside the three known ones give no target at all.
  const Case cases[] = {
      {5, kSeekFromStart, forward, 15},
      {-5, kSeekFromCurrent, forward, 45},
      {-5, kSeekFromEnd, forward, 95},
      {-5, kSeekFromEnd, backward, 105},
      {5, kSeekFromEnd, backward, 95},
      {INT64_MAX, kSeekFromCurrent, forward, INT64_MAX},
      {INT64_MIN, kSeekFromCurrent, {.current = -50}, INT64_MIN},
      {INT64_MIN, kSeekFromEnd, backward, INT64_MAX},
      {INT64_MAX, kSeekFromEnd, {.end = -10, .endBackwards = true}, INT64_MIN},
      {0, 3, forward, std::nullopt},
      {0, -1, forward, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " mode " << c.mode);
    EXPECT_EQ(seekTarget(c.offset, c.mode, c.frame), c.landed);
  }
  EXPECT_EQ(seekWhence(kSeekFromStart), SEEK_SET);
  EXPECT_EQ(seekWhence(kSeekFromCurrent), SEEK_CUR);
  EXPECT_EQ(seekWhence(kSeekFromEnd), SEEK_END);
  // Unlike `seekTarget`, this falls back to the start for an unknown mode.
  EXPECT_EQ(seekWhence(7), SEEK_SET);
}
