// SamplerEngine: events fanned out to the parts, note-on with its zone table and trigger
// conditions, note-off with sustain and release triggers, pedals, controllers and limits.
#include <algorithm>
#include <cmath>

#include "engine/model/ProgramList.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"

namespace {
// An out-of-range channel becomes 0 rather than being refused, so the result can index the
// per-part arrays unchecked.
int32_t clampChannel(int32_t channel) { return channel >= 0 && channel < SamplerEngine::kParts ? channel : 0; }
bool validNoteKey(int32_t key) { return key >= 0 && key < 128; }

// The plug-in's normalised-to-integer rule for 0..127.
int32_t controllerValueOf(float x) {
  if (x >= 1.0f) return 127;
  // Adding 0.99999 before the floor rounds fractions up yet leaves room for float error, so a
  // stored k/127 comes back as k. For example, 0.5 gives 63.5 + 0.99999, hence 64; negative input
  // ends at 0.
  return std::clamp(static_cast<int32_t>(std::floor(x * 127.0 + 0.99999)), 0, 127);
}

// Operator 1 is or, 2 is "left and not right", and every other value is and. Only the right side
// is negated, so the order of the arguments matters.
bool combine(bool left, uint8_t op, bool right) {
  switch (op) {
    case 1: return left || right;
    case 2: return left && !right;
    default: return left && right;
  }
}
}  // namespace

// The status byte is parsed once, then the data bytes are replayed for each part listening on the
// channel, with parserChannel set to the part's index. Handlers reached this way therefore receive
// a part number as their channel.
void SamplerEngine::handleEvent(VstMidiEvent* event, int32_t status) noexcept {
  parseByte(static_cast<uint8_t>(event->midiData[0]), event->deltaFrames);
  if (static_cast<uint8_t>(event->midiData[0]) >= 0xF0) return;
  const int32_t channel = parserChannel & 0x0F;
  for (int32_t i = 0; i < kParts; ++i) {
    const int16_t part = partsByChannel[channel][i];
    // The listening parts are packed at the front of the row; the first negative entry ends it.
    if (part < 0) break;
    parserChannel = static_cast<uint8_t>(part);
    parseByte(static_cast<uint8_t>(event->midiData[1]), 0);
    // Program change and channel pressure carry a single data byte, so a second must not be fed to
    // the parser.
    if (status != 0xC0 && status != 0xD0) parseByte(static_cast<uint8_t>(event->midiData[2]), 0);
  }
  // The loop left a part index here; the parser needs the real MIDI channel back.
  parserChannel = static_cast<uint8_t>(channel);
}

// The bounds are clipped to 0..127, and a range with low above high holds no key and gives false.
bool SamplerEngine::anyKeyHeld(int32_t channel, int32_t low, int32_t high) const noexcept {
  for (int32_t k = std::max(low, 0); k <= std::min(high, 127); ++k)
    if (heldKeys[channel].test(k)) return true;
  return false;
}

