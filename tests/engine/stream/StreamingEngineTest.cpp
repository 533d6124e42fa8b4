// The streaming engine: pool size, slots, handles, pacing, stop, the worker and concurrent playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/AudioBlockScope.h"
#include "platform/system/Sync.h"
#include "tests/engine/stream/StreamFixtures.h"

using namespace stream_fixtures;

// Fills make buffers as they need them, up to 3 per streaming voice (clamped to 16..512).
TEST(StreamingEngine, PoolGrowsOnDemandUpToTheClampedVoiceCount) {
  ManualEngine engine(1.6, 160);
  StreamBufferCache* cache = engine->getBufferCache();
  EXPECT_EQ(cache->totalBuffers(), 0);
  cache->countStreamingStream(1);
  struct Case {
    int32_t voices, buffers;
  };
  for (const Case& k : {Case{160, 480}, Case{1000, 1536}, Case{3, 48}}) {
    SCOPED_TRACE(k.voices);
    engine->setStreamingVoices(k.voices);
    // The change restarts the worker; this test takes buffers itself.
    engine->stop();
    EXPECT_EQ(engine->getStreamingVoices(), k.voices);
    std::vector<StreamBuffer*> lent;
    while (StreamBuffer* b = cache->takeBuffer()) lent.push_back(b);
    EXPECT_EQ(lent.size(), static_cast<size_t>(k.buffers));
    for (StreamBuffer* b : lent) cache->returnBuffer(b);
    EXPECT_EQ(cache->totalBuffers(), k.buffers);
    EXPECT_EQ(engine->freeBufferCount(), k.buffers);
  }
  // A new buffer size empties the pool; new buffers come at that size. The restarted worker may
  // already have grown the pool again for the stream counted above before it stopped.
  engine->setBufferBytes(16384);
  engine->stop();
  EXPECT_LE(cache->totalBuffers(), 3);
  std::vector<StreamBuffer*> fresh;
  while (StreamBuffer* b = cache->takeBuffer()) fresh.push_back(b);
  ASSERT_FALSE(fresh.empty());
  for (StreamBuffer* b : fresh) {
    EXPECT_EQ(b->capacity, 16384);
    EXPECT_TRUE(std::all_of(b->data, b->data + b->capacity, [](uint8_t v) { return v == 0; }));
  }
  for (StreamBuffer* b : fresh) cache->returnBuffer(b);
  EXPECT_EQ(engine->streamBufferBytes(), 16384 * static_cast<int64_t>(fresh.size()));
  cache->countStreamingStream(-1);
}

TEST(StreamingEngine, SlotLimitAndHintSearch) {
  ManualEngine engine;
  std::vector<StreamSlot*> taken;
  for (int32_t i = 0; i < StreamingEngine::kSlotCount; ++i) {
    StreamSlot* slot = engine->allocateSlot(nullptr);
    ASSERT_NE(slot, nullptr);
    taken.push_back(slot);
  }
  EXPECT_EQ(engine->getAllocatedSlots(), 1024);
  EXPECT_EQ(engine->allocateSlot(nullptr), nullptr);
  // Every slot was handed out once.
  std::vector<int32_t> indexes;
  for (StreamSlot* s : taken) indexes.push_back(s->index);
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(std::adjacent_find(indexes.begin(), indexes.end()), indexes.end());
  engine->freeSlot(engine->slotAt(517));
  EXPECT_FALSE(engine->isSlotAllocated(517));
  StreamSlot* again = engine->allocateSlot(nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->index, 517);
  for (StreamSlot* s : taken) engine->freeSlot(s);
  EXPECT_EQ(engine->getAllocatedSlots(), 0);
}

TEST(StreamingEngine, HandleLimit) {
  ManualEngine engine;
  std::vector<SampleStreamHandle*> handles;
  while (SampleStreamHandle* h = engine->popHandle()) handles.push_back(h);
  EXPECT_EQ(handles.size(), 1025u);
  engine->pushHandle(handles.back());
  EXPECT_EQ(engine->popHandle(), handles.back());
  for (SampleStreamHandle* h : handles) engine->pushHandle(h);
}

