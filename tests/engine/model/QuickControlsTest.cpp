// Quick controls: defaults, the 'VsQC' record, curve mapping and node references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/VsUserParamSet.h"
#include "support/VstMemoryStream.h"
#include "support/VstSizedSection.h"
#include "tests/engine/model/ModelFixtures.h"
#include "tests/support/PresetItemText.h"

namespace {

// The record is written with byte order 1 and read back from the same stream, so this checks that
// writer and reader agree on layout and length as well as on values.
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
  // The reader has to stop exactly where the writer did, or whatever follows the record in a
  // larger stream would be read from the wrong place.
  EXPECT_EQ(stream.tell(), written);
  for (int i = 0; i < VsUserParamSet::kCount; ++i) {
    EXPECT_EQ(copy.entry(i)->target, set.entry(i)->target) << i;
    EXPECT_EQ(copy.entry(i)->type, set.entry(i)->type) << i;
    EXPECT_STREQ(copy.entry(i)->name, set.entry(i)->name) << i;
    EXPECT_STREQ(copy.entry(i)->patch, set.entry(i)->patch) << i;
    // A curve exists after curve(i, true) asks for it, which was done for entry 5 alone; reading
    // must not create one for the other entries.
    EXPECT_EQ(copy.entry(i)->curve != nullptr, i == 5) << i;
  }
  EXPECT_STREQ(copy.entry(6)->name, "DCA Release");
  EXPECT_EQ(copy.entry(5)->curve->x[1], 100);
  EXPECT_EQ(copy.entry(5)->curve->y[1], 40000);
  EXPECT_EQ(copy.entry(5)->curve->curveIn, 0.25f);
  EXPECT_EQ(copy.entry(5)->curve->curveOut, -0.5f);
}

// A refused tag has to leave the set as it was, so the default target 7 of entry 0 survives the
// first read. The second half covers a record with more entries than the set can hold.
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
    // Targets run from 100 to 109. Entry 7 must therefore end up with 107, while 108 and 109 have
    // no entry to go to.
    stream.writeInt32(100 + i);
    stream.writeUInt16(3);
    stream.writeText("n", true);
    stream.writeText("", true);
    stream.writeInt16(0);
  }
  section.endWrite();
  // This marker sits directly behind the section. Reading it back intact proves that the reader
  // moved to the end of the section and did not stop after the eighth entry.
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
  EXPECT_EQ(curve.x[3], 127);
  EXPECT_EQ(curve.y[3], 65535);
  EXPECT_EQ(curve.y[1], 0);
  curve.setTwoPoints();
  // Levels are 16-bit integers, so a mapped value may be off by one step of 1/65535; the two end
  // points are exact and get a much tighter bound.
  EXPECT_NEAR(curve.map(0.5), 0.5, 1.0 / 65535);
  EXPECT_NEAR(curve.map(0.0), 0.0, 1e-12);
  EXPECT_NEAR(curve.map(1.0), 1.0, 1e-12);
  curve.curveIn = 0.25f;
  // A shape of 0.25 pulls the middle of the line from 0.5 down to 0.25, and -0.25 below lifts it
  // to 0.75 by the same distance.
  EXPECT_NEAR(curve.map(0.5), 0.25, 1.0 / 65535);
  // unmap undoes map for a bent curve too, within 1e-4.
  EXPECT_NEAR(curve.unmap(curve.map(0.3)), 0.3, 1e-4);
  curve.curveIn = -0.25f;
  EXPECT_NEAR(curve.map(0.5), 0.75, 1.0 / 65535);
  EXPECT_NEAR(curve.unmap(curve.map(0.7)), 0.7, 1e-4);
  curve.y[1] = 0;  // a flat curve maps back to its start
  EXPECT_EQ(curve.unmap(0.3), 0.0);
  // A shape that a damaged record made NaN counts as straight, for the map and the table alike.
  XFadeEnvelope damaged;
  damaged.setTwoPoints();
  damaged.curveIn = std::nanf("");
  EXPECT_NEAR(damaged.map(0.5), 0.5, 1.0 / 65535);
  EXPECT_NEAR(damaged.unmap(0.25), 0.25, 1e-12);
  // The NaN goes into curveOut here, where the map case above used curveIn, so both shape fields
  // are covered.
  XFadeEnvelope table;
  table.curveOut = std::nanf("");
  uint16_t levels[128];
  table.levelTable(levels);
  EXPECT_EQ(levels[63], 32768);
}

