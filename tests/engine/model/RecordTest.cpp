// Zone and program records: round trips in both byte orders, the older versions written by a
// Python struct writer from the record tables, cut and damaged records, and the region text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRecord.h"
#include "support/VstMemoryStream.h"
#include "support/VstPath.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

// With this value a stream puts the most significant byte first; 0 selects the reverse.
// RoundTripsInBothByteOrders checks both against the first bytes of a record.
constexpr int16_t kRecordBigEndian = 1;

// A zone whose values all differ from a new zone's.
void fillZone(Zone& zone, SampleManager& manager) {
  VstPath path("C:/Samples/piano & strings.wav");
  zone.samplePath = manager.acquirePath(&path);
  zone.setName("Piano <A>");
  zone.volume = 0.625;
  zone.pan = 0.125;
  zone.spread = 0.25f;
  zone.sampleChannels = 2;
  zone.rootKey = 62;
  zone.octave = 6;
  zone.tuneCoarse = -3;
  zone.tuneFine = 0.75f;
  zone.cutoff = 0.4f;
  zone.resonance = 0.3f;
  zone.filterType = 2;
  zone.filterVendor = 2;
  zone.setRow(3, 7, 0.25f, 9, 0.5f, 4);
  zone.modValueLo[3] = 0.125f;
  zone.modValueHi[3] = 0.875f;
  zone.controller[2] = 33;
  zone.ctrlShapeOffset[1] = 0.375f;
  zone.sourceShapeOffsetRange[kShapePitch2].range = 0.5f;
  zone.sourceShapeFunction[kShapeMod] = 3;
  zone.sourceShapeOffsetRange[kShapeVelocityOff].offset = 0.25f;
  // The loop from 100 to 2000 lies inside the play range of 10 to 4000 set a few lines below, so
  // the two do not conflict when the record is read back.
  zone.loops[0].start = 100.0;
  zone.loops[0].end = 2000.0;
  zone.loops[0].mode = ZoneLoop::Continuous;
  zone.loops[0].fade = 12;
  zone.setPlayRange(10.0, 4000.0, 77);
  zone.voiceGroup = 3;
  zone.glide = 0.5f;
  zone.output = 1;
  // These replace the key and velocity range the caller gave to addZone. The key crossfade from 42
  // to 48 set below stays inside 40 to 50.
  zone.startKey = 40;
  zone.endKey = 50;
  zone.startVelocity = 10;
  zone.endVelocity = 100;
  zone.lfo2Waveform = 3;
  zone.setKeyXfade(42, 48);
  zone.trigCond[1] = 5;
  zone.trigBool[0] = 1;
  zone.releaseMode = 2;
  zone.keyOffDecay = 0.3f;
  // Row 4 gets a curve and a table; expectParametersEqual looks for both in the zone that was
  // read, along with this level.
  zone.getRowCurve(4, true)->y[1] = 1234;
  zone.setRowCurveTable(4, true);
  zone.setSelected(true);
  zone.muteFlags = Zone::kMuted;
  zone.legatoMode = 1;
  zone.keyVoiceLimit = 4;
  zone.sendLevels[2] = 0.5f;
  zone.trigLogic = 1;
  zone.ampEnvelope.setLevel(1, 0.25);
  zone.stepEnvelope.setStepCount(8);
  // Many fields above are assigned directly, so the values derived from them are brought up to
  // date last. Both the row count and the render flags are compared after a read, and a field set
  // below these calls could leave them stale.
  zone.recountActiveRows();
  zone.computeRenderFlags();
}

std::string pathOf(const Zone& zone) {
  // The buffer starts zeroed, so a zone without a path yields an empty string.
  char text[VstPath::kBufferSize] = {};
  if (zone.samplePath != nullptr) zone.samplePath->getTextOrEmpty(text);
  return text;
}

// Holds the fields that a parameters-only read must leave alone. They are kept apart from
// expectParametersEqual so that a test can compare the two groups against different zones.
void expectSampleBoundEqual(const Zone& a, const Zone& b) {
  EXPECT_EQ(pathOf(a), pathOf(b));
  EXPECT_STREQ(a.name, b.name);
  EXPECT_EQ(a.sampleStart, b.sampleStart);
  EXPECT_EQ(a.sampleEnd, b.sampleEnd);
  EXPECT_EQ(a.startRange, b.startRange);
  EXPECT_EQ(a.loops[0].end, b.loops[0].end);
  EXPECT_EQ(a.startKey, b.startKey);
  EXPECT_EQ(a.endKey, b.endKey);
  EXPECT_EQ(a.startVelocity, b.startVelocity);
  EXPECT_EQ(a.endVelocity, b.endVelocity);
  EXPECT_EQ(a.rootKey, b.rootKey);
  EXPECT_EQ(a.sampleChannels, b.sampleChannels);
}

