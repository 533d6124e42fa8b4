// Sample streams: preload, bit-exact reads from RAM and streamed buffers, loops, reverse play and handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/AudioBlockScope.h"
#include "tests/engine/stream/StreamFixtures.h"

using namespace stream_fixtures;

namespace {

// A block is twice the 64-frame closing fade, so one read can hold the whole fade with plain
// frames before it.
constexpr int32_t kBlock = 128;

class SampleStreamTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so every test asks for its own folder
  // and can reuse short wav names.
  std::string folder = testing_support::makeTempFolder("stream");
};

// Reads [from, to) in voice-sized blocks, letting the worker fill between blocks.
std::vector<float> playFrames(SampleStream* stream, SampleStreamHandle* handle, int32_t from, int32_t to,
                              bool* endedEarly = nullptr, bool fillBetween = true) {
  // The buffer starts at -9.0, outside the range of stored samples (integer / 2^(bits-1) stays
  // within -1 to 1), so a frame that read() leaves unwritten cannot pass for audio.
  const int32_t c = stream->getChannels();
  std::vector<float> out(static_cast<size_t>(to - from) * c, -9.0f);
  bool ended = false;
  for (int32_t at = from; at < to; at += kBlock) {
    // The pump stays outside the AudioBlockScope below: filling is the worker's job, and only the
    // read is made as the audio thread.
    if (fillBetween) pump(stream, handle);
    // The last block may be short: 0 to 8000 gives 62 blocks of 128 and one of 64.
    const int32_t n = std::min(kBlock, to - at);
    plat::sys::AudioBlockScope block;
    // A failed read does not stop the loop. The flag is sticky, and later blocks are still
    // requested so the caller can inspect what they leave in the buffer.
    if (!stream->read(handle, out.data() + static_cast<size_t>(at - from) * c, at, n)) ended = true;
  }
  if (endedEarly) *endedEarly = ended;
  return out;
}

}  // namespace

TEST_F(SampleStreamTest, ShortSampleIsWhollyPreloadedAndLongerOnesStream) {
  ManualEngine engine;
  struct Case {
    int64_t frames;
    bool preloaded;
  };
  // One second at 44100 frames fits the preload; three seconds (132300 frames) must go through the
  // worker.
  for (const Case& k : {Case{44100, true}, Case{3 * 44100, false}}) {
    SCOPED_TRACE(k.frames);
    StreamRef stream(engine.engine, makeWav(folder, "s" + std::to_string(k.frames), k.frames, 1));
    ASSERT_TRUE(stream->isOpen());
    stream->setPlayRange(0, static_cast<int32_t>(k.frames), 0, false);
    EXPECT_EQ(stream->isPreloaded(), k.preloaded);
    // The baseline is taken before open(), so the counts below measure just this voice's slot: one
    // more after release(), back to the baseline after fill().
    const int32_t allocated = engine->getAllocatedSlots();
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    // The slot pointer is kept because the handle is given back before the slot is checked and
    // filled.
    StreamSlot* slot = handle->slot;
    EXPECT_EQ(slot->active.get(), !k.preloaded);
    EXPECT_EQ(stream->getStreamingUsers(), k.preloaded ? 0 : 1);
    stream->release(handle);
    // Either kind of slot waits for the worker's next visit, which frees it.
    EXPECT_EQ(engine->getAllocatedSlots(), allocated + 1);
    EXPECT_TRUE(slot->released.get());
    stream->fill(slot);
    EXPECT_EQ(engine->getAllocatedSlots(), allocated);
  }
}