TEST(StreamingEngine, PacingModes) {
  ManualEngine engine;
  // Stopped: the restart the mode change asks for stays pending, so a second change is ignored.
  engine->setPacingMode(3);
  engine->setPacingMode(0);
  EXPECT_EQ(engine->getPacingMode(), 3);
  engine->start();
  const int64_t deadline = plat::sys::steadyMilliseconds() + 60000;
  while (engine->getIdleSleepMs() != 1 && plat::sys::steadyMilliseconds() < deadline) plat::sys::sleepMilliseconds(1);
  EXPECT_EQ(engine->getIdleSleepMs(), 1);
  EXPECT_EQ(engine->getBusySleepMs(), 1);
  engine->stop();
  engine->setPacingMode(7);
  engine->start();
  engine->stop();
  EXPECT_FALSE(engine->isAlive());
  EXPECT_EQ(engine->getIdleSleepMs(), 1);
  // Mode 2 sleeps what is left of 25 ms after a busy sweep, at least 5 ms.
  EXPECT_EQ(StreamingEngine::busyPauseMs(1000, 1030, 25), 5);
  EXPECT_EQ(StreamingEngine::busyPauseMs(1000, 1010, 25), 15);
}

TEST(StreamingEngine, StopKeepsTheSlotsOfVoicesPlayingFromRam) {
  const std::string folder = testing_support::makeTempFolder("stop");
  ManualEngine engine(1.0);
  StreamRef ram(engine.engine, makeWav(folder, "ram", 20000, 1));
  StreamRef disk(engine.engine, makeWav(folder, "disk", 200000, 1));
  ram->setPlayRange(0, 20000, 0, false);
  disk->setPlayRange(0, 200000, 0, false);
  SampleStreamHandle* a = ram->open();
  SampleStreamHandle* b = disk->open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  pump(disk.stream, b);
  const int32_t ramSlot = a->slot.get()->index;
  const int32_t diskSlot = b->slot.get()->index;
  engine->stop();
  // Both voices keep their slots: a slot freed under a voice could be handed to a second one.
  EXPECT_TRUE(engine->isSlotAllocated(ramSlot));
  EXPECT_TRUE(engine->isSlotAllocated(diskSlot));
  EXPECT_EQ(engine->getAllocatedSlots(), 2);
  // The RAM voice plays on undisturbed; the streamed one was ended.
  std::vector<float> out(128);
  EXPECT_TRUE(ram->read(a, out.data(), 0, 128));
  EXPECT_EQ(out[5], expectedSample(5, 0, 16));
  EXPECT_TRUE(disk->isAtEnd(b));
  StreamSlot* ramSlotOf = a->slot;
  ram->release(a);
  ram->fill(ramSlotOf);
  EXPECT_EQ(engine->getAllocatedSlots(), 1);
  // Given back while no worker runs, the next stop takes the slot apart with its buffers.
  disk->release(b);
  engine->stop();
  EXPECT_EQ(engine->getAllocatedSlots(), 0);
  EXPECT_GT(engine->getBufferCache()->totalBuffers(), 0);
  EXPECT_EQ(engine->freeBufferCount(), engine->getBufferCache()->totalBuffers());
  EXPECT_EQ(disk.stream->getRefCount(), 1);
}

// A streamed voice that holds its slot while the buffer size grows gives back buffers of the
// old size; no fill may use one of them for the new size.
TEST(StreamingEngine, BuffersOfAnOldSizeAreNeverFilledAgain) {
  const std::string folder = testing_support::makeTempFolder("resize");
  ManualEngine engine(1.0);
  // A size change restarts the worker; this test fills by hand, so it stops it again each time
  // (two fillers on one slot would race).
  engine->setBufferBytes(8192);
  engine->stop();
  StreamRef disk(engine.engine, makeWav(folder, "disk", 200000, 2));
  disk->setPlayRange(0, 200000, 0, false);
  SampleStreamHandle* held = disk->open();
  ASSERT_NE(held, nullptr);
  pump(disk.stream, held);
  StreamSlot* heldSlot = held->slot;
  engine->setBufferBytes(65536);
  engine->stop();
  disk->hold(true);
  disk->updateFramesPerBuffer();
  disk->hold(false);
  disk->release(held);
  disk->fill(heldSlot);
  // The old buffers are on the free list now; a new voice's fills must skip them.
  SampleStreamHandle* fresh = disk->open();
  ASSERT_NE(fresh, nullptr);
  pump(disk.stream, fresh);
  const int32_t headEnd = disk->window(SampleStream::kHeadWindow)->end;
  std::vector<float> out(2 * 128);
  ASSERT_TRUE(disk->read(fresh, out.data(), headEnd + 1000, 128));
  EXPECT_EQ(out[0], expectedSample(headEnd + 1000, 0, 16));
  EXPECT_EQ(out[1], expectedSample(headEnd + 1000, 1, 16));
  disk->release(fresh);
  engine->stop();
  EXPECT_EQ(engine->getAllocatedSlots(), 0);
}

