// The sample manager with real files: opening, sharing and freeing samples, fitting play
// ranges and loops, names, the search variants, relocation and the preload limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/ModelHost.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/ZoneRange.h"
#include "engine/stream/SampleStream.h"
#include "support/VstPath.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

// Loading gives the zone its path and leaves the opening to the test, which can change ranges or
// loops in between. The check is an EXPECT because ASSERT macros can't be used in a function that
// returns a value.
Zone* zoneWithFile(Tree& tree, ProgramNode* program, const std::string& file) {
  Zone* zone = tree.addZone(program, 0, 127);
  VstPath path(file.c_str());
  EXPECT_TRUE(zone->loadSampleFile(&path, ZoneRange(), false, false));
  return zone;
}

TEST(SampleManagerFiles, OpensWavAndAiffAndFitsTheZone) {
  const std::string folder = testing_support::makeTempFolder("sm");
  for (const char* name : {"tone.wav", "tone.aif"}) {
    SCOPED_TRACE(name);
    const std::string file = model_fixtures::makeSample(folder, name, 1000, 2);
    ASSERT_FALSE(file.empty());
    // A new tree for each format makes the sample count start at zero, so the final count of 1
    // holds for both rounds.
    Tree tree;
    Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
    ASSERT_TRUE(zone->openSample(false));
    EXPECT_TRUE(zone->isSampleReady());
    EXPECT_TRUE(zone->isSampleWanted());
    EXPECT_EQ(zone->sampleChannels, 2);
    EXPECT_EQ(zone->sampleFrames(), 1000);
    // The end is the index of the last frame, so 1000 frames give 999.
    EXPECT_EQ(zone->sampleEnd, 999.0);
    // The ratio is file rate over engine rate, and the two are equal here.
    EXPECT_DOUBLE_EQ(zone->rateRatio, 1.0);
    // Two channels with the default vendor filter.
    EXPECT_EQ(zone->filterMode, 10);
    EXPECT_EQ(tree.manager.sampleCount(), 1);
  }
}

TEST(SampleManagerFiles, ZonesOfOneFileShareItsStreamUntilTheLastGoes) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "a.wav", 2000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* a = zoneWithFile(tree, program, file);
  Zone* b = zoneWithFile(tree, program, file);
  ASSERT_TRUE(a->openSample(false));
  ASSERT_TRUE(b->openSample(false));
  // Both the stream and the path object are shared, so comparing pointers is enough; the manager
  // counts one of each for two zones.
  EXPECT_EQ(a->sample, b->sample);
  EXPECT_EQ(a->samplePath, b->samplePath);
  EXPECT_EQ(tree.manager.sampleCount(), 1);
  EXPECT_EQ(tree.manager.pathCount(), 1);

  // A loop of its own gives b its own stream; a keeps playing the first one unchanged.
  SampleStream* shared = a->sample;
  b->setLoopMode(0, ZoneLoop::Continuous);
  b->setLoopEnd(0, 1500);
  // Loop settings belong to the stream, so changing them in the shared one would alter what a
  // plays. The edit therefore moves b to a stream of its own, and the manager now counts two for
  // the same file.
  EXPECT_NE(b->sample, shared);
  EXPECT_EQ(a->sample, shared);
  EXPECT_EQ(shared->loop(0)->mode, 0);
  EXPECT_EQ(b->sample->loop(0)->mode, 1);
  EXPECT_EQ(tree.manager.sampleCount(), 2);

  // Removing b drops only its own stream, because a still uses the other one. The path goes later,
  // with the last zone that names it.
  program->removeZone(b, true);
  EXPECT_EQ(tree.manager.sampleCount(), 1);
  EXPECT_EQ(tree.manager.zoneCount(), 1);
  program->removeZone(a, true);
  EXPECT_EQ(tree.manager.sampleCount(), 0);
  EXPECT_EQ(tree.manager.pathCount(), 0);
  EXPECT_EQ(tree.manager.zoneCount(), 0);
  // A note that read a zone's sample just before may still open a handle on it for a while.
  const int32_t held = shared->getRefCount();
  // Both streams have left the sample count but wait as retired objects, each still alive. That is
  // why the reference count of the first could be read after its last zone was gone.
  EXPECT_EQ(tree.manager.retiredCount(), 2);
  // A collection without force keeps streams that were retired just now. The forced one below
  // frees them at once, so the shared pointer must not be used after it.
  tree.manager.collectRetired(false);
  EXPECT_EQ(tree.manager.retiredCount(), 2);
  EXPECT_EQ(held, 1);
  tree.manager.collectRetired(true);
  EXPECT_EQ(tree.manager.retiredCount(), 0);
}

