// Zone: construction, copying and the derived values the voice picks its work by.
#include "engine/model/Zone.h"

#include "engine/stream/SampleStream.h"

#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/dsp/EngineMemoryPool.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/XFadeEnvelope.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

namespace {
// Keeps a zone's plain settings and the values derived from them in step. Row setters store a
// number and then rebuild the compact row lists and the render flags, and the flag pass ends by
// choosing the filter mode. A copy moves the raw values first and derives everything again at the
// end, because the flags depend on rows, sends, glide, fatness and bypass bits together. The
// fatness curve is held in two tables, one in use and one spare, which change places on an edit.
constexpr uint8_t kFirstValueSource = 22;
constexpr uint8_t kLastValueSource = 33;
constexpr int32_t kSourceCount = 35;
constexpr int32_t kDestinationCount = 22;

// Sources 22 to 33 are constants held in modValue at index source - 22, so 22 reads entry 0 and 33
// reads entry 11.
bool isValueSource(uint8_t source) { return source >= kFirstValueSource && source <= kLastValueSource; }

struct FatnessCurves {
  float a[Zone::kFatnessCurveSize];
  float b[Zone::kFatnessCurveSize];
  FatnessCurves() {
    for (int32_t i = 0; i < Zone::kFatnessCurveSize; ++i) {
      const double x = (2048.0 - i) / 2048.0;
      // The logarithm is natural, so s falls steeply from 1 at i = 0. At i = 1024, x = 0.5 gives s
      // of about 0.101, a of about 0.899 and b of about 0.699. Below x = 0.001 s is set to 0,
      // which makes a exactly 1.
      const double s = x < 0.001 ? 0.0 : 0.1 * x * std::pow(10.0, std::log(x) + 1.0);
      a[i] = static_cast<float>(1.0 - s);
      b[i] = static_cast<float>((i / 2048.0 + a[i]) / 2.0);
    }
  }
};

const FatnessCurves& fatnessCurves() {
  // Built once, on the first call, and shared by all zones.
  static const FatnessCurves curves;
  return curves;
}

void clampNonNegative(double& value) {
  if (value < 0.0) value = 0.0;
}
}  // namespace

// ---- ZoneLoop ----

void ZoneLoop::reset() {
  start = end = stored1 = stored2 = 0.0;
  stored3 = stored4 = fade = mode = 0;
}

bool ZoneLoop::read(VstFileStream& stream) {
  const bool ok = stream.readDouble(&start) && stream.readDouble(&end) && stream.readDouble(&stored1) &&
                  stream.readDouble(&stored2) && stream.readInt32(&stored3) && stream.readInt32(&stored4) &&
                  stream.readInt32(&fade) && stream.readInt32(&mode);
  // The limits are applied even after a failed read, so whatever the fields then hold is still not
  // negative. The fields behind the failing one are not read.
  clampNonNegative(start);
  clampNonNegative(end);
  clampNonNegative(stored2);
  if (stored4 < 0) stored4 = 0;
  return ok;
}

// The field order must match read, since nothing in the record names the fields.
bool ZoneLoop::write(VstFileStream& stream) const {
  return stream.writeDouble(start) && stream.writeDouble(end) && stream.writeDouble(stored1) &&
         stream.writeDouble(stored2) && stream.writeInt32(stored3) && stream.writeInt32(stored4) &&
         stream.writeInt32(fade) && stream.writeInt32(mode);
}

// ---- ZoneValues and ZoneBase ----

ZoneValues::ZoneValues() {
  for (int32_t i = 0; i < kRowCount; ++i) {
    // These entries are looked up by value source, not by the row that uses them.
    modValue[i] = 0.5f;
    modValueLo[i] = 0.0f;
    modValueHi[i] = 1.0f;
  }
  // Constant 1 starts a semitone above the centre of its +-12 range.
  modValue[0] = 7.0f / 12.0f;
  sourceShapeOffsetRange[kShapeMod].range = 0.05f;
}

ZoneBase::~ZoneBase() {
  // Row tables and curves belong to the zone and are created on demand, so many entries may be
  // null, which delete accepts.
  for (uint16_t*& table : rowCurveTables) {
    delete[] table;
    table = nullptr;
  }
  for (XFadeEnvelope*& curve : rowCurves) {
    delete curve;
    curve = nullptr;
  }
}

// ---- Zone ----

