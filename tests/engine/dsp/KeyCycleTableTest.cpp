// Key cycles: switch keys, mapping through a cycle and the binary record.
#include <gtest/gtest.h>

#include "engine/dsp/KeyCycleTable.h"
#include "support/VstMemoryStream.h"

TEST(KeyCycleTable, SwitchKeysSelectCycles) {
  KeyCycleTable t;
  // By default key 24 + n selects cycle n, so 27 selects cycle 3, which starts at position 1 and
  // runs downward.
  EXPECT_TRUE(t.selectCycle(27));
  EXPECT_EQ(t.getSelected(), 3);
  EXPECT_EQ(t.getPosition(), 1);
  EXPECT_EQ(t.getDirection(), -1);
  // A key that is no switch key is refused and leaves the selection as it was.
  EXPECT_FALSE(t.selectCycle(60));
  EXPECT_EQ(t.getSelected(), 3);
  EXPECT_TRUE(t.selectCycle(24));
  EXPECT_EQ(t.getDirection(), 1);
}

TEST(KeyCycleTable, MapsKeysThroughTheCycleAndRemembersThem) {
  KeyCycleTable t;
  t.setTranspose(0, 12);
  t.setTranspose(1, -12);
  t.selectCycle(24);  // positions 0 and 1, upward
  EXPECT_EQ(t.mapKey(60), 72);
  // Each mapped key advances the cycle: 61 takes position 1 and becomes 61 - 12 = 49.
  EXPECT_EQ(t.mapKey(61), 49);
  EXPECT_EQ(t.mapKey(62), 74);  // wrapped back to position 0
  EXPECT_EQ(t.mapKey(120), 108);
  EXPECT_EQ(t.mapKey(125), 127);  // limited to the key range
  EXPECT_EQ(t.getPairCount(), 5);
  EXPECT_EQ(t.releaseKey(61), 49);
  EXPECT_EQ(t.getPairCount(), 4);
  EXPECT_EQ(t.releaseKey(30), 30);  // never mapped
  // Four pairs are held at this point; repeated presses add more until the list stops at 128.
  for (int i = 0; i < 200; ++i) t.mapKey(40);
  EXPECT_EQ(t.getPairCount(), 128);
}

TEST(KeyCycleTable, BinaryRecordRoundTripsAndRefusesOldOnes) {
  KeyCycleTable t;
  t.setEnabled(true);
  t.setTranspose(2, -5);
  t.setSwitchKey(1, 36);
  VstMemoryStream stream;
  ASSERT_TRUE(t.writeBinary(stream));
  // 22 bytes, whatever the settings are in this record.
  EXPECT_EQ(stream.size(), 4 + 2 + 16);
  stream.rewind();
  KeyCycleTable r;
  ASSERT_TRUE(r.readBinary(stream));
  EXPECT_TRUE(r.isEnabled());
  EXPECT_EQ(r.getTranspose(2), -5);
  EXPECT_EQ(r.getSwitchKey(1), 36);

  VstMemoryStream old;
  old.writeInt32(0);
  old.writeInt16(1);
  old.rewind();
  KeyCycleTable o;
  // Enabled beforehand, so the last check shows that a refused record switches the table off and
  // also puts the stream back to its start.
  o.setEnabled(true);
  EXPECT_FALSE(o.readBinary(old));
  EXPECT_EQ(old.tell(), 0);
  EXPECT_FALSE(o.isEnabled());
}