// The road to first sound: a zone made, given a file and a program, and bound to a part
// answers a note with frames of its file.
TEST(SampleManagerFiles, AZoneBoundToAPartReadsItsFile) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "note.wav", 20000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* zone = tree.manager.allocateZone(program);
  ASSERT_NE(zone, nullptr);
  VstPath path(file.c_str());
  // The range narrows the zone to key 60 at all velocities, which is what the two cell lookups
  // below rely on.
  ASSERT_TRUE(zone->loadSampleFile(&path, ZoneRange(60, 60, 0, 127), false, false));
  // Allocating for a program does not yet put the zone among the program's zones; this call does.
  EXPECT_EQ(program->addZone(zone), 1);
  ASSERT_TRUE(zone->openSample(false));
  SamplerPart part(0, 0, &tree.manager);
  // The part builds its key and velocity map from the program, so the zone has to be added before
  // this call.
  part.rebuild(program);
  SamplerPart::Reader reader(part);
  const ZoneMapNode* node = reader.cell(60, 100);
  ASSERT_EQ(node->zone, zone);
  EXPECT_EQ(node->gain, 1.0f);
  // A cell without a zone still gives a node, with a null zone in it, so callers test the zone and
  // not the node pointer.
  EXPECT_EQ(reader.cell(61, 100)->zone, nullptr);
  // Reading needs a handle of its own, and each handle opened must be given back with release, as
  // at the end of this test.
  SampleStreamHandle* handle = zone->sample->open();
  ASSERT_NE(handle, nullptr);
  std::vector<float> frames(128, 0.0f);
  EXPECT_TRUE(zone->sample->read(handle, frames.data(), 0, 128));
  float peak = 0.0f;
  for (const float f : frames) peak = std::max(peak, std::fabs(f));
  // The buffer started as zeros, so a peak above 0.1 proves that frames of the file arrived. A
  // true result from read alone would not show that.
  EXPECT_GT(peak, 0.1f);
  zone->sample->release(handle);
}

struct RangeCase {
  double start, end, wantStart, wantEnd;
};

TEST(SampleManagerFiles, PlayRangeIsFittedToTheFileWhenItOpens) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "r.wav", 1000);
  ASSERT_FALSE(file.empty());
  // In the first case the start, 2000, is past the last frame, 999, and falls back to 0 while the
  // end stays. In the second only the end is cut to 999. In the third the start lies after the
  // end, and the whole file is taken.
  for (const RangeCase& c : {RangeCase{2000, 500, 0, 500}, RangeCase{100, 1500, 100, 999}, RangeCase{600, 400, 0, 999}}) {
    SCOPED_TRACE(c.start);
    Tree tree;
    Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
    // Writing the fields directly skips the setters, so the values are still unfitted when
    // openSample sees them.
    zone->sampleStart = c.start;
    zone->sampleEnd = c.end;
    ASSERT_TRUE(zone->openSample(false));
    EXPECT_EQ(zone->sampleStart, c.wantStart);
    EXPECT_EQ(zone->sampleEnd, c.wantEnd);
    // The zone holds its range as doubles and the stream as whole frames; both must carry the
    // fitted values.
    EXPECT_EQ(zone->sample->getPlayStart(), static_cast<int32_t>(c.wantStart));
    EXPECT_EQ(zone->sample->getPlayEnd(), static_cast<int32_t>(c.wantEnd));
  }
}