// Evaluates four conditions and joins them with the operators a, b and c, grouped as trigLogic
// says. Mode is 1 when called from noteOn and 2 from releaseTrigger; held tells whether the key
// was already sounding. A muted zone never fires.
bool SamplerEngine::evaluateTriggers(const Zone* zone, int32_t channel, int32_t key, int32_t mode,
                                     bool held) const noexcept {
  (void)key;
  if (!zone || (zone->muteFlags & Zone::kMuted)) return false;
  channel = clampChannel(channel);
  const int32_t logic = zone->trigLogic <= 4 ? zone->trigLogic : 0;
  const uint8_t a = zone->trigBool[0], b = zone->trigBool[1], c = zone->trigBool[2];
  // The operator that joins r1, r2 and r3 into the expression decides what an unset one means.
  uint8_t joins[4] = {0, a, b, c};
  // Each grouping puts a different operator next to a condition. In grouping 1, r1 and r2 are
  // joined by b, so b decides how either of them reads when unset.
  if (logic == 1 || logic == 2) joins[1] = joins[2] = b;
  if (logic == 3) joins[1] = b, joins[2] = joins[3] = c;
  if (logic == 4) joins[1] = a, joins[2] = joins[3] = c;
  bool r[4];
  for (int32_t i = 0; i < 4; ++i) {
    const uint8_t cond = zone->trigCond[i];
    switch (cond) {
      // An unset condition joined by or reads false and one joined by and reads true, so it leaves
      // the result to the others. The first is false whenever unset: with and throughout in
      // grouping 0, such a zone does not start.
      case 0: r[i] = i == 0 ? false : joins[i] != 1; break;
      case 1: r[i] = mode == 1; break;
      case 2: r[i] = mode == 2; break;
      case 3: r[i] = controllerValues[channel][64] != 0; break;
      case 4: r[i] = controllerValues[channel][64] == 0; break;
      case 5:
      case 6:
      case 7: {
        // Conditions 5, 6 and 7 use range slots 0, 1 and 2. The slot's trigCont is a controller
        // number up to 120; 121 to 123 select the engine's own sources below.
        const int32_t j = cond - 5;
        const int32_t lo = controllerValueOf(zone->trigLo[j]);
        const int32_t hi = controllerValueOf(zone->trigHi[j]);
        const int32_t n = zone->trigCont[j];
        if (n <= 120) {
          const int32_t v = controllerValues[channel][n];
          r[i] = lo <= v && v <= hi;
        } else if (n == 121) {
          r[i] = anyKeyHeld(channel, lo, hi);
        } else if (n == 122) {
          const int32_t ks = currentKeySwitch[channel].load(std::memory_order_relaxed);
          // After a reset the key switch is -1, which no range matches because lo is at least 0.
          r[i] = lo <= ks && ks <= hi;
        } else if (n == 123) {
          // A lower bound of 0 asks for a key that is not yet sounding, any higher one for a
          // repeated key.
          r[i] = held ? lo > 0 : lo == 0;
        } else {
          r[i] = false;
        }
        break;
      }
      default: r[i] = false; break;
    }
  }
  // The inner pair is always the left operand, so with a = 2 grouping 1 negates r0, not the pair.
  switch (logic) {
    case 1: return combine(combine(combine(r[1], b, r[2]), a, r[0]), c, r[3]);
    case 2: return combine(combine(combine(r[1], b, r[2]), c, r[3]), a, r[0]);
    case 3: return combine(combine(combine(r[2], c, r[3]), b, r[1]), a, r[0]);
    // Joins two pairs, with and-not between them taken as plain and.
    case 4: return combine(combine(r[2], c, r[3]), b == 2 ? 0 : b, combine(r[1], a, r[0]));
    default: return combine(combine(combine(r[0], a, r[1]), b, r[2]), c, r[3]);
  }
}

void SamplerEngine::startZoneVoice(int32_t channel, int32_t key, int32_t velocity, int32_t offset,
                                   const ZoneMapNode* node, bool legato) noexcept {
  // The base noteOn has no argument for the zone cell, so the node travels in currentMapping,
  // which is cleared afterwards so that no later start finds a stale one.
  currentMapping = node;
  MidiProcessor::noteOn(channel, key, velocity, offset);
  currentMapping = nullptr;
  // The envelopes are overwritten after the start, so the new voice continues from the levels
  // noteOn saved in the scratch envelopes.
  if (legato && lastStarted && lastStarted->state == VoiceBase::kPlaying) {
    auto* voice = static_cast<SamplerVoice*>(lastStarted);
    voice->filterEnvelope.copyStateFrom(scratchFilterEnvelope);
    voice->ampEnvelope.copyStateFrom(scratchAmpEnvelope);
  }
}

