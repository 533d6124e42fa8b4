// SamplerEngine: construction, buffers, options, the request hand-over and the block loop.
#include "engine/voice/SamplerEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/dsp/PitchTables.h"
#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/system/FloatMath.h"
#include "platform/system/Sync.h"

namespace {
constexpr int32_t kAuxAndPartBlocks = 40;
constexpr int32_t kRequestWaitMs = 2000;
constexpr uint64_t cacheLines(uint64_t bytes) { return (bytes + 63) / 64 * 64; }
}  // namespace

SamplerEngine::SamplerEngine(EngineHost* host, SampleManager* manager, const AEffect* pins, int32_t voiceCount)
    : MidiProcessor(pins, 0), host(host), sampleManager(manager) {
  static EngineHost defaultHost;
  if (!this->host) this->host = &defaultHost;
  sampleRate = this->host->sampleRate();
  inverseSampleRate = 1.0 / sampleRate;
  halfPiOverRate = 1.570796327 / sampleRate;
  stealMode = 1;
  // A repeated key starts a second voice; its note-off releases one of them.
  keyOverlap = 1;
  if (voiceCount > 0) {
    voiceStore.bytes = voiceSlotBytes() * static_cast<uint64_t>(voiceCount);
    voiceStore.memory = static_cast<uint8_t*>(EngineMemoryPool::pool().reserveBytes(voiceStore.bytes));
    voiceStore.slots = voiceStore.memory ? voiceCount : 0;
  }
  const int32_t warm = std::min(voiceStore.slots, kWarmVoices);
  for (int32_t i = 0; i < warm; ++i) addVoice(placeVoice());
  reserveVoices(voiceStore.slots - warm);
  for (int32_t p = 0; p < kParts; ++p) {
    parts[p] = new SamplerPart(static_cast<int16_t>(p), static_cast<int16_t>(p), manager);
    for (auto& entry : partsByChannel[p]) entry = -1;
    lastKey[p] = 36;
    currentKeySwitch[p].store(0);
    programOwnerPart[p].store(p);
    for (auto& entry : keySwitchTable[p]) entry.store(0, std::memory_order_relaxed);
    channelVolumes[p] = 1.0;
    sustainEnabled[p] = sostenutoEnabled[p] = softPedalEnabled[p] = 1;
  }
  for (int32_t p = 0; p < kParts; ++p) bindPart(p, this->host->partProgram(p), true);
  rebuildChannelMap();
  softPedalFactor = 0.85;
  voiceLimit = kVoiceLimit;
  for (auto& alias : controllerAlias) alias = -1;
  setSampleRateAndBlockSize(sampleRate, this->host->blockSize());
}

SamplerEngine::~SamplerEngine() {
  suspended.store(true, std::memory_order_release);
  freeAllVoices();
  destroyVoices();
  collectReleasedZones();
  for (SamplerPart*& part : parts) {
    part->clearMaps();
    part->release();
    part = nullptr;
  }
  freeBuffers();
}

uint64_t SamplerEngine::voiceSlotBytes() noexcept {
  static_assert(alignof(SamplerVoice) <= 64);
  return cacheLines(sizeof(SamplerVoice)) + cacheLines(SamplerVoice::sampleBufferFloats() * sizeof(float));
}

// The store's next voice, its sample buffer behind it; the store's memory is zeros until written,
// so neither is cleared, and a voice that plays a mono sample touches only the pages it reads.
SamplerVoice* SamplerEngine::placeVoice() noexcept {
  if (voiceStore.made >= voiceStore.slots) return nullptr;
  uint8_t* slot = voiceStore.memory + voiceSlotBytes() * static_cast<uint64_t>(voiceStore.made++);
  auto* samples = reinterpret_cast<float*>(slot + cacheLines(sizeof(SamplerVoice)));
  auto* voice = new (slot) SamplerVoice(this, samples);
  voice->setBlockSize(blockSize);
  voice->setRenderTable(renderTable);
  return voice;
}

VoiceBase* SamplerEngine::makeVoice() noexcept { return placeVoice(); }