TEST(SampleManagerFiles, PlayRangeEditsOnAnOpenSample) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "e.wav", 1000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
  ASSERT_TRUE(zone->openSample(false));
  // The end is fitted at once on an open sample, 5000 becoming 999, and the new start reaches the
  // stream as well.
  zone->setPlayRange(100, 5000, 0);
  EXPECT_EQ(zone->sampleStart, 100.0);
  EXPECT_EQ(zone->sampleEnd, 999.0);
  EXPECT_EQ(zone->sample->getPlayStart(), 100);
  // An end of 50 would lie before the start of 100, so the range falls back to the whole file,
  // just as it does on opening.
  zone->setSampleEnd(50);
  EXPECT_EQ(zone->sampleStart, 0.0);
  EXPECT_EQ(zone->sampleEnd, 999.0);
  // A start range beyond the play range stops at its end.
  zone->setStartRange(100000);
  EXPECT_EQ(zone->startRange, 999);
  // The setting is passed on to the stream, and the zone must still be playable afterwards.
  zone->setKeepInMemory(true);
  EXPECT_TRUE(zone->sample->getKeepInMemory());
  EXPECT_TRUE(zone->isSampleReady());
  // A new path of a wanted sample opens at once.
  const std::string other = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "f.wav", 3000);
  VstPath otherPath(other.c_str());
  zone->changeSamplePath(&otherPath);
  EXPECT_TRUE(zone->isSampleReady());
  EXPECT_EQ(zone->sampleFrames(), 3000);
  // The old stream and the old path are no longer counted, so switching files leaves one of each.
  EXPECT_EQ(tree.manager.sampleCount(), 1);
  EXPECT_EQ(tree.manager.pathCount(), 1);
}

TEST(SampleManagerFiles, LoopsAreFittedAndReverseSustainIsTracked) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "Kick.01.wav", 1000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
  char name[64];
  zone->getName(name);
  // Only the last extension is cut, so the dot inside the name stays.
  EXPECT_STREQ(name, "Kick.01");
  zone->loops[0] = ZoneLoop();
  // Loop 0 lies wholly past the 1000 frames: its start falls back to 0 and its end to 999. Loop 1
  // fits in the file but ends before it starts, so its end is raised to its start, 300.
  zone->loops[0].start = 5000;
  zone->loops[0].end = 20000;
  zone->loops[1].start = 300;
  zone->loops[1].end = 100;
  zone->loops[0].mode = ZoneLoop::Reverse;
  ASSERT_TRUE(zone->openSample(false));
  EXPECT_EQ(zone->loops[0].start, 0.0);
  EXPECT_EQ(zone->loops[0].end, 999.0);
  EXPECT_EQ(zone->loops[1].end, 300.0);
  // Opening derives this flag from the mode of loop 0, and the stream is opened in reverse to
  // match it.
  EXPECT_NE(zone->stateFlags & Zone::kReverseSustain, 0u);
  EXPECT_TRUE(zone->sample->isReverse());
  // Mode 1 drops the flag and reopens the sample forward.
  zone->setLoopMode(0, ZoneLoop::Continuous);
  EXPECT_EQ(zone->stateFlags & Zone::kReverseSustain, 0u);
  // Reopening can replace the stream, so the pointer is read from the zone again and checked
  // before use.
  ASSERT_NE(zone->sample, nullptr);
  EXPECT_FALSE(zone->sample->isReverse());
  // An end past the file stops at the last frame.
  zone->setLoopEnd(0, 5000);
  EXPECT_EQ(zone->loops[0].end, 999.0);
}

TEST(SampleManagerFiles, MissingAndUnloadedSamples) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("sm"), "m.wav", 500);
  ASSERT_FALSE(file.empty());
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* present = zoneWithFile(tree, program, file);
  ASSERT_TRUE(present->openSample(false));
  Zone* gone = tree.addZone(program, 0, 10);
  VstPath missing("/nowhere/at/all.wav");
  gone->changeSamplePath(&missing);
  // A failed open leaves the zone marked as wanting a sample it does not have, which is what the
  // missing counts look for.
  EXPECT_FALSE(gone->openSample(false));
  EXPECT_EQ(tree.manager.countMissing(false), 1);
  EXPECT_TRUE(tree.manager.anyMissingIn(program));
  // Unloading takes back the wish for a sample. The zone then no longer counts as missing,
  // although its file still does not exist.
  gone->unloadSample();
  EXPECT_EQ(tree.manager.countMissing(false), 0);
  EXPECT_FALSE(tree.manager.anyMissing(false));
  present->unloadSample();
  EXPECT_EQ(present->sample, nullptr);
  EXPECT_EQ(tree.manager.sampleCount(), 0);
}

