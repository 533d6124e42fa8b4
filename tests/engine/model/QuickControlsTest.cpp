// Quick controls: defaults, the 'VsQC' record, curve mapping and node references.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/model/VsUserParamSet.h"
#include "support/VstMemoryStream.h"
#include "support/VstSizedSection.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

TEST(QuickControls, RecordRoundTripKeepsEveryField) {
  VsUserParamSet set;
  set.setDefaults();
  set.entry(2)->type = 12;
  set.setPatch(2, "Kit/Snares/");
  XFadeEnvelope* curve = set.curve(5, true);
  curve->x[1] = 100;
  curve->y[1] = 40000;
  curve->curveIn = 0.25f;
  curve->curveOut = -0.5f;
  VstMemoryStream stream;
  stream.setByteOrder(1);
  ASSERT_TRUE(set.write(stream));
  const int64_t written = stream.tell();
  stream.rewind();

  VsUserParamSet copy;
  ASSERT_TRUE(copy.read(stream));
  EXPECT_EQ(stream.tell(), written);
  for (int i = 0; i < VsUserParamSet::kCount; ++i) {
    EXPECT_EQ(copy.entry(i)->target, set.entry(i)->target) << i;
    EXPECT_EQ(copy.entry(i)->type, set.entry(i)->type) << i;
    EXPECT_STREQ(copy.entry(i)->name, set.entry(i)->name) << i;
    EXPECT_STREQ(copy.entry(i)->patch, set.entry(i)->patch) << i;
    EXPECT_EQ(copy.entry(i)->curve != nullptr, i == 5) << i;
  }
  EXPECT_STREQ(copy.entry(6)->name, "DCA Release");
  EXPECT_EQ(copy.entry(5)->curve->x[1], 100);
  EXPECT_EQ(copy.entry(5)->curve->y[1], 40000);
  EXPECT_EQ(copy.entry(5)->curve->curveIn, 0.25f);
  EXPECT_EQ(copy.entry(5)->curve->curveOut, -0.5f);
}

TEST(QuickControls, ReaderRefusesOtherTagsAndSkipsExtraEntries) {
  VstMemoryStream wrong;
  wrong.writeUInt32(0x12345678);
  wrong.rewind();
  VsUserParamSet set;
  set.setDefaults();
  EXPECT_FALSE(set.read(wrong));
  EXPECT_EQ(set.entry(0)->target, 7);

  // Ten entries: the first eight are read, the other two skipped.
  VstMemoryStream stream;
  stream.writeUInt32(VsUserParamSet::kTag);
  VstSizedSection section(&stream);
  section.beginWrite();
  stream.writeInt32(1);
  stream.writeInt32(10);
  for (int i = 0; i < 10; ++i) {
    stream.writeInt32(100 + i);
    stream.writeUInt16(3);
    stream.writeText("n", true);
    stream.writeText("", true);
    stream.writeInt16(0);
  }
  section.endWrite();
  stream.writeUInt32(0xCAFEF00D);
  stream.rewind();
  ASSERT_TRUE(set.read(stream));
  EXPECT_EQ(set.entry(0)->target, 100);
  EXPECT_EQ(set.entry(7)->target, 107);
  uint32_t after = 0;
  ASSERT_TRUE(stream.readUInt32(&after));
  EXPECT_EQ(after, 0xCAFEF00Du);
}

TEST(QuickControls, CurveMapping) {
  XFadeEnvelope curve;
  EXPECT_NEAR(curve.map(0.5), 0.5, 1.0 / 65535);
  EXPECT_NEAR(curve.map(0.0), 0.0, 1e-12);
  EXPECT_NEAR(curve.map(1.0), 1.0, 1e-12);
  curve.curveIn = 0.25f;
  EXPECT_NEAR(curve.map(0.5), 0.25, 1.0 / 65535);
  EXPECT_NEAR(curve.unmap(curve.map(0.3)), 0.3, 1e-4);
  curve.curveIn = -0.25f;
  EXPECT_NEAR(curve.map(0.5), 0.75, 1.0 / 65535);
  EXPECT_NEAR(curve.unmap(curve.map(0.7)), 0.7, 1e-4);
  curve.y[1] = 0;  // a flat curve maps back to its start
  EXPECT_EQ(curve.unmap(0.3), 0.0);
}

TEST(QuickControls, PatchesResolveByNamePathAndFollowRenames) {
  model_fixtures::Tree tree;
  ProgramNode* program = tree.addProgram("Kit");
  ProgramNode* snares = program->createChild();
  snares->setName("Snares");
  VsUserParamSet* set = program->getQuickControls(false);
  set->setPatch(0, "Kit/Snares/");
  set->setPatch(1, "Kit/Toms/");
  set->resolvePatches(program);
  EXPECT_EQ(set->entry(0)->patchNode, snares);
  EXPECT_EQ(set->entry(1)->patchNode, nullptr);
  EXPECT_STREQ(set->entry(1)->patch, "");
  EXPECT_EQ(set->entry(1)->target, 8);
  snares->setName("Rims");
  EXPECT_STREQ(set->entry(0)->patch, "Kit/Rims/");
  VsUserParamSet* copy = set->clone();
  EXPECT_STREQ(copy->entry(0)->patch, "Kit/Rims/");
  delete copy;
}

}  // namespace