void SamplerEngine::destroyVoices() noexcept {
  while (activeHead) freeVoice(activeHead);
  while (freeHead) {
    VoiceBase* voice = freeHead;
    freeHead = voice->next;
    static_cast<SamplerVoice*>(voice)->~SamplerVoice();
  }
  EngineMemoryPool::pool().releaseReserved(voiceStore.memory, voiceStore.bytes);
  voiceStore = VoiceStore();
}

float SamplerEngine::pitchToRatio(float octaves) noexcept { return PitchTables::get().pitchToRatio(octaves); }

// ---- Life cycle and buffers ----------------------------------------------------------

void SamplerEngine::suspend() noexcept {
  suspended.store(true, std::memory_order_release);
  // No block runs from here on, so what the audio thread has not taken yet is carried out now.
  drainRequests();
}

void SamplerEngine::resume() noexcept {
  if (pendingBuffers) {
    pendingBuffers = false;
    setSampleRateAndBlockSize(pendingRate, pendingBlockSize);
  }
  suspended.store(false, std::memory_order_release);
}

void SamplerEngine::setSampleRateAndBlockSize(double rate, int32_t n) noexcept {
  if (n <= 0) n = kDefaultBlockSize;
  if (rate <= 0.0) rate = sampleRate;
  if (!isSuspended()) {
    // A block may be running in the buffers: they are remade at the next resume.
    pendingRate = rate;
    pendingBlockSize = n;
    pendingBuffers = true;
    return;
  }
  sampleRate = rate;
  blockSize = n;
  inverseSampleRate = 1.0 / rate;
  halfPiOverRate = 1.570796327 / rate;
  allocateBuffers(n);
  for (VoiceBase* v = activeHead; v; v = v->next) {
    auto* voice = static_cast<SamplerVoice*>(v);
    voice->setBlockSize(n);
    voice->lfo1.setSampleRateOnly(rate);
    voice->lfo2.setSampleRateOnly(rate);
    voice->ampEnvelope.sampleRate = rate;
    voice->filterEnvelope.sampleRate = rate;
  }
  for (VoiceBase* v = freeHead; v; v = v->next) static_cast<SamplerVoice*>(v)->setBlockSize(n);
}

void SamplerEngine::freeBuffers() noexcept {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  if (mainBuffer) pool.freeFloats(mainBuffer);
  if (sendBuffer) pool.freeFloats(sendBuffer);
  if (speedBuffer) pool.freeFloats(speedBuffer);
  if (held.rows) pool.freeFloats(held.rows);
  mainBuffer = sendBuffer = speedBuffer = held.rows = nullptr;
  held.count = 0;
  std::fill(std::begin(sendBuffers), std::end(sendBuffers), nullptr);
  env1Buffer = env2Buffer = env2Idle = env1Idle = stepBuffer = modBuffer = nullptr;
  std::fill(std::begin(auxBuffers), std::end(auxBuffers), nullptr);
  std::fill(std::begin(partFxBuffers), std::end(partFxBuffers), nullptr);
  std::fill(std::begin(renderBuffers), std::end(renderBuffers), nullptr);
  std::fill(std::begin(renderTargets), std::end(renderTargets), nullptr);
}

void SamplerEngine::allocateBuffers(int32_t n) noexcept {
  const bool hadSpeedBuffer = speedBuffer != nullptr;
  freeBuffers();
  std::fill(std::begin(outputUsed), std::end(outputUsed), 0);
  mainBuffer = EngineMemoryPool::pool().allocateFloats(static_cast<uint64_t>(kMainBlocks) * n);
  if (!mainBuffer) return;
  std::fill_n(mainBuffer, static_cast<size_t>(kMainBlocks) * n, 0.0f);
  auto block = [&](int32_t i) { return mainBuffer + static_cast<size_t>(i) * n; };
  env1Buffer = block(0);
  env2Buffer = block(1);
  env2Idle = block(2);
  env1Idle = block(3);
  stepBuffer = block(4);
  modBuffer = block(5);
  for (int32_t i = 0; i < 8; ++i) auxBuffers[i] = block(8 + i);
  for (int32_t i = 0; i < 2 * kParts; ++i) partFxBuffers[i] = block(16 + i);
  std::fill_n(env2Idle, n, 1.0f);
  held.rows = EngineMemoryPool::pool().allocateFloats(static_cast<uint64_t>(HeldVoices::kRows) * n);
  if (held.rows) std::fill_n(held.rows, static_cast<size_t>(HeldVoices::kRows) * n, 0.0f);
  // Made with the others rather than at first use: the first use is on the audio thread.
  sendBuffer = EngineMemoryPool::pool().allocateFloats(static_cast<uint64_t>(kSendBlocks) * n);
  if (sendBuffer) {
    std::fill_n(sendBuffer, static_cast<size_t>(kSendBlocks) * n, 0.0f);
    for (int32_t k = 0; k < kSendBlocks; ++k) sendBuffers[k] = sendBuffer + static_cast<size_t>(k) * n;
  }
  if (hadSpeedBuffer) makeSpeedBuffer();
}

