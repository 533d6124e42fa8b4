// The two hand-overs between the editor's thread and the audio thread: the note queue, which
// loses no event that it accepted while blocks drain it, and the preview, whose buffers are
// started, replaced and stopped while blocks mix them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/voice/SamplerEngine.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

using instrument_fixture::Instrument;

// Blocks on their own thread, as the host's audio thread runs them, until stopped or until
// kMaxBlocks (each block asks the fake host for the process level, which it records).
constexpr int32_t kMaxBlocks = 100000;

struct AudioThread {
  explicit AudioThread(AEffect* effect) : effect(effect), buffers(static_cast<size_t>(effect->numOutputs)) {
    for (auto& b : buffers) {
      b.assign(64, 0.0f);
      channels.push_back(b.data());
    }
    worker = std::thread([this] {
      while (!stop.load() && blocks.load() < kMaxBlocks) {
        this->effect->processReplacing(this->effect, nullptr, channels.data(), 64);
        blocks.fetch_add(1);
      }
    });
  }
  ~AudioThread() {
    stop.store(true);
    worker.join();
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  AEffect* effect;
  std::vector<std::vector<float>> buffers;
  std::vector<float*> channels;
  std::atomic<bool> stop{false};
  std::atomic<int32_t> blocks{0};
  std::thread worker;
};

TEST(ConcurrentInstrument, TheNoteQueueLosesNothingItAccepted) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  SamplerInstrument& in = *one.instrument;
  int32_t accepted = 0;
  int32_t lastValue = -1;
  {
    AudioThread audio(one.effect);
    // A full queue refuses; the blocks drain it while more arrive.
    for (int32_t i = 0; accepted < 3000 && audio.blocks.load() < kMaxBlocks; ++i) {
      const int32_t value = i % 128;
      if (in.queueController(4, 30, value)) {
        ++accepted;
        lastValue = value;
      } else {
        std::this_thread::yield();
      }
    }
    // Every accepted event is drained by the blocks that follow.
    while (in.queuedEvents() > 0 && audio.blocks.load() < kMaxBlocks) std::this_thread::yield();
  }
  EXPECT_EQ(accepted, 3000);
  EXPECT_EQ(in.queuedEvents(), 0);
  EXPECT_EQ(in.getEngine()->controllerValues[4][30], lastValue);
}

TEST(ConcurrentInstrument, PreviewsChangeWhileBlocksMixThem) {
  Instrument one;
  one.host.calls.reserve(one.host.calls.size() + kMaxBlocks + 1024);
  SamplerInstrument& in = *one.instrument;
  std::vector<float> mono(512, 0.25f);
  std::vector<float> stereo(1024, -0.5f);
  {
    AudioThread audio(one.effect);
    for (int32_t i = 0; i < 400; ++i) {
      if (i % 3 == 0) {
        ASSERT_TRUE(in.previewBuffer(mono.data(), 1, 0, 0, 512, 1.0f, true));
      } else if (i % 3 == 1) {
        ASSERT_TRUE(in.previewBuffer(stereo.data(), 2, 10, 100, 512, 0.5f, i % 2 == 0));
      }
      if (i % 5 == 0) in.stopPreview();
      if (i % 7 == 0) {
        ASSERT_TRUE(in.allocatePreviewBuffer(256));
        in.startPreview(1, 0, 0, 256);
      }
      if (i % 11 == 0) in.releaseOwnedPreview();
      const int32_t seen = audio.blocks.load();
      while (audio.blocks.load() < seen + 1 && seen < kMaxBlocks) std::this_thread::yield();
    }
    in.stopPreview();
  }
  // Whatever played last, the mix only ever held the buffers' own values.
  one.host.processBlock(one.effect, 64);
  EXPECT_FLOAT_EQ(one.host.output(0, 0), 0.0f);
}

}  // namespace
