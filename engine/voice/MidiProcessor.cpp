// MidiProcessor: the byte parser, notes, pedals and controllers, voice allocation and the per-block voice walk.
#include "engine/voice/MidiProcessor.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>


namespace {
// Parses host MIDI bytes into notes, pedals and controller changes, hands notes to pooled voices
// and mixes those voices into the output block by block. Events go from processEvents through
// handleEvent to parseByte, which keeps running status and calls the handler for each complete
// message. Handlers store the channel's state for later notes and pass it on to the voices already
// playing. A voice sits either on the singly linked free list or on the doubly linked active list,
// which process walks once per block. Frame offsets count from the start of the next block to be
// processed, so a block's events must be handed over before its process call.
constexpr int32_t kNoVolumeRequest = -1000;
// Size of the pointer arrays that process keeps on the stack; pins past this number are neither
// cleared nor passed to voices.
constexpr int32_t kMaxPins = 64;

bool validChannel(int32_t channel) { return channel >= 0 && channel < MidiProcessor::kChannels; }
bool validKey(int32_t key) { return key >= 0 && key < 128; }
int32_t clamp7(int32_t value) { return value < 0 ? 0 : (value > 127 ? 127 : value); }
}  // namespace

// Both tables must be filled before applyVolumeCurve runs, because it looks up the current channel
// volumes in the old curve. voiceTotal starts at 0 and grows in addVoice, so it counts the voices
// that were really made.
MidiProcessor::MidiProcessor(const AEffect* pins, int32_t voiceCount) : pins(pins), voiceTotal(0) {
  for (int32_t n = 0; n < 128; ++n) {
    linearTable[n] = n / 127.0;
    volumeCurve[n] = n / 127.0;
  }
  // 64 / 127 is about 0.504, so the middle controller value is pinned to exactly 0.5; otherwise a
  // centred pan would sit slightly to one side.
  linearTable[64] = 0.5;
  for (int32_t c = 0; c < kChannels; ++c) {
    channelVolumes[c] = 0.78125;
    channelPans[c] = 0.5;
    channelPitchBends[c] = 0.0;
    channelModWheels[c] = 0.0;
    channelPanRandomDepths[c] = 0.0;
    std::memset(controllerValues[c], 0, sizeof(controllerValues[c]));
    // Each channel starts on the program with its own number, so channel 3 plays program 3 until a
    // program change arrives.
    channelPrograms[c] = static_cast<uint16_t>(c);
    channelBanks[c] = 0;
    channelExtras[c] = 0;
    monoMode[c] = 0;
    sustainEnabled[c] = 1;
    sustainDown[c] = 0;
    sostenutoEnabled[c] = 0;
    sostenutoDown[c] = 0;
    softPedalEnabled[c] = 0;
    softPedalDown[c] = 0;
    portamentoOn[c] = 1;
    velocityCurveTypes[c] = 0;
    buildVelocityCurve(velocityCurves[c], 0, nullptr);
  }
  // Snaps the starting volume to a controller step: 0.78125 lies between 99 / 127 and 100 / 127,
  // so every channel ends at 99 / 127, about 0.7795. It also sets controllerChanged, so the first
  // takeControllerChanged returns true.
  applyVolumeCurve(1);
  for (int32_t i = 0; i < voiceCount; ++i) {
    VoiceBase* voice = new (std::nothrow) VoiceBase(0);
    if (voice) addVoice(voice);
  }
}

MidiProcessor::~MidiProcessor() {
  // Voices still sounding go back to the free list first, so every voice is deleted once.
  while (activeHead) freeVoice(activeHead);
  while (freeHead) {
    VoiceBase* voice = freeHead;
    freeHead = voice->next;
    delete voice;
  }
}

// noteOn starts its voices here, so the active list runs from the newest note at the head to the
// oldest at the tail. Stealing and note-off rely on that order.
void MidiProcessor::linkAtHead(VoiceBase* voice) noexcept {
  voice->previous = nullptr;
  voice->next = activeHead;
  if (activeHead)
    activeHead->previous = voice;
  else
    activeTail = voice;
  activeHead = voice;
}

void MidiProcessor::linkAtTail(VoiceBase* voice) noexcept {
  voice->next = nullptr;
  voice->previous = activeTail;
  if (activeTail)
    activeTail->next = voice;
  else
    activeHead = voice;
  activeTail = voice;
}

// The checks against activeHead and activeTail keep the list ends intact when a voice without
// neighbours is not itself an end. The caller adjusts activeCount.
void MidiProcessor::unlink(VoiceBase* voice) noexcept {
  if (voice->previous)
    voice->previous->next = voice->next;
  else if (activeHead == voice)
    activeHead = voice->next;
  if (voice->next)
    voice->next->previous = voice->previous;
  else if (activeTail == voice)
    activeTail = voice->previous;
  voice->next = voice->previous = nullptr;
}