Zone::Zone(SampleManager* manager, double rate, int32_t tag)
    : engineRate(rate), zoneTag(tag), sampleManager(manager) {
  // Builds the shared curves here so that their cost does not fall on a later fatness edit.
  fatnessCurves();
  // Fatness can be raised at any moment, on the audio thread too, so the tables are made now.
  prepareFatnessTable();
  // This may give null when memory is short, so users of sendLevels test it first.
  sendLevels = new (std::nothrow) float[4]{0.0f, 0.0f, 0.0f, 0.0f};
  // Each assignment recounts, as every row edit does, so the zone is never inconsistent.
  setRowSource(0, 4);
  // Amount source 22 reads modValue[0], so row 0 starts with the 7/12 set by the ZoneValues
  // constructor.
  setRowAmountSource(0, 22);
  setRowSource(1, 5);
  setRowAmountSource(1, 1);
  computeOutputGain();
  setEngineRate(rate);
}

Zone::~Zone() {
  if (sample != nullptr && sampleManager != nullptr) sampleManager->releaseSample(sample);
  sample = nullptr;
  delete[] sendLevels;
  // These tables came from the memory pool and must go back to it, not to delete.
  if (fatnessTable != nullptr) EngineMemoryPool::pool().freeFloats(fatnessTable);
  if (spareFatnessTable != nullptr) EngineMemoryPool::pool().freeFloats(spareFatnessTable);
  if (samplePath != nullptr) {
    // With a manager the path is a shared entry and has to be given back through it; without one
    // the zone holds its own object.
    if (sampleManager != nullptr) {
      sampleManager->releasePath(samplePath);
    } else {
      samplePath->release();
    }
  }
}

const float* Zone::fatnessCurveA() noexcept { return fatnessCurves().a; }
const float* Zone::fatnessCurveB() noexcept { return fatnessCurves().b; }

void Zone::setName(const char* text) {
  if (text == nullptr) return;
  std::strncpy(name, text, kNameSize - 1);
  // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
  // Longer names are cut to kNameSize - 1 characters.
  name[kNameSize - 1] = 0;
}

void Zone::getName(char* buffer) const {
  // The terminator is copied too, so a buffer of kNameSize bytes is enough for any name.
  if (buffer != nullptr) std::memcpy(buffer, name, std::strlen(name) + 1);
}

bool Zone::setSelected(bool on) {
  const uint32_t old = zoneFlags;
  setZoneFlag(kSelected, on);
  // Reports a real change: selecting a zone that is already selected returns false.
  return old != zoneFlags;
}

void Zone::setEngineRate(double rate) {
  engineRate = rate;
  // Until a sample is open the zone plays at the engine rate.
  rateRatio = sample != nullptr && rate > 0.0 ? sample->getSampleRate() / rate : 1.0;
}

bool Zone::isRawOneShot() const noexcept {
  // Loops lie in pairs, so set 0 starts at loops[0] and set 1 at loops[2].
  return (zoneFlags & kRawPlay) != 0 && loops[2 * loopSet].mode == ZoneLoop::OneShot;
}

bool Zone::overlaps(const Zone* other) const noexcept {
  if (other == nullptr) return false;
  // Both ends are inclusive: two ranges meet when the smaller end is not below the larger start.
  // Keys 36..60 and 60..72 meet at 60. Zones overlap when both keys and velocities meet.
  const auto meets = [](int32_t a, int32_t b, int32_t c, int32_t d) { return (b < d ? b : d) >= (a > c ? a : c); };
  return meets(startKey, endKey, other->startKey, other->endKey) &&
         meets(startVelocity, endVelocity, other->startVelocity, other->endVelocity);
}

VoiceGroupRecord* Zone::getVoiceLimitRecord() const noexcept {
  if (parent == nullptr || voiceGroup < 0 || voiceGroup >= ProgramNode::kVoiceGroupCount) return nullptr;
  // The record comes from the top program, so zones in different sub-programs with the same group
  // number share one limit.
  return parent->getTopProgram()->voiceGroupList(voiceGroup);
}

int32_t Zone::getVoices() const noexcept {
  const VoiceGroupRecord* record = getVoiceLimitRecord();
  // A result of 0 also stands for a zone without a voice group record.
  return record != nullptr ? record->limit : 0;
}