// Some checks use fillZone's literal values and look at b alone, so b must have been read from a
// zone that fillZone prepared.
void expectParametersEqual(const Zone& a, const Zone& b) {
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_EQ(a.pan, b.pan);
  EXPECT_EQ(a.octave, b.octave);
  EXPECT_EQ(a.tuneCoarse, b.tuneCoarse);
  EXPECT_EQ(a.tuneFine, b.tuneFine);
  EXPECT_EQ(a.filterType, b.filterType);
  EXPECT_EQ(a.filterVendor, b.filterVendor);
  EXPECT_EQ(a.modSource[3], b.modSource[3]);
  EXPECT_EQ(a.modDestination[3], b.modDestination[3]);
  EXPECT_EQ(a.modValueHi[3], b.modValueHi[3]);
  EXPECT_EQ(a.controller[2], b.controller[2]);
  EXPECT_EQ(a.ctrlShapeOffset[1], b.ctrlShapeOffset[1]);
  EXPECT_EQ(a.sourceShapeOffsetRange[kShapePitch2].range, b.sourceShapeOffsetRange[kShapePitch2].range);
  EXPECT_EQ(a.sourceShapeFunction[kShapeMod], b.sourceShapeFunction[kShapeMod]);
  EXPECT_EQ(a.sourceShapeOffsetRange[kShapeVelocityOff].offset, b.sourceShapeOffsetRange[kShapeVelocityOff].offset);
  EXPECT_EQ(a.voiceGroup, b.voiceGroup);
  EXPECT_EQ(a.glide, b.glide);
  EXPECT_EQ(a.lfo2Waveform, b.lfo2Waveform);
  EXPECT_EQ(a.keyXfadeLow, b.keyXfadeLow);
  EXPECT_EQ(a.keyXfadeHigh, b.keyXfadeHigh);
  EXPECT_EQ(a.trigCond[1], b.trigCond[1]);
  EXPECT_EQ(a.trigBool[0], b.trigBool[0]);
  EXPECT_EQ(a.releaseMode, b.releaseMode);
  // A failed ASSERT returns from this helper, not from the test that called it. It protects the
  // dereference on the next line at the cost of skipping the remaining comparisons.
  ASSERT_NE(b.rowCurves[4], nullptr);
  EXPECT_EQ(b.rowCurves[4]->y[1], 1234);
  EXPECT_NE(b.rowCurveTables[4], nullptr);
  EXPECT_EQ(a.muteFlags, b.muteFlags);
  EXPECT_EQ(a.legatoMode, b.legatoMode);
  EXPECT_EQ(a.keyVoiceLimit, b.keyVoiceLimit);
  EXPECT_EQ(b.sendLevels[2], 0.5f);
  EXPECT_EQ(a.trigLogic, b.trigLogic);
  EXPECT_EQ(a.ampEnvelope.getPoint(1).level, b.ampEnvelope.getPoint(1).level);
  EXPECT_EQ(a.stepEnvelope.getStepCount(), b.stepEnvelope.getStepCount());
  EXPECT_EQ(a.activeRowCount, b.activeRowCount);
  EXPECT_EQ(a.renderFlags, b.renderFlags);
}

TEST(ZoneRecord, RoundTripsInBothByteOrders) {
  for (int16_t order : {int16_t{0}, kRecordBigEndian}) {
    SCOPED_TRACE(order);
    Tree tree;
    ProgramNode* program = tree.addProgram();
    Zone* source = tree.addZone(program, 0, 127);
    fillZone(*source, tree.manager);
    VstMemoryStream stream;
    stream.setByteOrder(order);
    ASSERT_TRUE(ZoneRecord::write(*source, stream));
    const int64_t written = stream.tell();
    stream.rewind();
    // The copy is put into a program like the source. A voice group that no program holds makes
    // the read fail, and fillZone sets group 3.
    Zone* copy = tree.addZone(program, 0, 127);
    EXPECT_TRUE(ZoneRecord::read(*copy, stream, false));
    // Reading must consume exactly what was written, in either byte order.
    EXPECT_EQ(stream.tell(), written);
    expectSampleBoundEqual(*source, *copy);
    expectParametersEqual(*source, *copy);
    EXPECT_TRUE(copy->zoneFlags & ZoneValues::kSelected);
    // The tag's first character sits in the most significant byte of the stream's order.
    const uint8_t* bytes = stream.data();
    EXPECT_EQ(order == kRecordBigEndian ? bytes[0] : bytes[3], 'V');
  }
}

