// File and memory streams, the read-ahead window, byte order and sized sections.
#include "support/VstFileStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/IVstFileSystem.h"
#include "support/VstMemoryStream.h"
#include "support/VstSizedSection.h"
#include "tests/common/TestFolders.h"

namespace {
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string file = testing_support::makeTempFolder("stream") + "/" + name;
  // The temporary ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before a test opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return file;
}
// Each byte is its own index modulo 256, so a value read back tells where it came from: index 300
// holds 44.
std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}
std::vector<uint8_t> readWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(VstFileStream, ByteOrderOfTypedValues) {
  // 1 stores the high byte first and 0 the low byte first.
  for (int16_t flag : {1, 0}) {
    VstMemoryStream stream;
    stream.setByteOrder(flag);
    ASSERT_TRUE(stream.writeInt32(0x01020304));
    ASSERT_TRUE(stream.writeUInt16(0x0506));
    ASSERT_TRUE(stream.writeDouble(1.5));
    const std::vector<uint8_t> expected =
        flag ? std::vector<uint8_t>{1, 2, 3, 4, 5, 6} : std::vector<uint8_t>{4, 3, 2, 1, 6, 5};
    // Only the six integer bytes are compared directly; the double is checked by reading it back
    // in the same byte order.
    EXPECT_EQ(std::vector<uint8_t>(stream.data(), stream.data() + 6), expected);
    stream.rewind();
    int32_t i = 0;
    uint16_t s = 0;
    double d = 0;
    EXPECT_TRUE(stream.readInt32(&i) && stream.readUInt16(&s) && stream.readDouble(&d));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(s, 0x0506);
    EXPECT_EQ(d, 1.5);
    float f = 7.0f;
    EXPECT_FALSE(stream.readFloat(&f));  // at the end: output untouched
    EXPECT_EQ(f, 7.0f);
  }
}

TEST(VstFileStream, ReadAheadWindowDeliversAndSeeks) {
  const std::string file = writeFile("hundred.bin", counting(100));
  VstPath path(file.c_str());
  VstFileStream stream(&path);
  ASSERT_TRUE(stream.open(kVstOpenRead));
  ASSERT_TRUE(stream.setReadAhead(true));
  uint8_t buffer[128];
  EXPECT_EQ(stream.read(buffer, 60), 60);
  // The second request asks for 60 with 40 left and gets those 40, starting with byte 60. At the
  // end a read answers 0, whereas a stream that failed to open answers -1.
  EXPECT_EQ(stream.read(buffer, 60), 40);
  EXPECT_EQ(buffer[0], 60);
  EXPECT_EQ(stream.read(buffer, 10), 0);

  EXPECT_EQ(stream.seek(10, 0), 10);  // inside the window
  EXPECT_EQ(stream.tell(), 10);
  EXPECT_EQ(stream.read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 10);
  // The second argument picks the origin: 0 the start, 1 the current position, 2 the end. One byte
  // was read at 10, so 11 + 5 = 16. The sum must use the position the caller sees, not how far the
  // window has read ahead in the file.
  EXPECT_EQ(stream.seek(5, 1), 16);
  uint8_t byte = 0;
  EXPECT_TRUE(stream.readUChar(&byte));
  EXPECT_EQ(byte, 16);
  EXPECT_EQ(stream.seek(-3, 2), 97);
  EXPECT_TRUE(stream.readUChar(&byte));
  EXPECT_EQ(byte, 97);
}

TEST(VstFileStream, LargeReadsBypassTheWindowAndWritesLandAtTheLogicalPosition) {
  const std::string file = writeFile("big.bin", counting(200000));
  VstPath path(file.c_str());
  VstFileStream stream(&path);
  ASSERT_TRUE(stream.open(kVstOpenRead));
  stream.setReadAhead(true);
  std::vector<uint8_t> buffer(150000);
  EXPECT_EQ(stream.read(buffer.data(), 4), 4);
  // The small read before it has started the window, so this one must continue at byte 4 without
  // skipping or repeating what was read ahead. The last byte is number 150003, which modulo 256 is
  // 243.
  EXPECT_EQ(stream.read(buffer.data(), 150000), 150000);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[149999], static_cast<uint8_t>(150003));
  EXPECT_EQ(stream.tell(), 150004);
}

TEST(VstFileStream, OpeningForWriteTruncatesAndMissingFilesFail) {
  const std::string file = writeFile("old.bin", counting(1000));
  VstPath path(file.c_str());
  {
    // The stream lives in its own block so that it is gone, and its file closed, before the file
    // is read back.
    VstFileStream stream(&path);
    // Asking for write access empties the file even when read access is asked for as well: of the
    // 1000 old bytes none remain, just the three written here.
    ASSERT_TRUE(stream.open(kVstOpenRead | kVstOpenWrite));
    EXPECT_TRUE(stream.writeLine("ab"));
  }
  EXPECT_EQ(readWhole(file), (std::vector<uint8_t>{'a', 'b', '\n'}));
  VstPath missing((file + ".none").c_str());
  VstFileStream none(&missing);
  EXPECT_FALSE(none.open(kVstOpenRead));
  EXPECT_EQ(none.read(nullptr, 4), -1);
  EXPECT_FALSE(none.writeInt32(1));
  EXPECT_EQ(none.tell(), -1);
}

