// The model's hand-overs to the audio thread: preload changes while a voice reads its
// stream, and part tables replaced while notes look them up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/model/SamplerPart.h"
#include "engine/model/ZoneRange.h"
#include "engine/stream/SampleStream.h"
#include "support/VstPath.h"
#include "tests/engine/model/ModelFixtures.h"

using model_fixtures::Tree;

namespace {

// Runs a reader thread against edits on the main thread and checks that reads keep working while
// the data behind them is replaced. An atomic flag stops the reader, and join() comes before the
// final checks and releases, so nothing is torn down under a running reader. The voice holds its
// stream by a reference and an open handle, while part tables are held by a Reader made for each
// lookup.
TEST(ConcurrentModel, PreloadChangesWhileAVoiceReads) {
  const std::string file = model_fixtures::makeSample(testing_support::makeTempFolder("cc"), "c.wav", 150000);
  ASSERT_FALSE(file.empty());
  Tree tree;
  Zone* zone = tree.addZone(tree.addProgram(), 0, 127);
  VstPath path(file.c_str());
  ASSERT_TRUE(zone->loadSampleFile(&path, ZoneRange(), false, false));
  ASSERT_TRUE(zone->openSample(false));
  // A held note: the voice opens its handle once and reads on while the preload changes.
  SampleStream* stream = zone->sample;
  stream->incrementRefCount();
  SampleStreamHandle* handle = stream->open();
  ASSERT_NE(handle, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread voice([&] {
    std::vector<float> buffer(256);
    int frame = 0;
    while (!stop.load()) {
      stream->read(handle, buffer.data(), frame, 128);
      // Reads cycle through the first 4096 frames, which lie inside even the 0.2 second preload
      // (8820 frames at 44.1 kHz).
      frame = (frame + 128) % 4096;
      reads.fetch_add(1);
      std::this_thread::yield();
    }
  });
  for (double seconds : {0.5, 3.0, 0.2}) {
    EXPECT_DOUBLE_EQ(tree.manager.setPreloadSeconds(seconds), seconds);
    EXPECT_TRUE(zone->isSampleReady());
  }
  stop.store(true);
  voice.join();
  EXPECT_GT(reads.load(), 0);
  stream->release(handle);
  stream->release();
}

TEST(ConcurrentModel, PartTablesAreReplacedWhileNotesLookThemUp) {
  Tree tree;
  ProgramNode* small = tree.addProgram();
  ProgramNode* large = tree.addProgram();
  Zone* only = tree.addZone(small, 0, 127);
  for (int i = 0; i < 8; ++i) tree.addZone(large, 0, 127);
  SamplerPart part(0, 0, &tree.manager);
  part.rebuild(small);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread audio([&] {
    while (!stop.load()) {
      SamplerPart::Reader reader(part);
      int length = 0;
      for (const ZoneMapNode* node = reader.cell(60, 100); node != nullptr && node->zone != nullptr; node = node->next) {
        ++length;
      }
      // A cell has no zones once cleared, one from the small program or eight from the large;
      // another length would mean a half-built or mixed table.
      if (length != 0 && length != 1 && length != 8) bad.fetch_add(1);
    }
  });
  for (int i = 0; i < 20; ++i) {
    part.rebuild(i % 2 ? small : large);
    if (i % 5 == 0) part.clearMaps();
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(bad.load(), 0);
  part.rebuild(small);
  EXPECT_EQ(part.cell(60, 100)->zone, only);
}

}  // namespace
