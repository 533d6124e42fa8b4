// SamplerVoice: construction, start (zone, stream, limits, routing, levels, pitch, glide,
// envelopes) and the choice of render function.
#include "engine/voice/SamplerVoice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "engine/dsp/EngineMemoryPool.h"
#include "engine/dsp/LfoWaveTables.h"
#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "engine/stream/SampleStream.h"
#include "engine/voice/SamplerEngine.h"
#include "engine/voice/VoiceGroupList.h"

namespace {
// Level destinations a one-row voice may have.
constexpr uint8_t kLevelDestinationA = 3;
// These numbers are indexes into the destination table of buildSlotTables: 3 is levelModulation
// and 18 is levelModulation2.
constexpr uint8_t kLevelDestinationB = 18;
// Sources the one-row renderers never refresh: the sample itself and the step envelope.
constexpr uint8_t kSampleSource = 11;
// Index of stepEnvelopeValue, the last entry of the source table; it must move with that table.
constexpr uint8_t kStepSource = 34;
constexpr float kMinGlide = 0.00001f;
}  // namespace

// The allocation may give null. The voice is then still constructed, but bindZone refuses every
// note for want of a buffer.
SamplerVoice::SamplerVoice(SamplerEngine* engine)
    : SamplerVoice(engine, EngineMemoryPool::pool().allocateFloats(sampleBufferFloats())) {
  ownsSampleBuffer = sampleBuffer != nullptr;
  if (sampleBuffer) std::fill_n(sampleBuffer, sampleBufferFloats(), 0.0f);
}

SamplerVoice::SamplerVoice(SamplerEngine* engine, float* samples) noexcept : engine(engine), sampleBuffer(samples) {
  lfo2.setRetrigger(0);
  buildSlotTables();
  // The voice computes its own gains.
  configurePan(false, true, true);
}

SamplerVoice::~SamplerVoice() {
  if (ownsSampleBuffer) EngineMemoryPool::pool().freeFloats(sampleBuffer);
}

// Turns the zone's source and destination numbers into pointers to this voice's own fields. The
// order of the entries is the numbering the zones use, so inserting one in the middle would
// redirect existing rows. The pointers refer to this object, so a copied voice would read and
// write the original's fields.
void SamplerVoice::buildSlotTables() noexcept {
  float* const sources[kSourceSlots] = {
      &zeroSource,         &lfo1Value,          &lfo2Value,          &velocitySource[0],  &pitchBendSource[0],
      &modWheelSource[0],  &channelPressure,    &controllerValues[0], &controllerValues[1], &controllerValues[2],
      &controllerValues[3], &sampleOut,         &env1Value,          &ampEnvelopeValue,   &keySource[0],
      &releaseVelocitySource, &pitchGlideValue, &noiseValue,         &keySource[1],       &velocitySource[1],
      &pitchBendSource[1], &modWheelSource[1],  &modValueSlot[0],    &modValueSlot[1],    &modValueSlot[2],
      &modValueSlot[3],    &modValueSlot[4],    &modValueSlot[5],    &modValueSlot[6],    &modValueSlot[7],
      &modValueSlot[8],    &modValueSlot[9],    &modValueSlot[10],   &modValueSlot[11],   &stepEnvelopeValue};
  float* const destinations[kDestinationSlots] = {
      &zeroSource,       &cutoffMod,        &resonanceMod,     &levelModulation,  &panModulation,
      &pitchModulation,  &modValueSlot[0],  &modValueSlot[1],  &modValueSlot[2],  &modValueSlot[3],
      &modValueSlot[4],  &modValueSlot[5],  &modValueSlot[6],  &modValueSlot[7],  &modValueSlot[8],
      &modValueSlot[9],  &modValueSlot[10], &modValueSlot[11], &levelModulation2, &attackScaleModulation,
      &releaseScaleModulation, &startOffsetModulation};
  std::copy(std::begin(sources), std::end(sources), sourceTable);
  std::copy(std::begin(destinations), std::end(destinations), destinationTable);
  // Row pointers start on the unused slot, so each can be dereferenced before a note resolves it.
  std::fill(std::begin(rowSource), std::end(rowSource), &zeroSource);
  std::fill(std::begin(rowAmount), std::end(rowAmount), &zeroSource);
  std::fill(std::begin(rowDestination), std::end(rowDestination), &zeroSource);
}