void SamplerEngine::makeSpeedBuffer() noexcept {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  if (speedBuffer) pool.freeFloats(speedBuffer);
  const int32_t outputs = outputTotal();
  // One frame more per channel: the stretch reads the sample after the last rendered one.
  const int32_t stride = blockSize + 1;
  speedBuffer = pool.allocateFloats(static_cast<uint64_t>(outputs) * stride);
  for (int32_t i = 0; i < kMaxOutputs; ++i) {
    renderBuffers[i] = speedBuffer && i < outputs ? speedBuffer + static_cast<size_t>(i) * stride : nullptr;
    renderTargets[i] = renderBuffers[i] ? renderBuffers[i] + 1 : nullptr;
  }
  if (speedBuffer) std::fill_n(speedBuffer, static_cast<size_t>(outputs) * stride, 0.0f);
}

int32_t SamplerEngine::outputTotal() const noexcept { return std::clamp(host->outputCount(), 1, kMaxOutputs); }

float* SamplerEngine::partFxBuffer(int32_t index, bool clear) noexcept {
  if (index < 0 || index >= 2 * kParts || !partFxBuffers[index]) return nullptr;
  if (clear) std::fill_n(partFxBuffers[index], blockSize, 0.0f);
  return partFxBuffers[index];
}

float* SamplerEngine::auxBuffer(int32_t index, bool clear) noexcept {
  if (index < 0 || index >= 8 || !auxBuffers[index]) return nullptr;
  if (clear) std::fill_n(auxBuffers[index], blockSize, 0.0f);
  return auxBuffers[index];
}

float* SamplerEngine::partSendBuffer(int32_t slot, int32_t send, bool clear) noexcept {
  if (slot < 0 || slot >= kParts || send < 0 || send > 3) return nullptr;
  float* left = sendBuffers[8 * slot + 2 * send];
  if (left && clear) std::fill_n(left, 2 * static_cast<size_t>(blockSize), 0.0f);
  return left;
}

void SamplerEngine::renderWholeBlock(VoiceBase* voice, float** inputs, float** outputs, int32_t frames) noexcept {
  // Every voice of the engine is a SamplerVoice.
  if (renderTable && renderTable->hold && renderTable->hold(*static_cast<SamplerVoice*>(voice), outputs, frames)) return;
  renderHeldVoices();
  voice->render(inputs, outputs, frames, 0);
}

void SamplerEngine::beginVoiceBlock() noexcept {
  readings.tempo = host->tempo();
  readings.masterVolume = host->masterVolume();
  readings.busCount = busCount();
  soundingChannels = 0;
  inVoiceBlock = true;
}

void SamplerEngine::endVoiceBlock() noexcept {
  inVoiceBlock = false;
  for (uint64_t left = soundingChannels; left; left &= left - 1) host->channelSounding(__builtin_ctzll(left));
  soundingChannels = 0;
}

void SamplerEngine::markSounding(int32_t channel) noexcept {
  if (inVoiceBlock && channel >= 0 && channel < 64) soundingChannels |= uint64_t{1} << channel;
  else host->channelSounding(channel);
}

void SamplerEngine::renderHeldVoices() noexcept {
  if (held.count > 0 && renderTable && renderTable->renderHeld) renderTable->renderHeld(*this);
}