// Takes ownership: the destructor deletes whatever is on the lists. The serial is the voice's
// position in the order of adding, counted from 0.
void MidiProcessor::addVoice(VoiceBase* voice) noexcept {
  if (!voice) return;
  voice->setOwner(this);
  voice->state = VoiceBase::kFree;
  voice->previous = nullptr;
  voice->next = freeHead;
  freeHead = voice;
  voice->serial = voiceTotal;
  ++voiceTotal;
}

// Raises voiceTotal at once, and with it the polyphony cap in allocateVoice, although the voices
// do not exist yet.
void MidiProcessor::reserveVoices(int32_t count) noexcept {
  if (count <= 0) return;
  voiceTotal += count;
  unmadeVoices += count;
}

// The voice must be on the active list, since activeCount drops without a check. It is unlinked
// before next is reused as the free list's link, so a loop over active voices has to save next
// before calling this. The voice freed last is the first to be reused.
void MidiProcessor::freeVoice(VoiceBase* voice) noexcept {
  if (!voice) return;
  voice->finishAndWait();
  voice->state = VoiceBase::kFree;
  voice->stolen = 0;
  unlink(voice);
  voice->next = freeHead;
  freeHead = voice;
  --activeCount;
}

void MidiProcessor::stopAllVoices() noexcept {
  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state != VoiceBase::kFree) freeVoice(voice);
    voice = following;
  }
}

// Reading clears the flag, so a change is reported once, to whichever caller asks first. Volume,
// pan and program changes set it.
bool MidiProcessor::takeControllerChanged() noexcept {
  bool changed = controllerChanged != 0;
  controllerChanged = 0;
  return changed;
}

// Counts playing voices from the head on every call and returns the one at voiceCursor, so a walk
// starts with resetVoiceCursor. At the end it returns null and leaves the cursor where it is.
VoiceBase* MidiProcessor::nextActiveVoice() noexcept {
  int32_t n = 0;
  for (VoiceBase* voice = activeHead; voice; voice = voice->next) {
    if (voice->state != VoiceBase::kPlaying) continue;
    if (n++ == voiceCursor) {
      ++voiceCursor;
      return voice;
    }
  }
  return nullptr;
}

int32_t MidiProcessor::getChannelProgram(int32_t channel) noexcept {
  return validChannel(channel) ? channelPrograms[channel] : 0;
}

void MidiProcessor::processEvents(VstEvents* events) noexcept {
  // Runs even without events, and before them, so that this block's notes already use a newly
  // requested velocity curve.
  applyPendingCurves();
  if (!events) return;
  // The host's pointer array runs past the record's declared two entries.
  VstEvent* const* list = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    auto* midi = reinterpret_cast<VstMidiEvent*>(event);
    int32_t status = static_cast<uint8_t>(midi->midiData[0]) & 0xF0;
    // The host gives detune in cents, so 50 becomes 0.5 semitone. It is set before the event is
    // handled because startVoice copies it into the voice; a held mono key brought back by a 0x80
    // note-off therefore starts with 0.
    noteDetune = status == 0x90 ? midi->detune * 0.01 : 0.0;
    handleEvent(midi, status);
  }
}

// Only the status byte carries the frame offset; parseByte ignores it for data bytes. Program
// change and channel pressure have one data byte, and a third byte would count as a second message
// under running status: C0 05 00 would select program 5 and then 0.
void MidiProcessor::handleEvent(VstMidiEvent* event, int32_t status) noexcept {
  parseByte(static_cast<uint8_t>(event->midiData[0]), event->deltaFrames);
  parseByte(static_cast<uint8_t>(event->midiData[1]), 0);
  if (status != 0xC0 && status != 0xD0) parseByte(static_cast<uint8_t>(event->midiData[2]), 0);
}

// Applies the channel's curve first and the soft pedal after it, cutting off the fraction: 101 *
// 0.85 = 85.85 gives 85. The result can be 0 for a quiet note, which still starts, because
// parseByte tests the raw byte for the note-off case.
int32_t MidiProcessor::mapVelocity(int32_t channel, int32_t velocity) const noexcept {
  int32_t v = velocityCurves[channel][velocity & 0x7F];
  if (softPedalDown[channel] && softPedalEnabled[channel]) v = static_cast<int32_t>(v * softPedalFactor);
  return v;
}