struct VariantCase {
  const char* name;
  int variant;
  const char* want;
};

TEST(SampleManagerSearch, FileNameVariants) {
  // Variant 0 keeps the name, 1 swaps between .wav and .aif, 2 drops the extension, 3 gives .aif
  // and 4 gives .wav. A name without an extension is left alone by variant 1 but gets one from
  // variant 3. Repeated extensions are all removed first, so a.wav.wav becomes a.aif.
  for (const VariantCase& c : {VariantCase{"kick.aiff", 1, "kick.wav"}, VariantCase{"kick.aiff", 2, "kick"},
                               VariantCase{"kick.aiff", 3, "kick.aif"}, VariantCase{"kick.wav", 1, "kick.aif"},
                               VariantCase{"kick.wav", 4, "kick.wav"}, VariantCase{"kick", 3, "kick.aif"},
                               VariantCase{"kick", 1, "kick"}, VariantCase{"kick", 2, "kick"},
                               VariantCase{"kick.wav", 0, "kick.wav"}, VariantCase{"a.wav.wav", 1, "a.aif"}}) {
    // The name is rewritten in place and can grow, as from kick to kick.aif, so the buffer needs
    // room beyond the text.
    char text[VstPath::kBufferSize];
    std::strcpy(text, c.name);
    SampleManager::fileNameVariant(text, c.variant);
    EXPECT_STREQ(text, c.want) << c.name << " variant " << c.variant;
  }
}

TEST(SampleManagerSearch, RelocatesAStoredWindowsPathToTheLocalFolders) {
  const std::string base = testing_support::makeTempFolder("reloc");
  std::filesystem::create_directories(base + "/New/Samples");
  std::filesystem::create_directories(base + "/New/Songs/Drums");
  ASSERT_FALSE(model_fixtures::makeSample(base + "/New/Samples", "a.wav", 100).empty());
  Tree tree;
  ProgramNode* program = tree.addProgram();
  Zone* zone = tree.addZone(program, 0, 127);
  Zone* elsewhere = tree.addZone(program, 0, 127);
  VstPath stored("D:\\Old\\Samples\\a.wav");
  VstPath unrelated("D:\\Older\\Samples\\a.wav");
  zone->changeSamplePath(&stored);
  elsewhere->changeSamplePath(&unrelated);
  // Both opens fail and mark the zones as missing, which the relocation needs to find them. The
  // results are left unchecked because only the later state matters.
  zone->openSample(false);
  elsewhere->openSample(false);
  // The two locations share the tail Songs/Drums/prog.fxp, so D:\Old corresponds to the New
  // folder. Applying that to D:\Old\Samples\a.wav gives New/Samples/a.wav, with the separators
  // changed to the local ones.
  VstPath oldLocation("D:\\Old\\Songs\\Drums\\prog.fxp");
  VstPath newLocation((base + "/New/Songs/Drums/prog.fxp").c_str());
  // The result is false because one zone is still missing, even though the other was found.
  EXPECT_FALSE(tree.manager.relocateByRelativePart(&newLocation, &oldLocation, nullptr, 0, false, nullptr));
  EXPECT_STREQ(zone->samplePath->textPointer(), (base + "/New/Samples/a.wav").c_str());
  EXPECT_TRUE(zone->isSampleReady());
  // "D:\Older" only begins with the old folder's text, so that zone stays missing.
  EXPECT_STREQ(elsewhere->samplePath->textPointer(), "D:\\Older\\Samples\\a.wav");
  EXPECT_EQ(tree.manager.countMissing(false), 1);
}

