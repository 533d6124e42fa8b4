// Effect slots, the effect host and the process-wide effect type list.
#include "engine/effects/EffectSlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "engine/effects/EffectFactory.h"
#include "engine/effects/VsEffectPreset.h"

int32_t EffectSlot::numParameters() { return 0; }
float EffectSlot::getParameter(int32_t) { return 0.0f; }
// The turn is not recursive: a writeParameter override that called setParameter on the same slot
// would spin here forever. writeParameter is noexcept, so endWrites is reached after each write.
void EffectSlot::setParameter(int32_t index, float value) {
  // The audio thread holds the turn only for the requests of one block.
  while (!tryBeginWrites()) std::this_thread::yield();
  writeParameter(index, value);
  endWrites();
}

void EffectSlot::writeParameter(int32_t, float) noexcept {}

// The buffer must hold InsertEffect::kTextSize characters. An index out of range leaves the text
// as it was, so the caller terminates the buffer beforehand.
void EffectSlot::getParamName(int32_t index, char* text) {
  if (index >= 0 && index < numParameters()) std::snprintf(text, InsertEffect::kTextSize, "Parameter %d", index + 1);
}

void EffectSlot::getParamDisplay(int32_t index, char* text) {
  if (index >= 0 && index < numParameters())
    std::snprintf(text, InsertEffect::kTextSize, "%.0f", static_cast<double>(getParameter(index)) * 100.0);
}

bool EffectSlot::parameterFromText(int32_t, const char*) { return false; }

void EffectSlot::setSampleRate(float rate, int32_t size) noexcept {
  // A reset at the same rate (switching on, which the audio thread may do) writes nothing that
  // other threads read.
  if (rate != sampleRate) sampleRate = rate;
  if (size != blockSize) blockSize = size;
}

// Asking for the state the slot already has returns at once, so a repeated switch-on does not
// reset the effect. A real switch-on resets before the flag is set; setSampleRate is virtual, so
// an EffectHost passes the reset on to its effect.
void EffectSlot::setActive(bool on) noexcept {
  if (on == isActive()) return;
  if (on) setSampleRate(sampleRate, blockSize);
  active.store(on, std::memory_order_relaxed);
}

bool EffectSlot::handleCommand(int32_t, int32_t) { return false; }