void SamplerEngine::setRenderTable(const RenderTable* table) noexcept {
  renderTable = table;
  for (VoiceBase* v = activeHead; v; v = v->next) static_cast<SamplerVoice*>(v)->setRenderTable(table);
  for (VoiceBase* v = freeHead; v; v = v->next) static_cast<SamplerVoice*>(v)->setRenderTable(table);
}

VoiceGroupList* SamplerEngine::createVoiceGroup(int32_t limit) {
  auto* list = new VoiceGroupList(&nodePool, limit);
  list->stealMode = 1;
  return list;
}

// ---- Options ----------------------------------------------------------------------------

void SamplerEngine::setQuality(double x) noexcept {
  qualityOption = x;
  if (x < 0.05) x = 0.05;
  if (x >= 0.95) x = 1.0;
  // The stretch buffers are made here, never on the audio thread.
  if (x < 1.0 && !speedBuffer && isSuspended()) makeSpeedBuffer();
  // The effects take their new rate here, as the racks' one writer: on the audio thread a new
  // rate would resize delay lines (an allocation) beside the editor's own rack changes. The
  // block that takes up the speed is silent, so the two never play apart. During an export the
  // effects keep the full rate; takeUpExport gives them this one when it ends.
  if (x != requestedSpeed.get() && !exportApplied.get()) host->setEffectSampleRate(sampleRate * x);
  requestedInverseSpeed = 1.0 / x;
  requestedSpeed = x;
}

bool SamplerEngine::takeUpExport() noexcept {
  const bool wanted = exportWanted.get();
  if (wanted == exportApplied.get()) return false;
  // The rate first: a block that still renders at the old speed beside it is the silent one
  // that takes up the new speed.
  host->setEffectSampleRate(wanted ? sampleRate : sampleRate * requestedSpeed.get());
  exportApplied = wanted;
  return true;
}

double SamplerEngine::effectRate() const noexcept {
  return exportApplied.get() ? sampleRate : sampleRate * requestedSpeed.get();
}

void SamplerEngine::setResamplingQuality(int32_t q) noexcept {
  requestAllNotesOff();
  if (q < -1 || q > 4) return;
  quality = q;
  // Quality -1 still interpolates between two frames, so it keeps two guard frames.
  guardFrames = q <= 1 ? 2 : 3;
  if (q == 0) guardFrames = 1;
}

// ---- Requests from the user-interface thread ---------------------------------------

uint32_t SamplerEngine::submit(const Request& request) noexcept {
  if (isSuspended()) {
    carryOut(request);
    return requestsDone.load(std::memory_order_acquire);
  }
  const uint32_t ticket = requestsSubmitted.fetch_add(1, std::memory_order_acq_rel) + 1;
  const int64_t until = plat::sys::steadyMilliseconds() + kRequestWaitMs;
  while (!requests.push(request)) {
    // The audio thread takes requests every block; a ring that stays full means no block runs.
    // Suspended, the request is carried out here; otherwise it is dropped rather than carried
    // out beside a block that may still start. Inside a block the consumer may be this very
    // thread, so it never waits there.
    if (isSuspended() || plat::sys::inAudioBlock() || plat::sys::steadyMilliseconds() >= until) {
      if (isSuspended()) carryOut(request);
      requestsDone.fetch_add(1, std::memory_order_acq_rel);
      return ticket;
    }
    plat::sys::sleepMilliseconds(1);
  }
  return ticket;
}

void SamplerEngine::carryOut(const Request& request) noexcept {
  switch (request.kind) {
    case Request::kStopAllVoices:
      freeAllVoices();
      allNotesOff();
      break;
    case Request::kAllNotesOff:
      allNotesOff();
      break;
    case Request::kChannelMap:
      allNotesOff();
      rebuildChannelMap();
      break;
    default:
      break;
  }
}

void SamplerEngine::drainRequests() noexcept {
  Request request;
  while (requests.pop(request)) {
    carryOut(request);
    requestsDone.fetch_add(1, std::memory_order_acq_rel);
  }
}