// A voice may hold the last reference to a stream the user has already dropped: giving its
// handle back on the audio thread must leave the deletion to the worker.
TEST_F(SampleStreamTest, TheAudioThreadNeverDropsTheLastReference) {
  ManualEngine engine;
  for (const int64_t frames : {int64_t{20000}, int64_t{3 * 44100}}) {
    SCOPED_TRACE(frames);
    VstPath path(makeWav(folder, "last" + std::to_string(frames), frames, 1).c_str());
    // A plain pointer instead of StreamRef, because the test itself drops the user's reference
    // while the voice still plays.
    auto* stream = new SampleStream(engine.engine, &path);
    stream->setPlayRange(0, static_cast<int32_t>(frames), 0, false);
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    StreamSlot* slot = handle->slot;
    stream->decrementRefCount();  // the user's reference; the voice's slot holds the other
    {
      plat::sys::AudioBlockScope block;
      stream->release(handle);
    }
    // Two references existed after open(), one went with the user, and release() on the audio
    // thread must leave the last one in the slot. Reading the count here also relies on the stream
    // still being alive.
    EXPECT_EQ(stream->getRefCount(), 1);
    EXPECT_EQ(slot->stream.get(), stream);
    // After the next fill() the stream is gone, so its deletion is seen through the slot and the
    // count of live objects, not through the stream pointer.
    const int32_t objects = VstPlugObject::liveObjects();
    stream->fill(slot);  // the worker's visit frees the slot and, with it, the stream
    EXPECT_EQ(slot->stream.get(), nullptr);
    EXPECT_LT(VstPlugObject::liveObjects(), objects);
    EXPECT_EQ(engine->getAllocatedSlots(), 0);
  }
}

TEST_F(SampleStreamTest, HeadIsPageAlignedAndKeepInMemoryCoversTheRange) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "long", 5 * 44100, 2));
  stream->setPlayRange(0, 5 * 44100, 0, false);
  // The range starts at frame 0, so preloaded frames times bytes per frame, plus the offset of the
  // audio data, is the file position where the head ends.
  const int64_t headEndByte = static_cast<int64_t>(stream->getPreloadFrames()) * stream->getFrameSize() +
                              stream->getDataOffset();
  // A page boundary may fall inside a frame, and the head holds whole frames, so its end may
  // overshoot the boundary by less than one frame. With 6-byte frames and data at byte 44, for
  // example, 676 frames would end at 4100, 4 bytes past 4096.
  EXPECT_LT(headEndByte % 4096, stream->getFrameSize());
  EXPECT_GE(stream->getPreloadFrames(), engine->getBufferFrames());
  // The switch is set before the new range, and the preload is checked after setPlayRange() has
  // run with it on.
  stream->setKeepInMemory(true);
  stream->setPlayRange(10, 5 * 44100 - 5, 0, false);
  EXPECT_TRUE(stream->isPreloaded());
  EXPECT_EQ(stream->getPreloadFrames(), stream->getPlayEnd() - stream->getPlayStart());
}

// Every frame before the closing fade equals the stored integer / 2^(bits-1).
TEST_F(SampleStreamTest, ReadsAreBitExactFromRamAndFromStreamingBuffers) {
  struct Case {
    int32_t channels, bits;
    int64_t frames;
  };
  // Two short samples and two long ones, so that both 16 and 24 bits are read from RAM and through
  // the streaming buffers.
  for (const Case& k : {Case{1, 16, 20000}, Case{2, 16, 4 * 44100}, Case{2, 24, 3 * 44100}, Case{1, 24, 40000}}) {
    SCOPED_TRACE(testing::Message() << k.channels << "ch " << k.bits << "bit " << k.frames);
    ManualEngine engine(1.0);
    StreamRef stream(engine.engine, makeWav(folder, "b", k.frames, k.channels, k.bits));
    const int32_t end = static_cast<int32_t>(k.frames) - 1;
    stream->setPlayRange(0, end, 0, false);
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    // The last 64 frames are scaled by the fade and would not match the stored integers. For 20000
    // frames, end is 19999 and the comparison stops before frame 19935.
    const int32_t plainEnd = end - 64;
    std::vector<float> got = playFrames(stream.stream, handle, 0, plainEnd);
    int32_t mismatches = 0;
    // The cap keeps a broken reader from flooding the log with one failure per frame. It is tested
    // per frame, so a stereo frame may add one failure beyond five.
    for (int32_t f = 0; f < plainEnd && mismatches < 5; ++f)
      for (int32_t c = 0; c < k.channels; ++c)
        if (got[static_cast<size_t>(f) * k.channels + c] != expectedSample(f, c, k.bits)) {
          ADD_FAILURE() << "frame " << f << " channel " << c;
          ++mismatches;
        }
    EXPECT_FALSE(stream->isAtEnd(handle));
    EXPECT_FALSE(engine->takeUnderrun());
    stream->release(handle);
    if (StreamSlot* slot = engine->slotAt(0); slot->released) stream->fill(slot);
  }
}

