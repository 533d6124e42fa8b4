// Sample lists from the fixture and from texts made here; REX loops laid out on keys and
// velocity layers, converted through a fake REX library, and refused without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/SampleImport.h"
#include "tests/common/FakeRexLibrary.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

// Sample-list zones take their names only in a node that belongs to an instrument.
using ImportInstance = model_fixtures::HostedTree<ModelHost>;

std::string fixture(const char* name) { return std::string(VARNIX_TEST_DATA) + "/samplelists/" + name; }

std::string writeList(const std::string& text) {
  const std::string path = testing_support::makeTempFolder("samplelist") + "/list.txt";
  // The unnamed stream closes at the end of this statement, so the whole text is on disk before
  // the path goes back to the test. Binary mode keeps the bytes exactly as given.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(SampleList, FixtureEntries) {
  ImportInstance instance;
  ProgramNode* node = instance.root->createChild();
  node->setName("Before");
  const VstPath list(fixture("drums.txt").c_str());
  // The result counts the zones made. With both flags off, the list also renames the node after
  // its own file name, without the extension.
  ASSERT_EQ(importSampleList(&list, node, false, false), 3);
  EXPECT_STREQ(node->nameText(), "drums");
  // The default folder becomes the path of the list itself, file name included.
  EXPECT_TRUE(instance.manager.getDefaultFolder().equalsText(list.textPointer()));
  ASSERT_EQ(node->getZoneCount(), 3);
  // Looking zones up by name keeps the checks independent of the order in which they were added.
  const auto named = [&](const char* name) { return model_fixtures::zoneNamed(node, name); };

  Zone* kick = named("Kick One");
  ASSERT_NE(kick, nullptr);
  // Underscores and hyphens are dropped from the file name.
  EXPECT_EQ(std::string(kick->samplePath->textPointer()), fixture("samples/mykick01.wav"));
  EXPECT_EQ(kick->startKey, 36);
  EXPECT_EQ(kick->endKey, 36);
  EXPECT_EQ(kick->rootKey, 36);
  EXPECT_EQ(kick->startVelocity, 0);
  EXPECT_EQ(kick->endVelocity, 127);
  EXPECT_DOUBLE_EQ(kick->sampleEnd, 1000.0);
  EXPECT_FLOAT_EQ(kick->getParameter(0), 0.5f);
  EXPECT_DOUBLE_EQ(kick->pan, 0.5);
  EXPECT_EQ(kick->loops[0].mode, ZoneLoop::OneShot);
  EXPECT_NE(kick->zoneFlags & ZoneValues::kRawPlay, 0u);

  Zone* snare = named("Snare");
  ASSERT_NE(snare, nullptr);
  EXPECT_EQ(snare->startKey, 35);
  EXPECT_EQ(snare->endKey, 40);
  EXPECT_EQ(snare->rootKey, 38);
  EXPECT_EQ(snare->startVelocity, 10);
  EXPECT_EQ(snare->endVelocity, 100);
  EXPECT_DOUBLE_EQ(snare->sampleStart, 100.0);
  EXPECT_FLOAT_EQ(snare->getParameter(0), 0.75f);
  EXPECT_DOUBLE_EQ(snare->pan, 1.0);
  EXPECT_EQ(snare->voiceGroup, 3);
  EXPECT_EQ(snare->getVoices(), 4);

  // Keys 50..40 do not hold key 40: the single key stays. "-2" voices is invalid, giving 16.
  Zone* hat = named("Hat");
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(hat->startKey, 40);
  EXPECT_EQ(hat->endKey, 40);
  EXPECT_EQ(hat->getVoices(), 16);
}