void Zone::copyFrom(const Zone* source, bool parametersOnly) {
  if (source == nullptr || source == this) return;
  // Saved before the assignment below overwrites them, since some values are put back afterwards.
  const ZoneValues own = *this;
  static_cast<ZoneValues&>(*this) = *source;
  // The program tree keeps the zone order, and no operation selects loop pair 1; neither
  // travels with a copy. The editor selection belongs to the zone on screen, not to its values.
  orderIndex = own.orderIndex;
  loopSet = own.loopSet;
  zoneFlags = (source->zoneFlags & ~kSelected) | (own.zoneFlags & kSelected);
  if (parametersOnly) {
    // The values a sample file brings with it stay with the receiving zone's sample.
    sampleStart = own.sampleStart;
    sampleEnd = own.sampleEnd;
    startRange = own.startRange;
    sampleChannels = own.sampleChannels;
    rootKey = own.rootKey;
    startKey = own.startKey;
    endKey = own.endKey;
    startVelocity = own.startVelocity;
    endVelocity = own.endVelocity;
    std::memcpy(name, own.name, kNameSize);
  } else {
    for (int32_t i = 0; i < 4; ++i) loops[i] = source->loops[i];
  }
  for (int32_t i = 0; i < kRowCurveCount; ++i) {
    if (source->rowCurveTables[i] == nullptr) continue;
    // An existing table is filled again in place; if the allocation fails, the zone goes on
    // without this table.
    if (rowCurveTables[i] == nullptr) rowCurveTables[i] = new (std::nothrow) uint16_t[128];
    if (rowCurveTables[i] != nullptr) std::memcpy(rowCurveTables[i], source->rowCurveTables[i], 128 * sizeof(uint16_t));
  }

  for (int32_t i = 0; i < kRowCurveCount; ++i) {
    if (source->rowCurves[i] == nullptr) continue;
    if (rowCurves[i] == nullptr) rowCurves[i] = new (std::nothrow) XFadeEnvelope();
    if (rowCurves[i] != nullptr) rowCurves[i]->copyFrom(*source->rowCurves[i]);
  }
  filterEnvelope.copyFrom(source->filterEnvelope);
  ampEnvelope.copyFrom(source->ampEnvelope);
  stepEnvelope.copyFrom(source->stepEnvelope);
  if (sendLevels != nullptr && source->sendLevels != nullptr) std::memcpy(sendLevels, source->sendLevels, 4 * sizeof(float));
  keyXfadeLow = source->keyXfadeLow;
  keyXfadeHigh = source->keyXfadeHigh;
  velocityXfadeLow = source->velocityXfadeLow;
  velocityXfadeHigh = source->velocityXfadeHigh;
  legatoMode = source->legatoMode;
  keyVoiceLimit = source->keyVoiceLimit;
  muteFlags = source->muteFlags;
  // Load mode and LFO bypass are settings; the other state bits describe this zone's own sample.
  const uint32_t copied = kKeepInMemory | kLfoBypass;
  stateFlags = (stateFlags & ~copied) | (source->stateFlags & copied);

  if (!parametersOnly && source->samplePath != nullptr) {
    // The copy shares the manager's entry of the file, as every zone of one file does.
    VstPath* path = sampleManager != nullptr ? sampleManager->acquirePath(source->samplePath)
                                             : new VstPath(*source->samplePath);
    if (path != nullptr) {
      // The old path is let go after the new one is held, so an entry shared by both stays in use
      // throughout. If no new path was obtained, the old one remains.
      if (samplePath != nullptr) {
        if (sampleManager != nullptr) {
          sampleManager->releasePath(samplePath);
        } else {
          samplePath->release();
        }
      }
      samplePath = path;
    }
  }

  // Each zone has its own fatness tables, so the curve is computed again from the source's amount.
  setFatness(source->fatness);
  recountActiveRows();
  // Has to follow the copying of sends, state bits and rows, as it reads all of them.
  computeRenderFlags();
  computeOutputGain();
  updateCrossfadeFlag();
}

Zone* Zone::clone() const {
  if (sampleManager == nullptr) return nullptr;
  // The manager creates the copy under the same parent; without a manager, or if it gives no zone,
  // the result is null.
  Zone* copy = sampleManager->allocateZone(parent);
  if (copy != nullptr) copy->copyFrom(this, false);
  return copy;
}

// ---- Modulation rows ----

void Zone::rowsChanged() noexcept {
  recountActiveRows();
  computeRenderFlags();
}

void Zone::setRowSource(int32_t row, int32_t value) noexcept {
  // A number out of range leaves the row as it was. Accepted sources are 0 to 34, where 0 switches
  // the row off.
  if (row < 0 || row >= kRowCount || value < 0 || value >= kSourceCount) return;
  modSource[row] = static_cast<uint8_t>(value);
  rowsChanged();
}

void Zone::setRowAmountSource(int32_t row, int32_t value) noexcept {
  // Values above the source table stay out: the voice indexes its source slots with them.
  if (row < 0 || row >= kRowCount || value < 0 || value >= kSourceCount) return;
  modAmountSource[row] = static_cast<uint8_t>(value);
  rowsChanged();
}