// With the last argument of read set to true, the target takes the parameters and keeps its own
// sample, name, key range and loop end.
TEST(ZoneRecord, ParametersOnlyKeepsTheSampleBoundFields) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* source = tree.addZone(program, 0, 127);
  fillZone(*source, tree.manager);
  Zone* target = tree.addZone(program, 5, 9, 3, 90);
  VstPath own("C:/own.wav");
  target->samplePath = tree.manager.acquirePath(&own);
  target->setName("Own");
  target->rootKey = 7;
  target->sampleChannels = 1;
  // The target's own values differ from fillZone's, for example a play range of 1 to 99 against 10
  // to 4000, so a field that was overwritten by mistake shows up.
  target->setPlayRange(1.0, 99.0, 5);
  target->loops[0].end = 50.0;
  Zone reference(&tree.manager);
  // The target is about to be read into, so its state is saved first; afterwards the sample-bound
  // fields are compared with this snapshot.
  reference.copyFrom(target, false);

  VstMemoryStream stream;
  ASSERT_TRUE(ZoneRecord::write(*source, stream));
  stream.rewind();
  EXPECT_TRUE(ZoneRecord::read(*target, stream, true));
  expectSampleBoundEqual(reference, *target);
  expectParametersEqual(*source, *target);
}

// Two kinds of refusal leave the stream in different places: a foreign tag stops right behind the
// tag, while a known tag with an unsupported version is passed over to the end of its record.
TEST(ZoneRecord, ReaderRefusesWrongTagsAndOldVersions) {
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  const double volume = zone->volume;
  for (const uint32_t tag : {0x12345678u, 0x56615061u}) {  // another tag, 'VaPa'
    VstMemoryStream stream;
    stream.writeUInt32(tag);
    stream.writeInt32(100);
    stream.writeInt32(4120);
    stream.rewind();
    EXPECT_FALSE(ZoneRecord::read(*zone, stream, false));
    // Four bytes are the tag alone; the size of 100 that follows is neither read nor skipped.
    EXPECT_EQ(stream.tell(), 4);
  }
  // This tag is accepted, so the reader goes on to the size and the version. Version 4104 lies
  // just below 4105, the oldest one the fixtures contain.
  VstMemoryStream old;
  old.writeUInt32(0x5661536D);
  old.writeInt32(8);
  old.writeInt32(4104);
  old.writeInt32(0);
  old.rewind();
  EXPECT_FALSE(ZoneRecord::read(*zone, old, false));
  // Tag and size take 8 bytes and the size announces 8 more, so the record ends at 16.
  EXPECT_EQ(old.tell(), 16);
  // A refused record must not have touched the zone.
  EXPECT_EQ(zone->volume, volume);
}

// ---- Program records ----

void fillProgram(Tree& tree, ProgramNode* program) {
  program->setName("Grand");
  program->category = 7;
  program->subCategory = 9;
  program->savedMode = 2;
  program->setSelected(true);
  program->loadSamplesFlag = true;
  program->volume = 0.5f;
  program->valueBlocks[5][2] = 0.375;
  program->voiceGroupList(3)->limit = 5;
  program->voiceGroupList(4)->setStealMode(2);
  program->setFirstKeySwitch(24);
  // fillZone replaces the key range 0 to 10 given here with 40 to 50.
  fillZone(*tree.addZone(program, 0, 10), tree.manager);
  tree.addZone(program, 11, 20)->setName("Second");
  ProgramNode* folder = program->createChild();
  folder->setName("Layer");
  tree.addZone(folder, 30, 40)->setName("In folder");
  folder->createChild()->setName("Deep");
}

// Walks the tree that fillProgram built. The ASSERT on each count guards the zoneAt and childAt
// calls after it; when one fails, this helper returns and the calling test carries on.
void expectProgram(ProgramNode* read) {
  char name[64];
  read->getName(name);
  EXPECT_STREQ(name, "Grand");
  EXPECT_EQ(read->category, 7);
  EXPECT_EQ(read->subCategory, 9);
  EXPECT_EQ(read->savedMode, 2);
  EXPECT_TRUE(read->isSelected());
  EXPECT_TRUE(read->loadSamplesFlag);
  EXPECT_EQ(read->volume, 0.5f);
  EXPECT_EQ(read->valueBlocks[5][2], 0.375);
  EXPECT_EQ(read->voiceGroupList(3)->limit, 5);
  EXPECT_EQ(read->voiceGroupList(4)->getStealMode(), 2);
  EXPECT_EQ(read->getFirstKeySwitch(), 24);
  ASSERT_EQ(read->getZoneCount(), 2);
  EXPECT_STREQ(read->zoneAt(0)->name, "Piano <A>");
  EXPECT_STREQ(read->zoneAt(1)->name, "Second");
  ASSERT_EQ(read->getChildCount(), 1);
  ProgramNode* folder = read->childAt(0);
  folder->getName(name);
  EXPECT_STREQ(name, "Layer");
  ASSERT_EQ(folder->getZoneCount(), 1);
  EXPECT_STREQ(folder->zoneAt(0)->name, "In folder");
  ASSERT_EQ(folder->getChildCount(), 1);
  folder->childAt(0)->getName(name);
  EXPECT_STREQ(name, "Deep");
}

