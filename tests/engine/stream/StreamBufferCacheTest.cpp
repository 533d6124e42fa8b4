// The stream buffer pool and the shared preload blocks with their budget.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/system/Sync.h"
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
  EXPECT_EQ(cache->totalBuffers(), 0);
  cache->countStreamingStream(1);
  std::vector<StreamBuffer*> lent;
  while (StreamBuffer* b = cache->takeBuffer()) lent.push_back(b);
  ASSERT_EQ(lent.size(), 480u);
  for (int32_t i = 0; i < 20; ++i) {
    cache->returnBuffer(lent.back());
    lent.pop_back();
  }
  ASSERT_EQ(cache->freeCount(), 20);
  cache->setStreamingVoices(16);
  // Only the free ones can go at once.
  EXPECT_EQ(cache->freeCount(), 0);
  EXPECT_EQ(cache->totalBuffers(), 460);
  for (StreamBuffer* b : lent) cache->returnBuffer(b);
  EXPECT_EQ(cache->totalBuffers(), 48);
  EXPECT_EQ(cache->freeCount(), 48);
  EXPECT_EQ(cache->streamBufferBytes(), 48 * 98304);
  // Once nothing streams, the worker lets the rest go.
  cache->countStreamingStream(-1);
  cache->fitToStreams();
  EXPECT_EQ(cache->totalBuffers(), 0);
}

// The worker takes buffers and gives them back while the user-interface thread shrinks and
// empties the pool, both popping the one free list: a buffer one thread pops and lets go must
// not be freed while the other's pop may still read its link (the sanitizers see that read).
// Once both stop, no buffer is lost and the next sweep frees every retired one.
TEST(ConcurrentStreamBufferCache, APoppedBufferIsFreedOnlyOnceNoPopCanReadIt) {
  ManualEngine engine(1.6, StreamBufferCache::kMaxVoices);
  engine->setBufferBytes(1024);
  // A size change starts the engine's own worker; this test plays its part.
  engine->stop();
  StreamBufferCache* cache = engine->getBufferCache();
  cache->countStreamingStream(StreamBufferCache::kMaxVoices);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> sweeps{0};
  std::atomic<int64_t> taken{0};
  std::thread worker([&] {
    std::vector<StreamBuffer*> lent;
    while (!stop.load()) {
      cache->fitToStreams();
      for (int32_t i = 0; i < 16; ++i)
        if (StreamBuffer* b = cache->takeBuffer()) lent.push_back(b);
      taken.fetch_add(int64_t(lent.size()));
      // As the audio thread gives rings back: no resize.
      for (StreamBuffer* b : lent) cache->pushFree(b);
      lent.clear();
      sweeps.fetch_add(1);
    }
  });
  for (int32_t round = 0; round < 300; ++round) {
    // One sweep of the worker a round at least, so the pool has grown again.
    const int32_t seen = sweeps.load();
    const int64_t until = plat::sys::steadyMilliseconds() + 10000;
    while (sweeps.load() == seen && plat::sys::steadyMilliseconds() < until) std::this_thread::yield();
    if (round % 3 == 2) cache->emptyPool();
    else cache->setStreamingVoices(round % 3 == 0 ? StreamBufferCache::kMinVoices : StreamBufferCache::kMaxVoices);
  }
  stop = true;
  worker.join();
  EXPECT_GT(taken.load(), 0);
  EXPECT_GT(sweeps.load(), 300);
  EXPECT_EQ(cache->freeCount(), cache->totalBuffers());
  cache->countStreamingStream(-StreamBufferCache::kMaxVoices);
  cache->fitToStreams();
  EXPECT_EQ(cache->totalBuffers(), 0);
  EXPECT_EQ(cache->freeCount(), 0);
  EXPECT_EQ(cache->retiredCount(), 0);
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

// The worker grows the pool ahead of demand to one voice's rings (3 buffers) per streaming
// stream, within 3 per streaming voice; it keeps what it grew to while anything streams.
TEST(StreamBufferCache, WorkerFitsThePoolToTheStreamsThatStream) {
  ManualEngine engine;
  StreamBufferCache* cache = engine->getBufferCache();
  struct Case {
    int32_t streams, buffers;
  };
  for (const Case& k : {Case{0, 0}, Case{1, 3}, Case{5, 15}, Case{2, 15}, Case{40, 48}, Case{0, 0}, Case{1, 3}}) {
    SCOPED_TRACE(k.streams);
    cache->countStreamingStream(k.streams - cache->getStreamingStreams());
    cache->fitToStreams();
    EXPECT_EQ(cache->totalBuffers(), k.buffers);
    EXPECT_EQ(cache->freeCount(), k.buffers);
  }
  // Whole ranges in RAM want no rings, whatever streams; a shorter preload brings them back.
  engine->setBufferSeconds(60.0);
  EXPECT_EQ(engine->getBufferFrames(), StreamingEngine::kWholeRange);
  EXPECT_EQ(cache->totalBuffers(), 0);
  cache->fitToStreams();
  EXPECT_EQ(cache->totalBuffers(), 0);
  EXPECT_FALSE(cache->canProvideBuffer());
  EXPECT_EQ(cache->takeBuffer(), nullptr);
  EXPECT_TRUE(cache->takeOutOfBuffers());
  engine->setBufferSeconds(2.0);
  EXPECT_EQ(engine->getBufferFrames(), 88200);
  EXPECT_TRUE(cache->canProvideBuffer());
  cache->fitToStreams();
  EXPECT_EQ(cache->totalBuffers(), 3);
  cache->countStreamingStream(-1);
}

// A stream counts while its range is longer than what it holds in RAM, once however often it
// is set up, and stops counting when its range fits or it goes.
TEST(StreamBufferCache, StreamsCountWhileTheirRangeOutgrowsTheirRam) {
  const std::string folder = testing_support::makeTempFolder("counted");
  const std::string file = makeWav(folder, "long", 200000, 1);
  ManualEngine engine(1.0);
  StreamBufferCache* cache = engine->getBufferCache();
  {
    StreamRef a(engine.engine, file);
    StreamRef b(engine.engine, file);
    EXPECT_EQ(cache->getStreamingStreams(), 0);
    a->setPlayRange(0, 200000, 0, false);
    a->setPlayRange(0, 150000, 0, false);
    b->setPlayRange(0, 200000, 0, false);
    EXPECT_EQ(cache->getStreamingStreams(), 2);
    b->setPlayRange(0, 20000, 0, false);
    EXPECT_TRUE(b->isPreloaded());
    EXPECT_EQ(cache->getStreamingStreams(), 1);
    b->setPlayRange(0, 200000, 0, false);
    EXPECT_EQ(cache->getStreamingStreams(), 2);
  }
  EXPECT_EQ(cache->getStreamingStreams(), 0);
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
