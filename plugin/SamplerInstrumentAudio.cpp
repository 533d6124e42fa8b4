// SamplerInstrument: the audio and event road: the process calls, the note queue and the pedal
// requests the editor feeds, the preview player, and the rate, size and processing state.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/audiofile/AudioFile.h"
#include "engine/dsp/EngineMemoryPool.h"
#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "platform/system/FloatMath.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

// ---- Process calls (audio thread) -----------------------------------------------------------

void SamplerInstrument::processReplacing(float** inputs, float** outputs, int32_t frames) noexcept {
  // A frame count of zero must stop here, because processBlock divides by frames when it works out
  // the load.
  if (!outputs || frames <= 0) return;
  // The preview adds its samples to what the outputs hold, and a held block returns before
  // anything is written, so both rely on this clearing.
  for (int32_t i = 0; i < cEffect.numOutputs; ++i)
    if (outputs[i]) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(frames));
  processBlock(inputs, outputs, frames);
}

void SamplerInstrument::processBlock(float** inputs, float** outputs, int32_t frames) noexcept {
  // The rounding mode stays as it is (every floor goes through one helper); denormals are
  // flushed for the block and the host's state comes back after it.
  ScopedDenormalGuard denormals;
  const auto started = std::chrono::steady_clock::now();
  // Counted before blocksHeld is read, while holdBlocks sets the flag before it reads this
  // counter. Whichever comes first, either the block sees the hold or the holder sees the block
  // and waits for it.
  blocksStarted.fetch_add(1);
  // A chunk being restored: the block stays silent (processReplacing cleared it).
  if (blocksHeld.load()) {
    // Each start needs its matching end, on this early return too; one missed count would leave
    // waitForRunningBlock spinning without end.
    blocksEnded.fetch_add(1);
    return;
  }
  if (engine) engine->processLevel = getCurrentProcessLevel();
  // Pedals are applied ahead of the note queue, so a pedal and a note requested before the same
  // block take effect in that order, whichever the editor asked for first.
  applyPedalRequests();
  applyEffectRequests();
  activeParts.store(0, std::memory_order_relaxed);
  blockVoices = 0;
  mixPreview(outputs, frames);
  // Drained before the engine runs, so queued notes are already with it when it processes this
  // block. The queue is emptied even while the engine is suspended.
  drainNoteQueue();
  if (engine && !engine->isSuspended()) engine->process(inputs, outputs, frames);
  const double rate = AudioEffect::sampleRate > 0.0f ? AudioEffect::sampleRate : 44100.0;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Time spent as a fraction of the time the block lasts when played. For example, 441 frames at
  // 44100 Hz last 10 ms, so 2.5 ms of work gives 0.25, and 1.0 means the whole duration was used
  // up.
  const auto share = static_cast<float>(took * rate / frames);
  float peak = performancePeak.load(std::memory_order_relaxed);
  // Raises the stored peak without a lock. A failed exchange reloads peak, so the loop ends as
  // soon as another thread has stored a value at least as high.
  while (share > peak && !performancePeak.compare_exchange_weak(peak, share, std::memory_order_relaxed)) {
  }
  // Must stay the last step: once this count moves, a waiting thread may free the preview buffer
  // or change the fields that mixPreview reads.
  blocksEnded.fetch_add(1);
}

// ---- What the engine shows the editor ---------------------------------------------------------

void SamplerInstrument::noteEvent(int32_t channel, int32_t key, int32_t velocity, bool on) noexcept {
  pushEditorEvent(EditorEvent{EditorEvent::kNote, static_cast<uint8_t>(on ? 1 : 0), static_cast<int16_t>(channel),
                              static_cast<int16_t>(key), static_cast<int16_t>(velocity), 0.0f});
}