TEST(ProgramRecord, RoundTripsAndASwappedTagSwitchesTheOrder) {
  for (int16_t order : {int16_t{0}, kRecordBigEndian}) {
    SCOPED_TRACE(order);
    Tree tree;
    ProgramNode* program = tree.addProgram();
    fillProgram(tree, program);
    VstMemoryStream stream;
    stream.setByteOrder(order);
    ASSERT_TRUE(program->writeRecord(stream));
    stream.writeInt32(0x11223344);  // what follows the record in a chunk
    // The four bytes of the trailing value are taken off again to get the end of the record.
    const int64_t recordEnd = stream.tell() - 4;
    stream.rewind();
    // The reader starts in the other order; the swapped tag turns it round for good.
    stream.setByteOrder(order == 0 ? kRecordBigEndian : 0);
    ProgramNode* read = tree.addProgram();
    EXPECT_TRUE(read->readRecord(stream));
    EXPECT_EQ(stream.tell(), recordEnd);
    // The order stays switched after the read. That is what lets the value behind the record come
    // out as 0x11223344 below.
    EXPECT_EQ(stream.byteOrder(), order);
    int32_t after = 0;
    ASSERT_TRUE(stream.readInt32(&after));
    EXPECT_EQ(after, 0x11223344);
    expectProgram(read);
  }
}

// Racks live above the model: the host makes them and writes and reads their records. Each
// fake rack is a distinct address standing for one rack; its record holds which one it was.
class RackHost : public ModelHost {
 public:
  // The returned pointer serves purely as a key and is never dereferenced in this class. Addresses
  // repeat after eight racks, and a ninth would then overwrite the kind of the first. Kind 2
  // stands for a rack with send levels, 1 for one without.
  EffectRack* createEffectRack(bool withSendLevels) override {
    EffectRack* rack = reinterpret_cast<EffectRack*>(&slots[made++ % 8]);
    kinds[rack] = withSendLevels ? 2 : 1;
    return rack;
  }
  // The fake record is 12 bytes long: a tag, the size 4 and the kind as a single integer.
  bool writeEffectRack(EffectRack* rack, VstFileStream& stream) override {
    return stream.writeUInt32(0x56734678) && stream.writeInt32(4) && stream.writeInt32(kinds[rack]);
  }
  // A kind that does not match the rack is recorded as -1 while the call still succeeds, so the
  // mix-up shows in readKinds and the program read itself goes on.
  bool readEffectRack(EffectRack* rack, VstFileStream& stream) override {
    uint32_t tag = 0;
    int32_t size = 0, kind = 0;
    const bool read = stream.readUInt32(&tag) && stream.readInt32(&size) && stream.readInt32(&kind);
    readKinds.push_back(read && kinds[rack] == kind ? kind : -1);
    return read;
  }
  char slots[8] = {};
  int made = 0;
  std::map<EffectRack*, int32_t> kinds;
  std::vector<int32_t> readKinds;
};

// getSendRack(false) hands out what exists without making it, so null at first and non-null after
// writing shows that writeRecord made the rack. The host sees two creations, one for each rack.
TEST(ProgramRecord, WritingMakesAbsentRacksAndReadingYieldsBoth) {
  RackHost host;
  Tree tree;
  // The host is declared before the tree and so outlives it. It is still detached at the end,
  // after both programs have been released.
  tree.manager.setHost(&host);
  // The nodes here are made directly and not through the tree, so the test releases them itself.
  ProgramNode* program = new ProgramNode(&tree.manager);
  EXPECT_EQ(program->getSendRack(false), nullptr);
  VstMemoryStream stream;
  ASSERT_TRUE(program->writeRecord(stream));
  EXPECT_NE(program->getSendRack(false), nullptr);
  EXPECT_NE(program->getEffectRack(false, true), nullptr);
  EXPECT_EQ(host.made, 2);
  stream.rewind();
  ProgramNode* read = new ProgramNode(&tree.manager);
  EXPECT_TRUE(read->readRecord(stream));
  EXPECT_EQ(host.readKinds, (std::vector<int32_t>{1, 2}));  // send rack, then insert rack
  EXPECT_NE(read->getSendRack(false), nullptr);
  EXPECT_NE(read->getQuickControls(false), nullptr);
  read->release();
  program->release();
  tree.manager.setHost(nullptr);
}