TEST_F(SampleStreamTest, TheLastSixtyFourFramesFadeOut) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "fade", 10000, 1));
  stream->setPlayRange(0, 10000, 0, false);
  const int32_t end = stream->getPlayEnd();
  struct Case {
    int32_t from, count;
  };
  // A request ending exactly at the end, one reaching past it, one starting 10 before.
  for (const Case& k : {Case{end - kBlock, kBlock}, Case{end - 100, kBlock}, Case{end - 10, kBlock}}) {
    SCOPED_TRACE(k.from);
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    std::vector<float> out(static_cast<size_t>(k.count), -9.0f);
    // The block that reaches the end still counts as a successful read, even when part of it is
    // silence. Just the request after it returns false.
    EXPECT_TRUE(stream->read(handle, out.data(), k.from, k.count));
    for (int32_t i = 0; i < k.count; ++i) {
      const int32_t p = k.from + i;
      float want = 0.0f;
      if (p < end - 64) want = expectedSample(p, 0, 16);
      else if (p < end) want = expectedSample(p, 0, 16) * (static_cast<float>(end - p) / 64.0f);
      ASSERT_EQ(out[static_cast<size_t>(i)], want) << "frame " << p;
    }
    std::vector<float> after(kBlock, -9.0f);
    EXPECT_FALSE(stream->read(handle, after.data(), k.from + k.count, kBlock));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(stream->isAtEnd(handle));
    stream->release(handle);
  }
}

TEST_F(SampleStreamTest, ContinuousLoopPlaysItsCrossfadeAndWrapsPastHalfOfIt) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "loop", 30000, 1));
  stream->setPlayRange(0, 30000, 0, false);
  // Loop from 10000 to 11000 with a 100-frame crossfade, mode 1 (keeps looping) and a pitch offset
  // of 0.25, which the handle must report after the wraps.
  const StreamLoopPoints points{10000.0, 11000.0, 100, 1, 0.25};
  ASSERT_TRUE(stream->setLoop(&points, 0, 0));
  SampleStreamHandle* handle = stream->open();
  ASSERT_NE(handle, nullptr);
  // The crossfades start at timeline 10950 and 11950, so stopping at 12200 leaves both complete
  // and the third, at 12950, not yet begun. That is why exactly two wraps and an offset of 2000
  // are expected below.
  const int32_t total = 11000 + 1000 + 200;  // past the second wrap
  std::vector<float> got = playFrames(stream.stream, handle, 0, total);
  // The crossfade is centred on the loop points: frames 10950 to 11049 fade out while 9950 to
  // 10049 fade in. At i = 50 it is half of frame 11000 and half of frame 10000.
  auto crossfade = [](int32_t i) {
    const float t = static_cast<float>(i) / 100.0f;
    return (1.0f - t) * expectedSample(10950 + i, 0, 16) + t * expectedSample(9950 + i, 0, 16);
  };
  for (int32_t timeline = 0; timeline < total; ++timeline) {
    // Each pass plays start + 50 .. end - 50 plainly, then the 100 crossfade frames.
    float want;
    if (timeline < 10950) {
      want = expectedSample(timeline, 0, 16);
    } else {
      // A pass is 1000 frames, 100 of crossfade and 900 plain. Timeline 11050 gives inPass 100 and
      // frame 10050, just after the last faded-in frame; 11949 gives frame 10949, and 11950 starts
      // the next crossfade.
      const int32_t inPass = (timeline - 10950) % 1000;
      want = inPass < 100 ? crossfade(inPass) : expectedSample(10050 + inPass - 100, 0, 16);
    }
    // The blend is a rounded sum of two products, so the comparison allows a few units in the last
    // place instead of demanding equal bits.
    ASSERT_FLOAT_EQ(got[static_cast<size_t>(timeline)], want) << "timeline frame " << timeline;
  }
  EXPECT_EQ(handle->slot.get()->loopOffset.get(), 2000);
  EXPECT_EQ(handle->slot.get()->loopCount.get(), 2);
  EXPECT_DOUBLE_EQ(SampleStreamHandle::pitchOffset(handle), 0.25);
  stream->release(handle);
}