// A status byte sets the message type, channel and frame offset, which stay in force for the data
// bytes that follow. Clearing hasFirstDataByte but keeping runningStatus lets further pairs repeat
// the message: 90 3C 64 40 64 starts keys 60 and 64 at the same offset.
void MidiProcessor::parseByte(uint8_t byte, int32_t offset) noexcept {
  if (byte >= 0x80) {
    runningStatus = byte >= 0xF0 ? 0xF0 : (byte & 0xF0);
    // With multiChannel off, every message lands on channel 0.
    parserChannel = multiChannel ? (byte & 0x0F) : 0;
    hasFirstDataByte = 0;
    // A host frame before the block counts as its start.
    eventOffset = offset < 0 ? 0 : offset;
    return;
  }
  int32_t channel = parserChannel & 0x0F;
  switch (runningStatus) {
    case 0x80:
    case 0x90:
      if (!hasFirstDataByte) {
        firstDataByte = byte;
        hasFirstDataByte = 1;
        return;
      }
      hasFirstDataByte = 0;
      // A note-on with velocity 0 is a note-off by MIDI convention and falls through with a
      // release velocity of 0.
      if (runningStatus == 0x90 && byte > 0) {
        noteOn(channel, firstDataByte, mapVelocity(channel, byte), eventOffset);
        return;
      }
      // The clamp keeps the table index in range even if softPedalFactor is set above 1.
      releaseVelocity = runningStatus == 0x80 ? linearTable[clamp7(mapVelocity(channel, byte))] : 0.0;
      noteOff(channel, firstDataByte, eventOffset, false);
      return;
    case 0xB0:
      if (!hasFirstDataByte) {
        firstDataByte = byte;
        hasFirstDataByte = 1;
        return;
      }
      hasFirstDataByte = 0;
      {
        // Pedals take the event's own frame offset so that a release lands
        // where the host placed it inside the block.
        int32_t at = eventOffset;
        switch (firstDataByte) {
          case 1: modWheel(channel, byte); break;
          case 7: channelVolume(channel, byte); break;
          case 10: channelPan(channel, byte); break;
          case 64: sustainPedal(channel, byte, at); break;
          case 65: portamentoSwitch(channel, byte, at); break;
          case 66: sostenutoPedal(channel, byte, at); break;
          case 67: softPedal(channel, byte, at); break;
          case 120: channelNotesOff(channel, true); break;
          case 123: allNotesOff(); break;
          default: break;
        }
        // Runs for every controller number, after the special handler, so that the value is stored
        // and the voices see it as well.
        controller(channel, firstDataByte, byte, at);
      }
      return;
    case 0xC0:
      programChange(channel, byte);
      return;
    case 0xD0:
      channelPressure(channel, byte);
      return;
    case 0xE0:
      if (!hasFirstDataByte) {
        firstDataByte = byte;
        hasFirstDataByte = 1;
        return;
      }
      hasFirstDataByte = 0;
      pitchBend(channel, firstDataByte, byte);
      return;
    default:
      // Data after a system message, a 0xA0 status or no status at all is dropped until the next
      // known status byte.
      runningStatus = 0;
      hasFirstDataByte = 0;
      return;
  }
}

void MidiProcessor::noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t offset) noexcept {
  if (!validChannel(channel) || !validKey(key)) return;
  MonoStack& stack = monoStacks[channel];
  // Mono mode remembers held keys so that noteOff can return to an earlier one. When the stack is
  // full the note still sounds but is not remembered.
  if (monoMode[channel] && stack.count < kMonoStackSize) {
    stack.entries[stack.count][0] = static_cast<uint8_t>(key);
    stack.entries[stack.count][1] = static_cast<uint8_t>(clamp7(velocity));
    ++stack.count;
  }
  lastStarted = startVoice(channel, key, velocity, offset, true);
}

// Copies the channel's state into a voice and starts it. The result is null when no voice could be
// had; if the voice finished inside start, the returned voice is already back on the free list.
VoiceBase* MidiProcessor::startVoice(int32_t channel, int32_t key, int32_t velocity, int32_t offset, bool atHead) noexcept {
  if (!validChannel(channel) || !validKey(key)) return nullptr;
  velocity = clamp7(velocity);
  // Marked before a voice is sought, so the key counts as held for the sostenuto pedal even if no
  // voice is found.
  heldKeys[channel].set(key);
  VoiceBase* voice = allocateVoice(channel, key, atHead);
  if (!voice) return nullptr;
  // Added as unsigned numbers because the clock wraps, and signed overflow is undefined in C++.
  voice->startTime = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) + static_cast<uint32_t>(offset));
  voice->released = 0;
  voice->noteOffPending = 0;
  voice->stolen = 0;
  voice->sustained = 0;
  // A key captured by the sostenuto pedal and struck again while it is down is held as well.
  voice->sostenutoHeld = (sostenutoEnabled[channel] && sostenutoKeys[channel].test(key)) ? 1 : 0;
  voice->key = static_cast<uint8_t>(key);
  voice->detune = noteDetune;
  voice->velocityValue = velocity;
  voice->velocity = linearTable[velocity];
  voice->program = static_cast<uint8_t>(channelPrograms[channel]);
  voice->bank = static_cast<uint8_t>(channelBanks[channel]);
  voice->volume = channelVolumes[channel];
  voice->pan = channelPans[channel];
  voice->panRandomDepth = channelPanRandomDepths[channel];
  voice->pitchBend = channelPitchBends[channel];
  voice->modWheel = channelModWheels[channel];
  voice->extraValue = channelExtras[channel];
  voice->startOffset = offset;
  voice->stopOffset = 0;
  // While start runs the voice is not kPlaying, so loops that look for playing voices pass it by.
  // Afterwards only kFinished has to be told apart, and such a voice goes straight back.
  voice->state = VoiceBase::kFree;
  voice->start(key, voice->velocity);
  if (voice->state == VoiceBase::kFinished)
    freeVoice(voice);
  else
    voice->state = VoiceBase::kPlaying;
  return voice;
}