// Looks up each active row's pointers once per note, so that evaluateRows works without table
// look-ups or range checks.
void SamplerVoice::resolveRows() noexcept {
  activeRowCount = std::clamp(zone->activeRowCount, 0, static_cast<int32_t>(kRowCount));
  for (int32_t j = 0; j < activeRowCount; ++j) {
    // The zone keeps its indexes in range; a stray one reads and writes the unused slot.
    const uint8_t s = zone->activeRows[0][j], a = zone->activeRows[1][j], d = zone->activeRows[2][j];
    rowSource[j] = s < kSourceSlots ? sourceTable[s] : &zeroSource;
    rowAmount[j] = a < kSourceSlots ? sourceTable[a] : &zeroSource;
    rowDestination[j] = d < kDestinationSlots ? destinationTable[d] : &zeroSource;
    *rowDestination[j] = 0.0f;
  }
  // A row of an earlier note may have summed into this slot, and rows without a source read it as
  // zero.
  zeroSource = 0.0f;
  // The clamp matches the capacity of valueSources, two entries for each possible row.
  valueSourceCount = std::clamp(zone->valueSourceCount, 0, 2 * kRowCount);
  std::copy_n(zone->valueSources, valueSourceCount, valueSources);
}

void SamplerVoice::evaluateRows() noexcept {
  for (int32_t j = 0; j < activeRowCount; ++j) *rowDestination[j] = 0.0f;
  for (int32_t j = 0; j < activeRowCount; ++j)
    *rowDestination[j] = static_cast<float>(double(*rowDestination[j]) +
                                            (2.0 * double(*rowAmount[j]) - 1.0) * double(*rowSource[j]));
}

// Places the knob between its two ends: lo 0.2, hi 0.6 and value 0.25 give 0.3. With hi below lo
// the direction reverses.
void SamplerVoice::updateModValues() noexcept {
  for (int32_t i = 0; i < valueSourceCount; ++i) {
    const int32_t m = valueSources[i];
    // The list holds source numbers of limited use here; an index past the last row would run off
    // modValueSlot.
    if (m >= kRowCount) continue;
    const double lo = zone->modValueLo[m], hi = zone->modValueHi[m];
    modValueSlot[m] = static_cast<float>(lo + (hi - lo) * double(zone->modValue[m]));
  }
}

void SamplerVoice::resetLadder(int32_t channels, float feedback) noexcept {
  for (int32_t c = 0; c < std::min(channels, kMaxChannels); ++c) {
    ladder[c] = LadderChannelState();
    ladder[c].feedback = feedback;
  }
}

// The filter state a note starts from: the state-variable channels cleared (a tap left from
// another filter would otherwise read old state), the ladder at its start feedback, the
// vendor filters at the engine's rate with the zone's type and slope.
void SamplerVoice::prepareFilters() noexcept {
  const int32_t f = flags.load();
  if (!(f & kFilterOn)) return;
  const int32_t n = std::clamp(channelCount, 1, static_cast<int32_t>(kMaxChannels));
  for (int32_t c = 0; c < n; ++c) svf[c] = StateVariableChannel();
  resetLadder(n, n <= 2 ? 1.0f / 3.0f : 0.0f);
  if (f & kMultiMode) {
    // One vendor filter object serves a mono or stereo voice; wider voices take one object per
    // channel.
    const int32_t objects = n <= 2 ? 1 : n;
    const float rate = static_cast<float>(engine->sampleRate);
    for (int32_t c = 0; c < objects; ++c) {
      filters[c].setSampleRate(rate, 1.0f / rate);
      filters[c].setType(zone->filterType);
      filters[c].setSteep(zone->filterDb >= 0.5f ? 1 : 0);
    }
  }
}

// Rows on the start offset move the first frame read, evaluated with the sources at their
// start values and the mod values already refreshed (else they would read the last note's).
void SamplerVoice::applyStartOffset(double& startFrame) noexcept {
  if (!(modFlags & Zone::kRenderStartOffset) || activeRowCount == 0) return;
  updateModValues();
  evaluateRows();
  const double v = startOffsetModulation;
  // A negative sum counts back from the end of the range. With startRange 1000, 0.3 shifts by 300
  // frames and -0.25 by 750.
  const double shift = (v < 0.0 ? v + 1.0 : v) * zone->startRange;
  if (shift > 0.0) startFrame += shift;
}

void SamplerVoice::setBlockSize(int32_t frames) noexcept {
  // The engine made and zeroed the buffers for the new size just before; clearing them again
  // for every voice was most of the start-up.
  for (int32_t j = 0; j < 4; ++j) {
    // Four stereo pairs, each one buffer with the right channel directly after the left. The frame
    // count must therefore be the size the engine's buffers were made for. A null left leaves the
    // pair null, and start drops the sends when the first pair is missing.
    float* left = engine ? engine->auxBuffer(2 * j, false) : nullptr;
    sendChannels[2 * j] = left;
    sendChannels[2 * j + 1] = left ? left + frames : nullptr;
  }
}