// The state of pedal 0 is also kept per part in sustainShown, apart from the event. A channel
// outside 0 to kParts - 1 skips that store, which would otherwise index past the array, but its
// event is still pushed.
void SamplerInstrument::pedalEvent(int32_t channel, int32_t pedal, bool down) noexcept {
  if (pedal == 0 && channel >= 0 && channel < kParts) sustainShown[channel].store(down ? 1 : 0, std::memory_order_relaxed);
  pushEditorEvent(EditorEvent{EditorEvent::kPedal, static_cast<uint8_t>(down ? 1 : 0), static_cast<int16_t>(channel),
                              static_cast<int16_t>(pedal), 0, 0.0f});
}

void SamplerInstrument::pitchBendEvent(int32_t channel, int32_t value) noexcept {
  pushChannelValue(EditorEvent::kPitchBend, channel, static_cast<float>(value));
}

void SamplerInstrument::trackballInputEvent(int32_t channel, int32_t index) noexcept {
  pushChannelValue(EditorEvent::kTrackballY, channel, static_cast<float>(index));
}

void SamplerInstrument::pushChannelValue(EditorEvent::Kind kind, int32_t channel, float value) noexcept {
  // Nothing is recorded without an editor. When markChannelValue returns true no event is pushed,
  // so a dense run of bends need not take one queue slot per value.
  if (!getEditorInterface() || editorEvents.markChannelValue(kind, channel, value)) return;
  editorEvents.push(EditorEvent{kind, 0, static_cast<int16_t>(channel), 0, 0, value});
}

int32_t SamplerInstrument::processEvents(VstEvents* events) noexcept {
  // Counted as a block: its controllers reach the editor's interface (waitForRunningBlock).
  blocksStarted.fetch_add(1);
  // Fetched on each call, even with no engine or during a hold; hostTempo and getHostTempo read
  // the pointer kept here.
  timeInfo = getTimeInfo(kVstTempoValid);
  // Events that arrive while a chunk is restored are dropped with their block.
  if (engine && events && !blocksHeld.load()) engine->processEvents(events);
  blocksEnded.fetch_add(1);
  return 1;
}

void SamplerInstrument::applyPedalRequests() noexcept {
  for (PedalRequest pedal; pedalRequests.pop(pedal);) {
    // Without an engine the requests are still popped and dropped, so they don't pile up and act
    // later.
    if (!engine) continue;
    const int32_t value = pedal.down ? 127 : 0;
    if (pedal.kind == 0) engine->sustainPedal(pedal.part, value, 0);
    if (pedal.kind == 1) engine->sostenutoPedal(pedal.part, value, 0);
    if (pedal.kind == 2) engine->softPedal(pedal.part, value, 0);
  }
}

void SamplerInstrument::applyEffectRequests() noexcept {
  // Starts from what an earlier block still owes, so a count that failed then is tried again now
  // even if no rack changes in this block.
  bool switched = effectUseOwed.load(std::memory_order_relaxed);
  for (const PartEntry& part : partEntries) {
    ProgramNode* program = programAt(part.program);
    EffectRack* rack = program ? program->getEffectRack(false, true) : nullptr;
    // A rack two parts play has nothing left to apply the second time.
    if (rack && rack->applyRequests()) switched = true;
  }
  // The debt is cleared only when tryCountEffectUse returns true; on false the flag stays set for
  // the next block.
  if (switched) effectUseOwed.store(!tryCountEffectUse(false), std::memory_order_relaxed);
}

void SamplerInstrument::drainNoteQueue() noexcept {
  // Only what was counted when the drain began is taken; what the editor queues meanwhile
  // waits for the next block, so the count never loses an event.
  const int32_t queued = noteCount.load(std::memory_order_acquire);
  // Producers push first and count afterwards, so the queue may hold more than the count says.
  // With three events pushed and two counted, two are taken here and the third waits, and the
  // subtraction below can't bring the count under zero.
  int32_t taken = 0;
  PendingNoteEvent event;
  while (taken < queued && noteQueue.pop(event)) {
    ++taken;
    if (!engine) continue;
    // Types are 0 note on, 1 note off, 3 pitch bend and 4 trackball; the last branch takes type 2,
    // the controllers. The numbers must match those used by the queue methods below.
    if (event.type == 0) {
      engine->noteOn(event.part, event.number, event.value, 0);
    } else if (event.type == 1) {
      // Set before the note off it belongs to. The value is scaled to 0..1, so 64 becomes about
      // 0.504; queueNote clamps velocity to at least 1, so it doesn't reach 0 here.
      engine->setReleaseVelocity(event.value / 127.0);
      engine->noteOff(event.part, event.number, 0, false);
    } else if (event.type == 3) {
      engine->pitchBend(event.part, event.number, event.value);
    } else if (event.type == 4) {
      engine->trackballInput(event.part, event.number);
    } else {
      engine->controller(event.part, event.number, event.value, 0);
    }
  }
  if (taken > 0) noteCount.fetch_sub(taken, std::memory_order_acq_rel);
}