// A false result from release means that nothing is left to sound, so the voice is freed at once.
// Callers must not read its links afterwards.
void MidiProcessor::releaseVoice(VoiceBase* voice) noexcept {
  if (voice->release(0.0))
    voice->released = 1;
  else
    freeVoice(voice);
}

// Mode 0 takes the oldest voice, mode 1 the quietest, and other modes weigh low keys against high
// ones. Voices already marked stolen are passed over; the result is null only when no unstolen
// voice is active.
VoiceBase* MidiProcessor::chooseVoiceToSteal() noexcept {
  VoiceBase* chosen = nullptr;
  if (stealMode == 1) {
    // Starting from the oldest voice's level means a voice must be strictly quieter to win. With
    // the tail at 0.4 and others at 0.5 and 0.6 nothing is chosen here, and the fallback below
    // takes the oldest.
    double threshold = activeTail ? activeTail->level : 100000.0;
    for (VoiceBase* v = activeHead; v; v = v->next) {
      if (!v->stolen && v->level < threshold) {
        threshold = v->level;
        chosen = v;
      }
    }
  } else if (stealMode != 0) {
    int32_t below = 0;
    VoiceBase* quietestBelow = nullptr;
    VoiceBase* quietestAbove = nullptr;
    double belowLevel = 1000000.0;
    double aboveLevel = 1000000.0;
    for (VoiceBase* v = activeHead; v; v = v->next) {
      if (v->stolen) continue;
      if (v->key < splitKey) {
        ++below;
        if (v->level < belowLevel) {
          belowLevel = v->level;
          quietestBelow = v;
        }
      } else if (v->level < aboveLevel) {
        aboveLevel = v->level;
        quietestAbove = v;
      }
    }
    // Low keys are spared until more than maxBelowSplit of them sound, unless the quietest high
    // voice is quieter anyway. With levels 0.1 below and 0.3 above and a maximum of 3, three low
    // voices cost the high voice, four cost the low one.
    if (quietestAbove && quietestBelow && aboveLevel < belowLevel)
      chosen = quietestAbove;
    else if (below > maxBelowSplit)
      chosen = quietestBelow;
    else
      chosen = quietestAbove ? quietestAbove : quietestBelow;
  }
  if (!chosen) {
    for (VoiceBase* v = activeTail; v; v = v->previous) {
      if (!v->stolen) {
        chosen = v;
        break;
      }
    }
  }
  return chosen;
}

// Sweeps out finished voices and earlier strikes of the key, steals if the cap is reached, then
// takes a free, newly made or still sounding voice, in that order. The caller must fill in the
// note state; only channel and key are set here.
VoiceBase* MidiProcessor::allocateVoice(int32_t channel, int32_t key, bool atHead) noexcept {
  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state == VoiceBase::kFinished) {
      freeVoice(voice);
      // The walk starts over after a voice is freed. It still ends, because that voice has left
      // the list and released ones are not matched again.
      voice = activeHead;
      continue;
    }
    if (!keyOverlap && voice->state == VoiceBase::kPlaying && !voice->released && voice->channel == channel &&
        voice->key == key) {
      // Without keyOverlap, a second strike releases the voice still playing this key on the
      // channel, so repeated notes do not pile up.
      if (!voice->release(0.0)) {
        freeVoice(voice);
        voice = activeHead;
        continue;
      }
      voice->released = 1;
    }
    voice = following;
  }

  // Half of the voices stay in reserve, so that a stolen voice can fade out while the new note
  // already plays on another one. With 128 voices the cap is 64; a limit of 32 lowers it to 32, a
  // limit of 100 changes nothing.
  int32_t cap = voiceTotal / 2;
  if (voiceLimit > 0 && voiceLimit < cap) cap = voiceLimit;
  if (activeCount >= cap) {
    if (VoiceBase* victim = chooseVoiceToSteal()) {
      // A voice that agrees to fade stays active and marked, so it is not chosen again; otherwise
      // it is freed immediately.
      if (victim->steal() && victim->state != VoiceBase::kFinished)
        victim->stolen = 1;
      else
        freeVoice(victim);
    }
  }

  if (activeCount < voiceTotal && !freeHead && unmadeVoices > 0) {
    if (VoiceBase* made = makeVoice()) {
      --unmadeVoices;
      made->setOwner(this);
      made->state = VoiceBase::kFree;
      made->previous = made->next = nullptr;
      // Continues the numbering of addVoice: with 8 voices added and 4 reserved, the first one
      // made gets 12 - 3 - 1 = 8.
      made->serial = voiceTotal - unmadeVoices - 1;
      freeHead = made;
    }
  }
  if (activeCount < voiceTotal && freeHead) {
    voice = freeHead;
    freeHead = voice->next;
    if (atHead)
      linkAtHead(voice);
    else
      linkAtTail(voice);
    ++activeCount;
  } else {
    // The voice is already counted as active, so activeCount stays as it is on this path.
    voice = activeTail;
    if (!voice) return nullptr;
    // The oldest voice is taken over while it still sounds: what its note holds (zone, stream,
    // voice group) goes back first, else the new note's start would overwrite it unreturned.
    voice->finishAndWait();
    if (atHead && voice != activeHead) {
      unlink(voice);
      linkAtHead(voice);
    }
  }
  voice->channel = static_cast<uint8_t>(channel);
  voice->key = static_cast<uint8_t>(key);
  return voice;
}