void SamplerEngine::stopAllVoices() noexcept {
  const uint32_t ticket = submit(Request{Request::kStopAllVoices});
  // The caller may rely on every voice being gone when this returns; inside a block the next
  // block stops them, since the audio thread cannot wait for itself.
  const int64_t until = plat::sys::steadyMilliseconds() + kRequestWaitMs;
  while (!isSuspended() && !plat::sys::inAudioBlock() && static_cast<int32_t>(requestsDone.load(std::memory_order_acquire) - ticket) < 0 &&
         plat::sys::steadyMilliseconds() < until)
    plat::sys::sleepMilliseconds(SamplerVoice::kWaitStepMs);
}

void SamplerEngine::requestAllNotesOff() noexcept { submit(Request{Request::kAllNotesOff}); }

// The count goes up after the zone's new values are stored, and the flag after the count, so a
// block that sees either sees the values.
void SamplerEngine::retuneVoicesOfZone(Zone* zone) noexcept {
  if (!zone) return;
  zone->pitchEdits.fetch_add(1, std::memory_order_release);
  zoneEditsPending.store(true, std::memory_order_release);
}

void SamplerEngine::refilterVoicesOfZone(Zone* zone) noexcept {
  if (!zone) return;
  zone->filterEdits.fetch_add(1, std::memory_order_release);
  zoneEditsPending.store(true, std::memory_order_release);
}

void SamplerEngine::takeUpZoneEdits() noexcept {
  if (!zoneEditsPending.exchange(false, std::memory_order_acq_rel)) return;
  for (VoiceBase* v = activeHead; v; v = v->next) {
    auto* voice = static_cast<SamplerVoice*>(v);
    if (voice->state != VoiceBase::kPlaying || !voice->zone) continue;
    const uint32_t pitch = voice->zone->pitchEdits.load(std::memory_order_acquire);
    const uint32_t filter = voice->zone->filterEdits.load(std::memory_order_acquire);
    if (pitch != voice->seenPitchEdits) {
      voice->seenPitchEdits = pitch;
      voice->updatePitch();
    }
    if (filter != voice->seenFilterEdits) {
      voice->seenFilterEdits = filter;
      voice->updateFilter();
    }
  }
}

void SamplerEngine::freeAllVoices() noexcept {
  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state != VoiceBase::kFree) freeVoice(voice);
    voice = following;
  }
}

void SamplerEngine::giveBackZone(Zone* zone) noexcept {
  if (releasedZones.push(zone)) return;
  // A full ring: the instrument's idle has not run for thousands of notes. Never the last
  // reference here, which would delete the zone on the audio thread.
  if (zone->getRefCount() > 1) zone->decrementRefCount();
}

int32_t SamplerEngine::collectReleasedZones() noexcept {
  int32_t n = 0;
  Zone* zone = nullptr;
  while (releasedZones.pop(zone)) {
    zone->decrementRefCount();
    ++n;
  }
  return n;
}

void SamplerEngine::reset() noexcept {
  sampleClock = 1000;
  allNotesOff();
  if (auxBuffers[0]) std::fill_n(auxBuffers[0], static_cast<size_t>(kAuxAndPartBlocks) * blockSize, 0.0f);
  if (sendBuffer) std::fill_n(sendBuffer, static_cast<size_t>(kSendBlocks) * blockSize, 0.0f);
}

// ---- The block loop ---------------------------------------------------------------------

void SamplerEngine::processEvents(VstEvents* events) noexcept {
  // A block begins with its events: what the user-interface thread asked for comes first.
  if (!isSuspended()) {
    drainRequests();
    takeUpZoneEdits();
  }
  MidiProcessor::processEvents(events);
}

void SamplerEngine::process(float** inputs, float** outputs, int32_t frames) noexcept {
  if (isSuspended() || frames <= 0) return;
  // Denormal results flush to zero for the whole block; the host's own setting comes back after.
  ScopedDenormalGuard denormals;
  drainRequests();
  takeUpZoneEdits();
  // A host block longer than the buffers is rendered in pieces of the block size.
  for (int32_t done = 0; done < frames;) {
    const int32_t n = std::min(frames - done, blockSize);
    float* in[kMaxOutputs];
    float* out[kMaxOutputs];
    const int32_t count = outputTotal();
    for (int32_t i = 0; i < kMaxOutputs; ++i) {
      in[i] = inputs && i < (pins ? pins->numInputs : 0) && inputs[i] ? inputs[i] + done : nullptr;
      out[i] = outputs && i < count && outputs[i] ? outputs[i] + done : nullptr;
    }
    renderBlock(in, out, n);
    done += n;
  }
  blocksRendered.fetch_add(1, std::memory_order_acq_rel);
}