void SamplerInstrument::mixPreview(float** outputs, int32_t frames) noexcept {
  const float* buffer = previewPlaying.load();
  if (!buffer || !outputs) return;
  int32_t position = previewPosition;
  // A position left at or past the loop end by the last block is wrapped before the range test,
  // which would otherwise silence a loop that ends at the buffer's end.
  if (previewLooping && position >= previewLoopEnd) position = previewLoopStart;
  // A preview that has run out stays published but silent until it is stopped. With 100 frames and
  // blocks of 64, the first block ends at 64, the second plays 36 frames and ends at 128, and the
  // third skips the mixing.
  if (position >= 0 && position < previewLength) {
    float* left = cEffect.numOutputs > 0 ? outputs[0] : nullptr;
    float* right = cEffect.numOutputs > 1 ? outputs[1] : nullptr;
    const int32_t channels = previewChannels;
    for (int32_t i = 0; i < frames; ++i) {
      // Checked per frame so that a stop cuts the sound within the block. The buffer stays valid
      // meanwhile, since the stopping thread waits for the block to end before freeing it.
      if (!previewPlaying.load(std::memory_order_relaxed)) break;
      // The loop end is exclusive: with a loop from 100 to 300, frame 299 is followed by frame
      // 100.
      if (previewLooping && position >= previewLoopEnd) position = previewLoopStart;
      if (position >= 0 && position < previewLength) {
        // Samples are interleaved, so stereo position 10 reads indexes 20 and 21. Mono feeds both
        // sides, and channels beyond the second are not heard.
        const float* frame = buffer + static_cast<size_t>(position) * channels;
        const float l = frame[0];
        const float r = channels >= 2 ? frame[1] : frame[0];
        if (left) left[i] += l;
        if (right) right[i] += r;
      }
      ++position;
    }
  }
  // Written back even if the preview was stopped during the block, which is why the stopping
  // methods reset the position only after waiting.
  previewPosition = position;
}

// ---- The editor's channels (user-interface thread) -------------------------------------------

