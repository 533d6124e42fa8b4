// SamplerVoice: the block entry, release, stopping for stealing, finishing and freeing.
#include <algorithm>
#include <atomic>

#include "engine/model/Zone.h"
#include "engine/stream/SampleStream.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/SamplerVoice.h"
#include "engine/voice/VoiceGroupList.h"
#include "platform/system/Sync.h"

void SamplerVoice::render(float** inputs, float** outputs, int32_t frames, int32_t offset) noexcept {
  (void)inputs;
  float* buses[kMaxChannels];
  if (!beginRender(outputs, offset, buses)) return;
  if (renderer) {
    renderer(*this, buses, frames);
  } else {
    // No render function serves this zone: the voice ends silently.
    finish();
  }
  endRender(frames);
}

bool SamplerVoice::beginRender(float** outputs, int32_t offset, float** buses) noexcept {
  // The call's one read-modify-write, sequentially consistent: a freeing thread that reads the
  // busy bit clear after this has been made knows no render is inside. Everything else the
  // call writes of the flags is a plain store (only the audio thread writes them).
  const int32_t f = flags.fetch_or(kInRender | kRendered) | kInRender | kRendered;
  if (state != kPlaying || !zone || !streamHandle) {
    finish();
    storeFlags(flags.load(std::memory_order_relaxed) & ~kInRender);
    return false;
  }
  engine->markSounding(channel);
  firstCall = (f & kFirstBlock) != 0;
  if (f & kFirstBlock) {
    storeFlags(f & ~kFirstBlock);
    if ((f & kAmpEnvelope) && !(f & kRawPlay)) ampEnvelope.start(0);
  }
  if ((f & kDeferredRelease) && !(renderTable && renderTable->handlesRelease)) {
    clearFlags(kDeferredRelease);
    // A stolen voice already has its fast release.
    if (!(f & kStopRequested)) ampEnvelope.release(false);
    // The levels follow a release shorter than the smoothing time.
    const double t = std::min(ampEnvelope.remainingTime(), double(engine->smoothTime));
    smoothCoeff = static_cast<float>(1.0 / (t * engine->sampleRate));
  }
  const int32_t outputCount = engine->blockBusCount();
  for (int32_t i = 0; i < kMaxChannels; ++i)
    buses[i] = outLeft ? ((i & 1) ? outRight : outLeft) + offset : (outputs ? outputs[outputBus[i] % outputCount] : nullptr);
  // The outputs that receive audio: the sample's channels, mono data counting as two (it is
  // written to both buses); a private bus lands on outputs 0 and 1.
  const int32_t marked = channelCount > 2 && !outLeft ? std::min(channelCount, kMaxChannels) : 2;
  for (int32_t c = 0; c < marked; ++c) {
    const int32_t bus = outLeft ? c : outputBus[c] % outputCount;
    if (bus < SamplerEngine::kMaxOutputs) engine->outputUsed[bus] = 1;
  }
  level = 0.0;
  blockOffset = offset;
  return true;
}

void SamplerVoice::endRender(int32_t frames) noexcept {
  framesRendered += frames;
  antiDenormal = -antiDenormal;
  // Release: a thread that sees the busy bit clear sees every write of the call.
  storeFlags(flags.load(std::memory_order_relaxed) & ~kInRender);
}

bool SamplerVoice::release(double velocityValue) noexcept {
  if (!zone) return false;
  releaseVelocity = velocityValue;
  const bool dca = zone->dcaEnvActive != 0;
  if (loopMode == ZoneLoop::OneShot || (loopMode == ZoneLoop::Reverse && !dca)) return true;
  releaseVelocitySource = curve(velocityValue, zone->sourceShapeFunction[kShapeVelocityOff],
                                zone->sourceShapeOffsetRange[kShapeVelocityOff].offset,
                                zone->sourceShapeOffsetRange[kShapeVelocityOff].range, nullptr);
  if (!dca) ampEnvelope.release(true);
  if (flags.load() & kStopRequested) return true;
  if (!(flags.load() & kRawPlay)) filterEnvelope.release(false);
  if (dca) flags.fetch_or(kAmpEnvelope | kDeferredRelease);
  if (loopMode != ZoneLoop::Reverse && stream) stream->leaveSustainLoop(streamHandle);
  smoothCoeff = static_cast<float>(1.0 / (0.005 * engine->sampleRate));
  return true;
}

bool SamplerVoice::stopForStealing() noexcept {
  if (flags.load() & kStopRequested) return true;
  flags.fetch_or(kStopRequested);
  if (flags.load() & kRendered) {
    flags.fetch_or(kDeferredRelease | kAmpEnvelope);
    ampEnvelope.release(true);
  } else {
    // Never heard: it ends without a fade.
    state = kFinished;
    flags.fetch_and(~kStopRequested);
  }
  if (engine) engine->forgetStolenNote(this);
  return true;
}

void SamplerVoice::giveBackStream() noexcept {
  if (stream && streamHandle) stream->release(streamHandle);
  streamHandle = nullptr;
}

void SamplerVoice::unregister() noexcept {
  if (voiceGroupList && voiceGroupNode) voiceGroupList->unregisterVoice(voiceGroupNode);
  voiceGroupList = nullptr;
  voiceGroupNode = nullptr;
}

void SamplerVoice::finish() noexcept {
  flags.fetch_and(~(kRendered | kStopRequested));
  state = kFinished;
  giveBackStream();
  stream = nullptr;
  unregister();
}

void SamplerVoice::waitAndFree() noexcept {
  const int64_t until = plat::sys::steadyMilliseconds() + kWaitLimitMs;
  while ((flags.load() & kInRender) && plat::sys::steadyMilliseconds() < until) plat::sys::sleepMilliseconds(kWaitStepMs);
  giveBackStream();
  unregister();
  if (zone) {
    stream = nullptr;
    if (countedKey >= 0) std::atomic_ref<int32_t>(zone->keyVoiceCounts[countedKey]).fetch_sub(1);
    countedKey = -1;
    if (engine)
      engine->giveBackZone(zone);
    else
      zone->decrementRefCount();
    zone = nullptr;
  }
}