void SamplerEngine::renderBlock(float** inputs, float** outputs, int32_t frames) noexcept {
  const int32_t n = outputTotal();
  if (speed != requestedSpeed.get()) {
    speed = requestedSpeed;
    inverseSpeed = requestedInverseSpeed;
    if (speed < 1.0)
      for (int32_t i = 0; i < n; ++i)
        if (renderBuffers[i]) renderBuffers[i][0] = 0.0f;
  }
  if (processLevel == 4) {
    // Offline: the host waits for us, so the worker gets the time to fill every voice.
    StreamingEngine* streaming = sampleManager ? sampleManager->getStreamingEngine() : nullptr;
    if (streaming) streaming->waitUntilFilled(1 + static_cast<int32_t>(std::trunc(1000.0 * frames / sampleRate)));
  }
  // A full-quality export starts and ends within blocks, but a new effect rate resizes delay
  // lines and rewrites the racks the editor also writes, so the idle pass applies it
  // (takeUpExport). Until then the export renders at the quality the effects run at.
  exportWanted = processLevel == 4 && host->fullQualityExport();
  if (exportApplied.get()) speed = inverseSpeed = 1.0;
  if (speed != appliedSpeed) {
    // One silent block takes up a new speed, whose effect rate was set off the audio thread.
    appliedSpeed = speed;
    return;
  }
  const bool inserts = host->insertEffectsOn();
  const bool sends = host->sendEffectsOn();
  const bool globals = host->globalEffectsOn();
  if ((inserts || globals) && auxBuffers[0])
    std::fill_n(auxBuffers[0], static_cast<size_t>(kAuxAndPartBlocks) * blockSize, 0.0f);
  if (sends && sendBuffer) std::fill_n(sendBuffer, static_cast<size_t>(kSendBlocks) * blockSize, 0.0f);
  int32_t rendered = frames;
  if (speed < 1.0 && speedBuffer) rendered = static_cast<int32_t>(std::trunc(frames * speed));
  const bool reduced = speed < 1.0 && speedBuffer && rendered > 4 && rendered < frames - 4;
  auto effects = [&](float** targets, int32_t count) {
    if (!inserts && !globals) return;
    runPartEffects(targets, count, inserts, sends);
    if (globals) runGlobalEffects(targets, count);
  };
  if (!reduced) {
    beginVoiceBlock();
    MidiProcessor::process(inputs, outputs, frames);
    endVoiceBlock();
    effects(outputs, frames);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    std::fill_n(renderTargets[i], rendered, 0.0f);
    outputUsed[i] = 0;
  }
  const double k = static_cast<double>(rendered) / frames;
  stepScale = 1.0 / k;
  for (VoiceBase* v = activeHead; v; v = v->next) {
    if (v->state != VoiceBase::kPlaying) continue;
    if (v->startOffset > 0) v->startOffset = static_cast<int32_t>(std::trunc(k * v->startOffset));
    if (v->stopOffset > 0) v->stopOffset = static_cast<int32_t>(std::trunc(k * v->stopOffset));
  }
  beginVoiceBlock();
  MidiProcessor::process(inputs, renderTargets, rendered);
  endVoiceBlock();
  effects(renderTargets, rendered);
  stepScale = 1.0;
  stretch(outputs, frames, rendered);
}

void SamplerEngine::stretch(float** outputs, int32_t frames, int32_t rendered) noexcept {
  const double k = static_cast<double>(rendered) / frames;
  const int32_t n = outputTotal();
  for (int32_t c = 0; c < n; ++c) {
    float* b = renderBuffers[c];
    if (!b) continue;
    if (outputUsed[c] && outputs[c]) {
      double m = 0.0;
      for (int32_t j = 0; j < frames; ++j) {
        const int32_t q = static_cast<int32_t>(std::floor(m));
        outputs[c][j] += static_cast<float>(b[q] + (b[q + 1] - b[q]) * (m - q));
        m += k;
      }
    }
    // The last rendered sample starts the next block.
    b[0] = b[rendered];
  }
}