void Zone::setRowDestination(int32_t row, int32_t value) noexcept {
  if (row < 0 || row >= kRowCount || value < 0 || value >= kDestinationCount) return;
  modDestination[row] = static_cast<uint8_t>(value);
  rowsChanged();
}

void Zone::setRow(int32_t row, int32_t source, float sourceValue, int32_t amountSource, float amountValue,
                  int32_t destination) noexcept {
  if (row < 0 || row >= kRowCount) return;
  // Sources go in before their values, because the value setters find their slot through the
  // source now in the row.
  setRowSource(row, source);
  setRowAmountSource(row, amountSource);
  setRowDestination(row, destination);
  setSourceValue(row, sourceValue);
  setAmountValue(row, amountValue);
}

void Zone::setSourceValue(int32_t row, float x) noexcept {
  if (row < 0 || row >= kRowCount || !isValueSource(modSource[row])) return;
  // The slot belongs to the source, so rows that use the same constant share its value. Source 24
  // writes modValue[2], and a row with any other kind of source ignores the call.
  modValue[modSource[row] - kFirstValueSource] = x;
}

void Zone::setAmountValue(int32_t row, float x) noexcept {
  if (row < 0 || row >= kRowCount || !isValueSource(modAmountSource[row])) return;
  modValue[modAmountSource[row] - kFirstValueSource] = x;
}

// ---- Derived values ----

void Zone::recountActiveRows() noexcept {
  int32_t rows = 0;
  int32_t values = 0;
  for (int32_t k = 0; k < kRowCount; ++k) {
    // A row counts when source, amount source and destination are all set. Active rows are packed
    // together: if just rows 0 and 3 qualify, they fill columns 0 and 1.
    if (modSource[k] == 0 || modAmountSource[k] == 0 || modDestination[k] == 0) continue;
    activeRows[0][rows] = modSource[k];
    activeRows[1][rows] = modAmountSource[k];
    activeRows[2][rows] = modDestination[k];
    ++rows;
  }
  for (int32_t j = 0; j < rows; ++j) {
    for (int32_t side = 0; side < 2; ++side) {
      const uint8_t source = activeRows[side][j];
      // Lists the modValue entries the active rows read, up to two per row. A constant used twice
      // appears twice.
      if (isValueSource(source)) valueSources[values++] = static_cast<uint8_t>(source - kFirstValueSource);
    }
  }
  activeRowCount = rows;
  valueSourceCount = values;
}

void Zone::computeRenderFlags() noexcept {
  uint32_t flags = 0;
  uint8_t envNeeded = 0;
  dcaEnvActive = (zoneFlags & kEnv2Bypass) ? 0 : 1;
  for (int32_t k = 0; k < kRowCount; ++k) {
    switch (modDestination[k]) {
      // This continues the row loop, not the switch, so the sources of a row without a destination
      // request nothing.
      case 0: continue;
      case 5: flags |= kRenderPitch; break;
      case 19: flags |= kRenderAttackScale; break;
      case 20: flags |= kRenderReleaseScale; break;
      case 21: flags |= kRenderStartOffset; break;
      default: break;
    }
    for (const uint8_t source : {modSource[k], modAmountSource[k]}) {
      switch (source) {
        case 12: envNeeded = 1; break;
        case 1: flags |= kRenderLfo1; break;
        case 2: flags |= kRenderLfo2; break;
        case 17: flags |= kRenderNoise; break;
        case 34: flags |= kRenderStepEnvelope; break;
        default: break;
      }
    }
  }
  // Glide moves the pitch, so it needs the pitch work even when no row has destination 5.
  if (glide >= 0.00001f) flags |= kRenderPitch | kRenderGlide;
  if (fatness > 0.001f) flags |= kRenderFatness;
  const bool dcfOn = (zoneFlags & kDcfBypass) == 0;
  // The bypass wins over a row that uses source 12. Otherwise the envelope is also needed when the
  // filter is on and its amount is clearly off centre: 0.6 asks for it, 0.5 does not.
  if (zoneFlags & kEnv1Bypass) {
    envNeeded = 0;
  } else if (envNeeded == 0 && dcfOn && (dcfAmount < 0.495f || dcfAmount > 0.505f)) {
    envNeeded = 1;
  }
  filterEnvNeeded = envNeeded;
  dcfActive = dcfOn ? 1 : 0;
  if (dcfOn) flags |= kRenderDcf;
  if (sendLevels != nullptr) {
    for (int32_t i = 0; i < 4; ++i) {
      if (sendLevels[i] > 0.0f) flags |= kRenderSends;
    }
  }
  // Must come after the row loop, which may have set these two bits.
  if (stateFlags & kLfoBypass) flags &= ~(kRenderLfo1 | kRenderLfo2);
  renderFlags = flags;
  computeFilterMode();
}