// A voice thread opens, reads and gives back handles on a RAM and a streamed sample while
// another thread stops, clears and restarts the engine over and over. A slot a voice holds
// must stay allocated and its own, and every slot's stream reference must be dropped once.
TEST(ConcurrentStreaming, StopNeverTakesAHeldSlotAndLosesNoReference) {
  const std::string folder = testing_support::makeTempFolder("stoprace");
  auto* engine = new StreamingEngine(44100.0, nullptr, 1.0, 16, true);
  engine->stop();
  engine->setPacingMode(3);
  engine->start();
  {
    StreamRef ram(engine, makeWav(folder, "ram", 20000, 1));
    StreamRef disk(engine, makeWav(folder, "disk", 200000, 1));
    ram->setPlayRange(0, 20000, 0, false);
    disk->setPlayRange(0, 200000, 0, false);
    std::atomic<bool> done{false};
    std::atomic<int32_t> lostSlots{0};
    std::atomic<int32_t> stops{0};
    std::thread voice([&] {
      std::vector<float> out(128);
      // Long enough for a few hundred stops to meet the voice at every step of its give-back.
      for (int32_t round = 0; round < 2000 || stops.load() < 300; ++round) {
        plat::sys::AudioBlockScope block;
        SampleStream* streams[2] = {ram.stream, disk.stream};
        SampleStreamHandle* handles[2] = {ram->open(), disk->open()};
        for (int32_t pass = 0; pass < 3; ++pass) {
          for (int32_t i = 0; i < 2; ++i) {
            if (!handles[i]) continue;
            const StreamSlot* slot = handles[i]->slot;
            if (slot && (!engine->isSlotAllocated(slot->index) ||
                         slot->owner.load(std::memory_order_acquire) != StreamSlot::kOwnerVoice))
              lostSlots.fetch_add(1);
            streams[i]->read(handles[i], out.data(), 128 * pass, 128);
          }
        }
        for (int32_t i = 0; i < 2; ++i) streams[i]->release(handles[i]);
      }
      done.store(true, std::memory_order_release);
    });
    // Neither thread yields between its steps: both always have work, and on a busy core each
    // yield handed the rest of a time slice to other programs (thousands a run, half a minute).
    std::thread changer([&] {
      while (!done.load(std::memory_order_acquire)) {
        engine->stop();
        engine->clearSlotMasks();
        engine->start();
        stops.fetch_add(1);
      }
    });
    voice.join();
    changer.join();
    engine->stop();
    EXPECT_EQ(lostSlots.load(), 0);
    EXPECT_EQ(engine->getAllocatedSlots(), 0);
    EXPECT_EQ(ram.stream->getRefCount(), 1);
    EXPECT_EQ(disk.stream->getRefCount(), 1);
  }
  engine->decrementRefCount();
}