bool SamplerInstrument::queueNote(int32_t part, int32_t key, int32_t velocity, bool on) {
  if (noteCount.load(std::memory_order_acquire) >= kNoteQueueSize) return false;
  // Velocity starts at 1 because a MIDI note on with velocity 0 means note off.
  const PendingNoteEvent event{static_cast<int16_t>(on ? 0 : 1), static_cast<int16_t>(std::clamp(part, 0, 15)),
                               static_cast<int16_t>(std::clamp(key, 0, 127)),
                               static_cast<int16_t>(std::clamp(velocity, 1, 127))};
  if (!noteQueue.push(event)) return false;
  // Counted after the push, so the audio thread doesn't expect an event that is not in the queue
  // yet.
  noteCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool SamplerInstrument::queueController(int32_t part, int32_t number, int32_t value) {
  return queueEditorEvent(2, part, number, value);
}

bool SamplerInstrument::queuePitchBend(int32_t part, int32_t low, int32_t high) {
  return queueEditorEvent(3, part, low, high);
}

bool SamplerInstrument::queueTrackballInput(int32_t part, int32_t index) { return queueEditorEvent(4, part, index, 0); }

// Shared by controllers, pitch bends and trackball input. Part is clamped to 0..15 and both data
// values to 0..127; false means the queue was full and the event was not taken.
bool SamplerInstrument::queueEditorEvent(int16_t type, int32_t part, int32_t number, int32_t value) {
  if (noteCount.load(std::memory_order_acquire) >= kNoteQueueSize) return false;
  const PendingNoteEvent event{type, static_cast<int16_t>(std::clamp(part, 0, 15)),
                               static_cast<int16_t>(std::clamp(number, 0, 127)),
                               static_cast<int16_t>(std::clamp(value, 0, 127))};
  if (!noteQueue.push(event)) return false;
  noteCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

// Pedals travel in their own queue and don't count towards noteCount, so a full note queue doesn't
// block them.
bool SamplerInstrument::requestPedal(int32_t part, int32_t kind, bool down) {
  return pedalRequests.push(PedalRequest{static_cast<int16_t>(part), static_cast<int8_t>(kind), static_cast<uint8_t>(down ? 1 : 0)});
}

// Returns 0.0 when the host has given no valid tempo, so callers can tell that case apart;
// getHostTempo falls back to the instrument's own tempo instead.
double SamplerInstrument::hostTempo() const noexcept {
  const VstTimeInfo* info = timeInfo;
  return info && (info->flags & kVstTempoValid) && info->tempo > 0.0 ? info->tempo : 0.0;
}

double SamplerInstrument::getHostTempo(double* ppqPosition) const noexcept {
  const VstTimeInfo* info = timeInfo;
  // The host's tempo is used unless the global tempo option is on; otherwise the result is
  // globalTempoValue with position 0.0.
  if (!hasOption(kUseGlobalTempo) && info && (info->flags & kVstTempoValid) && info->tempo > 0.0) {
    if (ppqPosition) *ppqPosition = info->ppqPos;
    return info->tempo;
  }
  if (ppqPosition) *ppqPosition = 0.0;
  return globalTempoValue;
}

// ---- Preview ------------------------------------------------------------------------------

void SamplerInstrument::waitForRunningBlock() const {
  // A block that began before the caller took the buffer away may still read it and the
  // preview's fields; blocks that begin later find no buffer. Blocks are short, and with no
  // block running there is nothing to wait for.
  const uint32_t started = blocksStarted.load();
  while (static_cast<int32_t>(blocksEnded.load() - started) < 0) std::this_thread::yield();
}

// After a call with true returns, the block that was running has ended and later ones leave early,
// so shared state can be replaced. Don't call it from inside a counted block: it would wait for
// itself. Releasing the hold needs no wait.
void SamplerInstrument::holdBlocks(bool on) {
  blocksHeld.store(on);
  if (on) waitForRunningBlock();
}

void SamplerInstrument::attachEditorInterface(InstrumentEditorInterface* editor) {
  // Waits only when the pointer really changed, so that a running block has finished with the
  // former editor before the caller goes on, for example to destroy it.
  if (editorInterface.exchange(editor, std::memory_order_acq_rel) != editor) waitForRunningBlock();
}

void SamplerInstrument::stopPreview() {
  // The exchange hands the buffer to this call alone, so two callers can't both free it. The free
  // has to come after the wait, as a running block may still be reading.
  float* playing = previewPlaying.exchange(nullptr);
  waitForRunningBlock();
  previewPosition = 0;
  if (!playing) return;
  // Forgets the owned block when it is the one being freed, or releaseOwnedPreview would free it a
  // second time. An owned block that is not playing is left allocated.
  if (playing == previewOwned) previewOwned = nullptr;
  EngineMemoryPool::pool().freeFloats(playing);
}

void SamplerInstrument::releaseOwnedPreview() {
  float* playing = previewPlaying.exchange(nullptr);
  waitForRunningBlock();
  previewPosition = 0;
  // A playing buffer that is not the owned block came from a preview of its own: dropped
  // without returning it, it would be lost to the pool.
  if (playing && playing != previewOwned) EngineMemoryPool::pool().freeFloats(playing);
  // Covers the owned block whether it was playing or had been allocated but not started.
  if (previewOwned) EngineMemoryPool::pool().freeFloats(previewOwned);
  previewOwned = nullptr;
}

// Takes over the block, which is later freed by stopPreview or releaseOwnedPreview. The caller
// must already have withdrawn the former buffer and waited, since these fields are plain values
// that a running block reads.
void SamplerInstrument::playPreview(float* block, int32_t frames, int32_t channels, int32_t loopStart, int32_t loopEnd,
                                    bool loop, int32_t position) {
  // Every field is set before the buffer is published; the mixing loop reads them after it.
  previewLength = frames;
  previewLooping = loop;
  previewLoopStart = loopStart;
  previewLoopEnd = loopEnd;
  previewChannels = channels;
  previewPosition = position;
  previewPlaying.store(block);
}

bool SamplerInstrument::previewBuffer(const float* samples, int32_t channels, int32_t loopStart, int32_t loopEnd,
                                      int32_t frames, float gain, bool loop) {
  // Stopping comes before the checks, so even a refused request ends the preview that was playing.
  stopPreview();
  if (frames <= 0 || channels <= 0 || !samples) return false;
  const uint64_t count = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels);
  float* block = EngineMemoryPool::pool().allocateFloats(count);
  if (!block) return false;
  // Plays a scaled copy, so the caller's samples are not needed once this returns.
  for (uint64_t i = 0; i < count; ++i) block[i] = samples[i] * gain;
  // Equal loop points stand for the whole buffer: 0 and 0 with 48000 frames become a loop from 0
  // to 48000.
  const bool whole = loopStart == loopEnd;
  playPreview(block, frames, channels, whole ? 0 : loopStart, whole ? frames : loopEnd, loop);
  return true;
}

bool SamplerInstrument::previewZoneSample(Zone* zone, float gain, bool loop) {
  stopPreview();
  if (!zone || !zone->samplePath || zone->samplePath->isEmpty()) return false;
  AudioFile file(zone->samplePath);
  if (!file.open(1)) return false;
  const int64_t length = file.getLength();
  const int32_t channels = std::max<int32_t>(1, file.getChannels());
  int64_t end = static_cast<int64_t>(zone->sampleEnd);
  // A negative end, or one past the file, means the end of the file. With 1000 frames, an end of
  // -1 and a start of 200, 800 frames remain.
  if (end < 0 || end > length) end = length;
  int64_t frames = end - static_cast<int64_t>(zone->sampleStart);
  const double rate = AudioEffect::sampleRate;
  // Caps the preview at ten seconds' worth of frames at the host's rate, 441000 at 44100 Hz, which
  // bounds both the read and the memory.
  if (frames > static_cast<int64_t>(rate * 10.0)) frames = static_cast<int64_t>(rate * 10.0);
  if (frames <= 0) return false;
  const uint64_t count = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels);
  float* block = EngineMemoryPool::pool().allocateFloats(count);
  if (!block) return false;
  // Cleared before reading, so a read that delivers fewer frames leaves silence rather than old
  // pool contents.
  std::fill_n(block, count, 0.0f);
  file.seekFrame(static_cast<int64_t>(zone->sampleStart));
  file.readFloatFrames(frames, block);
  file.close();
  for (uint64_t i = 0; i < count; ++i) block[i] *= gain;
  // Loops are stored in pairs per set: set 0 uses entry 0 and set 1 uses entry 2. The clamp keeps
  // other values inside these two.
  const ZoneLoop& sustain = zone->loops[std::clamp(zone->loopSet, 0, 1) * 2];
  auto loopStart = static_cast<int32_t>(sustain.start);
  auto loopEnd = static_cast<int32_t>(sustain.end);
  // Without a sustain loop of mode 1 and positive length, a looped preview repeats everything that
  // was read.
  if (sustain.mode != 1 || loopEnd <= loopStart) {
    loopStart = 0;
    loopEnd = static_cast<int32_t>(frames);
  }
  playPreview(block, static_cast<int32_t>(frames), channels, loopStart, loopEnd, loop);
  return true;
}