// The header takes 2048 bytes whatever the name's length, with the name in the 64 bytes from 368
// to 431.
TEST(ProgramRecord, HeaderIsFilledToItsFixedSize) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  program->setName("Short");
  VstMemoryStream stream;
  stream.setByteOrder(kRecordBigEndian);
  ASSERT_TRUE(program->writeRecord(stream));
  const uint8_t* bytes = stream.data();
  EXPECT_EQ(std::memcmp(bytes, "VaPa", 4), 0);
  // Six bytes are compared, so the terminator after the five letters is included.
  EXPECT_EQ(std::memcmp(bytes + 368, "Short", 6), 0);
  for (int at = 368 + 6; at < 432; ++at) ASSERT_EQ(bytes[at], 0) << at;
  // The filler is the shared record filler: 255, then noise that readers never interpret.
  EXPECT_EQ(bytes[436], 255);
  // The range holds 1611 bytes, so more than 200 of the 256 possible values should turn up in
  // noise, whereas a constant filler would give one.
  EXPECT_GT(std::set<uint8_t>(bytes + 437, bytes + 2048).size(), 200u);
  // No zones and no children: the trailer starts right at the end of the header.
  EXPECT_EQ(bytes[2048], 0);
  EXPECT_EQ(bytes[2049], 0);
}

// Any proper prefix of the record has to be refused, the one lacking just its last byte included,
// and the position may never run past the data that is there.
TEST(ProgramRecord, EveryCutFailsCleanly) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  fillProgram(tree, program);
  VstMemoryStream full;
  full.setByteOrder(kRecordBigEndian);
  ASSERT_TRUE(program->writeRecord(full));
  const int64_t size = full.tell();
  // Cutting at every byte under ASan: no read past the data, no leaked zone or node.
  for (int64_t cut = 0; cut < size; ++cut) {
    VstMemoryStream part(full.data(), cut);
    part.setByteOrder(kRecordBigEndian);
    // Each cut gets a new node, and releasing it must also free the zones and children that were
    // read before the data ran out.
    ProgramNode* node = new ProgramNode(&tree.manager);
    EXPECT_FALSE(node->readRecord(part)) << cut;
    EXPECT_LE(part.tell(), cut);
    node->release();
  }
}

TEST(ProgramRecord, ChildRecordsNestAtMostSixteenDeep) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  ProgramNode* node = program;
  // Makes a chain of twenty children below the program, which is more than the reader follows.
  for (int depth = 0; depth < 20; ++depth) node = node->createChild();
  VstMemoryStream stream;
  ASSERT_TRUE(program->writeRecord(stream));
  const int64_t end = stream.tell();
  stream.rewind();
  ProgramNode* read = tree.addProgram();
  // The read reports failure because levels were dropped, yet the stream still stands at the end
  // of the whole record, so what follows could be read.
  EXPECT_FALSE(read->readRecord(stream));
  EXPECT_EQ(stream.tell(), end);
  // Sixteen levels are read; the record below them leaves an empty child and is passed over.
  int depth = 0;
  ProgramNode* at = read;
  for (; at->getChildCount() > 0; at = at->childAt(0)) ++depth;
  // The extra one is the empty child left where reading stopped: sixteen levels that were read
  // plus that child make 17.
  EXPECT_EQ(depth, ProgramNode::kMaxRecordDepth + 1);
  char name[64];
  at->getName(name);
  // The last child's record was passed over, so it still has a new node's name.
  EXPECT_STREQ(name, "Default");
}

// The copy is made through clone. It has to match the whole tree but hold zones of its own, and
// the caller releases it.
TEST(ProgramRecord, CopyFromKeepsZonesAndChildren) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  fillProgram(tree, program);
  ProgramNode* copy = program->clone();
  ASSERT_NE(copy, nullptr);
  expectProgram(copy);
  EXPECT_NE(copy->zoneAt(0), program->zoneAt(0));
  copy->release();
}

// ---- The older versions ----

class LegacyRecords : public ::testing::Test {
 protected:
  // Runs once for all tests of the class, since starting Python for each would be slow. The folder
  // pointer stays null without Python and the string becomes empty when the script fails; SetUp
  // checks for both.
  static void SetUpTestSuite() {
    if (!testing_support::haveTool(testing_support::python3())) return;
    folder = new std::string(testing_support::makeTempFolder("records"));
    // The options -S and -I keep site packages and the user's Python environment out of the run.
    // MODEL_RECORD_FIXTURES must be a string literal, as it is joined to its neighbours at compile
    // time.
    const std::string command = std::string(testing_support::python3()) + " -S -I " MODEL_RECORD_FIXTURES " " + *folder;
    if (std::system(command.c_str()) != 0) folder->clear();
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    // The null test has to come first, because folder is not set at all when there is no Python.
    VARNIX_REQUIRE(folder != nullptr && !folder->empty(), "python3 did not write the record fixtures");
  }