// Takes what the note needs step by step: zone reference, key count, stream handle, group
// registration. A false return may leave some of these held, so start answers it with finish. What
// was taken is recorded in the fields for the later give-back.
bool SamplerVoice::bindZone(int32_t key) noexcept {
  const ZoneMapNode* mapping = engine ? engine->currentMapping : nullptr;
  if (!mapping || !mapping->zone || !sampleBuffer) return false;
  const double vs = engine->host->velocitySensitivity();
  // Sensitivity 0 ignores velocity and 1 scales by it fully. With sensitivity 0.5 and velocity 0.6
  // the factor is 0.5 + 0.3 = 0.8.
  zoneGain = static_cast<float>(mapping->gain * (1.0 - vs + vs * velocity));
  zone = mapping->zone;
  // Taken while the part's table reader is alive, so the zone cannot go before this.
  zone->incrementRefCount();
  // Recorded along with the raised count, ahead of the early returns below, so even a voice
  // refused for a muted zone knows which key it counted.
  countedKey = key;
  const int32_t n = std::atomic_ref<int32_t>(zone->keyVoiceCounts[key]).fetch_add(1) + 1;
  if ((zone->muteFlags & Zone::kMuted) != 0) return false;
  stream = zone->playingSample();
  if (!stream) return false;
  channelCount = zone->sampleChannels;
  // Voice state is sized for eight channels; a sample outside that plays nothing (the zone
  // has told the instrument why when it opened the sample).
  static_assert(Zone::kPlayableChannels == kMaxChannels);
  if (channelCount < 1 || channelCount > kMaxChannels) return false;
  streamHandle = stream->open();
  if (!streamHandle) return false;
  // A per-key limit of 0 acts as 1: the new voice always counts itself.
  if (n > 0 && zone->keyVoiceLimit < n) engine->releaseQuietestOfZone(zone, channel, key);
  // A zone without a limit record of this type leaves both group fields null, and the voice plays
  // unregistered.
  voiceGroupList = dynamic_cast<VoiceGroupList*>(zone->getVoiceLimitRecord());
  voiceGroupNode = voiceGroupList ? voiceGroupList->registerVoice(this) : nullptr;
  // The state is read last, so a voice already finished by this point is reported as not bound.
  return state != kFinished;
}

// Chooses between effect buffers, given by outLeft and outRight, and host outputs, given by
// outputBus with both pointers null. A part output set in the host wins over the zone's own
// number. Must run once per note after bindZone, since it multiplies the program volume into
// zoneGain.
void SamplerVoice::routeOutputs() noexcept {
  EngineHost* host = engine->host;
  const int32_t count = std::max(1, host->outputCount());
  const int32_t own = host->partOutput(channel);
  const int32_t o = own >= 0 ? own : zone->output;
  outLeft = outRight = nullptr;
  if (const ProgramNode* parent = zone->parent) zoneGain *= parent->getTopProgram()->volume;
  if (zone->output < 0) {
    ProgramNode* top = zone->parent ? zone->parent->getTopProgram() : nullptr;
    EffectRack* insert = top ? top->getEffectRack(false, true) : nullptr;
    EffectRack* send = top ? top->getSendRack(false) : nullptr;
    if (insert && send) {
      const int32_t slot = engine->programOwnerPart[channel & 15].load(std::memory_order_relaxed);
      // Negative outputs count down from -1: -1 and -2 give e / 2 = 0, -3 and -4 give 1, up to
      // slot 3 for -8.
      const int32_t e = -1 - zone->output;
      const bool raw = (zone->zoneFlags & Zone::kRawPlay) != 0;
      if (e < 8 && send->isSlotActive(e / 2) && (!raw || zone->isRawOneShot())) {
        outLeft = engine->partSendBuffer(slot, e / 2, false);
      } else if (insert->hasActiveEffect() || insert->hasSends()) {
        outLeft = engine->partFxBuffer(2 * slot, false);
      }
      // A null buffer falls through to the direct outputs below. The right channel sits one engine
      // block after the left.
      if (outLeft) {
        outRight = outLeft + engine->blockSize;
        return;
      }
    }
    // Direct: the part's own output, else the insert rack's first slot's, else the main pair.
    int32_t first = own >= 0 ? own : (insert && insert->slotCount() > 0 && insert->outputBusAt(0) >= 0 ? insert->outputBusAt(0) : 0);
    first %= count;
    outputBus[0] = first;
    // A mono output takes both channels. Otherwise the right goes to the next output, wrapping:
    // with 4 outputs, first 3 pairs with 0.
    outputBus[1] = host->isOutputMono(first) ? first : (first + 1) % count;
    for (int32_t i = 2; i < kMaxChannels; ++i) outputBus[i] = outputBus[i & 1];
    return;
  }
  // Wider samples spread over consecutive outputs, wrapping at the count, so two channels may
  // share an output when there are fewer outputs than channels.
  if (channelCount > 2) {
    for (int32_t i = 0; i < kMaxChannels; ++i) outputBus[i] = (o + i) % count;
    return;
  }
  outputBus[0] = o % count;
  outputBus[1] = host->isOutputMono(outputBus[0]) ? outputBus[0] : (o + 1) % count;
  for (int32_t i = 2; i < kMaxChannels; ++i) outputBus[i] = outputBus[i & 1];
}