// Updates the key switch first, because trigger condition 122 of this same note reads it, then
// starts every zone in the key and velocity cell whose conditions hold.
void SamplerEngine::noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept {
  channel = clampChannel(channel);
  if (!validNoteKey(key)) return;
  SamplerPart* part = parts[channel];
  const bool isSwitch = keySwitchTable[channel][key].load(std::memory_order_relaxed) != 0;
  bool listed = false;
  if (ProgramNode* program = part->getProgram()) {
    const SwappedTable<ProgramList>::Reader reader(program->programListTable());
    ProgramList* list = reader.get();
    if (list != nullptr && list->isEnabled()) {
      listed = true;
      // The program's list picks the key switch: a switch key names its entry directly, any
      // other key steps the list unless it is one of the list's own control keys or a chord note.
      if (isSwitch && list->selectByValue(key)) {
        currentKeySwitch[channel].store(key, std::memory_order_relaxed);
      } else {
        // The note's own time in milliseconds: at 44100 Hz, a clock of 44100 plus an offset of 450
        // gives 1010.
        const auto timeMs =
            static_cast<int32_t>((static_cast<double>(sampleClock) + offset) * inverseSampleRate * 1000.0);
        if (!list->handleSwitchKey(key, timeMs))
          currentKeySwitch[channel].store(list->nextValue(key), std::memory_order_relaxed);
      }
    }
  }
  // The reset key works only when no enabled program list governs the switch. The note still goes
  // on to play its zones.
  if (!listed && key == resetKeySwitchKey.load(std::memory_order_relaxed) && !isSwitch) {
    currentKeySwitch[channel].store(-1, std::memory_order_relaxed);
  }
  // Switch keys pass even outside the part's key and velocity ranges.
  if (!isSwitch && (!part->acceptKey(key) || !part->acceptVelocity(velocity))) return;
  host->noteEvent(channel, key, velocity, true);
  // Must be found before any zone starts; otherwise the first zone's voice would make the same
  // press look like a repeat to the zones after it.
  bool held = false;
  for (VoiceBase* v = activeHead; v && !held; v = v->next)
    held = v->state == VoiceBase::kPlaying && v->channel == channel && v->key == key && !v->released &&
           !v->noteOffPending;

  bool counted = false;
  {
    // Zones are taken by the voices inside the reader's scope, so no table swap frees them.
    SamplerPart::Reader reader(*part);
    const ZoneMapNode* node = reader.cell(key, velocity);
    if (!node || !node->zone) {
      // A switch key takes effect here only when its cell has no zone; one with a zone goes on to
      // the zone loop instead.
      if (isSwitch) currentKeySwitch[channel].store(key, std::memory_order_relaxed);
    } else {
      for (; node; node = node->next) {
        Zone* zone = node->zone;
        if (recordPlayedZones.load(std::memory_order_relaxed) && zone) part->addPlayedZone(zone);
        if (!zone || !evaluateTriggers(zone, channel, key, 1, held)) continue;
        // The take-over mark is the engine's, not a bit of the zone: the user-interface thread
        // edits the zone's flag word at any time.
        legatoTakeOver = false;
        bool legato = false;
        if (zone->legatoMode > 0) {
          // Takes the first unreleased voice of the channel, whatever its key. Its envelopes are
          // copied now, before the start can change that voice.
          for (VoiceBase* v = activeHead; v; v = v->next) {
            if (v->state != VoiceBase::kPlaying || v->channel != channel || v->released || v->noteOffPending) continue;
            legatoTakeOver = true;
            auto* source = static_cast<SamplerVoice*>(v);
            scratchFilterEnvelope.copyStateFrom(source->filterEnvelope);
            scratchAmpEnvelope.copyStateFrom(source->ampEnvelope);
            legato = true;
            break;
          }
        }
        startZoneVoice(channel, key, velocity, offset, node, legato);
        legatoTakeOver = false;
        // Counts presses, not zones: three layered zones add 1, and a press that starts none adds
        // nothing.
        if (!counted) {
          ++noteCount[channel][key];
          counted = true;
        }
      }
    }
  }
  lastKey[channel] = key;
  noteVelocity[channel][key] = static_cast<uint8_t>(std::clamp(velocity, 0, 127));
  // Set after the zone loop because condition 121 reads heldKeys; an earlier bit would let a key
  // satisfy it by its own press.
  heldKeys[channel].set(key);
}

