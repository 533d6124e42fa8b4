// SamplerEngine: part settings, solo and mute, program binding, key switches and the
// played-zone record. All on the user-interface thread.
#include <algorithm>

#include "engine/model/ProgramNode.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"

namespace {
// Edits to the sixteen-bit part settings, mutes and program bindings land directly on the parts,
// while the audio side is reached through requests and relaxed atomics. An out-of-range part index
// is ignored, or answered with null or false. Setters that change which notes a part plays ask for
// all notes off before they store the new value. Binding a program rebuilds the part, then its
// key-switch tables, then the record of which part owns the shared effect buffers, so that record
// follows the programs now bound.
bool validPart(int32_t part) { return part >= 0 && part < SamplerEngine::kParts; }
}  // namespace

// Each channel's row lists its parts in ascending order, and the unused tail stays -1. With parts
// 0 and 3 on channel 2, row 2 starts 0, 3, -1.
void SamplerEngine::rebuildChannelMap() noexcept {
  int32_t used[kParts] = {};
  for (auto& row : partsByChannel)
    for (auto& entry : row) entry = -1;
  for (int32_t p = 0; p < kParts; ++p) {
    const int32_t c = std::clamp<int32_t>(parts[p]->getChannel(), 0, kParts - 1);
    partsByChannel[c][used[c]++] = static_cast<int16_t>(p);
  }
}

void SamplerEngine::setPartChannel(int32_t part, int32_t channel) noexcept {
  if (!validPart(part) || channel < 0 || channel >= kParts) return;
  parts[part]->setChannel(static_cast<int16_t>(channel));
  // The audio thread reads the channel map while it fans events out, so it rebuilds it.
  submit(Request{Request::kChannelMap});
}

void SamplerEngine::setPartKeyRange(int32_t part, int32_t low, int32_t high) noexcept {
  if (!validPart(part)) return;
  requestAllNotesOff();
  parts[part]->setKeyRange(static_cast<int16_t>(low), static_cast<int16_t>(high));
}

void SamplerEngine::setPartVelocityRange(int32_t part, int32_t low, int32_t high) noexcept {
  if (!validPart(part)) return;
  requestAllNotesOff();
  parts[part]->setVelocityRange(static_cast<int16_t>(low), static_cast<int16_t>(high));
}

void SamplerEngine::setPartTranspose(int32_t part, int32_t semitones) noexcept {
  if (!validPart(part)) return;
  requestAllNotesOff();
  parts[part]->setTranspose(static_cast<int16_t>(semitones));
}

void SamplerEngine::setPartMuted(int32_t part, bool on) noexcept {
  if (!validPart(part)) return;
  requestAllNotesOff();
  parts[part]->setMuted(on);
}

// Setting the channel goes through setPartChannel, so the channel map is rebuilt as well; part 5
// returns to channel 5.
void SamplerEngine::resetPart(int32_t part) noexcept {
  if (!validPart(part)) return;
  parts[part]->setKeyRange(0, 127);
  parts[part]->setTranspose(0);
  setVelocityCurve(part, 0, nullptr);
  setPartChannel(part, part);
}

ProgramNode* SamplerEngine::getPartProgram(int32_t part) const noexcept {
  return validPart(part) ? parts[part]->getProgram() : nullptr;
}

// A part counts as solo when it sounds and at least one other part is muted, so several parts can
// be solo together.
bool SamplerEngine::isSolo(int32_t part) const noexcept {
  if (!validPart(part) || parts[part]->isMuted()) return false;
  for (int32_t p = 0; p < kParts; ++p)
    if (p != part && parts[p]->isMuted()) return true;
  return false;
}