FilterKind filterKindOf(const Zone& zone) noexcept {
  if ((zone.zoneFlags & ZoneBase::kDcfBypass) != 0) return FilterKind::None;
  if (zone.filterVendor == 1) return FilterKind::MultiMode;
  if (zone.filterVendor == 0 && zone.filterDb >= 0.5f) return FilterKind::Ladder;
  // Also catches vendor 0 with filterDb below 0.5 and vendor numbers other than 0 and 1.
  return FilterKind::Svf12;
}

void Zone::computeFilterMode() noexcept {
  if (!sampleReady) {
    filterMode = 0;
    return;
  }
  // Rows: one channel, two channels, more; columns: FilterKind order.
  static constexpr int32_t kModes[3][4] = {{0, 1, 2, 11}, {3, 4, 5, 10}, {6, 7, 8, 9}};
  const int32_t layout = sampleChannels == 1 ? 0 : (sampleChannels == 2 ? 1 : 2);
  // Two channels with filter kind 2 give kModes[1][2] = 5. A channel count other than 1 or 2 uses
  // the last row.
  filterMode = kModes[layout][static_cast<int32_t>(filterKindOf(*this))];
}

void Zone::computeOutputGain() noexcept {
  double gain = volume * dcaAmount;
  // Full boost multiplies by 65, about 36.3 dB; volume 0.5 with dcaAmount 1 then gives 32.5.
  if (plus36Db > 0.0f) gain *= plus36Db * 64.0 + 1.0;
  outputGain = static_cast<float>(gain);
}

void Zone::updateCrossfadeFlag() noexcept {
  // Equal limits mean no crossfade. A trigCond[0] of 3 rules out the key crossfade but not the
  // velocity one.
  const bool on = (keyXfadeLow < keyXfadeHigh && trigCond[0] != 3) || velocityXfadeLow < velocityXfadeHigh;
  setStateFlag(kHasCrossfade, on);
}

void Zone::fillFatnessTable(float* table, float x) const noexcept {
  const FatnessCurves& curves = fatnessCurves();
  const float step = (1.0f - x) / 2048.0f;
  for (int32_t k = 0; k < kFatnessCurveSize; ++k) {
    // The table's centre lies between entries 2047 and 2048. With x = 0 both halves are a straight
    // line; as x grows, the upper half bends towards b and the lower towards a. For x = 0.5 and k
    // = 1024 the entries are about 0.600 and -0.699.
    table[2048 + k] = k * step + x * curves.b[k];
    table[2047 - k] = -(k * step + x * curves.a[k]);
  }
}

void Zone::setFatness(float x, bool mayAllocate) noexcept {
  if (x <= 0.001f) {
    std::atomic_ref<float>(fatness).store(x, std::memory_order_relaxed);
    // The tables stay, so switching fatness on again needs no allocation.
    renderFlags &= ~kRenderFatness;
    return;
  }
  // A caller that must not allocate passes false and depends on tables made earlier. When either
  // table is missing, the old fatness stays.
  if (mayAllocate && !prepareFatnessTable()) return;
  if (fatnessTable == nullptr || spareFatnessTable == nullptr) return;
  // The spare was the current table until the last edit: a call that took it then may still
  // read it. Calls are one block long at most, and on the audio thread itself none is running.
  while (fatnessReaders.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  fillFatnessTable(spareFatnessTable, x);
  // The finished table becomes current in one step and the former one becomes the spare, so a
  // reader gets a whole curve, old or new.
  spareFatnessTable = std::atomic_ref<float*>(fatnessTable).exchange(spareFatnessTable, std::memory_order_seq_cst);
  std::atomic_ref<float>(fatness).store(x, std::memory_order_relaxed);
  renderFlags |= kRenderFatness;
}

bool Zone::prepareFatnessTable() {
  EngineMemoryPool& pool = EngineMemoryPool::pool();
  if (spareFatnessTable == nullptr) spareFatnessTable = pool.allocateFloats(kFatnessTableSize);
  if (fatnessTable == nullptr) {
    float* table = pool.allocateFloats(kFatnessTableSize);
    if (table == nullptr) return false;
    // With fatness off the table is filled as a straight line, so it holds usable values from the
    // start.
    fillFatnessTable(table, fatness > 0.001f ? fatness : 0.0f);
    std::atomic_ref<float*>(fatnessTable).store(table, std::memory_order_seq_cst);
  }
  // True means both tables exist. After a partial failure the table that was obtained is kept, and
  // the next call tries just for the other.
  return spareFatnessTable != nullptr;
}