// Searches from the oldest voice, so with overlapping strikes of one key the earliest ends first.
// Unless allMatching is set, it stops after one voice, and a voice merely marked as sustained
// counts as that one.
void MidiProcessor::noteOff(int32_t channel, int32_t key, int32_t offset, bool allMatching) noexcept {
  if (!validChannel(channel) || !validKey(key)) return;
  VoiceBase* voice = activeTail;
  while (voice) {
    VoiceBase* earlier = voice->previous;
    if (voice->state == VoiceBase::kPlaying && voice->channel == channel && voice->key == key && !voice->released &&
        !voice->noteOffPending) {
      if (sustainDown[channel] && sustainEnabled[channel]) {
        voice->sustained = 1;
      } else if (sostenutoEnabled[channel] && voice->sostenutoHeld) {
        // A voice held by sostenuto is left sounding and the search goes on to newer voices of the
        // same key.
        voice = earlier;
        continue;
      } else {
        voice->sostenutoHeld = 0;
        voice->releaseVelocity = releaseVelocity;
        // The flag outlives stopOffset, which uses 0 for no stop and may be counted down to
        // exactly 0 by process. An offset of 0 releases right here; a later one waits for process.
        voice->noteOffPending = 1;
        voice->stopOffset = offset;
        if (offset == 0) releaseVoice(voice);
      }
      if (!allMatching) break;
    }
    voice = earlier;
  }

  MonoStack& stack = monoStacks[channel];
  if (stack.count > 0) {
    int32_t top = stack.count - 1;
    int32_t found = -1;
    for (int32_t i = top; i >= 0; --i) {
      if (stack.entries[i][0] == key) {
        found = i;
        break;
      }
    }
    // A key that is not on the stack (it came while the stack was full)
    // leaves the held keys alone.
    if (found == top) {
      --stack.count;
      if (stack.count > 0) {
        // The earlier key is taken off as well because noteOn pushes it again. With 60 and 64
        // held, releasing 64 brings the count from 2 to 0, and restarting 60 makes it 1. The
        // stored velocity is already mapped, and noteOn does not map it a second time.
        --stack.count;
        int32_t previousKey = stack.entries[stack.count][0];
        int32_t previousVelocity = stack.entries[stack.count][1];
        noteOn(channel, previousKey, previousVelocity, 0);
      }
    } else if (found >= 0) {
      // A key below the top is not the current note, so it is just removed from the stack and
      // nothing restarts.
      for (int32_t i = found; i < top; ++i) {
        stack.entries[i][0] = stack.entries[i + 1][0];
        stack.entries[i][1] = stack.entries[i + 1][1];
      }
      --stack.count;
    }
  }
  heldKeys[channel].clear(key);
}

// Covers all 16 channels and releases voices directly instead of through noteOff, so neither
// pedals nor the mono stacks can hold or restart a note.
void MidiProcessor::allNotesOff() noexcept {
  for (int32_t c = 0; c < kChannels; ++c) {
    monoStacks[c].count = 0;
    sustainDown[c] = 0;
    heldKeys[c].clearAll();
    sostenutoKeys[c].clearAll();
  }
  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state == VoiceBase::kPlaying) {
      voice->releaseVelocity = 0.0;
      voice->sustained = 0;
      releaseVoice(voice);
    }
    voice = following;
  }
}

// With immediately set, voices are cut without a release phase; otherwise they fade through their
// normal release.
void MidiProcessor::channelNotesOff(int32_t channel, bool immediately) noexcept {
  if (!validChannel(channel)) return;
  sustainDown[channel] = 0;
  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state == VoiceBase::kPlaying && voice->channel == channel) {
      if (immediately) {
        freeVoice(voice);
      } else {
        voice->releaseVelocity = 0.0;
        voice->sustained = 0;
        releaseVoice(voice);
      }
    }
    voice = following;
  }
}

// Values from 64 up mean down. Letting go sends the postponed note-off to every sustained voice;
// sustainDown is already 0 by then, or noteOff would only mark the voice again.
void MidiProcessor::sustainPedal(int32_t channel, int32_t value, int32_t offset) noexcept {
  if (!validChannel(channel)) return;
  sustainDown[channel] = value >= 64 ? 1 : 0;
  if (!sustainEnabled[channel] || sustainDown[channel]) return;
  VoiceBase* voice = activeHead;
  while (voice) {
    if (voice->state == VoiceBase::kPlaying && voice->channel == channel && voice->sustained) {
      // Cleared before the call, since the walk restarts from the head and would find the same
      // voice again. The restart is needed because noteOff may free voices or start a mono note.
      voice->sustained = 0;
      noteOff(channel, voice->key, offset, false);
      voice = activeHead;
      continue;
    }
    voice = voice->next;
  }
}