TEST(VstFileStream, ReadLineCutsAtMax) {
  VstMemoryStream stream;
  stream.writeText("abcdef\nxy\r\nz", false);
  stream.rewind();
  char line[16];
  // The maximum includes the closing zero, so 4 leaves room for three characters. The rest of the
  // line is not discarded: the next call returns "ef".
  EXPECT_EQ(stream.readLine(line, 4), 3);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(stream.readLine(line, 16), 2);
  EXPECT_STREQ(line, "ef");
  // A '\r' ends a line by itself, so the '\n' behind it ends a further, empty line. The final "z"
  // is returned although no line end follows it.
  EXPECT_EQ(stream.readLine(line, 16), 2);
  EXPECT_STREQ(line, "xy");
  EXPECT_FALSE(stream.readLineChecked(line, 16));  // the '\n' after '\r'
  EXPECT_EQ(stream.readLine(line, 16), 1);
  EXPECT_STREQ(line, "z");
}

TEST(VstMemoryStream, GrowthSeekAndEnd) {
  VstMemoryStream stream;
  stream.writeUChar(0xAB);
  // The first byte already reserves 16384 bytes. The next write brings the total to 16385, one too
  // many, and the capacity goes to 32768 with the old content kept.
  EXPECT_EQ(stream.capacity(), 16384);
  std::vector<uint8_t> more = counting(16384);
  stream.write(more.data(), static_cast<int64_t>(more.size()));
  EXPECT_EQ(stream.capacity(), 32768);
  EXPECT_EQ(stream.dataSize(), 16385);
  EXPECT_EQ(stream.data()[0], 0xAB);
  EXPECT_EQ(stream.data()[16384], 0xFF);

  VstMemoryStream hundred;
  std::vector<uint8_t> data = counting(100);
  hundred.write(data.data(), 100);
  // Seeking 5 beyond the end, counted from the end, stops at 100. Counted from the start, as with
  // 200 further down, the position may lie past the end, and the next write extends the data to
  // 201 bytes.
  EXPECT_EQ(hundred.seek(5, 2), 100);
  EXPECT_EQ(hundred.seek(-10, 2), 90);
  hundred.seek(0, 2);
  uint8_t byte;
  EXPECT_EQ(hundred.read(&byte, 1), 0);
  EXPECT_EQ(hundred.tell(), 100);

  hundred.seek(200, 0);  // writing past the end leaves zeros in the gap
  hundred.writeUChar(1);
  EXPECT_EQ(hundred.dataSize(), 201);
  EXPECT_EQ(hundred.data()[150], 0);
}

TEST(VstMemoryStream, FixedBlockNeverWritesPastItsEnd) {
  uint8_t block[8] = {};
  uint8_t guard[4] = {9, 9, 9, 9};
  VstMemoryStream stream(block, 8);
  stream.seek(6, 0);
  // From position 6 of 8 there is room for two of the four bytes, and the count returned says so.
  // A full block answers 0. It cannot grow, so callers have to compare the count with what they
  // asked for.
  EXPECT_EQ(stream.write(guard, 4), 2);
  EXPECT_EQ(stream.write(guard, 4), 0);
  EXPECT_EQ(block[7], 9);
  EXPECT_EQ(stream.dataSize(), 8);
  EXPECT_TRUE(stream.isOpen());
}

TEST(VstSizedSection, SizeFieldAndSkipping) {
  VstMemoryStream stream;
  stream.setByteOrder(1);
  VstSizedSection writer(&stream);
  // Ending a section that was never begun writes nothing and answers 0.
  EXPECT_EQ(writer.endWrite(), 0);
  EXPECT_EQ(stream.dataSize(), 0);
  writer.beginWrite();
  stream.writeText("0123456789", false);
  // The size counts the content without the four-byte field before it: ten characters give 10, and
  // the position afterwards is 4 + 10 = 14. The field is filled in at the end, yet the position
  // must be behind the content again so that the next value follows the section.
  EXPECT_EQ(writer.endWrite(), 10);
  EXPECT_EQ(stream.tell(), 14);
  stream.writeInt16(0x4242);
  EXPECT_EQ(std::vector<uint8_t>(stream.data(), stream.data() + 4), (std::vector<uint8_t>{0, 0, 0, 10}));

  stream.rewind();
  VstSizedSection reader(&stream);
  reader.beginRead();
  char two[2];
  stream.read(two, 2);
  // Two of the ten bytes were read, so the position is 6. Skipping goes to the section's end at
  // 14, however much was read, which lets a reader pass over content it does not know.
  reader.skipToEnd();
  EXPECT_EQ(stream.tell(), 14);
  int16_t after = 0;
  EXPECT_TRUE(stream.readInt16(&after));
  EXPECT_EQ(after, 0x4242);
}