TEST(SampleList, RefusedListsLeaveTheNodeAndAddingKeepsIt) {
  ImportInstance instance;
  ProgramNode* node = instance.root->createChild();
  node->setName("Kept");
  Zone* existing = instance.manager.allocateZone(node);
  node->addZone(existing);
  // Four ways to fail: a wrong opening word, a header that stops after two fields, an empty file,
  // and an opening word without its comma. Each must give 0 before the node is touched, so the one
  // zone and the name survive even with both flags off.
  for (const char* text : {"vst sample,x,y,z,1,0,0,36,n,f.wav,", "vst samples,x,y,", "", "vst samples"}) {
    const VstPath list(writeList(text).c_str());
    EXPECT_EQ(importSampleList(&list, node, false, false), 0) << text;
    EXPECT_EQ(node->getZoneCount(), 1) << text;
    EXPECT_STREQ(node->nameText(), "Kept") << text;
  }
  // Adding keeps the content and the name of a node that holds zones; a bad entry ends the
  // list but keeps the entries before it. A token without its final comma is lost.
  ProgramNode* child = node->createChild();
  // First lands in the node, which then holds 2 zones, and Second lands in the child. Key 200 is
  // outside 0..127 and ends the list, so Late is not reached and the result is 2.
  const VstPath list(writeList("vst samples,Named,/abs/folder,r,"
                               "2,0,10,60,First,a.wav,0,0,0,0,1,1,0,0,"
                               "1,0,10,61,Second,b.wav,0,0,0,0,1,1,0,0,"
                               "1,0,10,200,Bad key,c.wav,0,0,0,0,1,1,0,0,"
                               "1,0,10,62,Late,d.wav,0,0,0,0,1,1,0,0")
                         .c_str());
  EXPECT_EQ(importSampleList(&list, node, true, true), 2);
  EXPECT_STREQ(node->nameText(), "Kept");
  EXPECT_EQ(node->getZoneCount(), 2);
  ASSERT_EQ(child->getZoneCount(), 1);
  EXPECT_STREQ(child->zoneAt(0)->name, "Second");
  // The folder from the header is joined to the entry's file name with a slash.
  EXPECT_STREQ(child->zoneAt(0)->samplePath->textPointer(), "/abs/folder/b.wav");
  EXPECT_EQ(child->zoneAt(0)->parent, child);
}

TEST(RexImport, SlicePlacement) {
  const ZoneRange all;
  struct Case {
    // The slice index counts from 0, while count is the number of slices in the whole loop. The
    // key is both the start and the end key of the zone.
    int slice, count, key, low, high;
  };
  // The key is 36 plus the slice index, wrapped at 128: slice 91 gets 127, slice 92 gets 0 and
  // slice 127 gets 163 - 128 = 35. Every 128 slices start a new velocity layer, so 200 slices need
  // two layers of 64 velocities. 300 slices need three: the first covers 0..42 and the last, from
  // slice 256 on, covers 86..127.
  const Case cases[] = {
      {0, 16, 36, 0, 127},     {15, 16, 51, 0, 127},    {0, 200, 36, 0, 63},    {91, 200, 127, 0, 63},
      {92, 200, 0, 0, 63},     {127, 200, 35, 0, 63},   {128, 200, 36, 64, 127}, {199, 200, 107, 64, 127},
      {0, 300, 36, 0, 42},     {256, 300, 36, 86, 127},
  };
  for (const Case& c : cases) {
    const ZoneRange r = rexSlicePlacement(c.slice, c.count, all);
    EXPECT_EQ(r.startKey, c.key) << c.slice << " of " << c.count;
    EXPECT_EQ(r.endKey, c.key) << c.slice << " of " << c.count;
    EXPECT_EQ(r.startVelocity, c.low) << c.slice << " of " << c.count;
    EXPECT_EQ(r.endVelocity, c.high) << c.slice << " of " << c.count;
  }
  // The start key of the range replaces 36 as the first key: 60 + 3 = 63, and 60 + 70 = 130 wraps
  // to 2.
  EXPECT_EQ(rexSlicePlacement(3, 16, ZoneRange(60, 60, 0, 127)).startKey, 63);
  EXPECT_EQ(rexSlicePlacement(70, 100, ZoneRange(60, 60, 0, 127)).startKey, 2);
}

// Each test gets its own folder, tree and node named "Old". The folder has to be declared before
// the loop path, which is built from it.
struct RexImportTest : ::testing::Test {
  std::string dir = testing_support::makeTempFolder("reximport");
  std::string loopPath = dir + "/loop.rx2";
  model_fixtures::Tree tree;
  ProgramNode* node = tree.addProgram("Old");
  void SetUp() override { std::ofstream(loopPath, std::ios::binary) << "a REX loop only the library reads"; }
  // The path is built anew from loopPath on each call, so a test can point loopPath at another
  // file and import again.
  int32_t import(const ZoneRange& range = ZoneRange()) {
    const VstPath path(loopPath.c_str());
    return importRex(&path, node, range, false);
  }
};