TEST_F(SampleStreamTest, SingleLoopWrapsOnceThenPlaysOn) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "once", 20000, 1));
  stream->setPlayRange(0, 20000, 0, false);
  // Mode 2 repeats the loop a single time, and without a crossfade the wrap is a plain jump.
  const StreamLoopPoints points{5000.0, 6000.0, 0, 2, 0.0};
  ASSERT_TRUE(stream->setLoop(&points, 0, 0));
  SampleStreamHandle* handle = stream->open();
  std::vector<float> got = playFrames(stream.stream, handle, 0, 8000);
  for (int32_t t = 0; t < 8000; ++t) {
    // Timeline 6000 jumps back to frame 5000. At timeline 7000 the voice meets the loop end again
    // and must run through it, so the shift stays 1000 up to the last frame.
    const int32_t frame = t < 6000 ? t : t - 1000;
    ASSERT_EQ(got[static_cast<size_t>(t)], expectedSample(frame, 0, 16)) << t;
  }
  EXPECT_EQ(handle->slot.get()->loopCount.get(), 1);
  stream->release(handle);
}

TEST_F(SampleStreamTest, CrossfadeLengthLimits) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "limits", 250000, 1));
  stream->setPlayRange(0, 250000, 0, false);
  struct Case {
    double start, end;
    int32_t fade, expected;
  };
  // Each case hits a different limit. Half the fade lies before the loop start, so it can be at
  // most twice the start: 0 for start 0, and 600 for start 300. A loop of 500 frames allows 500,
  // and the long loop stops at the cap of 49152.
  for (const Case& k : {Case{0.0, 1000.0, 1000, 0}, Case{100000.0, 200000.0, 60000, 49152},
                        Case{100000.0, 100500.0, 60000, 500}, Case{300.0, 2000.0, 1000, 600}}) {
    SCOPED_TRACE(k.start);
    const StreamLoopPoints points{k.start, k.end, k.fade, 1, 0.0};
    ASSERT_TRUE(stream->setLoop(&points, 0, 0));
    EXPECT_EQ(stream->loop(0)->crossfadeLength, k.expected);
    // A fade cut down to 0 must leave the loop itself working, just without a crossfade.
    EXPECT_TRUE(stream->loop(0)->enabled);
    EXPECT_EQ(stream->loop(0)->hasCrossfade(), k.expected > 0);
  }
}

TEST_F(SampleStreamTest, LoopBlocksAndReleaseBlock) {
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, makeWav(folder, "blocks", 300000, 1));
  stream->setPlayRange(0, 300000, 0, false);
  ASSERT_FALSE(stream->isPreloaded());
  // A loop of 1000 frames is held in RAM. A voice leaving it needs the frames after it at once, so
  // the release block starts where the crossfade would: 101000 - 50 = 100950.
  const StreamLoopPoints small{100000.0, 101000.0, 100, 1, 0.0};
  ASSERT_TRUE(stream->setLoop(&small, 0, 0));
  EXPECT_TRUE(stream->loop(0)->heldInRam);
  EXPECT_NE(stream->getReleaseBlock(), nullptr);
  EXPECT_EQ(stream->window(SampleStream::kReleaseWindow)->first, 100950);
  // A release loop on the same start needs no release block.
  const StreamLoopPoints same{100000.0, 120000.0, 0, 1, 0.0};
  ASSERT_TRUE(stream->setLoop(&same, 1, 0));
  EXPECT_EQ(stream->getReleaseBlock(), nullptr);
  // Passing null removes the release loop at index 1, so the next case has the sustain loop alone.
  ASSERT_TRUE(stream->setLoop(nullptr, 1, 0));
  // A loop of 70000 frames is not held in RAM, so a voice opened on it has to stream the loop as
  // well.
  const StreamLoopPoints big{100000.0, 170000.0, 0, 1, 0.0};
  ASSERT_TRUE(stream->setLoop(&big, 0, 0));
  EXPECT_FALSE(stream->loop(0)->heldInRam);
  SampleStreamHandle* handle = stream->open();
  EXPECT_TRUE(handle->slot.get()->loopStreaming.get());
  stream->release(handle);
  stream->fill(engine->slotAt(0));
}