bool SamplerInstrument::allocatePreviewBuffer(int32_t frames) {
  stopPreview();
  // stopPreview frees what was playing; this also frees a block that was allocated but not
  // started. A call with zero frames therefore just releases the memory and returns false.
  releaseOwnedPreview();
  previewPosition = 0;
  previewLength = frames;
  if (frames <= 0) return false;
  // Nothing is heard yet: the block is published only by startPreview, which takes its length from
  // previewLength.
  previewOwned = EngineMemoryPool::pool().allocateFloats(static_cast<uint64_t>(frames));
  return previewOwned != nullptr;
}

void SamplerInstrument::startPreview(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd) {
  if (!previewOwned) return;
  // The pointer is withdrawn and the running block waited out before the fields change. Unlike
  // stopPreview this doesn't free the owned block, so it can be started again from another
  // position.
  previewPlaying.store(nullptr);
  waitForRunningBlock();
  // Looping is on only for a loop of positive length; equal or reversed points play once to the
  // end.
  playPreview(previewOwned, previewLength, std::max(1, channels), loopStart, loopEnd, loopStart < loopEnd, position);
}

// ---- Rate, size and processing state ---------------------------------------------------------

double SamplerInstrument::effectiveSampleRate() const {
  return engine ? engine->effectRate() : AudioEffect::sampleRate;
}