void SamplerVoice::startGlide(int32_t key) noexcept {
  pitchGlideValue = pitchGlideSign = 0.0f;
  pitchGlideDistance = pitchGlideStep = 0.0f;
  const int32_t last = engine->lastKey[channel];
  // Below the smallest glide the key would be replaced with no glide to bring it back.
  if (zone->glide < kMinGlide || !engine->portamentoOn[channel] || key == last) return;
  // The pitch starts from the previous key, and the glide carries it to the new one. From key 48
  // to 60 the distance is 1.0 octave with sign +1; the step spreads it over glide x rate x 3
  // frames, which is 14400 for glide 0.1 at 48000 Hz.
  playedKey = last;
  pitchGlideDistance = static_cast<float>(std::abs(key - last) / 12.0);
  pitchGlideSign = key > last ? 1.0f : -1.0f;
  pitchGlideStep = static_cast<float>(pitchGlideDistance / (zone->glide * engine->sampleRate * 3.0));
}

// Binds the zone, then derives flags, routing, gains, sources, filters and envelopes, reads the
// first sample window and picks the renderer. Later steps read fields set by earlier ones, so the
// order is part of the result. Raw play skips rows, filters, glide, LFOs and the filter envelope.
void SamplerVoice::start(int32_t key, double velocityValue) noexcept {
  velocity = velocityValue;
  level = 1.0;
  levelScale = 1.0f;
  framesRendered = 0;
  flags.store(kFirstBlock);
  // Cleared before binding, so a note refused early does not carry the previous note's zone,
  // stream or renderer into finish.
  stream = nullptr;
  streamHandle = nullptr;
  zone = nullptr;
  renderer = nullptr;
  const bool bound = bindZone(key);
  if (!bound) {
    finish();
    return;
  }
  // Read before the zone's values: an edit counted later is taken up at the next block.
  seenPitchEdits = zone->pitchEdits.load(std::memory_order_acquire);
  seenFilterEdits = zone->filterEdits.load(std::memory_order_acquire);
  const bool raw = (zone->zoneFlags & Zone::kRawPlay) != 0;
  const FilterKind kind = filterKindOf(*zone);
  int32_t f = kFirstBlock;
  if (zone->filterEnvNeeded) f |= kFilterEnvelope;
  if (zone->dcaEnvActive) f |= kAmpEnvelope;
  if (raw) f |= kRawPlay;
  if (zone->dcfActive && !raw) {
    f |= kFilterOn;
    if (kind == FilterKind::MultiMode) f |= kMultiMode;
    if (kind == FilterKind::Ladder) f |= kLadder;
  }
  // Stored before the filter set-up and the renderer choice, which read the flags back from here.
  flags.store(f);

  EngineHost* host = engine->host;
  const double partPan = host->partPan(channel);
  // A part pan of exactly 0.5 means no override, and the voice keeps its own pan.
  if (partPan != 0.5) pan = partPan;
  noteLevel = host->partVolume(channel) * volume;
  routeOutputs();

  double p = pan;
  spreadAmount = zone->spread;
  spreadRandom = 0.0;
  if (spreadAmount >= 0.00001 && (zone->zoneFlags & Zone::kDcaBypass) == 0) {
    float value = 0.0f;
    noise.fill(&value, 1);
    spreadRandom = 2.0 * value - 1.0;
    // The offset scales with the distance to the nearer side, so a spread of up to 1 cannot push
    // the pan past an edge. Pan 0.25, spread 0.5 and random 0.6 give 0.25 + 0.6 x 0.5 x 0.25 =
    // 0.325. The random value is kept for setVolume.
    p = pan + spreadRandom * spreadAmount * (p <= 0.5 ? p : 1.0 - p);
  }
  filterComp = 1.0f;
  // The centre gives each side the full note level; pan 0.25 gives 1.5 left and 0.5 right.
  leftGain = (1.0 - p) * 2.0 * noteLevel;
  rightGain = p * 2.0 * noteLevel;
  filterGainLeft = static_cast<float>(leftGain);
  filterGainRight = static_cast<float>(rightGain);
  levelLeft = levelRight = 0.0f;
  // The frame sources and the drive's feedback start afresh with every note.
  noiseValue = lfo1Value = lfo2Value = env1Value = stepEnvelopeValue = 0.0f;
  ampEnvelopeValue = 1.0f;
  std::fill(std::begin(fatnessState), std::end(fatnessState), 0.0f);

  playedKey = key;
  endFrame = static_cast<float>(zone->sampleEnd);
  // Loops are stored two per set, so the sustain loop is entry 0 or 2.
  const ZoneLoop& sustain = zone->loops[2 * (zone->loopSet & 1)];
  loopMode = sustain.mode;
  // An end of 2 to the power 31 is beyond any int32 frame number, so a continuous loop does not
  // stop at the sample's end. An empty loop keeps the real end.
  if (sustain.mode == ZoneLoop::Continuous && sustain.start < sustain.end) endFrame = 2147483648.0f;
  modFlags = zone->renderFlags;
  // Sends need the engine's aux buffers; without them the voice plays without sends.
  if (!sendChannels[0]) modFlags &= ~kRenderSends;
  pitchModulation = levelModulation = levelModulation2 = panModulation = 0.0f;
  cutoffMod = resonanceMod = 0.0f;
  attackScaleModulation = releaseScaleModulation = startOffsetModulation = 0.0f;
  activeRowCount = 0;
  valueSourceCount = 0;
  if (!raw) resolveRows();
  velocityPow4 = static_cast<float>(velocity * velocity * velocity * velocity);
  // Runs while playedKey is still the struck key; startGlide may replace it with the previous key,
  // which should affect the pitch but not the key sources.
  shapeSources();
  if (!raw) {
    updateFilter();
    prepareFilters();
  }
  double startFrame = zone->sampleStart;
  if (!raw) {
    startGlide(key);
    lfo1.selectWaveform(zone->lfo1Waveform);
    lfo2.selectWaveform(zone->lfo2Waveform);
    lfo1.setFade(zone->lfo1Delay);
    lfo2.setFade(zone->lfo2Delay);
    lfo1.start();
    lfo2.start();
    if (modFlags & Zone::kRenderStepEnvelope) {
      stepEnvelope.setModel(&zone->stepEnvelope);
      stepEnvelope.resetPosition();
    }
    filterEnvelope.setEnvelope(zone->filterEnvelope);
    if (f & kFilterEnvelope) filterEnvelope.start(0);
    // A legato take-over in this mode skips the whole start range, before the rows add their own
    // offset.
    if (engine->legatoTakeOver && zone->legatoMode == 2) startFrame += zone->startRange;
    applyStartOffset(startFrame);
  }
  ampEnvelope.setEnvelope(zone->ampEnvelope);
  ampEnvelope.setAttackScale(1.0f);
  ampEnvelope.setReleaseScale(1.0f);
  // When the amplitude envelope is in use it is not started here; the one-row case starts it at
  // the end, once the renderer is known.
  if (raw || !(f & kAmpEnvelope)) ampEnvelope.start(0);

  readPosition = 0.0f;
  // Keeps at least two frames before the end: with the end at 1000, a start of 5000 becomes 998. A
  // very short sample can make this negative, hence the max with 0 where it is used.
  const int32_t first = static_cast<int32_t>(std::trunc(std::min<double>(startFrame, endFrame - 2.0)));
  streamFrame = std::max(first, 0) + engine->guardFrames;
  // Must follow startGlide, because the pitch is computed from playedKey.
  updatePitch();
  // The window must fit sampleBufferFloats(), which is sized for 128 + 3 frames of eight channels.
  readStream(sampleBuffer, std::max(first, 0), kBlockFrames + engine->guardFrames);
  flags.fetch_and(~kStopRequested);
  // The share of a slew covered per frame: 0.01 s at 48000 Hz gives 1/480.
  smoothCoeff = 1.0f / (engine->smoothTime * static_cast<float>(engine->sampleRate));
  // Reads flags, modFlags, the row count and the channel count, so it comes after they are
  // settled.
  renderer = chooseRenderer();
  const bool oneRow = renderer && (renderer == renderTable->special[RenderTable::kOneRow] ||
                                   renderer == renderTable->special[RenderTable::kOneRowSends]);
  if (raw || oneRow) {
    // Raw and one-row voices get their levels here; for the others they stay at the zero set
    // above. Velocity acts squared and is weighted by velocityAmount: velocity 0.5 with amount 0.5
    // gives 1 - 0.75 x 0.5 = 0.625.
    const double g = (1.0 - (1.0 - velocity * velocity) * zone->velocityAmount) * zoneGain *
                     host->masterVolume() * zone->outputGain * levelScale;
    levelLeft = static_cast<float>(g * (1.0 - zone->pan) * filterGainLeft);
    levelRight = static_cast<float>(g * zone->pan * filterGainRight);
    if (!raw) ampEnvelope.start(0);
  }
}

