// The stream buffer pool and the shared preload blocks with their budget.
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/stream/StreamFixtures.h"

using namespace stream_fixtures;

namespace {

// Restores the process-wide preload budget whatever a test leaves in it.
struct BudgetGuard {
  ~BudgetGuard() { StreamBufferCache::setPreloadBudget(0); }
};

}  // namespace

TEST(StreamBufferCache, PoolShrinksAsLentBuffersComeBack) {
  ManualEngine engine(1.6, 160);
  StreamBufferCache* cache = engine->getBufferCache();
  ASSERT_EQ(cache->totalBuffers(), 480);
  std::vector<StreamBuffer*> lent;
  for (int32_t i = 0; i < 460; ++i) lent.push_back(cache->takeBuffer());
  ASSERT_EQ(cache->freeCount(), 20);
  cache->setStreamingVoices(16);
  // Only the free ones can go at once.
  EXPECT_EQ(cache->freeCount(), 0);
  EXPECT_EQ(cache->totalBuffers(), 460);
  for (StreamBuffer* b : lent) cache->returnBuffer(b);
  EXPECT_EQ(cache->totalBuffers(), 48);
  EXPECT_EQ(cache->freeCount(), 48);
  EXPECT_EQ(cache->streamBufferBytes(), 48 * 98304);
}

TEST(StreamBufferCache, EmptyFreeListRaisesOutOfBuffersOnce) {
  ManualEngine engine;
  StreamBufferCache* cache = engine->getBufferCache();
  std::vector<StreamBuffer*> lent;
  while (StreamBuffer* b = cache->takeBuffer()) lent.push_back(b);
  EXPECT_EQ(lent.size(), 48u);
  EXPECT_FALSE(cache->canProvideBuffer());
  EXPECT_EQ(cache->takeBuffer(), nullptr);
  EXPECT_TRUE(cache->takeOutOfBuffers());
  EXPECT_FALSE(cache->takeOutOfBuffers());
  for (StreamBuffer* b : lent) cache->returnBuffer(b);
  EXPECT_TRUE(cache->canProvideBuffer());
}

TEST(StreamBufferCache, WholeRangePreloadEmptiesThePoolUntilItIsShorterAgain) {
  ManualEngine engine;
  engine->setBufferSeconds(60.0);
  EXPECT_EQ(engine->getBufferFrames(), StreamingEngine::kWholeRange);
  EXPECT_EQ(engine->getBufferCache()->totalBuffers(), 0);
  engine->setBufferSeconds(2.0);
  EXPECT_EQ(engine->getBufferFrames(), 88200);
  EXPECT_EQ(engine->getBufferCache()->totalBuffers(), 48);
}

TEST(StreamBufferCache, StreamsOfOneFileShareABlockUntilTheLastGoes) {
  const std::string folder = testing_support::makeTempFolder("cache");
  const std::string file = makeWav(folder, "shared", 100000, 1);
  ManualEngine engine(1.0);
  StreamBufferCache* cache = engine->getBufferCache();
  {
    StreamRef a(engine.engine, file);
    a->setPlayRange(0, 100000, 0, false);
    {
      StreamRef b(engine.engine, file);
      b->setPlayRange(0, 100000, 0, false);
      EXPECT_EQ(a->getHeadBlock(), b->getHeadBlock());
      EXPECT_EQ(cache->blockCount(), 1);
      // Another first frame is another block.
      b->setPlayRange(5, 100000, 0, false);
      EXPECT_NE(a->getHeadBlock(), b->getHeadBlock());
      EXPECT_EQ(cache->blockCount(), 2);
      b->setPlayRange(0, 100000, 0, false);
      EXPECT_EQ(cache->blockCount(), 1);
    }
    EXPECT_EQ(cache->blockCount(), 1);
    EXPECT_EQ(cache->blockBytes(), a->getHeadBlock()->byteSize);
    // The block holds the raw frames plus a guard frame.
    const PreloadBlock* block = a->getHeadBlock();
    EXPECT_EQ(block->framesHeld, a->getPreloadFrames() + 1);
    const int16_t first = static_cast<int16_t>(block->data[0] | (block->data[1] << 8));
    EXPECT_EQ(first, patternValue(0, 0, 16));
  }
  EXPECT_EQ(cache->blockCount(), 0);
  EXPECT_EQ(cache->blockBytes(), 0);
}

TEST(StreamBufferCache, PreloadBudget) {
  BudgetGuard guard;
  const std::string folder = testing_support::makeTempFolder("budget");
  const std::string file = makeWav(folder, "budget", 400000, 2);
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, file);
  StreamBufferCache* cache = engine->getBufferCache();
  const int64_t needed = int64_t{1001} * 4;  // 1000 stereo 16-bit frames and a guard frame
  struct Case {
    uint64_t budget;
    bool made;
    uint64_t after;
  };
  const Case cases[] = {
      {0, true, 0},                                              // no budget
      {999999, false, 999999},                                   // below the floor
      {5000000, true, 5000000 - static_cast<uint64_t>(needed)},  // taken from it
      {1000000, true, 1000000 - static_cast<uint64_t>(needed)},
  };
  int32_t first = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.budget);
    StreamBufferCache::setPreloadBudget(k.budget);
    PreloadBlock* block = cache->findOrCreateBlock(stream.stream, 1000, first += 1000);
    EXPECT_EQ(block != nullptr, k.made);
    EXPECT_EQ(StreamBufferCache::preloadBudget(), k.after);
    cache->releaseBlock(block);
  }
  // A block larger than what is left exhausts the budget; later blocks are refused
  // too until the sample manager sets a new one.
  StreamBufferCache::setPreloadBudget(1200000);
  EXPECT_EQ(cache->findOrCreateBlock(stream.stream, 300000, 0), nullptr);
  EXPECT_NE(StreamBufferCache::preloadBudget(), 0u);
  EXPECT_EQ(cache->findOrCreateBlock(stream.stream, 1000, 0), nullptr);
  EXPECT_EQ(cache->blockCount(), 0);
  // Without a head block no voice can open the stream.
  stream->setPlayRange(0, 400000, 0, false);
  EXPECT_EQ(stream->getHeadBlock(), nullptr);
  EXPECT_EQ(stream->open(), nullptr);
}