// Pressing captures the keys held at that moment and marks the channel's playing voices; keys
// struck for the first time later are not held. While sostenuto is not enabled, only the pedal
// position is recorded.
void MidiProcessor::sostenutoPedal(int32_t channel, int32_t value, int32_t offset) noexcept {
  if (!validChannel(channel)) return;
  bool down = value >= 64;
  sostenutoDown[channel] = down ? 1 : 0;
  if (!sostenutoEnabled[channel]) return;
  if (down)
    sostenutoKeys[channel] = heldKeys[channel];
  else
    sostenutoKeys[channel].clearAll();
  VoiceBase* voice = activeHead;
  while (voice) {
    if (voice->state == VoiceBase::kPlaying && voice->channel == channel) {
      if (down) {
        voice->sostenutoHeld = 1;
      } else if (voice->sostenutoHeld) {
        // noteOff skips voices with this mark, so it has to go first. If the sustain pedal is
        // down, noteOff then passes the voice on to that pedal.
        voice->sostenutoHeld = 0;
        noteOff(channel, voice->key, offset, false);
        voice = activeHead;
        continue;
      }
    }
    voice = voice->next;
  }
}

// Sounding notes do not change; mapVelocity applies the pedal to velocities that arrive from now
// on.
void MidiProcessor::softPedal(int32_t channel, int32_t value, int32_t) noexcept {
  if (validChannel(channel)) softPedalDown[channel] = value >= 64 ? 1 : 0;
}

void MidiProcessor::portamentoSwitch(int32_t channel, int32_t value, int32_t) noexcept {
  if (validChannel(channel)) portamentoOn[channel] = value >= 64 ? 1 : 0;
}

void MidiProcessor::pitchBend(int32_t channel, int32_t low, int32_t high) noexcept {
  if (!validChannel(channel)) return;
  // Joins two 7-bit halves into 0..16383 and scales them to -1 up to just under 1: low 0 and high
  // 64 give 8192 / 8192 - 1 = 0, the resting position.
  double value = (((high & 0x7F) * 128) | (low & 0x7F)) / 8192.0 - 1.0;
  channelPitchBends[channel] = value;
  for (VoiceBase* v = activeHead; v; v = v->next) {
    if (v->state != VoiceBase::kPlaying || v->channel != channel) continue;
    v->pitchBend = value;
    v->setPitchBend(value);
  }
}

void MidiProcessor::modWheel(int32_t channel, int32_t value) noexcept {
  if (!validChannel(channel)) return;
  double wheel = linearTable[clamp7(value)];
  channelModWheels[channel] = wheel;
  for (VoiceBase* v = activeHead; v; v = v->next) {
    if (v->state != VoiceBase::kPlaying || v->channel != channel) continue;
    v->modWheel = wheel;
    v->setModWheel(wheel);
  }
}

// Goes through volumeCurve rather than the linear table, so the stored value is a gain and no
// longer the controller position; applyVolumeCurve has to search the position again.
void MidiProcessor::channelVolume(int32_t channel, int32_t value) noexcept {
  if (!validChannel(channel)) return;
  double volume = volumeCurve[clamp7(value)];
  channelVolumes[channel] = volume;
  lastVolume = volume;
  for (VoiceBase* v = activeHead; v; v = v->next)
    if (v->state == VoiceBase::kPlaying && v->channel == channel) v->setVolume(volume);
  controllerChanged = 1;
}

void MidiProcessor::channelPan(int32_t channel, int32_t value) noexcept {
  if (!validChannel(channel)) return;
  double pan = linearTable[clamp7(value)];
  channelPans[channel] = pan;
  lastPan = pan;
  for (VoiceBase* v = activeHead; v; v = v->next)
    if (v->state == VoiceBase::kPlaying && v->channel == channel) v->setPan(pan);
  controllerChanged = 1;
}

// Takes effect at the next note, when startVoice copies the program; sounding voices keep theirs.
// Each channel sets its own bit in the mask, so channel 3 adds 8.
void MidiProcessor::programChange(int32_t channel, int32_t program) noexcept {
  if (!validChannel(channel)) return;
  channelPrograms[channel] = static_cast<uint16_t>(clamp7(program));
  lastProgram = clamp7(program);
  controllerChanged = 1;
  programChangeMask |= uint32_t{1} << channel;
}

// Only playing voices receive the pressure; it is not stored, so a note started later does not
// pick it up.
void MidiProcessor::channelPressure(int32_t channel, int32_t value) noexcept {
  if (!validChannel(channel)) return;
  double pressure = linearTable[clamp7(value)];
  for (VoiceBase* v = activeHead; v; v = v->next)
    if (v->state == VoiceBase::kPlaying && v->channel == channel) v->setChannelPressure(pressure);
}