void SamplerInstrument::setRackSampleRates(double rate) {
  const auto r = static_cast<float>(rate);
  for (ProgramNode* program : programs) {
    // Program slots may be empty and racks may be missing, so each is tested before it is set.
    if (!program) continue;
    if (EffectRack* rack = program->getEffectRack(false, true)) rack->setSampleRate(r, AudioEffect::blockSize);
    if (EffectRack* rack = program->getSendRack(false)) rack->setSampleRate(r, AudioEffect::blockSize);
  }
  if (globalRack) globalRack->setSampleRate(r, AudioEffect::blockSize);
}

// Rate and size go out together to the engine, the sample manager and the racks, so changing
// either one passes both current values on again.
void SamplerInstrument::setAllRates() {
  if (engine) engine->setSampleRateAndBlockSize(AudioEffect::sampleRate, AudioEffect::blockSize);
  if (sampleManager) {
    sampleManager->setSampleRate(AudioEffect::sampleRate);
    sampleManager->setBlockSize(AudioEffect::blockSize);
  }
  setRackSampleRates(AudioEffect::sampleRate);
}

void SamplerInstrument::setSampleRate(float rate) {
  // A rate of zero or less is ignored and the previous one stays in force.
  if (rate <= 0.0f) return;
  AudioEffect::sampleRate = rate;
  setAllRates();
}

void SamplerInstrument::setBlockSize(int32_t size) {
  if (size <= 0) return;
  AudioEffect::blockSize = size;
  setAllRates();
}

void SamplerInstrument::suspend() {
  // Suspended first: no block runs any more, so the voices stop at once instead of waiting
  // for a block that a host which has stopped processing never sends.
  if (engine) {
    engine->suspend();
    engine->stopAllVoices();
  }
  notifyEditor(InstrumentEditorInterface::kClearPressedKeys);
  if (sampleManager) sampleManager->resetStreaming(false);
}

void SamplerInstrument::resume() {
  // Tells the host to send MIDI events, which arrive through processEvents.
  wantEvents(1);
  if (engine) engine->stopAllVoices();
  needIdle();
  PendingNoteEvent dropped;
  // Discards notes queued while processing was off, so they don't sound late. The count drops by
  // one per event popped, which keeps it in step with an editor that may be queueing at the same
  // moment.
  while (noteCount.load(std::memory_order_acquire) > 0 && noteQueue.pop(dropped))
    noteCount.fetch_sub(1, std::memory_order_acq_rel);
  // The racks get their rate before the engine resumes, so the first block after it already runs
  // with the right setting.
  setRackSampleRates(effectiveSampleRate());
  if (engine) engine->resume();
  notifyEditor(InstrumentEditorInterface::kClearPressedKeys);
}