TEST(SampleManagerSearch, FolderTreeSearchFindsTheFileByName) {
  const std::string base = testing_support::makeTempFolder("tree");
  std::filesystem::create_directories(base + "/x/y");
  ASSERT_FALSE(model_fixtures::makeSample(base + "/x/y", "snare.wav", 100).empty());
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstPath stored("C:\\Samples\\snare.aif");
  zone->changeSamplePath(&stored);
  zone->openSample(false);
  VstPath start(base.c_str());
  // The third argument is the name variant. Variant 0 looks for snare.aif, which is not there;
  // variant 1 looks for snare.wav and finds it two folders down.
  EXPECT_FALSE(tree.manager.searchFolderTree(&start, nullptr, 0, false, nullptr));
  EXPECT_TRUE(tree.manager.searchFolderTree(&start, nullptr, 1, false, nullptr));
  EXPECT_STREQ(zone->samplePath->textPointer(), (base + "/x/y/snare.wav").c_str());
}

TEST(SampleManagerSearch, FolderTreeSearchStopsElevenLevelsDown) {
  // The two depths sit on either side of the limit: a file eleven folders below the start is
  // found, one twelve below is not.
  for (const int depth : {11, 12}) {
    const std::string base = testing_support::makeTempFolder("deep");
    std::string folder = base;
    for (int level = 1; level <= depth; ++level) folder += "/d" + std::to_string(level);
    std::filesystem::create_directories(folder);
    ASSERT_FALSE(model_fixtures::makeSample(folder, "deep.wav", 100).empty());
    Tree tree;
    Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
    VstPath stored("C:\\deep.wav");
    zone->changeSamplePath(&stored);
    zone->openSample(false);
    // This start path ends in a slash and the one in the test above does not; both forms work.
    VstPath start((base + "/").c_str());
    EXPECT_EQ(tree.manager.searchFolderTree(&start, nullptr, 0, false, nullptr), depth == 11) << depth;
  }
}

class OneFileIndex : public SampleFileIndex {
 public:
  explicit OneFileIndex(std::string file) : file(std::move(file)) {}
  bool findFile(const char* fileName, const char* oldFolder, char* found, int32_t size) override {
    asked.emplace_back(std::string(fileName) + " in " + oldFolder);
    const size_t length = std::strlen(fileName);
    // The length is compared first because the subtraction is unsigned: with a name longer than
    // the path it would wrap to a huge position, and compare would throw.
    if (file.size() < length || file.compare(file.size() - length, std::string::npos, fileName) != 0) return false;
    std::snprintf(found, static_cast<size_t>(size), "%s", file.c_str());
    return true;
  }
  std::string file;
  std::vector<std::string> asked;
};

// The host only points to the index and does not own it, so the index has to live at least as
// long.
class IndexHost : public ModelHost {
 public:
  explicit IndexHost(SampleFileIndex* index) : index(index) {}
  SampleFileIndex* sampleFileIndex() override { return index; }
  SampleFileIndex* index;
};

TEST(SampleManagerSearch, TheFileIndexFindsMissingSamplesByName) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("idx"), "hat.wav", 100);
  ASSERT_FALSE(file.empty());
  OneFileIndex index(file);
  IndexHost host(&index);
  // Declared after the index and the host, the tree is destroyed before them.
  Tree tree;
  // With nothing to look for the search counts as successful, even before a host is set.
  EXPECT_TRUE(tree.manager.searchIndex(0, false, nullptr));  // nothing missing
  tree.manager.setHost(&host);
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstPath stored("E:\\Drums\\hat.aif");
  zone->changeSamplePath(&stored);
  zone->openSample(false);
  EXPECT_FALSE(tree.manager.searchIndex(0, false, nullptr));
  EXPECT_TRUE(tree.manager.searchIndex(1, false, nullptr));
  // Each search asks once for its own variant of the name, and passes the stored folder without a
  // trailing separator.
  EXPECT_EQ(index.asked, (std::vector<std::string>{"hat.aif in E:\\Drums", "hat.wav in E:\\Drums"}));
  EXPECT_TRUE(zone->isSampleReady());
  // The manager is detached from the local host before the test ends.
  tree.manager.setHost(nullptr);
}