void MidiProcessor::controller(int32_t channel, int32_t number, int32_t value, int32_t) noexcept {
  if (!validChannel(channel) || number < 0 || number > 127) return;
  // Read by the user-interface thread too (getControllerValue).
  std::atomic_ref<uint8_t>(controllerValues[channel][number]).store(static_cast<uint8_t>(clamp7(value)), std::memory_order_relaxed);
  // Reset all controllers centres the bend, zeroes the wheel and lifts the sustain pedal, which
  // releases the notes it held. It returns early, so voices are not sent number 121 itself.
  if (number == 121) {
    channelPitchBends[channel] = 0.0;
    channelModWheels[channel] = 0.0;
    for (VoiceBase* v = activeHead; v; v = v->next) {
      if (v->state != VoiceBase::kPlaying || v->channel != channel) continue;
      v->pitchBend = 0.0;
      v->modWheel = 0.0;
      v->setPitchBend(0.0);
      v->setModWheel(0.0);
    }
    sustainPedal(channel, 0, 0);
    return;
  }
  for (VoiceBase* v = activeHead; v; v = v->next)
    if (v->state == VoiceBase::kPlaying && v->channel == channel) v->setController(number, value);
}

void MidiProcessor::setMonoMode(int32_t channel, bool on) noexcept {
  if (!validChannel(channel)) return;
  uint8_t mode = on ? 1 : 0;
  // Old entries must not bring back keys after a switch; setting the same mode again keeps the
  // held keys.
  if (monoMode[channel] != mode) monoStacks[channel].count = 0;
  monoMode[channel] = mode;
}

// Type 0 is linear, 1 lifts soft notes (32 becomes 64), 2 lowers them (64 becomes 32), 3 is always
// 127 and -1 copies the caller's table, cut to 7 bits. An unknown type, or -1 without a table,
// leaves the curve as it was.
void MidiProcessor::buildVelocityCurve(uint8_t* curve, int32_t type, const uint8_t* table) noexcept {
  for (int32_t n = 0; n < 128; ++n) {
    switch (type) {
      case 0: curve[n] = static_cast<uint8_t>(n); break;
      case 1: curve[n] = static_cast<uint8_t>(static_cast<int32_t>(std::sqrt(n / 127.0) * 127.0 + 0.5)); break;
      case 2: curve[n] = static_cast<uint8_t>(static_cast<int32_t>(n * n / 127.0 + 0.5)); break;
      case 3: curve[n] = 127; break;
      case -1:
        if (table) curve[n] = table[n] & 0x7F;
        break;
      default: return;
    }
  }
}

// Claims the request slot, fills it and marks it ready. A request not yet taken is claimed back
// and overwritten, so the latest one wins. It waits only while the audio thread is copying, and
// expects one requesting thread at a time per channel.
void MidiProcessor::setVelocityCurve(int32_t channel, int32_t type, const uint8_t* table) noexcept {
  if (!validChannel(channel)) return;
  VelocityRequest& request = velocityRequests[channel];
  for (;;) {
    int32_t state = request.state.load(std::memory_order_acquire);
    if (state == 3) {
      std::this_thread::yield();  // the audio thread is copying 128 bytes
      continue;
    }
    if (request.state.compare_exchange_weak(state, 1, std::memory_order_acq_rel)) break;
  }
  request.type = type;
  // Type -1 without a table turns the channel's present curve into its custom table.
  if (type == -1 && table)
    std::memcpy(request.table, table, sizeof(request.table));
  else if (type == -1)
    std::memcpy(request.table, velocityCurves[channel], sizeof(request.table));
  // The release store makes type and table visible to the audio thread before it can see the ready
  // state.
  request.state.store(2, std::memory_order_release);
}

void MidiProcessor::setVolumeCurve(int32_t type) noexcept { pendingVolumeCurve.store(type, std::memory_order_release); }

void MidiProcessor::applyPendingCurves() noexcept {
  for (int32_t c = 0; c < kChannels; ++c) {
    VelocityRequest& request = velocityRequests[c];
    int32_t expected = 2;
    // Takes only finished requests; one still being written is left for a later call, so the audio
    // thread does not wait.
    if (!request.state.compare_exchange_strong(expected, 3, std::memory_order_acq_rel)) continue;
    buildVelocityCurve(velocityCurves[c], request.type, request.table);
    __atomic_store_n(&velocityCurveTypes[c], request.type, __ATOMIC_RELAXED);
    request.state.store(0, std::memory_order_release);
  }
  // Reading and clearing in one step applies a request once. The marker must equal the starting
  // value of pendingVolumeCurve, or the first call would act on a request nobody made.
  int32_t type = pendingVolumeCurve.exchange(kNoVolumeRequest, std::memory_order_acq_rel);
  if (type != kNoVolumeRequest) applyVolumeCurve(type);
}