  std::vector<uint8_t> fixture(const char* name) { return testing_support::readBytes(*folder + "/" + name); }
  // The fixture in a big-endian stream, as chunks and program files hold records.
  VstFileStream& open(const char* name) {
    // The bytes are kept in the fixture object because the stream is built from their address. A
    // test may open several fixtures, and the earlier ones remain valid.
    files.push_back(fixture(name));
    EXPECT_FALSE(files.back().empty()) << name;
    streams.emplace_back(new VstMemoryStream(files.back().data(), static_cast<int64_t>(files.back().size())));
    streams.back()->setByteOrder(kRecordBigEndian);
    return *streams.back();
  }
  static int64_t sizeOf(VstFileStream& stream) { return stream.size(); }

  static std::string* folder;
  // Declared before streams, so it is destroyed after them and the bytes outlast the streams built
  // on them. A list also leaves its elements in place as more are added.
  std::list<std::vector<uint8_t>> files;
  struct Release {
    // Streams are given up through release() and not deleted, so unique_ptr needs this deleter.
    void operator()(VstMemoryStream* stream) const { stream->release(); }
  };
  std::vector<std::unique_ptr<VstMemoryStream, Release>> streams;
};

std::string* LegacyRecords::folder = nullptr;

// This version has a fixed length, so the position must be 4096 after the read, however much of
// the record is used.
TEST_F(LegacyRecords, Version4105FillsExactly4096Bytes) {
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstFileStream& stream = open("zone4105.bin");
  ASSERT_EQ(stream.size(), 4096);
  EXPECT_TRUE(ZoneRecord::read(*zone, stream, false));
  EXPECT_EQ(stream.tell(), 4096);
  EXPECT_EQ(pathOf(*zone), "C:/legacy.wav");
  // The name's 64 raw bytes have no terminator: 63 characters are kept.
  EXPECT_EQ(std::string(zone->name), std::string(63, 'N'));
  EXPECT_EQ(zone->startKey, 36);
  EXPECT_EQ(zone->endKey, 60);
  EXPECT_EQ(zone->rootKey, 48);
  EXPECT_EQ(zone->volume, 0.8);
  EXPECT_EQ(zone->filterVendor, 0);
  EXPECT_EQ(zone->muteFlags, 0u);
  // Triggers of a record older than 4107 get their defaults.
  EXPECT_EQ(zone->trigCont[2], 11);
  EXPECT_EQ(zone->trigCond[0], 1);
}

TEST_F(LegacyRecords, LegacyLayoutConversions) {
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstFileStream& stream = open("zone4110.bin");
  EXPECT_TRUE(ZoneRecord::read(*zone, stream, false));
  EXPECT_EQ(stream.tell(), sizeOf(stream));
  EXPECT_STREQ(zone->name, "Legacy");
  // Amounts in this layout spread twice as far around the centre 0.5: the stored 0.9 becomes 0.4 *
  // 0.5 + 0.5 = 0.7.
  EXPECT_FLOAT_EQ(zone->dcfAmount, (0.9f - 0.5f) * 0.5f + 0.5f);
  // sampleEnd 0 becomes the largest loop end; the loop start is kept above the play start.
  EXPECT_EQ(zone->sampleEnd, 5000.0);
  EXPECT_EQ(zone->loops[0].start, 100.0);
  // Row constants are clamped, equal low and high pairs open to 0..1.
  EXPECT_EQ(zone->modValue[1], 1.0f);
  EXPECT_EQ(zone->modValue[2], 0.0f);
  EXPECT_EQ(zone->modValueLo[5], 0.0f);
  EXPECT_EQ(zone->modValueHi[5], 1.0f);
  // A revision below 8226: zero ranges become 1 (not Mod2's), offsets move to the new centre.
  EXPECT_EQ(zone->sourceShapeOffsetRange[kShapeNote].range, 1.0f);
  EXPECT_EQ(zone->sourceShapeOffsetRange[kShapeMod2].range, 0.0f);
  EXPECT_EQ(zone->sourceShapeOffsetRange[kShapeVelo].offset, 0.5f);
  EXPECT_EQ(zone->filterEnvelope.getPoint(0).curve, 0.5);
  EXPECT_EQ(zone->ampEnvelope.getPoint(7).curve, -1.0);
  EXPECT_EQ(zone->keyXfadeLow, 10);
  EXPECT_EQ(zone->keyXfadeHigh, 20);
  EXPECT_EQ(zone->velocityXfadeHigh, 0);
  EXPECT_TRUE(zone->zoneFlags & ZoneValues::kCtrlInRelease);
  ASSERT_NE(zone->rowCurves[2], nullptr);
  EXPECT_EQ(zone->rowCurves[2]->y[3], 32000);
  EXPECT_NE(zone->rowCurveTables[2], nullptr);
  EXPECT_EQ(zone->keyOffDecay, 0.1f);

  VstFileStream& second = open("zone4108.bin");
  Zone* older = tree.addZone(tree.addProgram(), 0, 127);
  EXPECT_TRUE(ZoneRecord::read(*older, second, false));
  // An output number beyond those available wraps round; with 16 outputs, 20 would become 4.
  EXPECT_EQ(older->output, 20 % tree.manager.outputCount());
}