// Starts the zones that fire on release and scales each by its release mode. Returns true when it
// found a held voice and sent the key's note-off itself, so that noteOff does not send a second.
bool SamplerEngine::releaseTrigger(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept {
  SamplerPart* part = parts[channel];
  SamplerPart::Reader reader(*part);
  const ZoneMapNode* node = reader.cell(key, std::clamp(velocity, 0, 127));
  SamplerVoice* heldVoice = nullptr;
  bool searched = false;
  int32_t heldFrames = 0;
  double heldPeak = 0.0;
  double heldDetune = 0.0;
  double heldEnvelope = 0.0;
  for (; node; node = node->next) {
    Zone* zone = node->zone;
    if (!zone || !evaluateTriggers(zone, channel, key, 2, false)) continue;
    // The search waits for the first zone that fires and runs once. The held voice's values are
    // copied before its note-off, which may end it; after that heldVoice serves only as a flag.
    if (!searched) {
      searched = true;
      for (VoiceBase* v = activeTail; v; v = v->previous) {
        if (v->state == VoiceBase::kPlaying && v->channel == channel && v->key == key && !v->released &&
            !v->noteOffPending) {
          heldVoice = static_cast<SamplerVoice*>(v);
          break;
        }
      }
      if (heldVoice) {
        heldFrames = heldVoice->framesRendered;
        heldPeak = heldVoice->level;
        heldDetune = heldVoice->detune;
        heldEnvelope = heldVoice->ampEnvelope.currentValue;
        MidiProcessor::noteOff(channel, key, 0, true);
      }
    }
    if (recordPlayedZones.load(std::memory_order_relaxed)) part->addPlayedZone(zone);
    const double savedDetune = noteDetune;
    // The started voice is given the held voice's detune through noteDetune, which is restored
    // right after.
    noteDetune = heldVoice ? heldDetune : 0.0;
    startZoneVoice(channel, key, velocity, offset, node, false);
    noteDetune = savedDetune;
    auto* voice = static_cast<SamplerVoice*>(lastStarted);
    // lastStarted may be another zone's voice if this start produced none; such a voice must not
    // be rescaled.
    if (!voice || voice->state != VoiceBase::kPlaying || voice->zone != zone) continue;
    voice->ampEnvelope.start(0);
    const double amount = zone->releaseAmount;
    double scale = 1.0;
    // Modes 1, 2, 4 and 5 depend on the held voice and give silence without one; mode 3 uses only
    // the velocity, and other modes keep full level.
    switch (zone->releaseMode) {
      case 1: scale = heldVoice ? voice->ampEnvelope.currentValue * amount : 0.0; break;
      case 2: scale = heldVoice ? heldEnvelope * amount : 0.0; break;
      case 3: {
        const double v = linearTable[std::clamp(velocity, 0, 127)];
        scale = v * v * amount;
        break;
      }
      case 4: scale = heldVoice ? heldPeak * 3.0 * amount : 0.0; break;
      case 5: {
        // The level falls with the square of the time held. At 44100 Hz with keyOffDecay 0.5, h is
        // 220500 frames; a note held for 110250 gives x = 0.5 and a quarter of the amount. From h
        // on, or when h is 0, it is silent.
        const int32_t h = static_cast<int32_t>(std::trunc(sampleRate * zone->keyOffDecay * 10.0));
        const double x = h > 0 ? 1.0 - static_cast<double>(heldFrames) / h : 0.0;
        scale = heldVoice && heldFrames < h ? x * x * amount : 0.0;
        break;
      }
      default: break;
    }
    voice->levelScale = static_cast<float>(scale);
    // The key is already up, so the started voice gets its note-off at once, at the event's own
    // offset.
    MidiProcessor::noteOff(channel, key, offset, true);
  }
  return heldVoice != nullptr;
}

void SamplerEngine::noteOff(int32_t channel, int32_t key, int32_t offset, bool forceAll) noexcept {
  channel = clampChannel(channel);
  if (!validNoteKey(key)) return;
  SamplerPart* part = parts[channel];
  if (!keySwitchTable[channel][key].load(std::memory_order_relaxed)) {
    // Tests the velocity stored at note-on, so a press and its release are filtered by the same
    // value.
    if (!part->acceptKey(key) || !part->acceptVelocity(noteVelocity[channel][key])) return;
  }
  const int32_t stored = noteVelocity[channel][key];
  // A release velocity of 0 falls back to the note-on velocity; otherwise 0.5 becomes 63,
  // truncated.
  const int32_t d = (releaseVelocity == 0.0 || noteOffUsesNoteOnVelocity.load(std::memory_order_relaxed))
                        ? stored
                        : static_cast<int32_t>(std::trunc(releaseVelocity * 127.0));
  host->noteEvent(channel, key, 0, false);
  // With the pedal down no release zones start and the press count stays as it is.
  if (sustainDown[channel] && sustainEnabled[channel]) {
    MidiProcessor::noteOff(channel, key, offset, true);
    return;
  }
  bool counted = false;
  bool heldReleased = false;
  if (!forceAll) {
    if (noteCount[channel][key] > 0) {
      --noteCount[channel][key];
      counted = true;
    }
    heldReleased = releaseTrigger(channel, key, d, offset);
  }
  // Of two presses of one key, the first note-off leaves the count at 1 and passes false; the
  // second reaches 0 and passes true.
  if (!heldReleased) MidiProcessor::noteOff(channel, key, offset, noteCount[channel][key] == 0 || forceAll);
  // Does something only after a forced note-off, which skipped the decrement above; the count
  // never drops below 0.
  if (!counted) noteCount[channel][key] = noteCount[channel][key] > 0 ? noteCount[channel][key] - 1 : 0;
}

void SamplerEngine::allNotesOff() noexcept {
  MidiProcessor::allNotesOff();
  for (int32_t c = 0; c < kParts; ++c) {
    // A leftover count would keep the next single press from reaching 0 at its note-off.
    std::fill(std::begin(noteCount[c]), std::end(noteCount[c]), 0);
    std::fill(std::begin(noteVelocity[c]), std::end(noteVelocity[c]), 0);
    sustainReleasing[c] = 0;
  }
}

void SamplerEngine::sustainPedal(int32_t channel, int32_t value, int32_t offset) noexcept {
  channel = clampChannel(channel);
  host->pedalEvent(channel, 0, value >= 64);
  sustainDown[channel] = value >= 64 ? 1 : 0;
  if (value >= 64) return;
  sustainReleasing[channel] = 1;
  // Releasing a voice may free it and unlink it, so the walk restarts from the tail. Clearing
  // sustained first keeps a voice that stays listed from matching again, which lets the loop end.
  for (VoiceBase* v = activeTail; v;) {
    if (v->state == VoiceBase::kPlaying && v->channel == channel && v->sustained) {
      v->sustained = 0;
      releaseHeldVoice(v, offset);
      v = activeTail;
      continue;
    }
    v = v->previous;
  }
  sustainReleasing[channel] = 0;
}

void SamplerEngine::sostenutoPedal(int32_t channel, int32_t value, int32_t offset) noexcept {
  channel = clampChannel(channel);
  host->pedalEvent(channel, 1, value >= 64);
  MidiProcessor::sostenutoPedal(channel, value, offset);
}

void SamplerEngine::softPedal(int32_t channel, int32_t value, int32_t offset) noexcept {
  channel = clampChannel(channel);
  host->pedalEvent(channel, 2, value >= 64);
  MidiProcessor::softPedal(channel, value, offset);
}

// With a delay the voice is only marked, and noteOffPending already hides it from the searches for
// held notes. Without one it is released now and the key's press count drops to 0.
void SamplerEngine::releaseHeldVoice(VoiceBase* voice, int32_t delay) noexcept {
  if (voice->state == VoiceBase::kFinished) {
    freeVoice(voice);
    return;
  }
  voice->sostenutoHeld = 0;
  voice->releaseVelocity = releaseVelocity;
  if (delay > 0) {
    voice->noteOffPending = 1;
    voice->stopOffset = delay;
    return;
  }
  noteCount[voice->channel][voice->key] = 0;
  // A false result means nothing is left to play; the voice is freed and must not be touched
  // afterwards.
  if (!voice->release(voice->releaseVelocity))
    freeVoice(voice);
  else
    voice->released = 1;
}

// Takes one press off the count, but only while sustainPedal is releasing this channel's voices;
// at other times it does nothing.
void SamplerEngine::forgetStolenNote(const VoiceBase* voice) noexcept {
  const int32_t c = voice->channel & 0x0F;
  if (sustainReleasing[c] && noteCount[c][voice->key & 0x7F] > 0) --noteCount[c][voice->key & 0x7F];
}

void SamplerEngine::releaseQuietestOfZone(const Zone* zone, int32_t channel, int32_t key) noexcept {
  SamplerVoice* quietest = nullptr;
  double minimum = 100000.0;
  for (VoiceBase* v = activeTail; v; v = v->previous) {
    auto* voice = static_cast<SamplerVoice*>(v);
    if (voice->state != VoiceBase::kPlaying || voice->zone != zone || voice->channel != channel ||
        voice->key != key || voice->released || voice->noteOffPending)
      continue;
    // The strict comparison keeps the voice nearer the tail when levels are equal.
    if (voice->level < minimum) {
      minimum = voice->level;
      quietest = voice;
    }
  }
  if (!quietest) return;
  if (!quietest->release(releaseVelocity)) {
    freeVoice(quietest);
    return;
  }
  quietest->released = 1;
  // Keeps a later pedal release from releasing this voice again.
  quietest->sustained = 0;
}

void SamplerEngine::programChange(int32_t channel, int32_t program) noexcept {
  channel = clampChannel(channel);
  if (ignoreProgramChange.load(std::memory_order_relaxed) || channelPrograms[channel] == program) return;
  MidiProcessor::programChange(channel, program);
  // Raised after the base call, with release order, so a thread that acquires the flag also sees
  // the new program.
  programChanged.store(1, std::memory_order_release);
}

void SamplerEngine::controller(int32_t channel, int32_t number, int32_t value, int32_t offset) noexcept {
  channel = clampChannel(channel);
  if (number < 0 || number > 127) return;
  // An aliased controller is applied under its alias first and then under its own number; the host
  // hears only the received number. A negative alias means none.
  if (controllerAlias[number] >= 0) MidiProcessor::controller(channel, controllerAlias[number], value, offset);
  MidiProcessor::controller(channel, number, value, offset);
  host->controllerReceived(channel, number, value);
}

void SamplerEngine::pitchBend(int32_t channel, int32_t low, int32_t high) noexcept {
  MidiProcessor::pitchBend(channel, low, high);
  // Joins two 7-bit halves into 0..16383: high 64 and low 0 give 8192, the centre.
  if (channel >= 0 && channel < kParts) host->pitchBendEvent(channel, ((high & 0x7F) << 7) | (low & 0x7F));
}

void SamplerEngine::trackballInput(int32_t channel, int32_t index) noexcept {
  // Unlike the note handlers, a bad channel is ignored here rather than sent to part 0.
  if (channel < 0 || channel >= kParts) return;
  trackballInputs[channel] = std::clamp(index, 0, 127);
  host->trackballInputEvent(channel, trackballInputs[channel]);
}