// Tries the narrow special cases first and falls back to the general groups. A null result means
// that no function fits, and the voice plays nothing.
RenderFunction SamplerVoice::chooseRenderer() const noexcept {
  if (!renderTable) return nullptr;
  const int32_t f = flags.load();
  if (f & kRawPlay) {
    const bool sends = zone->isRawOneShot() && (modFlags & kRenderSends);
    return renderTable->special[sends ? RenderTable::kRawSends : RenderTable::kRaw];
  }
  const bool sends = (modFlags & kRenderSends) != 0;
  constexpr uint32_t kCompactExcluded = Zone::kRenderLfo2 | Zone::kRenderNoise | Zone::kRenderFatness | Zone::kRenderGlide;
  // The compact functions take at most two rows and a filter, and none of the excluded features; a
  // voice using one of those goes on to the groups.
  if (activeRowCount <= 2 && (modFlags & Zone::kRenderDcf) && !(modFlags & kCompactExcluded)) {
    switch (filterKindOf(*zone)) {
      case FilterKind::MultiMode:
        return renderTable->special[RenderTable::kCompactMultiMode];
      case FilterKind::Ladder:
        return renderTable->special[RenderTable::kCompactLadder];
      default:
        return renderTable->special[sends ? RenderTable::kCompact12dBSends : RenderTable::kCompact12dB];
    }
  }
  constexpr uint32_t kOneRowExcluded = Zone::kRenderLfo1 | Zone::kRenderLfo2 | Zone::kRenderNoise |
                                       Zone::kRenderFatness | Zone::kRenderDcf | Zone::kRenderGlide;
  if (activeRowCount == 1 && !(f & kFilterEnvelope) && !(modFlags & kOneRowExcluded)) {
    const uint8_t destination = zone->activeRows[2][0];
    const uint8_t source = zone->activeRows[0][0];
    const uint8_t amount = zone->activeRows[1][0];
    // A row that reads the running sample or step envelope needs values these functions do not
    // refresh, whether as source or as amount.
    const bool refreshed = source == kSampleSource || source == kStepSource || amount == kSampleSource ||
                           amount == kStepSource;
    if ((destination == kLevelDestinationA || destination == kLevelDestinationB) && !refreshed)
      return renderTable->special[sends ? RenderTable::kOneRowSends : RenderTable::kOneRow];
  }
  const int32_t mode = zone->filterMode;
  if (mode < 0 || mode >= RenderTable::kFilterModes) return nullptr;
  // A group reads the window as its own layout: a mode of another channel count would read
  // past the voice's frames or mix its channels, so such a voice plays nothing.
  const int32_t layout = (mode == 0 || mode == 1 || mode == 2 || mode == 11) ? 1 : (mode == 3 || mode == 4 || mode == 5 || mode == 10) ? 2 : 3;
  // Three or more channels share layout 3, so a six-channel voice needs a mode outside the mono
  // and stereo lists.
  if (layout != std::min(channelCount, 3)) return nullptr;
  return renderTable->group[mode][std::clamp(activeRowCount, 0, RenderTable::kRowCounts - 1)];
}