// ---- Effect passes -----------------------------------------------------------------------

void SamplerEngine::partOutputPair(int32_t part, const EffectRack* rack, float** outputs, float*& left,
                                   float*& right) noexcept {
  const int32_t n = outputTotal();
  const int32_t own = host->partOutput(part);
  // A rack whose first slot names no output plays to the main pair.
  int32_t o = own >= 0 ? own : (rack && rack->slotCount() > 0 && rack->outputBusAt(0) >= 0 ? rack->outputBusAt(0) : 0);
  o %= n;
  const int32_t r = host->isOutputMono(o) ? o : (o + 1) % n;
  outputUsed[o] = outputUsed[r] = 1;
  left = outputs[o];
  right = outputs[r];
}

void SamplerEngine::runPartEffects(float** outputs, int32_t frames, bool inserts, bool sends) noexcept {
  const ProgramNode* done[kParts] = {};
  const double tempoNow = host->tempo();
  const double position = host->songPosition();
  for (int32_t p = 0; p < kParts; ++p) {
    ProgramNode* program = parts[p]->getProgram();
    if (!program || std::find(done, done + p, program) != done + p) continue;
    done[p] = program;
    const int32_t slot = programOwnerPart[p].load(std::memory_order_relaxed);
    EffectRack* insert = program->getEffectRack(false, true);
    EffectRack* send = program->getSendRack(false);
    if (!insert) continue;
    const bool active = inserts && insert->hasActiveEffect();
    const bool mixing = insert->hasSends();
    const bool withSends = sends && send && send->filledCount() > 0;
    float* left = nullptr;
    float* right = nullptr;
    if (!active && !mixing) {
      if (!withSends) continue;
      partOutputPair(p, insert, outputs, left, right);
    } else {
      left = partFxBuffers[2 * slot];
      right = partFxBuffers[2 * slot + 1];
    }
    if (!left || !right) continue;
    if (withSends) {
      for (int32_t s = 0; s < 4; ++s) {
        // What the zones sent to send s goes through its effect into the part's signal.
        float* sent = partSendBuffer(slot, s, false);
        StereoBuffer signal{left, right};
        if (sent) send->processSlot(s, StereoBuffer{sent, sent + blockSize}, &signal, frames, tempoNow, position);
      }
    }
    if (active) insert->processChain(StereoBuffer{left, right}, nullptr, frames, tempoNow, position);
    if (mixing) {
      for (int32_t s = 0; s < 4; ++s) {
        const float level = insert->sendLevelAt(s);
        float* auxLeft = auxBuffers[2 * s];
        float* auxRight = auxBuffers[2 * s + 1];
        if (!auxLeft || level == 0.0f) continue;
        for (int32_t i = 0; i < frames; ++i) {
          auxLeft[i] += left[i] * level;
          auxRight[i] += right[i] * level;
        }
      }
    }
    if (active || mixing) {
      float* outLeft = nullptr;
      float* outRight = nullptr;
      partOutputPair(p, insert, outputs, outLeft, outRight);
      for (int32_t i = 0; i < frames; ++i) {
        if (outLeft) outLeft[i] += left[i];
        if (outRight) outRight[i] += right[i];
      }
    }
  }
}

void SamplerEngine::runGlobalEffects(float** outputs, int32_t frames) noexcept {
  EffectRack* rack = host->masterRack();
  if (!rack) return;
  const int32_t n = outputTotal();
  for (int32_t s = 0; s < rack->slotCount() && s < 4; ++s) {
    // A slot that names no output plays to the main pair.
    const int32_t o = (rack->outputBusAt(s) >= 0 ? rack->outputBusAt(s) : 0) % n;
    const int32_t r = host->isOutputMono(o) ? o : (o + 1) % n;
    outputUsed[o] = outputUsed[r] = 1;
    if (auxBuffers[2 * s]) {
      StereoBuffer out{outputs[o], outputs[r]};
      rack->processSlot(s, StereoBuffer{auxBuffers[2 * s], auxBuffers[2 * s + 1]}, &out, frames, host->tempo(),
                        host->songPosition());
    }
  }
}