TEST_F(SampleStreamTest, LeavingTheSustainLoopMovesAStreamedVoiceToANewSlot) {
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, makeWav(folder, "leave", 300000, 1));
  stream->setPlayRange(0, 300000, 0, false);
  const StreamLoopPoints sustain{50000.0, 51000.0, 100, 1, 0.0};
  ASSERT_TRUE(stream->setLoop(&sustain, 0, 0));
  SampleStreamHandle* handle = stream->open();
  ASSERT_NE(handle, nullptr);
  // Kept to compare with the handle's slot later, as leaving the loop swaps the slot behind an
  // unchanged handle.
  StreamSlot* first = handle->slot;
  // Timeline 51950 is sample frame 50950 after one wrap, exactly where the next crossfade would
  // begin. Leaving here means that every following frame must be the plain stored one.
  const int32_t t0 = 51000 + 1000 - 50;  // one loop pass played: position at start + 950
  std::vector<float> head = playFrames(stream.stream, handle, 0, t0);
  stream->leaveSustainLoop(handle);
  // On to the loop's end (timeline t0 + 50 is sample frame 51000), then past it.
  const int32_t t1 = t0 + 50 + 70000;
  bool ended = false;
  std::vector<float> tail = playFrames(stream.stream, handle, t0, t1 - 64 - 200, &ended);
  EXPECT_FALSE(ended);
  EXPECT_NE(handle->slot.get(), first);
  EXPECT_TRUE(first->released.get());
  for (int32_t t = t0; t < t1 - 64 - 200; ++t) {
    // The pass already played keeps the timeline 1000 ahead of the file after the loop is left,
    // for example timeline 52000 for frame 51000.
    const int32_t frame = t - 1000;  // one wrap
    ASSERT_EQ(tail[static_cast<size_t>(t - t0)], expectedSample(frame, 0, 16)) << "timeline " << t;
  }
  stream->release(handle);
  // The voice has used two slots, and both wait for the worker, so the whole table is searched for
  // released ones.
  for (int32_t i = 0; i < StreamingEngine::kSlotCount; ++i)
    if (engine->slotAt(i)->released) stream->fill(engine->slotAt(i));
  EXPECT_EQ(engine->getAllocatedSlots(), 0);
}

TEST_F(SampleStreamTest, PreloadedVoiceLeavesTheLoopInItsOwnSlot) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "leaveram", 20000, 1));
  stream->setPlayRange(0, 20000, 0, false);
  const StreamLoopPoints sustain{5000.0, 6000.0, 0, 1, 0.0};
  ASSERT_TRUE(stream->setLoop(&sustain, 0, 0));
  SampleStreamHandle* handle = stream->open();
  StreamSlot* slot = handle->slot;
  // Timeline 6500 is frame 5500 after one wrap, in the middle of the loop.
  std::vector<float> a = playFrames(stream.stream, handle, 0, 6500);
  stream->leaveSustainLoop(handle);
  std::vector<float> b = playFrames(stream.stream, handle, 6500, 9000);
  // The whole sample is in RAM, so nothing has to be fetched to go past the loop end, and the
  // voice keeps its slot.
  EXPECT_EQ(handle->slot.get(), slot);
  for (int32_t t = 6500; t < 9000; ++t) ASSERT_EQ(b[static_cast<size_t>(t - 6500)], expectedSample(t - 1000, 0, 16)) << t;
  stream->release(handle);
}