// Voices open streams while the pool is still empty, inside audio blocks as the audio thread
// does (where the allocation trap fires); the running worker makes every ring buffer they
// need. Each voice plays on past its RAM head with the file's own frames and never runs dry.
TEST(ConcurrentStreaming, TheWorkerGrowsThePoolForVoicesThatFindItEmpty) {
  const std::string folder = testing_support::makeTempFolder("grow");
  auto* engine = new StreamingEngine(44100.0, nullptr, 1.0, 16, true);
  engine->stop();
  engine->setPacingMode(3);
  engine->setBufferBytes(8192);
  engine->setReadAheadFrames(8192);
  engine->stop();
  StreamBufferCache* cache = engine->getBufferCache();
  {
    constexpr int32_t kStreams = 3, kVoices = 9, kFrames = 120000;
    std::vector<std::unique_ptr<StreamRef>> streams;
    for (int32_t i = 0; i < kStreams; ++i) {
      streams.push_back(std::make_unique<StreamRef>(engine, makeWav(folder, "g" + std::to_string(i), kFrames, 1)));
      (*streams.back())->setPlayRange(0, kFrames, 0, false);
    }
    ASSERT_EQ(cache->getStreamingStreams(), kStreams);
    ASSERT_EQ(cache->totalBuffers(), 0);
    engine->start();
    std::atomic<int32_t> wrong{0}, stalls{0}, finished{0};
    std::thread audio([&] {
      SampleStreamHandle* handles[kVoices] = {};
      SampleStream* of[kVoices] = {};
      {
        plat::sys::AudioBlockScope block;
        for (int32_t v = 0; v < kVoices; ++v) {
          of[v] = streams[v % kStreams]->stream;
          handles[v] = of[v]->open();
        }
      }
      std::vector<float> out(128);
      const int64_t deadline = plat::sys::steadyMilliseconds() + 30000;
      for (int32_t v = 0; v < kVoices; ++v) {
        if (!handles[v]) {
          stalls.fetch_add(1);
          continue;
        }
        for (int32_t at = 0; at + 128 <= kFrames - 200; at += 128) {
          // A real voice runs at the sample rate; this one waits for the worker instead.
          while (handles[v]->slot.get()->fillPosition.get() < at + 129 && plat::sys::steadyMilliseconds() < deadline)
            std::this_thread::yield();
          plat::sys::AudioBlockScope block;
          if (!of[v]->read(handles[v], out.data(), at, 128)) {
            stalls.fetch_add(1);
            break;
          }
          for (int32_t i = 0; i < 128; i += 31)
            if (out[i] != expectedSample(at + i, 0, 16)) wrong.fetch_add(1);
        }
        finished.fetch_add(1);
      }
      plat::sys::AudioBlockScope block;
      for (int32_t v = 0; v < kVoices; ++v) of[v]->release(handles[v]);
    });
    audio.join();
    EXPECT_EQ(stalls.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(finished.load(), kVoices);
    EXPECT_FALSE(engine->takeUnderrun());
    EXPECT_GE(cache->totalBuffers(), 3 * kStreams);
    EXPECT_LE(cache->totalBuffers(), 3 * StreamBufferCache::kMinVoices);
    engine->stop();
  }
  engine->decrementRefCount();
}

TEST(StreamingEngine, RunningWorkerFillsAStreamedVoice) {
  const std::string folder = testing_support::makeTempFolder("worker");
  auto* engine = new StreamingEngine(44100.0, nullptr, 1.0, 16, true);
  // Stopped first: a mode change is ignored while the start's restart is pending.
  engine->stop();
  engine->setPacingMode(3);
  engine->start();
  {
    StreamRef stream(engine, makeWav(folder, "w", 200000, 1));
    stream->setPlayRange(0, 200000, 0, false);
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(engine->isBusy());
    EXPECT_TRUE(engine->waitUntilFilled(30000));
    EXPECT_FALSE(engine->isBusy());
    const int32_t headEnd = stream->window(SampleStream::kHeadWindow)->end;
    std::vector<float> out(128);
    EXPECT_TRUE(stream->read(handle, out.data(), headEnd + 100, 128));
    EXPECT_EQ(out[0], expectedSample(headEnd + 100, 0, 16));
    stream->release(handle);
    // The worker hands the slot back on its next visit.
    const int64_t deadline = plat::sys::steadyMilliseconds() + 60000;
    while (engine->getAllocatedSlots() != 0 && plat::sys::steadyMilliseconds() < deadline) plat::sys::sleepMilliseconds(1);
    EXPECT_EQ(engine->getAllocatedSlots(), 0);
    engine->stop();
  }
  engine->decrementRefCount();
}

// A reader thread plays many voices as the audio thread would, the worker fills, and
// a third thread changes the preload length and stops and restarts the voices. Every
// frame a voice delivers before it ends must be the file's frame.
TEST(ConcurrentStreaming, EveryVoiceDeliversTheExactData) {
  const std::string folder = testing_support::makeTempFolder("stress");
  auto* engine = new StreamingEngine(44100.0, nullptr, 0.8, 32, true);
  engine->stop();
  engine->setPacingMode(3);
  // Small buffers and read-ahead keep the worker busy for every voice.
  engine->setBufferBytes(8192);
  engine->setReadAheadFrames(16384);
  constexpr int32_t kFiles = 3;
  constexpr int32_t kFrames = 150000;
  constexpr int32_t kPastEveryHead = 41000;  // the longest head is 0.9 s, page-rounded
  std::vector<std::unique_ptr<StreamRef>> streams;
  for (int32_t i = 0; i < kFiles; ++i) {
    streams.push_back(std::make_unique<StreamRef>(engine, makeWav(folder, "f" + std::to_string(i), kFrames, 1)));
    (*streams.back())->setPlayRange(0, kFrames, 0, false);
  }
  std::atomic<bool> done{false};
  std::atomic<int32_t> restarts{0};
  std::atomic<int64_t> checked{0};
  std::atomic<int64_t> streamedChecked{0};  // frames past every head block
  std::atomic<int32_t> farthest{0};
  std::atomic<int32_t> wrong{0};
  // Set by the reader once a voice has played past every head (outside its audio block, where a
  // lock is not allowed); the changer waits on it.
  constexpr int32_t kPastEveryHeadAndABuffer = kPastEveryHead + 8192;
  plat::sys::Event pastEveryHead;

  std::thread reader([&] {
    constexpr int32_t kVoices = 12;
    struct Voice {
      SampleStream* stream = nullptr;
      SampleStreamHandle* handle = nullptr;
      int32_t position = 0;
    };
    Voice voices[kVoices];
    std::vector<float> out(128);
    int32_t seenRestart = 0;
    int32_t next = 0;
    while (!done.load(std::memory_order_acquire)) {
      const int32_t r = restarts.load(std::memory_order_acquire);
      bool played = false;
      {
        plat::sys::AudioBlockScope block;
        for (Voice& v : voices) {
          const bool restart = r != seenRestart;
          if (v.handle && (restart || v.stream->isAtEnd(v.handle))) {
            v.stream->release(v.handle);
            v.handle = nullptr;
          }
          if (!v.handle) {
            v.stream = streams[next++ % kFiles]->stream;
            v.handle = v.stream->open();
            v.position = 0;
            if (!v.handle) continue;
          }
          // A voice moves on as fast as the worker fills for it, however slow the machine:
          // the test checks the data, not whether the worker keeps up with real time.
          const StreamSlot* slot = v.handle->slot;
          const int32_t filled = slot ? slot->fillPosition.get() : 0;
          if (v.position + 128 > filled && filled < kFrames) continue;
          played = true;
          const bool ok = v.stream->read(v.handle, out.data(), v.position, 128);
          if (ok && !v.stream->isAtEnd(v.handle) && v.position + 128 < kFrames - 70) {
            for (int32_t i = 0; i < 128; ++i)
              if (out[static_cast<size_t>(i)] != expectedSample(v.position + i, 0, 16)) wrong.fetch_add(1);
            checked.fetch_add(128);
            if (v.position >= kPastEveryHead) streamedChecked.fetch_add(128);
          }
          v.position += 128;
          if (ok && v.position > farthest.load(std::memory_order_relaxed))
            farthest.store(v.position, std::memory_order_release);
        }
      }
      seenRestart = r;
      if (farthest.load(std::memory_order_acquire) >= kPastEveryHeadAndABuffer) pastEveryHead.set();
      // Every voice waits for the worker: leave it the processor on a machine with few cores. A
      // pass that played goes straight on (on a busy core a yield a pass handed the rest of a
      // time slice to other programs, thousands a run).
      if (!played) std::this_thread::yield();
    }
    for (Voice& v : voices)
      if (v.handle) v.stream->release(v.handle);
  });

  std::atomic<int32_t> stalledRounds{0};
  std::thread changer([&] {
    const double lengths[] = {0.75, 0.9, 0.8, 0.85};
    for (int32_t round = 0; round < 8; ++round) {
      if (round % 2 == 0) {
        engine->setBufferSeconds(lengths[(round / 2) % 4]);
        for (auto& s : streams) (*s)->setPlayRange(0, kFrames, round % 3, true);
      } else {
        restarts.fetch_add(1, std::memory_order_release);
      }
      // The next change waits until a voice has played from the worker's buffers past every
      // head; the time-out only ends a test whose worker has stopped filling.
      farthest.store(0, std::memory_order_release);
      pastEveryHead.reset();
      const int64_t until = plat::sys::steadyMilliseconds() + 60000;
      while (farthest.load(std::memory_order_acquire) < kPastEveryHeadAndABuffer) {
        const int64_t left = until - plat::sys::steadyMilliseconds();
        if (left <= 0 || !pastEveryHead.wait(int32_t(left))) {
          stalledRounds.fetch_add(1);
          break;
        }
      }
    }
    done.store(true, std::memory_order_release);
  });

  changer.join();
  reader.join();
  EXPECT_EQ(stalledRounds.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(checked.load(), 0);
  EXPECT_GT(streamedChecked.load(), 0);
  engine->stop();
  streams.clear();
  engine->decrementRefCount();
}

TEST(StreamingEngine, RingAppendNeverPassesBuffersStillInUse) {
  ManualEngine engine;
  StreamSlot* slot = engine->slotAt(3);
  StreamBuffer* head = StreamBuffer::makeWindow();
  slot->reset(head, 1, false);
  std::vector<StreamBuffer*> appended;
  StreamBufferCache* cache = engine->getBufferCache();
  // As if a stream streamed, so the buffers that come back stay in the pool.
  cache->countStreamingStream(1);
  for (int32_t i = 0; i < 48; ++i) {
    StreamBuffer* b = cache->takeBuffer();
    ASSERT_TRUE(slot->appendBuffer(b));
    appended.push_back(b);
  }
  // Fill the ring with windows (they own nothing) up to the entry before releaseIndex.
  std::vector<StreamBuffer*> windows;
  while (true) {
    StreamBuffer* w = StreamBuffer::makeWindow();
    if (!slot->appendBuffer(w)) {
      delete w;
      break;
    }
    windows.push_back(w);
  }
  EXPECT_EQ(1 + appended.size() + windows.size(), static_cast<size_t>(StreamSlot::kRingSize - 1));
  EXPECT_EQ(slot->ringAt(0), slot->window);
  // Once the reader has moved on and the worker gave the entries back, there is room.
  slot->readIndex = 10;
  slot->releaseConsumed();
  EXPECT_EQ(slot->releaseIndex.get(), 10);
  EXPECT_EQ(cache->freeCount(), 9);
  StreamBuffer* extra = StreamBuffer::makeWindow();
  EXPECT_TRUE(slot->appendBuffer(extra));
  windows.push_back(extra);
  slot->returnBuffers();
  EXPECT_EQ(cache->freeCount(), 48);
  cache->countStreamingStream(-1);
  for (StreamBuffer* w : windows) delete w;
  delete head;
}

// A reader enters and leaves as fast as it can while the user-interface thread holds the
// stream over and over and writes what readers read: no reader is inside while it writes (a
// torn pair, or a race the thread sanitizer sees, means a reader got in).
TEST(ConcurrentStreaming, AHoldWaitsForReadersInsideAndTurnsNewOnesAway) {
  const std::string folder = testing_support::makeTempFolder("hold");
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "held", 20000, 1));
  int32_t pair[2] = {0, 0};  // written only under a hold, read only inside
  std::atomic<bool> done{false};
  std::atomic<int64_t> inside{0};
  std::atomic<int32_t> torn{0};
  std::thread reader([&] {
    while (!done.load(std::memory_order_acquire)) {
      if (!stream->enter()) continue;
      if (pair[0] != pair[1]) torn.fetch_add(1);
      inside.fetch_add(1, std::memory_order_release);
      stream->leave();
    }
  });
  const auto insideAtLeast = [&](int64_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (inside.load(std::memory_order_acquire) < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return inside.load(std::memory_order_acquire) >= n;
  };
  EXPECT_TRUE(insideAtLeast(1));
  for (int32_t round = 1; round <= 2000; ++round) {
    stream->hold(true);
    pair[0] = round;
    pair[1] = round;
    stream->hold(false);
    // Readers get in between the holds too.
    if (round % 500 == 0) {
      EXPECT_TRUE(insideAtLeast(inside.load() + 1));
    }
  }
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}