TEST(SampleManagerSettings, PreloadLengthIsLimitedAndKeepsSamplesPlayable) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("pre"), "p.wav", 200000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
  ASSERT_TRUE(zone->openSample(false));
  EXPECT_FALSE(zone->sample->isPreloaded());
  SampleStream* stream = zone->sample;
  // The call returns the length really in effect, held between 0.1 and 60 seconds: 75 becomes 60,
  // and 0.05 further down becomes 0.1.
  EXPECT_DOUBLE_EQ(tree.manager.setPreloadSeconds(75.0), 60.0);
  ASSERT_TRUE(zone->isSampleReady());
  // The preload is rebuilt in the zone's own stream.
  EXPECT_EQ(zone->sample, stream);
  EXPECT_EQ(tree.manager.retiredCount(), 0);
  // 60 s keeps the whole file in RAM.
  EXPECT_TRUE(zone->sample->isPreloaded());
  EXPECT_TRUE(SampleManager::preloadRan());
  // The budget applies only while a preload pass runs and is back at zero afterwards.
  EXPECT_EQ(StreamBufferCache::preloadBudget(), 0u);
  EXPECT_DOUBLE_EQ(tree.manager.setPreloadSeconds(0.05), 0.1);
  ASSERT_TRUE(zone->isSampleReady());
  EXPECT_FALSE(zone->sample->isPreloaded());
  // A tenth of a second is far less than 200000 frames, so the rest of the file has to be streamed
  // again.
  EXPECT_LT(zone->sample->getPreloadFrames(), 200000);
}

TEST(SampleManagerSettings, RateBlockSizeAndStreamingVoicesReachTheZonesAndTheEngine) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("set"), "s.wav", 5000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
  ASSERT_TRUE(zone->openSample(false));
  tree.manager.setSampleRate(48000.0);
  EXPECT_EQ(zone->engineRate, 48000.0);
  // The file was made at 44100, so the ratio falls from 1.0 to 0.91875 when the engine runs at
  // 48000.
  EXPECT_DOUBLE_EQ(zone->rateRatio, 44100.0 / 48000.0);
  EXPECT_EQ(tree.manager.getStreamingEngine()->getSampleRate(), 48000.0);
  EXPECT_TRUE(zone->isSampleReady());
  // New zones take the rate and block size in effect.
  tree.manager.setBlockSize(256);
  EXPECT_EQ(zone->zoneTag, 256);
  // This zone belongs to no program, so the test has to hand it back to the manager itself.
  Zone* fresh = tree.manager.allocateZone(nullptr);
  EXPECT_EQ(fresh->engineRate, 48000.0);
  EXPECT_EQ(fresh->zoneTag, 256);
  tree.manager.freeZone(fresh);
  tree.manager.setStreamingVoices(5);
  // The voice count is held between 16 and 512, so 5 is raised to 16 and 600 is cut to 512.
  EXPECT_EQ(tree.manager.getStreamingVoices(), 16);
  tree.manager.setStreamingVoices(600);
  EXPECT_EQ(tree.manager.getStreamingEngine()->getStreamingVoices(), 512);
}

// Reports the same small amount of memory whatever the machine has, so the test does not depend on
// where it runs.
uint64_t littleMemory() { return 500000; }

TEST(SampleManagerSettings, GrowingThePreloadOnLittleMemoryMakesNoNewBlocks) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("low"), "l.wav", 300000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = zoneWithFile(tree, tree.addProgram(), file);
  ASSERT_TRUE(zone->openSample(false));
  ASSERT_NE(zone->sample->getHeadBlock(), nullptr);
  // The pool is shared beyond this test, so the previous probe is kept and put back below. The
  // checks in between are EXPECTs, which don't leave the test early, so the restore is reached
  // even when one fails.
  const EngineMemoryPool::MemoryProbe before = EngineMemoryPool::pool().setMemoryProbe(&littleMemory);
  // The new length is accepted although there is no memory for it. The stream is then left without
  // a head block, not with one of the old length.
  EXPECT_DOUBLE_EQ(tree.manager.setPreloadSeconds(3.0), 3.0);
  EXPECT_EQ(zone->sample->getHeadBlock(), nullptr);
  EXPECT_EQ(StreamBufferCache::preloadBudget(), 0u);
  EngineMemoryPool::pool().setMemoryProbe(before);
  // Shrinking never runs into the budget.
  EXPECT_DOUBLE_EQ(tree.manager.setPreloadSeconds(1.0), 1.0);
  ASSERT_NE(zone->sample->getHeadBlock(), nullptr);
  EXPECT_TRUE(zone->isSampleReady());
}

}  // namespace