// Sums key distance, tuning and octave, in octaves. Fine tune 0.5 and octave 5 are neutral. Key 67
// on root 60 with fine tune 0.75 and no detune or coarse tune gives 7/12 + 0.5/12 = 0.625. The sum
// is held within ten octaves either way.
void SamplerVoice::updatePitch() noexcept {
  if (!zone) return;
  double octaves = 0.0;
  if ((zone->zoneFlags & Zone::kNoTranspose) == 0) octaves = (playedKey - zone->rootKey + detune) / 12.0;
  octaves += ((zone->tuneFine - 0.5) * 2.0 + zone->tuneCoarse) / 12.0;
  octaves += zone->octave - 5;
  pitchOctaves = static_cast<float>(std::clamp(octaves, -10.0, 10.0));
}

// Called at start after the gains are set, since it multiplies them by the compensation at the
// end. With the filter off it only clears the taps and returns.
void SamplerVoice::updateFilter() noexcept {
  if (!zone) return;
  const int32_t f = flags.load();
  std::fill(std::begin(filterTap), std::end(filterTap), kTapNone);
  if (!(f & kFilterOn)) return;
  if (!(f & kMultiMode)) {
    const int32_t type = zone->filterType;
    const Tap svf = type == 1 ? kTapHigh : (type == 2 ? kTapBand : (type == 3 ? kTapNotch : kTapLow));
    const Tap tap = (f & kLadder) ? kTapLadder : svf;
    const int32_t channels = std::clamp(channelCount, 1, static_cast<int32_t>(kMaxChannels));
    for (int32_t c = 0; c < channels; ++c) filterTap[c] = tap;
  }
  filterResonance = zone->resonance;
  filterComp = 1.0f;
  const double c = zone->cutoff;
  // Softer notes lower the cutoff, more strongly when the cutoff is low: cutoff 0.5, velocity 0.75
  // and dcfVelocity 0.2 give 0.5 - 0.25 x 0.2 / 0.5 = 0.4. A zero cutoff would divide by zero and
  // stays 0.
  const double d = c != 0.0 ? c - (1.0 - velocity) * zone->dcfVelocity / c : 0.0;
  if (f & kMultiMode) {
    filterCutoff = static_cast<float>(std::max(d, 0.0));
  } else {
    // Filter type 0 at the very top of the range takes a coefficient of exactly 1 in place of the
    // converted frequency.
    if (zone->filterType == 0 && d > 0.99999)
      filterCutoff = 1.0f;
    else
      filterCutoff = static_cast<float>(SamplerEngine::pitchToRatio(static_cast<float>(7.8 * d + 23.0 / 6.0)) *
                                        8.1757982601 * engine->halfPiOverRate);
    if (!(f & kLadder)) {
      double r = filterResonance;
      // Flattens the top of the range: 1.0 becomes about 0.70, so the squared value below reaches
      // about 0.98 and stays under 1.
      if (r > 0.66) r = ((r - 0.66) * 3.0) * 0.04075 + 0.66;
      filterResonance = static_cast<float>(2.0 * r * r);
      const double t = zone->resonance;
      // Starts from the zone's unmodified resonance and joins smoothly, as 8 x 0.5 cubed is 1; at
      // 0.75 the factor is 3.375.
      if (zone->filterType != 3 && t >= 0.5) filterComp = static_cast<float>(8.0 * t * t * t);
    }
  }
  filterGainLeft = static_cast<float>(filterComp * leftGain);
  filterGainRight = static_cast<float>(filterComp * rightGain);
}