// Reverse play starts at the range's last frame and reaches file frame 0.
TEST_F(SampleStreamTest, ReverseLoopMarkerPlaysTheRangeBackwards) {
  for (int64_t frames : {int64_t{20000}, int64_t{3 * 44100}}) {
    SCOPED_TRACE(frames);
    ManualEngine engine(0.5);
    StreamRef stream(engine.engine, makeWav(folder, "rev" + std::to_string(frames), frames, 2));
    stream->setPlayRange(0, static_cast<int32_t>(frames), 0, false);
    // Mode 4 marks reverse play. Its start and end are both 0; the frames played come from the
    // play range.
    const StreamLoopPoints marker{0.0, 0.0, 0, 4, 0.0};
    ASSERT_TRUE(stream->setLoop(&marker, 0, 0));
    ASSERT_TRUE(stream->isReverse());
    const int32_t end = stream->getPlayEnd();
    SampleStreamHandle* handle = stream->open();
    ASSERT_NE(handle, nullptr);
    bool ended = false;
    // Stops one frame short, so that the last file frame to be played is requested alone below.
    std::vector<float> got = playFrames(stream.stream, handle, 0, end - 1, &ended);
    // File frame 0 on its own, as the last request of the voice.
    got.resize(static_cast<size_t>(end) * 2);
    EXPECT_TRUE(stream->read(handle, got.data() + static_cast<size_t>(end - 1) * 2, end - 1, 1));
    EXPECT_FALSE(engine->takeUnderrun());
    for (int32_t t = 0; t < end; ++t) {
      // Timeline 0 is file frame end - 1, and timeline end - 1 is file frame 0. The closing fade
      // follows the timeline, so it falls on the first frames of the file, and frame 0 is heard at
      // gain 1/64.
      const int32_t m = end - 1 - t;
      const float gain = t < end - 64 ? 1.0f : static_cast<float>(end - t) / 64.0f;
      for (int32_t c = 0; c < 2; ++c)
        ASSERT_EQ(got[static_cast<size_t>(t) * 2 + c], expectedSample(m, c, 16) * gain) << "timeline " << t;
    }
    std::vector<float> after(2 * kBlock);
    EXPECT_FALSE(stream->read(handle, after.data(), end, kBlock));
    stream->release(handle);
    if (engine->slotAt(0)->released) stream->fill(engine->slotAt(0));
    // A forward sustain loop switches back.
    const StreamLoopPoints forward{100.0, 1100.0, 0, 1, 0.0};
    ASSERT_TRUE(stream->setLoop(&forward, 0, 0));
    EXPECT_FALSE(stream->isReverse());
  }
}

TEST_F(SampleStreamTest, AnUnderrunEndsTheVoice) {
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, makeWav(folder, "underrun", 200000, 1));
  stream->setPlayRange(0, 200000, 0, false);
  SampleStreamHandle* handle = stream->open();
  ASSERT_NE(handle, nullptr);
  // The head window's end is exclusive: headEnd - 1 is the last frame available without a fill.
  const int32_t headEnd = stream->window(SampleStream::kHeadWindow)->end;
  std::vector<float> out(kBlock, -9.0f);
  // No fill has run: the frames past the head are missing.
  EXPECT_FALSE(stream->read(handle, out.data(), headEnd - 10, kBlock));
  EXPECT_EQ(out[9], expectedSample(headEnd - 1, 0, 16));
  EXPECT_TRUE(std::all_of(out.begin() + 10, out.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(engine->takeUnderrun());
  // Counted for the engine and for the voice's slot, once for the short read.
  EXPECT_EQ(engine->getUnderrunCount(), 1);
  StreamSlot* slot = handle->slot;
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->underruns.load(), 1);
  EXPECT_TRUE(stream->isAtEnd(handle));
  // Frame 0 is in the head, yet the voice stays ended. The refused read must not count as another
  // underrun.
  EXPECT_FALSE(stream->read(handle, out.data(), 0, kBlock));
  EXPECT_EQ(engine->getUnderrunCount(), 1);
  stream->release(handle);
  stream->fill(engine->slotAt(0));
}