// Keeps the controller positions and changes the gains: each volume is looked up in the old curve
// before that is overwritten, then sent again through the new one. A volume of 64 / 127 is
// position 64 and becomes about 0.254 under type 2. Types other than 2 and 3 are linear.
void MidiProcessor::applyVolumeCurve(int32_t type) noexcept {
  int32_t positions[kChannels];
  for (int32_t c = 0; c < kChannels; ++c) {
    int32_t n = 0;
    while (n < 127 && volumeCurve[n + 1] <= channelVolumes[c]) ++n;
    positions[c] = n;
  }
  volumeCurveType = type;
  for (int32_t n = 0; n < 128; ++n) {
    double x = n / 127.0;
    volumeCurve[n] = type == 2 ? x * x : (type == 3 ? x * x * x : x);
  }
  for (int32_t c = 0; c < kChannels; ++c) channelVolume(c, positions[c]);
}

// Clears the outputs first because process does not do so itself.
void MidiProcessor::processReplacing(float** inputs, float** outputs, int32_t frames) noexcept {
  int32_t outputsCount = pins ? pins->numOutputs : 0;
  if (outputs && frames > 0) {
    for (int32_t i = 0; i < outputsCount && i < kMaxPins; ++i)
      if (outputs[i]) std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(frames));
  }
  process(inputs, outputs, frames);
}

void MidiProcessor::process(float** inputs, float** outputs, int32_t frames) noexcept {
  applyPendingCurves();
  if (frames < 0) frames = 0;
  // Moves on before rendering, so events handled after this call are timed from the start of the
  // next block.
  sampleClock = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) + static_cast<uint32_t>(frames));  // wraps after hours

  // After the limit is lowered, at most one voice per block is stolen here, the oldest, so the
  // surplus goes gradually and not all at once.
  if (voiceLimit > 0 && activeCount > voiceLimit && activeTail && !activeTail->stolen) {
    VoiceBase* tail = activeTail;
    if (tail->steal())
      tail->stolen = 1;
    else
      freeVoice(tail);
  }

  int32_t n = 0;
  int32_t m = 0;
  if (pins) {
    const AEffect* effect = pins;
    n = effect->numInputs < 0 ? 0 : (effect->numInputs > kMaxPins ? kMaxPins : effect->numInputs);
    m = effect->numOutputs < 0 ? 0 : (effect->numOutputs > kMaxPins ? kMaxPins : effect->numOutputs);
  }
  float* in[kMaxPins];
  float* out[kMaxPins];
  // Counts from the start of the block on each call, not from the previous position, and keeps
  // missing buffers null.
  auto advance = [&](int32_t by) {
    for (int32_t i = 0; i < n; ++i) in[i] = inputs && inputs[i] ? inputs[i] + by : nullptr;
    for (int32_t i = 0; i < m; ++i) out[i] = outputs && outputs[i] ? outputs[i] + by : nullptr;
  };

  VoiceBase* voice = activeHead;
  while (voice) {
    VoiceBase* following = voice->next;
    if (voice->state == VoiceBase::kFinished) {
      freeVoice(voice);
    } else if (voice->state == VoiceBase::kPlaying) {
      int32_t start = voice->startOffset < 0 ? 0 : voice->startOffset;
      // The note begins in a later block, so its offsets move along: a start of 700 in a block of
      // 512 becomes 188.
      if (start >= frames) {
        voice->startOffset = start - frames;
        if (voice->stopOffset) voice->stopOffset -= frames;
      } else if (start == 0 && voice->stopOffset == 0) {
        voice->startOffset = 0;
        // The release for a pending note-off runs once; a released voice goes on in its release.
        if (voice->noteOffPending && !voice->released) {
          if (voice->release(0.0)) {
            voice->released = 1;
          } else {
            freeVoice(voice);
            voice = following;
            continue;
          }
        }
        renderWholeBlock(voice, inputs, outputs, frames);
      } else if (voice->stopOffset == 0 || voice->stopOffset >= frames) {
        renderHeldVoices();
        // A stop exactly at the block's end becomes 0 here; noteOffPending then triggers the
        // release at the start of the next block.
        if (voice->stopOffset) voice->stopOffset -= frames;
        advance(start);
        voice->render(in, out, frames - start, start);
        voice->startOffset = 0;
      } else {
        // A note-off that the host placed before its note-on ends the note where it starts.
        renderHeldVoices();
        // The block is rendered in two parts around the release. With 512 frames, a start of 100
        // and a stop of 300, the voice gives 200 frames from 100, is released, and gives its last
        // 212 frames from 300. If release returns false, the second part is left out.
        int32_t stop = voice->stopOffset < start ? start : voice->stopOffset;
        advance(start);
        voice->render(in, out, stop - start, start);
        voice->startOffset = 0;
        voice->stopOffset = 0;
        if (!voice->release(0.0)) {
          freeVoice(voice);
        } else {
          voice->released = 1;
          advance(stop);
          voice->render(in, out, frames - stop, stop);
        }
      }
    }
    voice = following;
  }
  renderHeldVoices();
}
