// The REX conversion over a fake library: the AIFF file it writes, and every way it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/audiofile/RexLibraryLoader.h"
#include "tests/common/FakeRexLibrary.h"
#include "tests/common/TestFolders.h"

namespace {

// The loader runs from source file to finished AIFF against a fake library whose fields set slice
// lengths, tempo and failures. The fixture gives each test its own folder with a small source file
// and a target name that doesn't exist yet. The fake has to be constructed before the loader,
// which otherwise stays unloaded. After a conversion the target is opened as an AudioFile to check
// the slice table and audio; after a failure no target may remain.
struct RexLoaderTest : ::testing::Test {
  // Declared ahead of the two paths because their initialisers use it, and members are initialised
  // in order of declaration.
  std::string dir = testing_support::makeTempFolder("rexload");
  VstPath source{(dir + "/loop.rx2").c_str()};
  VstPath target{(dir + "/loop.rex").c_str()};

  void SetUp() override { std::ofstream(dir + "/loop.rx2", std::ios::binary) << "not really a loop"; }
};

}  // namespace

TEST_F(RexLoaderTest, StereoSlicesBecomeOneAiffWithTheSliceTable) {
  testing_support::FakeRexLibrary fake;
  fake.sliceFrames = {1000, 2000, 1500};
  fake.tempo = 125000;
  RexLibraryLoader loader;
  ASSERT_TRUE(loader.isLoaded());
  ASSERT_TRUE(loader.convert(&source, &target));
  // The length of the fixture's text: the library was given the whole file.
  EXPECT_EQ(fake.bytesSeen, 17);
  EXPECT_EQ(fake.outputRate, 44100);
  // Handles opened during the conversion have been closed again.
  EXPECT_EQ(fake.handles, 0);

  AudioFile file(&target);
  EXPECT_EQ(file.getFileKind(), AudioFile::kAiffRex);
  EXPECT_EQ(file.getLength(), 4500);
  EXPECT_EQ(file.getChannels(), 2);
  EXPECT_EQ(file.getBits(), 16);
  // The slice table belongs to AiffFormat, so the general format pointer has to be narrowed first.
  auto* aiff = dynamic_cast<AiffFormat*>(file.getFormat());
  ASSERT_NE(aiff, nullptr);
  const auto& slices = aiff->getRexSliceRecord()->slices;
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].start, 0);
  EXPECT_EQ(slices[1].start, 1000);
  // Starts are running sums of the lengths before: 1000 + 2000.
  EXPECT_EQ(slices[2].start, 3000);
  EXPECT_EQ(slices[2].length, 1500);
  EXPECT_EQ(slices[2].ppqPosition, 1920);
  EXPECT_DOUBLE_EQ(aiff->getRexSliceRecord()->tempo, 125000.0);
  ASSERT_TRUE(file.open(1));
  float frame[2];
  ASSERT_EQ(file.readFloatFrames(1, frame), 1);
  // A 16-bit step is about 3e-5, so the tolerance covers some three steps.
  EXPECT_NEAR(frame[0], 0.5f, 1e-4);
  EXPECT_NEAR(frame[1], -0.25f, 1e-4);
}

TEST_F(RexLoaderTest, AnUnreadableSliceIsLeftOutOfTableAndAudio) {
  testing_support::FakeRexLibrary fake;
  fake.channels = 1;
  fake.sliceFrames = {100, 200, 300};
  // Counts from 0, so the 200-frame slice drops out: 400 frames remain and the next slice moves up
  // to start at 100.
  fake.unreadableSlice = 1;
  RexLibraryLoader loader;
  ASSERT_TRUE(loader.convert(&source, &target));
  AudioFile file(&target);
  EXPECT_EQ(file.getLength(), 400);
  auto* aiff = dynamic_cast<AiffFormat*>(file.getFormat());
  ASSERT_NE(aiff, nullptr);
  ASSERT_EQ(aiff->getRexSliceRecord()->slices.size(), 2u);
  EXPECT_EQ(aiff->getRexSliceRecord()->slices[1].start, 100);
}

TEST_F(RexLoaderTest, FailuresAreReportedAndLeaveNoFileBehind) {
  {
    // No library at all: the loader stays unloaded.
    RexLibraryLoader loader;
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_FALSE(loader.convert(&source, &target));
    EXPECT_FALSE(prepareRex(&source, &target));
  }
  testing_support::FakeRexLibrary fake;
  fake.sliceFrames = {100, 200};
  RexLibraryLoader loader;
  VstPath missing((dir + "/none.rx2").c_str());
  EXPECT_FALSE(loader.convert(&missing, &target));
  EXPECT_FALSE(loader.convert(&source, nullptr));
  fake.failCreate = true;
  EXPECT_FALSE(loader.convert(&source, &target));
  fake.failCreate = false;
  // A render that fails half-way is a failed conversion, not a short file taken for a good one.
  fake.failingRender = 1;
  // Slice 1 is the second of two, so the first doesn't fail; the result must still be removed.
  EXPECT_FALSE(loader.convert(&source, &target));
  EXPECT_FALSE(std::filesystem::exists(dir + "/loop.rex"));
  EXPECT_EQ(fake.handles, 0);
  fake.failingRender = -1;
  // A loop without slices counts as a failure too, not as an empty file.
  fake.sliceFrames.clear();
  EXPECT_FALSE(loader.convert(&source, &target));
  EXPECT_FALSE(std::filesystem::exists(dir + "/loop.rex"));
}

TEST_F(RexLoaderTest, NeverWritesOverAnExistingFile) {
  testing_support::FakeRexLibrary fake;
  fake.sliceFrames = {100};
  RexLibraryLoader loader;
  // The loop converted onto its own name would empty the loop before reading it.
  EXPECT_FALSE(loader.convert(&source, &source));
  std::ifstream kept(dir + "/loop.rx2");
  std::string text;
  std::getline(kept, text);
  // The original text proves that the refusal came before the file was opened for writing.
  EXPECT_EQ(text, "not really a loop");
}