// Recomputes the gains as start does, but reuses the note's spreadRandom, so a volume change does
// not move the voice in the stereo field. The filter compensation is applied again, as the float
// gains are rebuilt from scratch.
void SamplerVoice::setVolume(double value) noexcept {
  volume = value;
  double p = pan;
  if (zone) {
    spreadAmount = zone->spread;
    if (spreadAmount >= 0.00001 && (zone->zoneFlags & Zone::kDcaBypass) == 0)
      p += spreadRandom * spreadAmount * (p <= 0.5 ? p : 1.0 - p);
  }
  noteLevel = (engine ? engine->host->partVolume(channel) : 1.0) * value;
  leftGain = (1.0 - p) * 2.0 * noteLevel;
  rightGain = p * 2.0 * noteLevel;
  filterGainLeft = static_cast<float>(leftGain * filterComp);
  filterGainRight = static_cast<float>(rightGain * filterComp);
}

// The part's pan wins unless it is centred. The gains follow by calling setVolume with the
// channel's current volume, or with 0 for a channel beyond the MIDI range.
void SamplerVoice::setPan(double value) noexcept {
  const double partPan = engine ? engine->host->partPan(channel) : 0.5;
  pan = partPan != 0.5 ? partPan : value;
  setVolume(engine && channel < MidiProcessor::kChannels ? engine->channelVolumes[channel] : 0.0);
}