TEST_F(LegacyRecords, Version4112StartRangeBecomesRowThree) {
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstFileStream& stream = open("zone4112.bin");
  EXPECT_TRUE(ZoneRecord::read(*zone, stream, false));
  EXPECT_EQ(stream.tell(), sizeOf(stream));
  // Row three has index 2. It is filled in so that the start range still acts through a modulation
  // row, with the range open from 0 to 1.
  EXPECT_EQ(zone->modSource[2], 3);
  EXPECT_EQ(zone->modAmountSource[2], 32);
  EXPECT_EQ(zone->modDestination[2], 21);
  EXPECT_EQ(zone->modValue[2], 0.0f);
  EXPECT_EQ(zone->modValueLo[2], 0.0f);
  EXPECT_EQ(zone->modValueHi[2], 1.0f);
  // The range itself stays in its field as well.
  EXPECT_EQ(zone->startRange, 300);
  // The row after it must stay without a destination.
  EXPECT_EQ(zone->modDestination[3], 0);
  EXPECT_EQ(zone->muteFlags, 0u);  // versions up to 4112 drop it
}

TEST_F(LegacyRecords, CurrentLayoutVersionsReadToTheirEnd) {
  for (const char* name : {"zone4111.bin", "zone4116.bin"}) {
    SCOPED_TRACE(name);
    Tree tree;
    Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
    VstFileStream& stream = open(name);
    EXPECT_TRUE(ZoneRecord::read(*zone, stream, false));
    EXPECT_EQ(stream.tell(), sizeOf(stream));
    EXPECT_STREQ(zone->name, "Current");
    EXPECT_EQ(zone->rootKey, 50);
    EXPECT_EQ(zone->endKey, 60);
    EXPECT_EQ(zone->controller[3], 10);
  }
  // A voice group no program holds ends the read at the record's end.
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstFileStream& stream = open("zone4119.bin");
  // The read fails, but the stream is still moved to the end of the record and the zone falls back
  // to group 0, so a caller can go on with what follows.
  EXPECT_FALSE(ZoneRecord::read(*zone, stream, false));
  EXPECT_EQ(stream.tell(), sizeOf(stream));
  EXPECT_EQ(zone->voiceGroup, 0);
}

// Applies the check of EveryCutFailsCleanly to older layouts. ASSERT stops at the first bad cut
// here, where thousands of identical failures would otherwise follow.
TEST_F(LegacyRecords, EveryCutOfAnOlderRecordFailsCleanly) {
  for (const char* name : {"zone4105.bin", "zone4110.bin", "zone4112.bin", "program4114.bin", "program4107.bin"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = fixture(name);
    ASSERT_FALSE(bytes.empty());
    Tree tree;
    ProgramNode* program = tree.addProgram();
    // The fixture names begin with \"zone\" or \"program\", so the first letter selects the
    // reader.
    const bool isZone = name[0] == 'z';
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      VstMemoryStream part(bytes.data(), static_cast<int64_t>(cut));
      part.setByteOrder(kRecordBigEndian);
      if (isZone) {
        Zone zone(&tree.manager);
        ASSERT_FALSE(ZoneRecord::read(zone, part, false)) << cut;
      } else {
        // The same program is read into for each cut, so a failed read must also leave it fit for
        // the next one.
        ASSERT_FALSE(program->readRecord(part)) << cut;
      }
      ASSERT_LE(part.tell(), static_cast<int64_t>(cut));
    }
  }
}

TEST_F(LegacyRecords, Program4112ClampsLimitsKeeps128ChildrenAndPassesTheKeyCycleTable) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  VstFileStream& stream = open("program4112.bin");
  EXPECT_TRUE(program->readRecord(stream));
  EXPECT_EQ(stream.tell(), sizeOf(stream));
  EXPECT_EQ(program->voiceGroupList(0)->limit, 128);
  EXPECT_EQ(program->getChildCount(), ProgramNode::kMaxChildren);
  char name[64];
  // Index 127 is the last of the 128 children that are kept; its name shows that the first ones
  // were kept, in their order.
  program->childAt(127)->getName(name);
  EXPECT_STREQ(name, "Child 127");
  EXPECT_EQ(program->getZoneCount(), 1);
  // The table in the record is passed over and not loaded, so asking without creating yields null.
  EXPECT_EQ(program->getKeyCycleTable(false), nullptr);
  EXPECT_EQ(program->savedMode, 1);
  EXPECT_EQ(program->category, 3);
}