// fetch_sub gives the count before the subtraction, so 1 means this was the last reference. The
// acquire-release order makes the other holders' writes visible before the delete. A caller must
// not touch the slot after giving up its reference.
void EffectSlot::release() {
  if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool EffectSlot::capturePreset(VsEffectPreset& preset) {
  preset.setName(typeName());
  int32_t count = numParameters();
  if (count > VsEffectPreset::kMaxValues) count = VsEffectPreset::kMaxValues;
  preset.valueCount = count;
  for (int32_t i = 0; i < count; ++i) preset.values[i] = getParameter(i);
  return true;
}

// Type name and value count must both match before anything is written, so a refused preset leaves
// the slot unchanged. Each value takes the writer's turn on its own, so a block may be processed
// between two of them; the listener hears of it after the last one.
bool EffectSlot::applyPreset(const VsEffectPreset& preset) {
  if (std::strcmp(preset.effectName, typeName()) != 0 || preset.valueCount != numParameters()) return false;
  for (int32_t i = 0; i < preset.valueCount; ++i) setParameter(i, preset.values[i]);
  if (listener) listener->notify(this, kPresetApplied);
  return true;
}

// The ordinal counts only the presets the iterator gives for this type name, so it is no index
// into a list of all types.
int32_t EffectSlot::findPresetIndex() {
  VsEffectPreset current;
  capturePreset(current);
  EffectPresetIterator presets(current.effectName);
  for (int32_t ordinal = 0;; ++ordinal) {
    const VsEffectPreset* stored = presets.nextPreset();
    if (!stored) return -1;
    if (stored->equals(current)) return ordinal;
  }
}

// The effect must not be null. Slot indices are packed over unnamed parameters: with names at 0, 2
// and 3 only, the map is 0, 2, 3 and slot parameter 1 reaches effect parameter 2.
EffectHost::EffectHost(InsertEffect* effect) : owned(effect) {
  for (int32_t i = 0; i < InsertEffect::kParameterCount; ++i) {
    // Cleared in each round, so that a name the effect does not write reads as empty instead of
    // repeating the last one.
    char name[100] = {};
    owned->getParamName(i, name);
    if (name[0] != 0) map[mappedCount++] = i;
  }
}

EffectHost::~EffectHost() { delete owned; }

float EffectHost::getParameter(int32_t index) {
  const int32_t mapped = mappedIndex(index);
  return mapped < 0 ? 0.0f : owned->getParameter(mapped);
}

void EffectHost::writeParameter(int32_t index, float value) noexcept {
  const int32_t mapped = mappedIndex(index);
  if (mapped < 0) return;
  // Not-a-number fails both comparisons of the clamp below and would reach the effect unchanged,
  // so it is replaced first.
  if (std::isnan(value)) value = owned->defaultParameter(mapped);
  owned->setParameter(mapped, value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
}

void EffectHost::getParamName(int32_t index, char* text) {
  const int32_t mapped = mappedIndex(index);
  if (mapped >= 0) owned->getParamName(mapped, text);
}

void EffectHost::getParamDisplay(int32_t index, char* text) {
  const int32_t mapped = mappedIndex(index);
  if (mapped >= 0) owned->getParamDisplay(mapped, text);
}

void EffectHost::setSampleRate(float rate, int32_t size) noexcept {
  // The negated comparison is also true for not-a-number, which becomes 44100, while a rate such
  // as 4000 is raised to 8000.
  if (!(rate >= kMinRate)) rate = std::isnan(rate) ? 44100.0f : kMinRate;
  if (rate > kMaxRate) rate = kMaxRate;
  if (const double inverse = 1.0 / rate; inverse != inverseRate) inverseRate = inverse;
  EffectSlot::setSampleRate(rate, size);
  owned->setSampleRate(rate);
  // The second value is beats per sample, so it must be derived anew for each rate: 120 / (44100 *
  // 60) is about 0.0000454.
  owned->setBeatLength(static_cast<float>(tempo), static_cast<float>(tempo / (static_cast<double>(rate) * 60.0)));
}

// An unchanged tempo returns early, as a change of rate already refreshes the beat length in
// setSampleRate.
void EffectHost::applyTempo(double newTempo) noexcept {
  // A tempo outside what a host can mean (0, not a number, absurdly fast) keeps the last one, so
  // that synced lengths stay finite.
  if (!(newTempo >= kMinTempo && newTempo <= kMaxTempo) || newTempo == tempo) return;
  owned->setBeatLength(static_cast<float>(newTempo),
                       static_cast<float>(newTempo / (static_cast<double>(sampleRate) * 60.0)));
  tempo = newTempo;
}

namespace {
// -120 dBFS: below every converter's floor, above what the effects' anti-denormal offsets leave
// circulating once a tail has died (about -144 dBFS for a reverb, more behind a long feedback).
constexpr float kSilentLevel = 1e-6f;

// A block that stays below the silent level leaves as true silence, so that meters after the
// effect reach minus infinity when the notes have ended.
void flushSilentBlock(StereoBuffer io, int32_t frames) noexcept {
  if (frames <= 0 || !io.left) return;
  // One peak serves both channels, so a quiet left channel is kept while the right one still
  // sounds.
  float peak = 0.0f;
  for (int32_t i = 0; i < frames; ++i) peak = std::fmax(peak, std::fabs(io.left[i]));
  if (io.right)
    for (int32_t i = 0; i < frames; ++i) peak = std::fmax(peak, std::fabs(io.right[i]));
  // NaN never counts as silent: it is no tail to flush.
  if (!(peak < kSilentLevel)) return;
  std::fill_n(io.left, frames, 0.0f);
  if (io.right) std::fill_n(io.right, frames, 0.0f);
}
}  // namespace

// The tempo goes in first, so that this block already runs with the new beat length. The flush
// changes only the output, not the effect's internal state.
void EffectHost::process(StereoBuffer io, int32_t frames, double newTempo, double songPosition) noexcept {
  applyTempo(newTempo);
  owned->process(io, frames, songPosition, &flag);
  flushSilentBlock(io, frames);
}

// Constructed at the first call, which the language makes thread-safe. The list stays empty until
// registerTypes runs.
EffectTypeList& EffectTypeList::shared() {
  static EffectTypeList list;
  return list;
}

namespace {

EffectSlot* createHostedEffect(int32_t typeId) {
  InsertEffect* effect = createInsertEffect(typeId, nullptr, nullptr);
  if (!effect) return nullptr;
  EffectSlot* slot = new (std::nothrow) EffectHost(effect);
  // The host takes ownership only once it is constructed, so a failed allocation leaves the effect
  // to be deleted here.
  if (!slot) delete effect;
  return slot;
}

}  // namespace

void EffectTypeList::registerTypes() {
  if (registered) return;
  registered = true;
  for (int32_t id = 0; id <= kHighestEffectTypeId; ++id) {
    char name[100] = {};
    int32_t category = -1;
    createInsertEffect(id, name, &category);
    // Ids that give no name are skipped, so a list position and a type id can differ; createAt
    // takes the position.
    if (name[0] != 0) add(name, createHostedEffect, id, category);
  }
}

// Entries sit in a fixed array and never move, so the pointers that createAt hands to slots stay
// valid. Names are cut to 127 characters, and a null name is stored empty, which createByName
// never finds.
bool EffectTypeList::add(const char* name, EffectSlot* (*creator)(int32_t), int32_t typeId, int32_t category) {
  if (!creator || entryCount >= kMaxEntries) return false;
  EffectTypeEntry& entry = entries[entryCount++];
  std::snprintf(entry.name, sizeof(entry.name), "%s", name ? name : "");
  entry.creator = creator;
  entry.typeId = typeId;
  entry.category = category;
  return true;
}

EffectSlot* EffectTypeList::createAt(int32_t i) const {
  if (i < 0 || i >= entryCount) return nullptr;
  EffectSlot* slot = entries[i].creator(entries[i].typeId);
  // The entry gives the slot its typeName, which capturePreset and applyPreset rely on.
  if (slot) slot->setTypeEntry(&entries[i]);
  return slot;
}

// The match is exact, including case, and the first entry wins among equal names.
EffectSlot* EffectTypeList::createByName(const char* name) const {
  if (!name || name[0] == 0) return nullptr;
  for (int32_t i = 0; i < entryCount; ++i)
    if (std::strcmp(entries[i].name, name) == 0) return createAt(i);
  return nullptr;
}

const char* EffectTypeList::nameAt(int32_t i) const { return i >= 0 && i < entryCount ? entries[i].name : ""; }

int32_t EffectTypeList::categoryAt(int32_t i) const { return i >= 0 && i < entryCount ? entries[i].category : -1; }
