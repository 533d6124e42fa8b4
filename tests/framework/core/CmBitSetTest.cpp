// Bit sets: growth and shrinking, the whole-word fill, finds against a naive
// model, and the archive bytes in both stream byte orders.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "framework/core/CmBitSet.h"
#include "framework/core/FBinaryArchive.h"
#include "tests/common/framework/VectorStream.h"

namespace {

// Three operations grow the set to index + 1 bits: setBit, clearBit and toggleBit. Reading with
// testBit answers false past the end and leaves the size alone.
TEST(CmBitSet, GrowsOnSetAndClear) {
  CmBitSet bits;
  bits.setBit(40);
  EXPECT_EQ(bits.getBitCount(), 41);
  // Words hold 32 bits, so 41 bits need two of them.
  EXPECT_EQ(bits.getWordCount(), 2);
  EXPECT_TRUE(bits.testBit(40));
  EXPECT_FALSE(bits.testBit(41));
  EXPECT_EQ(bits.getBitCount(), 41);  // testing never grows
  // Clearing past the end still grows the set: index 70 gives 71 bits, although the new bit is 0
  // either way.
  bits.clearBit(70);
  EXPECT_EQ(bits.getBitCount(), 71);
  // Negative indexes are ignored by all three operations, so the size stays at 71.
  bits.setBit(-1);
  bits.toggleBit(-3);
  bits.clearBit(-1);
  EXPECT_EQ(bits.getBitCount(), 71);
  // Bit 40 was set and flips to 0; bit 100 lies past the end, so the set first grows to 101 bits
  // and the new 0 then flips to 1.
  bits.toggleBit(40);
  bits.toggleBit(100);
  EXPECT_FALSE(bits.testBit(40));
  EXPECT_TRUE(bits.testBit(100));
  EXPECT_EQ(bits.getBitCount(), 101);
  // Size 0 also gives up the storage: callers of getWords() must expect a null pointer here.
  bits.setBitCount(0);
  EXPECT_EQ(bits.getWordCount(), 0);
  EXPECT_EQ(bits.getWords(), nullptr);
}

TEST(CmBitSet, ShrinkClearsAndSetAllFillsWholeWords) {
  CmBitSet bits(64);
  bits.setAll();
  // Shrinking to 20 zeroes bits 20 and up in the word that is kept. Without that, growing back to
  // 30 would bring the old ones in bits 20..29 back into view.
  bits.setBitCount(20);
  bits.setBitCount(30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(bits.testBit(i), i < 20) << i;

  CmBitSet filled(20);
  // setAll writes the whole word, so bits 20..31 become 1 although the size is 20. Growth inside
  // that word then uncovers ones, the opposite of growth after a shrink.
  filled.setAll();
  filled.setBitCount(30);
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(filled.testBit(i)) << i;
  filled.setBitCount(40);  // the filled word is kept whole; the new word starts clear
  EXPECT_TRUE(filled.testBit(31));
  EXPECT_FALSE(filled.testBit(32));
  EXPECT_EQ(filled.countSet(), 32);
}

// The finds have two failure codes: -2 when no bit is set or the set has no bits, and -1 from
// findFirstClear when every bit in range is set.
TEST(CmBitSet, FindsOnEmptyAndFullSets) {
  CmBitSet none;
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.findFirstSet(), -2);
  EXPECT_EQ(none.findFirstClear(), -2);
  EXPECT_EQ(none.findLastSet(), -2);

  CmBitSet above(20);
  above.setAll();
  above.setBitCount(10);  // same word: bits 10..19 cleared by the shrink
  above.clearAll();
  // With nothing set but a size above zero, the first clear bit is 0; -2 is kept for size 0.
  EXPECT_EQ(above.findFirstClear(), 0);

  CmBitSet hidden(20);
  hidden.setAll();
  for (int i = 0; i < 20; ++i) hidden.clearBit(i);  // only the unused bits 20..31 stay set
  EXPECT_TRUE(hidden.isEmpty());
  // The stored word is not zero here, so the finds and the count must disregard bits at or above
  // the size; a plain test of the word against zero would report a set bit.
  EXPECT_EQ(hidden.findFirstSet(), -2);
  EXPECT_EQ(hidden.findLastSet(), -2);
  EXPECT_EQ(hidden.countSet(), 0);

  CmBitSet full(33);
  full.setAll();
  // The second word holds one used bit, 32, and 31 unused ones. The searches must end at bit 32
  // and not run on to 63.
  EXPECT_EQ(full.findFirstClear(), -1);
  EXPECT_EQ(full.findLastSet(), 32);
  EXPECT_EQ(full.countSet(), 33);
  // The argument limits how many bits are counted, and a limit above the size is cut to it: 500
  // gives 33.
  EXPECT_EQ(full.countSet(5), 5);
  EXPECT_EQ(full.countSet(500), 33);
}

TEST(CmBitSet, AgreesWithNaiveModel) {
  // A fixed seed repeats the same sequence of operations on each run, so a failing step can be
  // reproduced.
  std::mt19937 rng(11);
  CmBitSet bits;
  std::vector<bool> model;
  // Mirrors the growth rule in the model: touching index 149 makes it 150 entries long, the new
  // ones false.
  auto grow = [&](int i) {
    if (i >= static_cast<int>(model.size())) model.resize(static_cast<size_t>(i + 1), false);
  };
  for (int step = 0; step < 3000; ++step) {
    // Indexes 0..149 cover five words, so the steps cross word borders often.
    const int i = static_cast<int>(rng() % 150);
    switch (rng() % 5) {
      case 0: bits.setBit(i); grow(i); model[static_cast<size_t>(i)] = true; break;
      case 1: bits.clearBit(i); grow(i); model[static_cast<size_t>(i)] = false; break;
      case 2: bits.toggleBit(i); grow(i); model[static_cast<size_t>(i)] = !model[static_cast<size_t>(i)]; break;
      // Sizes go both up and down. New bits can be modelled as false because setAll is not among
      // the operations, so no ones wait above the size.
      case 3: bits.setBitCount(i); model.resize(static_cast<size_t>(i), false); break;
      default: break;
    }
    const int n = static_cast<int>(model.size());
    int first = -1, last = -1, firstClear = -1, count = 0;
    for (int k = 0; k < n; ++k) {
      if (model[static_cast<size_t>(k)]) {
        if (first < 0) first = k;
        last = k;
        ++count;
      } else if (firstClear < 0) {
        firstClear = k;
      }
    }
    ASSERT_EQ(bits.getBitCount(), n);
    ASSERT_EQ(bits.countSet(), count);
    ASSERT_EQ(bits.findFirstSet(), count ? first : -2);
    ASSERT_EQ(bits.findLastSet(), count ? last : -2);
    // Three outcomes: some bits set gives the model's index, or -1 if none is clear; none set
    // gives 0; size 0 gives -2.
    ASSERT_EQ(bits.findFirstClear(), count ? firstClear : (n ? 0 : -2));
    // After setBitCount(i) index i is just past the end, so the size check must come before the
    // model is indexed.
    ASSERT_EQ(bits.testBit(i), i < n && model[static_cast<size_t>(i)]);
  }
}

TEST(CmBitSet, ArchiveWordsAreLeastSignificantByteFirst) {
  for (const bool big : {false, true}) {
    CmBitSet bits(33);
    bits.setBit(0);
    bits.setBit(9);
    bits.setBit(32);
    VectorStream stream;
    stream.byteOrder = big ? 1 : 0;
    FObjectArchive writer(&stream, true);
    ASSERT_TRUE(bits.storeToArchive(writer));
    EXPECT_EQ(stream.byteOrder, big ? 1 : 0);
    // The size follows the stream's byte order, the words do not. Bits 0 and 9 give bytes 01 02 in
    // the first word, and bit 32 gives 01 at the start of the second.
    const std::vector<uint8_t> expected = ByteBuilder(big).i32(33).raw({0x01, 0x02, 0, 0, 0x01, 0, 0, 0}).out;
    EXPECT_EQ(stream.bytes, expected);

    stream.rewind();
    CmBitSet loaded;
    FObjectArchive reader(&stream, false);
    ASSERT_TRUE(loaded.loadFromArchive(reader));
    EXPECT_EQ(loaded.getBitCount(), 33);
    EXPECT_TRUE(loaded.testBit(0) && loaded.testBit(9) && loaded.testBit(32));
    EXPECT_EQ(loaded.countSet(), 3);
    // Storing and loading must both leave the stream's byte order as they found it, or whatever is
    // archived next would be read or written wrongly.
    EXPECT_EQ(stream.byteOrder, big ? 1 : 0);
  }
}

TEST(CmBitSet, ArchiveEmptyAndDamagedForms) {
  VectorStream stream;
  FObjectArchive writer(&stream, true);
  CmBitSet empty;
  ASSERT_TRUE(empty.storeToArchive(writer));
  EXPECT_EQ(stream.bytes, ByteBuilder().i32(0).out);

  // Words cut short, and a size far beyond the bytes present.
  for (const auto& bytes : {ByteBuilder().i32(40).raw({1, 0, 0, 0, 1}).out, ByteBuilder().i32(0x7FFFFFF0).out}) {
    // 40 bits need two words, eight bytes, but only five follow the size; the second form has no
    // words at all. Both loads must report failure.
    VectorStream damaged(bytes);
    FObjectArchive reader(&damaged, false);
    CmBitSet loaded;
    EXPECT_FALSE(loaded.loadFromArchive(reader));
  }

  // Bits above the stored size are dropped on loading.
  VectorStream extra(ByteBuilder().i32(4).raw({0xFF, 0xFF, 0, 0}).out);
  FObjectArchive reader(&extra, false);
  CmBitSet loaded;
  ASSERT_TRUE(loaded.loadFromArchive(reader));
  EXPECT_EQ(loaded.countSet(), 4);
  // Growing to 16 would uncover bits 4..15 of the stored word, so the count stays 4 only if
  // loading really zeroed them and did not merely hide them.
  loaded.setBitCount(16);
  EXPECT_EQ(loaded.countSet(), 4);
}

TEST(CmBitSet, CopyAndCloneAreIndependent) {
  CmBitSet bits(10);
  bits.setBit(3);
  CmBitSet copy(bits);
  copy.setBit(4);
  EXPECT_FALSE(bits.testBit(4));
  CmBitSet assigned;
  assigned = copy;
  // Self-assignment must keep the bits; an assignment that freed its own words before copying
  // would lose them.
  assigned = std::as_const(assigned);  // self-assignment, through a second name
  EXPECT_TRUE(assigned.testBit(3) && assigned.testBit(4));
  // The clone is a separate heap object with a reference of its own, which the caller gives back
  // with release().
  CmObject* clone = bits.clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(static_cast<CmBitSet*>(clone)->testBit(3));
  EXPECT_FALSE(clone->isEqual(&bits));  // identity equality
  clone->release();
}

}  // namespace