TEST_F(SampleStreamTest, WorkerFillsOnlyWithinTheReadAhead) {
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, makeWav(folder, "lazy", 300000, 1));
  stream->setPlayRange(0, 300000, 0, false);
  SampleStreamHandle* handle = stream->open();
  StreamSlot* slot = handle->slot;
  const int32_t headEnd = stream->window(SampleStream::kHeadWindow)->end;
  // With a short read-ahead the head alone is far enough ahead of the voice.
  std::vector<float> out(kBlock);
  stream->read(handle, out.data(), 0, kBlock);
  const int32_t before = slot->writeIndex;
  // The voice has read up to frame 128 and the head reaches more than 1000 frames beyond that, so
  // the fill must leave the ring as it is.
  engine->setReadAheadFrames(1000);
  stream->fill(slot);
  EXPECT_EQ(slot->writeIndex.get(), before);
  engine->setReadAheadFrames(StreamingEngine::kDefaultBufferBytes);
  // The voice now stands 72 frames before the head's end, well inside the enlarged read-ahead. One
  // fill adds one block, which starts at headEnd so that no frame is skipped or repeated.
  stream->read(handle, out.data(), headEnd - 200, kBlock);
  stream->fill(slot);
  // The ring index wraps at kRingSize, so the expected value has to wrap too.
  EXPECT_EQ(slot->writeIndex.get(), (before + 1) % StreamSlot::kRingSize);
  EXPECT_EQ(slot->ringAt(before)->first, headEnd);
  stream->release(handle);
  stream->fill(slot);
}

// The slot's ring starts with a copy of the head window; once that block is given up
// the voice must end rather than read the freed frames.
TEST_F(SampleStreamTest, VoiceEndsWhenItsHeadBlockIsReplaced) {
  ManualEngine engine;
  StreamRef stream(engine.engine, makeWav(folder, "replace", 20000, 1));
  stream->setPlayRange(0, 20000, 0, false);
  SampleStreamHandle* kept = stream->open();
  stream->setPlayRange(0, 20000, 0, true);  // same block: voices play on
  std::vector<float> out(kBlock);
  EXPECT_TRUE(stream->read(kept, out.data(), 0, kBlock));
  // The new range starts at frame 100 and needs a different head block. The old voice was opened
  // on the previous one, so its next read must fail although its position lies inside the new
  // range.
  stream->setPlayRange(100, 15000, 0, false);
  EXPECT_FALSE(stream->read(kept, out.data(), kBlock, kBlock));
  EXPECT_TRUE(stream->isAtEnd(kept));
  stream->release(kept);
  SampleStreamHandle* fresh = stream->open();
  // Forward positions are file frames and do not count from the range's start, so a voice on the
  // range from 100 begins at 100.
  EXPECT_TRUE(stream->read(fresh, out.data(), 100, kBlock));
  EXPECT_EQ(out[0], expectedSample(100, 0, 16));
  stream->release(fresh);
}