// The action follows from this part's mute and the number of other muted parts, both read before
// anything changes.
void SamplerEngine::toggleSolo(int32_t part, bool exclusive) noexcept {
  if (!validPart(part)) return;
  requestAllNotesOff();
  int32_t others = 0;
  for (int32_t p = 0; p < kParts; ++p)
    if (p != part && parts[p]->isMuted()) ++others;
  const bool muted = parts[part]->isMuted();
  auto muteOthers = [&](bool on) {
    for (int32_t p = 0; p < kParts; ++p)
      if (p != part) parts[p]->setMuted(on);
  };
  if (others == 0) {
    // With no other part muted, a muted part just comes back; a sounding one is soloed by muting
    // the rest.
    if (muted)
      parts[part]->setMuted(false);
    else
      muteOthers(true);
  } else if (muted) {
    // The part joins those that sound, or replaces them when exclusive.
    parts[part]->setMuted(false);
    if (exclusive) muteOthers(true);
  } else if (others == kParts - 1) {
    // This was the only sounding part, so a second toggle ends the solo and brings the whole set
    // back.
    for (SamplerPart* p : parts) p->setMuted(false);
  } else {
    // Other parts sound too, so this one only leaves the group.
    parts[part]->setMuted(true);
  }
}

void SamplerEngine::bindPart(int32_t part, ProgramNode* program, bool force) {
  if (!validPart(part)) return;
  if (force || parts[part]->getProgram() != program) {
    parts[part]->rebuild(program);
    // For a non-null program, refreshKeySwitches stores this value again from the zones' keys, for
    // each part bound to it.
    currentKeySwitch[part].store(program ? program->getFirstKeySwitch() : 0, std::memory_order_relaxed);
    refreshKeySwitches(program);
  }
  // Parts that play one program share the effect buffers of the lowest of them.
  for (int32_t p = 0; p < kParts; ++p) {
    // The search stops at the first match: if parts 2 and 5 share a program, both get owner 2. A
    // part with no earlier match owns itself.
    int32_t owner = p;
    for (int32_t q = 0; q < p; ++q) {
      if (parts[q]->getProgram() == parts[p]->getProgram()) {
        owner = q;
        break;
      }
    }
    programOwnerPart[p].store(owner, std::memory_order_relaxed);
  }
}

// The pointer is unchanged here, so force is needed to make bindPart rebuild.
void SamplerEngine::rebindProgram(ProgramNode* program) {
  for (int32_t p = 0; p < kParts; ++p)
    if (parts[p]->getProgram() == program) bindPart(p, program, true);
}

// The map is the union of the keys marked by the program's zones. The lowest marked key becomes
// the current switch, or 0 when none is marked, which also resets the current switch of other
// parts on this program.
void SamplerEngine::refreshKeySwitches(ProgramNode* program) noexcept {
  if (!program) return;
  uint8_t map[128] = {};
  ZoneIterator zones(program);
  while (Zone* zone = zones.next()) zone->markKeySwitchKeys(map);
  for (int32_t p = 0; p < kParts; ++p) {
    if (parts[p]->getProgram() != program) continue;
    int32_t first = -1;
    for (int32_t k = 0; k < 128; ++k) {
      keySwitchTable[p][k].store(map[k], std::memory_order_relaxed);
      if (map[k] && first < 0) first = k;
    }
    currentKeySwitch[p].store(first < 0 ? 0 : first, std::memory_order_relaxed);
  }
}

void SamplerEngine::clearPartMaps(int32_t part) {
  if (validPart(part)) parts[part]->clearMaps();
}

void SamplerEngine::clearProgramMaps(ProgramNode* program) {
  for (SamplerPart* part : parts)
    if (part->getProgram() == program) part->clearMaps();
}

bool SamplerEngine::startRecordingPlayedZones() noexcept {
  // A restart drops the zones recorded so far, with the flag off while they are cleared.
  if (recordPlayedZones.load()) {
    recordPlayedZones.store(0);
    clearPlayedZones();
  }
  recordPlayedZones.store(1);
  return true;
}

// The record itself is kept; only clearPlayedZones empties it.
int32_t SamplerEngine::stopRecordingPlayedZones() noexcept {
  recordPlayedZones.store(0);
  int32_t total = 0;
  for (const SamplerPart* part : parts) total += part->playedZoneCount();
  return total;
}

void SamplerEngine::clearPlayedZones() noexcept {
  for (SamplerPart* part : parts) part->clearPlayedZones();
}