TEST_F(RexImportTest, SixteenSlicesOnKeys36To51) {
  testing_support::FakeRexLibrary fake;
  fake.channels = 1;
  // The slices lie end to end in the converted file, so slice 3 covers frames 300 to 399. The end
  // is the last frame played, not the one after it.
  fake.sliceFrames.assign(16, 100);
  // This zone must be gone after the import: the node then holds 16 zones, not 17.
  tree.addZone(node, 0, 10);
  ASSERT_EQ(import(), kSampleImported);
  EXPECT_STREQ(node->nameText(), "loop");
  ASSERT_EQ(node->getZoneCount(), 16);
  for (int32_t i = 0; i < 16; ++i) {
    const Zone* zone = node->zoneAt(i);
    EXPECT_EQ(zone->startKey, 36 + i);
    EXPECT_EQ(zone->endKey, 36 + i);
    EXPECT_EQ(zone->startVelocity, 0);
    EXPECT_EQ(zone->endVelocity, 127);
    EXPECT_EQ(std::string(zone->name), "loop " + std::to_string(i + 1));
    EXPECT_DOUBLE_EQ(zone->sampleStart, 100.0 * i);
    EXPECT_DOUBLE_EQ(zone->sampleEnd, 100.0 * i + 99);
    // The zones play the converted file beside the loop, not the .rx2 file itself.
    EXPECT_STREQ(zone->samplePath->textPointer(), (dir + "/loop.rex").c_str());
    // The import only sets paths and ranges; the samples are not opened yet.
    EXPECT_FALSE(zone->isSampleReady());
  }
  // A second import takes the conversion made before.
  ASSERT_EQ(import(), kSampleImported);
  EXPECT_EQ(fake.creates, 1);
  EXPECT_EQ(node->getZoneCount(), 16);
}

TEST_F(RexImportTest, TwoHundredSlicesInTwoVelocityLayers) {
  testing_support::FakeRexLibrary fake;
  fake.channels = 1;
  fake.sliceFrames.assign(200, 10);
  ASSERT_EQ(import(), kSampleImported);
  ASSERT_EQ(node->getZoneCount(), 200);
  EXPECT_EQ(node->zoneAt(127)->startKey, 35);
  EXPECT_EQ(node->zoneAt(127)->endVelocity, 63);
  EXPECT_EQ(node->zoneAt(128)->startKey, 36);
  EXPECT_EQ(node->zoneAt(128)->startVelocity, 64);
  EXPECT_EQ(node->zoneAt(199)->endVelocity, 127);
}

TEST_F(RexImportTest, AConversionNeverWritesOverAnExistingFile) {
  testing_support::FakeRexLibrary fake;
  fake.channels = 2;
  fake.sliceFrames = {50, 60};
  // The name the conversion would take is already in use by foreign content. Unlike an earlier
  // conversion, it can't be reused, so the next free name, loop1.rex, is taken.
  std::ofstream(dir + "/loop.rex") << "the user's own file";
  ASSERT_EQ(import(), kSampleImported);
  std::ifstream kept(dir + "/loop.rex");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's own file");
  ASSERT_EQ(node->getZoneCount(), 2);
  EXPECT_STREQ(node->zoneAt(0)->samplePath->textPointer(), (dir + "/loop1.rex").c_str());

  // A ".rex" loop is its own name variant: it is converted beside itself, not over itself.
  loopPath = dir + "/beat.rex";
  std::ofstream(loopPath, std::ios::binary) << "another REX loop";
  ASSERT_EQ(import(), kSampleImported);
  EXPECT_TRUE(std::filesystem::exists(dir + "/beat1.rex"));
  std::ifstream original(loopPath);
  std::getline(original, text);
  EXPECT_EQ(text, "another REX loop");
}

TEST_F(RexImportTest, WithoutTheLibraryTheUserIsToldAndNothingChanges) {
  // Error boxes are collected here, so the test can read the message. No fake library exists in
  // this test, which makes the import fail.
  model_fixtures::Boxes boxes;
  tree.addZone(node, 0, 10);
  EXPECT_EQ(import(), kNothingImported);
  EXPECT_STREQ(node->nameText(), "Old");
  // The refusal has to come before the node is cleared or renamed, or the user would lose the old
  // zone for nothing.
  EXPECT_EQ(node->getZoneCount(), 1);
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_NE(boxes.errors[0].find("REX"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/loop.rex"));
}