TEST_F(LegacyRecords, Programs4107And4114) {
  Tree tree;
  ProgramNode* program = tree.addProgram();
  // Set to something other than 1 beforehand, so that the check below can tell a reset volume from
  // one that was never touched.
  program->volume = 0.25f;
  VstFileStream& stream = open("program4114.bin");
  EXPECT_TRUE(program->readRecord(stream));
  EXPECT_EQ(stream.tell(), sizeOf(stream));
  EXPECT_EQ(program->getZoneCount(), 2);
  EXPECT_EQ(program->voiceGroupList(7)->getStealMode(), 2);
  EXPECT_EQ(program->volume, 1.0f);  // no volume before 4119: the reset's default
  EXPECT_NE(program->getQuickControls(false), nullptr);

  // A second program in the same tree takes the oldest layout, where the zone count has to be
  // confirmed before zoneAt(0) is used.
  ProgramNode* oldest = tree.addProgram();
  VstFileStream& oldStream = open("program4107.bin");
  EXPECT_TRUE(oldest->readRecord(oldStream));
  ASSERT_EQ(oldest->getZoneCount(), 1);
  EXPECT_EQ(oldest->zoneAt(0)->rootKey, 48);
  EXPECT_DOUBLE_EQ(oldest->valueBlocks[7][0], 0.7);
}

// ---- The region element ----

TEST(ZoneRegion, EscapesNamesAndWritesLoopsAndTriggers) {
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 40, 50, 10, 100);
  std::string text;
  // A zone without a sample is refused after the opening tag has already gone into the text, so a
  // caller has to check the result before using it.
  EXPECT_FALSE(zone->writeRegion(text, 3));
  EXPECT_EQ(text, "<region id=\"3\" name=\"\">\r\n");

  fillZone(*zone, tree.manager);
  // Replaces fillZone's range of 10 to 4000, which is why the expected text starts at 0.
  zone->setPlayRange(0.0, 4000.0, 0);
  zone->loops[0].start = 1000.0;
  zone->loops[0].end = 2000.0;
  zone->trigCond[1] = 5;
  text.clear();
  ASSERT_TRUE(zone->writeRegion(text, 1));
  // Some values change on the way out. The loop end 2000 is written as 1999, the last frame inside
  // the loop, while the play end stays 4000. Root key 62 gives its frequency, 440 * 2^(-7/12) or
  // about 293.66, and tuneFine 0.75 becomes cent 50, which is (0.75 - 0.5) * 200. The name and the
  // path have their markup characters escaped.
  const std::string expected =
      "<region id=\"1\" name=\"Piano &lt;A&gt;\">\r\n"
      "\t<filename>C:/Samples/piano &amp; strings.wav</filename>\r\n"
      "\t<start>0</start>\r\n\t<end>4000</end>\r\n"
      "\t<startKey>40</startKey>\r\n\t<endKey>50</endKey>\r\n"
      "\t<startVelocity>10</startVelocity>\r\n\t<endVelocity>100</endVelocity>\r\n"
      "\t<pitch>293.664768</pitch>\r\n\t<rootKey>62</rootKey>\r\n"
      "\t<loop type=\"sustain\" mode=\"continuous\">\r\n"
      "\t\t<start>1000</start>\r\n\t\t<end>1999</end>\r\n\t\t<fade>12</fade>\r\n\t</loop>\r\n"
      "\t<tune octave=\"1\" coarse=\"-3\" cent=\"50\"/>\r\n"
      "\t<megatrig logic=\"1\">\r\n"
      "\t\t<condition index=\"0\" value=\"1\" min=\"0\" max=\"127\"/>\r\n"
      "\t\t<condition index=\"1\" value=\"2\" min=\"0\" max=\"127\"/>\r\n"
      "\t\t<condition index=\"2\" value=\"11\" min=\"0\" max=\"127\"/>\r\n"
      "\t\t<playif index=\"0\" value=\"1\" boolean=\"OR\"/>\r\n"
      "\t\t<playif index=\"1\" value=\"5\" boolean=\"AND\"/>\r\n"
      "\t</megatrig>\r\n"
      "</region>\r\n";
  EXPECT_EQ(text, expected);

  // A user's locale with a decimal comma changes nothing in the text.
  VARNIX_REQUIRE_COMMA_LOCALE();
  std::string local;
  zone->writeRegion(local, 1);
  // The locale applies to the whole process, so it is put back before the comparison and before
  // other tests run. With a decimal comma the pitch would have read 293,664768.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(local, expected);

  // Conditions 1, 0, 0, 0 are the default and write no trigger block.
  zone->trigCond[1] = 0;
  text.clear();
  ASSERT_TRUE(zone->writeRegion(text, 1));
  EXPECT_EQ(text.find("megatrig"), std::string::npos);
}

}  // namespace