namespace {

// What one unit's read leaves: its frames, its result and the slot's reading state.
struct UnitTrace {
  std::vector<float> frames;
  std::vector<double> state;
  // The sizes are compared first, which keeps memcmp within both buffers. Comparing bytes is
  // stricter than comparing floats: 0.0 and -0.0 count as different.
  bool operator==(const UnitTrace& o) const {
    return frames.size() == o.frames.size() && state == o.state &&
           std::memcmp(frames.data(), o.frames.data(), sizeof(float) * frames.size()) == 0;
  }
};

// The loop is set when its mode is not 0. playTo is rounded up to whole units: 20200 in units of
// 128 reads up to 20224.
struct DirectCase {
  const char* name;
  int64_t frames;
  int32_t channels, bits;
  StreamLoopPoints loop;  // mode 0: none
  int32_t leaveAt;        // timeline frame of the note-off (-1: none)
  int32_t playTo;
};

// One run of a case in units of `unit` frames, the worker filling between units.
std::vector<UnitTrace> traceUnits(const std::string& folder, const DirectCase& k, int32_t unit, uint64_t& direct) {
  // Each run has its own engine and stream, so two runs of a case start from the same state and
  // differ just in the path that read() takes.
  ManualEngine engine(1.0);
  StreamRef stream(engine.engine, makeWav(folder, k.name, k.frames, k.channels, k.bits));
  stream->setPlayRange(0, static_cast<int32_t>(k.frames), 0, false);
  if (k.loop.mode != 0) {
    // EXPECT is used because googletest's ASSERT macros return without a value and so cannot stand
    // in a function that returns one.
    EXPECT_TRUE(stream->setLoop(&k.loop, 0, 0));
  }
  SampleStreamHandle* handle = stream->open();
  EXPECT_NE(handle, nullptr);
  std::vector<UnitTrace> trace;
  if (!handle) return trace;
  const uint64_t before = stream->getDirectUnits();
  for (int32_t at = 0; at < k.playTo; at += unit) {
    pump(stream.stream, handle);
    // The loop is left before the unit that contains leaveAt is read. A note-off at 9000 takes
    // effect at 8960 in units of 128, and at 9000 in units of 100.
    if (k.leaveAt >= at && k.leaveAt < at + unit) stream->leaveSustainLoop(handle);
    UnitTrace t;
    t.frames.assign(size_t(unit) * size_t(k.channels), -9.0f);
    bool ok;
    {
      plat::sys::AudioBlockScope block;
      ok = stream->read(handle, t.frames.data(), at, unit);
    }
    // The slot is fetched again after every read, since leaving a loop can move the voice to
    // another one.
    const StreamSlot* s = handle->slot;
    // Flags, counters and positions are all stored as double, so one vector comparison covers the
    // whole state.
    t.state = {double(ok), s->pitchOffset, double(s->inCrossfade), double(s->loopCount), double(s->loopOffset),
               double(s->atEnd), double(s->looping), double(s->readIndex), double(s->currentLoop),
               double(s->playPosition), double(s->leaveLoop)};
    trace.push_back(std::move(t));
  }
  // The difference counts the units of this run that took the direct path.
  direct = stream->getDirectUnits() - before;
  stream->release(handle);
  for (int32_t i = 0; i < StreamingEngine::kSlotCount; ++i)
    if (engine->slotAt(i)->released) stream->fill(engine->slotAt(i));
  return trace;
}

}  // namespace

// A unit inside one block held in RAM (the preload, a held loop) skips the block search: every
// frame, result and slot field as through it, across loop crossfades, wraps, a single loop, the
// note-off that leaves a loop, streamed parts and the closing fade. (A loop-less sample that is
// wholly preloaded has a RAM path of its own already.)
TEST_F(SampleStreamTest, UnitsInsideOneRamBlockReadAsThroughTheBlockSearch) {
  // The crossfade24 note-off falls inside the fourth crossfade, timeline 8950 to 9049, for both
  // unit sizes. The heldloop one comes just after its fourth crossfade, which ends at 104049; the
  // voice then passes frame 101000 at timeline 105000 and goes on into the sample behind the loop.
  const DirectCase cases[] = {
      {"streamed", 300000, 2, 16, {}, -1, 60000},
      {"crossfade24", 20000, 2, 24, {5000.0, 6000.0, 100, 1, 0.25}, 9000, 20200},
      {"single", 20000, 1, 16, {5000.0, 6000.0, 0, 2, 0.0}, -1, 20200},
      {"heldloop", 300000, 1, 16, {100000.0, 101000.0, 100, 1, 0.5}, 104100, 106000},
  };
  for (const DirectCase& k : cases) {
    // Two unit sizes put the crossfades and wraps at different places within a unit.
    for (const int32_t unit : {128, 100}) {
      SCOPED_TRACE(std::string(k.name) + " unit " + std::to_string(unit));
      uint64_t direct = 0, none = 0;
      // The switch is static and applies to every stream, so it must be turned off again before
      // the second run, and before any later test.
      SampleStream::forceBlockPath(true);
      const std::vector<UnitTrace> blocks = traceUnits(folder, k, unit, none);
      SampleStream::forceBlockPath(false);
      const std::vector<UnitTrace> straight = traceUnits(folder, k, unit, direct);
      ASSERT_EQ(blocks.size(), straight.size());
      for (size_t u = 0; u < blocks.size(); ++u) ASSERT_TRUE(blocks[u] == straight[u]) << "unit " << u;
      // These two checks give the comparison its meaning: the forced run took no direct unit, and
      // the other run took at least one. Otherwise both traces could come from the same path and
      // match trivially.
      EXPECT_EQ(none, 0u);
      EXPECT_GT(direct, 0u);
      
    }
  }
}