// A patch is a path of node names that starts with the program's own name and ends in a slash.
// Resolving turns the text into a node pointer; a path that leads nowhere loses its text but the
// control keeps its target.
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
  // No second resolvePatches call is made: once an entry has its node, the path text follows the
  // new name.
  snares->setName("Rims");
  EXPECT_STREQ(set->entry(0)->patch, "Kit/Rims/");
  VsUserParamSet* copy = set->clone();
  EXPECT_STREQ(copy->entry(0)->patch, "Kit/Rims/");
  // The clone belongs to the caller, which has to delete it.
  delete copy;
}

}  // namespace

namespace {

using preset_text::ParsedElement;

// Goes through the real text and parses it again, so the tests compare element names and
// attributes and not raw strings.
std::vector<ParsedElement> xmlOf(const VsUserParamSet& set) { return preset_text::parse(preset_text::textOf(set)); }

// The result of feedOne is dropped here; a test that cares whether an element was accepted calls
// feedOne itself.
void feed(VsUserParamSet& set, const char* name, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  preset_text::feedOne(set, 0, name, pairs);
}

TEST(QuickControlsXml, WritesParamsAndCurvesOfControlsWithTargets) {
  VsUserParamSet set;
  set.setDefaults();
  set.curve(1, true)->curveIn = 0.5f;
  set.curve(2, true);
  set.entry(2)->target = -1;  // its curve is not written
  const std::vector<ParsedElement> elements = xmlOf(set);
  // Eight Param elements plus the curve of control 1 make nine. Control 2 has no target but still
  // gets its Param.
  ASSERT_EQ(elements.size(), 9u);
  EXPECT_EQ(elements[0].name, "Param");
  EXPECT_EQ(elements[0].get("idx"), "0");
  EXPECT_EQ(elements[0].get("target"), "7");
  EXPECT_EQ(elements[0].get("name"), "Cutoff");
  EXPECT_EQ(elements[0].get("type"), "257");
  EXPECT_EQ(elements[0].get("patch"), "");
  // A curve directly follows the Param of its control, so the order is Param 0, Param 1,
  // ParamCurve 1, Param 2.
  EXPECT_EQ(elements[2].name, "ParamCurve");
  EXPECT_EQ(elements[2].get("idx"), "1");
  EXPECT_EQ(elements[2].get("y1"), "65535");
  EXPECT_EQ(elements[2].get("curveIn"), "0.500000");
  EXPECT_EQ(elements[3].name, "Param");

  // The copy gets no setDefaults call, so what is found in it came from the elements.
  VsUserParamSet copy;
  EXPECT_TRUE(preset_text::feed(copy, elements));
  EXPECT_EQ(copy.entry(7)->target, 2);
  EXPECT_STREQ(copy.entry(7)->name, "DCA Amount");
  ASSERT_NE(copy.entry(1)->curve, nullptr);
  EXPECT_EQ(copy.entry(1)->curve->curveIn, 0.5f);
  EXPECT_EQ(copy.entry(2)->curve, nullptr);
}

TEST(QuickControlsXml, ReaderLimitsIndexesAndValues) {
  VsUserParamSet set;
  // Index 12 is limited to the last entry, 7, and target -5 to -1, the value for no target. The
  // absent type reads as 0.
  feed(set, "Param", {{"idx", "12"}, {"target", "-5"}, {"name", "Seven"}});
  EXPECT_EQ(set.entry(7)->target, -1);
  EXPECT_STREQ(set.entry(7)->name, "Seven");
  EXPECT_EQ(set.entry(7)->type, 0);
  // Without an idx the element goes to entry 0, and the target 70000 is limited to 65535.
  feed(set, "Param", {{"target", "70000"}, {"type", "3"}});
  EXPECT_EQ(set.entry(0)->target, 65535);
  EXPECT_EQ(set.entry(0)->type, 3);
  // A curve reads as the envelope's element form: positions and levels as their low bits.
  feed(set, "ParamCurve", {{"idx", "4"}, {"x1", "200"}, {"y0", "65636"}});
  ASSERT_NE(set.entry(4)->curve, nullptr);
  EXPECT_EQ(set.entry(4)->curve->x[1], 200);
  EXPECT_EQ(set.entry(4)->curve->y[0], 100);
  EXPECT_EQ(set.entry(4)->curve->pointCount, 2);
  // An unknown element name is refused before its attributes have any effect, so entry 5 still has
  // no target.
  EXPECT_FALSE(preset_text::feedOne(set, 0, "Other", {{"idx", "5"}, {"target", "9"}}));
  EXPECT_EQ(set.entry(5)->target, -1);
}

}  // namespace
