// Attribute forms of the runtime classes, and the byte blocks attribute sets keep in them.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmBitSet.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FMemoryStream.h"

namespace {

// Stores runtime objects in attribute sets, looks at the keys, loads them into other objects and
// compares. The later tests follow the bytes of binary attributes: the last argument of setBinary
// decides whether the set copies them or refers to the caller's memory, and the class name passed
// to getObject shows which kind of block holds them. Borrowed bytes must stay valid as long as the
// set uses them, unless makeSelfContained has replaced them with a copy.
TEST(RuntimeAttributeForms, BitSetWordsLeastSignificantByteFirst) {
  CmBitSet bits(40);
  bits.setBit(0);
  bits.setBit(9);
  bits.setBit(39);
  FAttributes set;
  ASSERT_TRUE(bits.storeAttributes(set));
  EXPECT_EQ(set.getInt64("Bitsize"), 40);
  ASSERT_EQ(set.getBinarySize("Bits"), 8);
  // 40 bits round up to two 32-bit words, so 8 bytes. Bit 9 is bit 1 of byte 1, giving 0x02; bit
  // 39 is bit 7 of the second word, giving 0x80 in byte 4.
  const uint8_t expected[8] = {0x01, 0x02, 0, 0, 0x80, 0, 0, 0};
  EXPECT_EQ(std::memcmp(set.getBinaryData("Bits"), expected, 8), 0);

  CmBitSet back(3);
  // Bit 1 is set beforehand to show that loading replaces the old content as well as the size.
  back.setBit(1);
  ASSERT_TRUE(back.loadAttributes(set));
  EXPECT_EQ(back.getBitCount(), 40);
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(back.testBit(i), i == 0 || i == 9 || i == 39) << i;

  // A block shorter than the size leaves the uncovered words clear.
  FAttributes shortBlock;
  shortBlock.setInt64("Bitsize", 64);
  // Four bytes cover bits 0 to 31 only, so bit 63, set before loading, must be cleared and not
  // kept.
  const uint8_t one[4] = {0xFF, 0, 0, 0};
  shortBlock.setBinary("Bits", one, 4, true);
  CmBitSet partial(64);
  partial.setBit(63);
  ASSERT_TRUE(partial.loadAttributes(shortBlock));
  EXPECT_TRUE(partial.testBit(7));
  EXPECT_FALSE(partial.testBit(63));

  FAttributes none;
  // An empty bit set succeeds without writing any key.
  EXPECT_TRUE(CmBitSet().storeAttributes(none));
  EXPECT_EQ(none.countAttributes(), 0);
}

TEST(RuntimeAttributeForms, FileTypeWritesOnlyWhatIsSet) {
  const FFileType full("Wave", "WAVE", "wav", "wave", "audio/wav", nullptr);
  FAttributes set;
  ASSERT_TRUE(full.storeAttributes(set));
  // The four are the keys checked below; "audio/wav" is not stored, so it would not survive a
  // round trip.
  EXPECT_EQ(set.countAttributes(), 4);
  EXPECT_EQ(set.getInt64("MacType"), int64_t{full.getMacType()});
  EXPECT_STREQ(set.getString("DosType"), "wav");
  EXPECT_STREQ(set.getString("UnixType"), "wave");
  EXPECT_STREQ(set.getString("Name"), "Wave");

  FFileType back;
  ASSERT_TRUE(back.loadAttributes(set));
  EXPECT_EQ(back.getMacType(), full.getMacType());
  EXPECT_STREQ(back.getName(), "Wave");

  FFileType partial("Keep", nullptr, "kp", nullptr, nullptr, nullptr);
  FAttributes onlyName;
  onlyName.setString("Name", "New");
  // Keys that are absent leave their fields alone, so only the name changes and "kp" stays.
  ASSERT_TRUE(partial.loadAttributes(onlyName));
  EXPECT_STREQ(partial.getName(), "New");
  EXPECT_STREQ(partial.getDosExtension(), "kp");
  FAttributes none;
  FFileType().storeAttributes(none);
  EXPECT_EQ(none.countAttributes(), 0);
}

TEST(RuntimeAttributeForms, MemoryStreamDataRefersToTheStreamBytes) {
  FMemoryStream stream;
  stream.write("payload", 7);
  FAttributes set;
  ASSERT_TRUE(stream.storeAttributes(set));
  EXPECT_EQ(set.getBinarySize("Data"), 7);
  // The pointers are equal, so nothing was copied: the set depends on the stream staying alive and
  // its buffer staying in place.
  EXPECT_EQ(set.getBinaryData("Data"), stream.getBuffer());
  CmRef<CmObject> block(set.getObject("Data", "FAttrBuffer"));
  EXPECT_TRUE(block);

  FMemoryStream back;
  ASSERT_TRUE(back.loadAttributes(set));
  ASSERT_EQ(back.getSize(), 7);
  EXPECT_EQ(std::memcmp(back.getBuffer(), "payload", 7), 0);
  // Loading leaves the position at the start, ready for reading.
  EXPECT_EQ(back.tell(), 0);
  FAttributes empty;
  // A set without "Data" counts as success and empties the stream, whereas CmUID below fails when
  // its key is missing.
  EXPECT_TRUE(back.loadAttributes(empty));
  EXPECT_EQ(back.getSize(), 0);
}

TEST(RuntimeAttributeForms, UidIsTheGuidText) {
  const CmUID id(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);
  FAttributes set;
  ASSERT_TRUE(id.storeAttributes(set));
  // Four 32-bit parts make 32 hexadecimal digits, plus the terminator.
  char text[33];
  id.toString(text);
  EXPECT_STREQ(set.getString("GUID"), text);
  CmUID back;
  ASSERT_TRUE(back.loadAttributes(set));
  EXPECT_TRUE(back.isEqual(&id));
  // Text too short for a GUID is refused.
  set.setString("GUID", "123");
  EXPECT_FALSE(back.loadAttributes(set));
  FAttributes missing;
  EXPECT_FALSE(back.loadAttributes(missing));
}

TEST(RuntimeAttributeBlocks, CopiedBlocksAreBuffersAndSurviveTheSource) {
  uint8_t bytes[5] = {1, 2, 3, 4, 5};
  FAttributes set;
  ASSERT_TRUE(set.setBinary("copy", bytes, 5, true));
  // The source is changed after the copy, so reading 1 below proves that the set has bytes of its
  // own.
  bytes[0] = 9;
  CmRef<CmObject> buffer(set.getObject("copy", "CmBuffer"));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(set.getBinarySize("copy"), 5);
  uint8_t out[5] = {};
  EXPECT_TRUE(set.getBinary("copy", out, 5));
  EXPECT_EQ(out[0], 1);
  // Asking for more bytes than the block holds fails instead of delivering a part.
  EXPECT_FALSE(set.getBinary("copy", out, 6));
}

TEST(RuntimeAttributeBlocks, BinaryStreamBlocksComeBackAsMemoryStreams) {
  const uint8_t bytes[3] = {7, 8, 9};
  FAttributes set;
  set.setBinary("raw", bytes, 3, false);
  set.setBinary("buffer", bytes, 3, true);
  FMemoryStream stream;
  {
    // The writing archive ends with this block, before the stream is rewound for reading.
    FObjectArchive archive(&stream, true);
    ASSERT_TRUE(set.storeToArchive(archive));
  }
  stream.rewind();
  FAttributes back;
  FObjectArchive archive(&stream, false);
  ASSERT_TRUE(back.loadFromArchive(archive));
  // Borrowed and copied blocks both return as memory streams; the archive does not bring back the
  // original kind.
  for (const char* name : {"raw", "buffer"}) {
    CmRef<CmObject> block(back.getObject(name, "FMemoryStream"));
    ASSERT_TRUE(block) << name;
    uint8_t out[3] = {};
    EXPECT_TRUE(back.getBinary(name, out, 3));
    EXPECT_EQ(out[2], 9);
  }
}

TEST(RuntimeAttributeBlocks, SelfContainedCopiesBorrowedBlocks) {
  uint8_t bytes[2] = {1, 2};
  FAttributes set;
  set.setBinary("raw", bytes, 2, false);
  ASSERT_TRUE(set.makeSelfContained());
  // Changed only after makeSelfContained, so the old value 1 must still be read from the set's own
  // copy.
  bytes[0] = 5;
  CmRef<CmObject> block(set.getObject("raw", "FMemoryStream"));
  ASSERT_TRUE(block);
  uint8_t out[2] = {};
  EXPECT_TRUE(set.getBinary("raw", out, 2));
  EXPECT_EQ(out[0], 1);
}

}  // namespace