bool SamplerVoice::readStream(float* destination, int32_t frame, int32_t count) noexcept {
  return stream && streamHandle && stream->read(streamHandle, destination, frame, count);
}

// A voice without a stream counts as ended.
bool SamplerVoice::streamAtEnd() const noexcept { return !stream || stream->isAtEnd(streamHandle); }

double SamplerVoice::tempo() const noexcept { return engine->blockTempo(); }

// ---- Shaped sources ----------------------------------------------------------------------

float SamplerVoice::curve(double x, int32_t function, double offset, double range, const uint16_t* table) noexcept {
  // Offset 0.5 adds nothing; 0 shifts the result by -1 and 1 by +1.
  const double bias = 2.0 * offset - 1.0;
  if (table) {
    // Position 0.5 reads entry 63. The mask keeps the index within the 128 entries.
    const int32_t index = static_cast<int32_t>(std::trunc(x * 127.0)) & 127;
    return static_cast<float>(range * table[index] / 65535.0 + bias);
  }
  // Functions 10..15 repeat the first table.
  const int32_t f = function & 15;
  const float* t = lfoWaveTables().table[f < LfoWaveTables::kCount ? f : 0];
  const double v = x * range;
  double y;
  // The limits are handled apart because v = 1 would index one past the table's last entry.
  // Negative input reads the same table mirrored and negated.
  if (v >= 1.0)
    y = range;
  else if (v <= -1.0)
    y = -range;
  else if (v >= 0.0)
    y = t[static_cast<int32_t>(std::trunc(v * LfoWaveTables::kLength))];
  else
    y = -t[static_cast<int32_t>(std::trunc(-v * LfoWaveTables::kLength))];
  return static_cast<float>(y + bias);
}

float SamplerVoice::shaped(int32_t shape, double x) const noexcept {
  const ShapeOffsetRange& r = zone->sourceShapeOffsetRange[shape];
  return curve(x, zone->sourceShapeFunction[shape], r.offset, r.range, nullptr);
}

// Expects the zone, playedKey and velocityPow4 to be set. The second velocity source feeds the
// fourth power to its curve, so velocity 0.5 enters as 0.0625. The release velocity is passed on
// without a curve.
void SamplerVoice::shapeSources() noexcept {
  releaseVelocitySource = static_cast<float>(releaseVelocity);
  keySource[0] = shaped(kShapeNote, playedKey / 128.0);
  keySource[1] = shaped(kShapeNote2, playedKey / 128.0);
  velocitySource[0] = shaped(kShapeVelo, velocity);
  velocitySource[1] = shaped(kShapeVelo2, velocityPow4);
  pitchBendSource[0] = shaped(kShapePitch, pitchBend);
  pitchBendSource[1] = shaped(kShapePitch2, pitchBend);
  modWheelSource[0] = shaped(kShapeMod, modWheel);
  modWheelSource[1] = shaped(kShapeMod2, modWheel);
  const int32_t c = channel & 15;
  // Picks up the controllers' present positions, so a note started with a controller already moved
  // does not wait for its next event.
  for (int32_t i = 0; i < 4; ++i)
    controllerValues[i] = curve(engine->controllerValues[c][zone->controller[i] & 127] / 128.0,
                                zone->ctrlShapeFunction[i], zone->ctrlShapeOffset[i], zone->ctrlShapeRange[i], nullptr);
}

// Also false without a zone, which is why the setters below read the zone with no check of their
// own.
bool SamplerVoice::takesControllers() const noexcept {
  return zone && (!released || (zone->zoneFlags & Zone::kCtrlInRelease));
}

void SamplerVoice::setPitchBend(double value) noexcept {
  if (!takesControllers()) return;
  pitchBendSource[0] = shaped(kShapePitch, value);
  pitchBendSource[1] = shaped(kShapePitch2, value);
}

void SamplerVoice::setModWheel(double value) noexcept {
  if (!takesControllers()) return;
  modWheelSource[0] = shaped(kShapeMod, value);
  modWheelSource[1] = shaped(kShapeMod2, value);
}

void SamplerVoice::setController(int32_t number, int32_t value) noexcept {
  if (!takesControllers()) return;
  const double x = value / 128.0;
  // The loop does not stop at the first match, because several of the four sources may listen to
  // one controller. Value 64 enters the curves as 0.5 and 127 as about 0.99.
  for (int32_t i = 0; i < 4; ++i) {
    if (zone->controller[i] != number) continue;
    controllerValues[i] = curve(x, zone->ctrlShapeFunction[i], zone->ctrlShapeOffset[i], zone->ctrlShapeRange[i], nullptr);
  }
}
