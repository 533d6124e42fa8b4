// SamplerPart: building, fading and publishing the zone table, the note filters and the
// record of played zones.
#include "engine/model/SamplerPart.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"

namespace {

constexpr int32_t kSustainPedalTrigger = 3;
// Guards the nested fade against a zero half width.
constexpr int32_t kHalfWidthLimit = 1;

ZoneMapNode emptyNode;

int32_t clamp127(int32_t v) { return std::clamp(v, 0, 127); }

struct Span {
  int32_t low, high;
};

Span keysOf(const Zone* z) { return {clamp127(z->startKey), clamp127(z->endKey)}; }
Span velocitiesOf(const Zone* z) { return {clamp127(z->startVelocity), clamp127(z->endVelocity)}; }

template <typename Visit>
void forEachZoneChildrenFirst(ProgramNode* node, Visit&& visit) {
  if (node == nullptr) return;
  for (int32_t i = 0; i < node->getChildCount(); ++i) forEachZoneChildrenFirst(node->childAt(i), visit);
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    if (Zone* zone = node->zoneAt(i)) visit(zone);
  }
}

template <typename Visit>
void forEachCell(const Zone* zone, Visit&& visit) {
  const Span keys = keysOf(zone);
  const Span velocities = velocitiesOf(zone);
  for (int32_t k = keys.low; k <= keys.high; ++k) {
    for (int32_t v = velocities.low; v <= velocities.high; ++v) visit(k * 128 + v);
  }
}

void fill(ZoneMap& table, ProgramNode* program) {
  std::vector<int32_t> counts(ZoneMap::kCells, 0);
  forEachZoneChildrenFirst(program, [&](Zone* zone) { forEachCell(zone, [&](int32_t c) { ++counts[c]; }); });
  int64_t extras = 0;
  for (const int32_t n : counts) extras += std::max(n - 1, 0);
  if (extras > 0) {
    table.extra = new (std::nothrow) ZoneMapNode[static_cast<size_t>(extras)];
    // Without the block every cell keeps its first zone only.
  }
  std::vector<ZoneMapNode*> tails(ZoneMap::kCells, nullptr);
  forEachZoneChildrenFirst(program, [&](Zone* zone) {
    forEachCell(zone, [&](int32_t c) {
      ZoneMapNode& first = table.cells[c];
      if (first.zone == nullptr) {
        first.zone = zone;
        tails[c] = &first;
        return;
      }
      if (table.extra == nullptr || table.extraCount >= extras) return;
      ZoneMapNode* node = &table.extra[table.extraCount++];
      node->zone = zone;
      tails[c]->next = node;
      tails[c] = node;
    });
  });
}

void scale(ZoneMap& table, int32_t cell, const Zone* zone, double factor) {
  for (ZoneMapNode* node = &table.cells[cell]; node != nullptr; node = node->next) {
    if (node->zone == zone) {
      node->gain = static_cast<float>(node->gain * factor);
      return;
    }
  }
}

// One fade over rows r..s (keys or velocities) for the columns c0..c1 of the other axis.
struct Fade {
  ZoneMap& table;
  const Zone* lower;
  const Zone* upper;
  bool rowsAreKeys;
  int32_t c0, c1;

  void apply(int32_t row, const Zone* out, double fOut, const Zone* in, double fIn) const {
    for (int32_t col = c0; col <= c1; ++col) {
      const int32_t cell = rowsAreKeys ? row * 128 + col : col * 128 + row;
      scale(table, cell, out, fOut);
      scale(table, cell, in, fIn);
    }
  }

  // From row `from` to row `to`, `out` fades out and `in` fades in, so that `in` is at full
  // level at `to`; start holds the first step's factors minus one step.
  void ramp(int32_t from, int32_t to, const Zone* out, const Zone* in, double d, double fOut, double fIn,
            double silence) const {
    for (int32_t row = from; row < to; ++row) {
      fIn += d;
      fOut -= d;
      apply(row, out, fOut, in, fIn);
    }
    fIn = std::min(fIn + d, 1.0);
    fOut -= d;
    if (fOut < silence) fOut = 0.0;
    apply(to, out, fOut, in, fIn);
  }

  void run(int32_t r, int32_t s, bool nested) const {
    if (s < r || c1 < c0) return;
    const int32_t rows = s - r + 1;
    if (!nested) {
      ramp(r, s, lower, upper, 1.0 / rows, 1.0, 0.0, 1e-10);
      return;
    }
    // The outer zone starts at full level, the inner one is at full level at the middle row,
    // and the second half hands back with the roles exchanged.
    const int32_t h = rows / 2;
    if (h < kHalfWidthLimit) return;
    const double d = 1.0 / h;
    const int32_t middle = r + h - 1;
    ramp(r, middle, lower, upper, d, 1.0, 0.0, 1e-5);
    if (middle >= s) return;
    const bool odd = (rows - h) > h;
    ramp(middle + 1, s, upper, lower, d, odd ? 1.0 + d : 1.0, odd ? -d : 0.0, 1e-10);
  }
};

// One axis of a's crossfade with b: rows along `rows`, columns along the other axis. At equal
// starts the zone earlier in the node's order counts as the lower one.
void crossfadeAxis(ZoneMap& table, const Zone* a, const Zone* b, bool aFirst, bool rowsAreKeys, Span ra, Span rb,
                   Span ca, Span cb) {
  const bool aLower = ra.low < rb.low || (ra.low == rb.low && aFirst);
  const Zone* lower = aLower ? a : b;
  const Zone* upper = aLower ? b : a;
  const Span rl = aLower ? ra : rb, ru = aLower ? rb : ra;
  const bool nested = ru.low > rl.low && ru.high < rl.high;
  Fade{table, lower, upper, rowsAreKeys, std::max(ca.low, cb.low), std::min(ca.high, cb.high)}
      .run(ru.low, std::min(rl.high, ru.high), nested);
}

// a is the zone whose crossfade settings decide; both fades may apply and multiply.
void crossfade(ZoneMap& table, const Zone* a, const Zone* b, bool aFirst) {
  const Span ka = keysOf(a), kb = keysOf(b), va = velocitiesOf(a), vb = velocitiesOf(b);
  if (a->keyXfadeLow < a->keyXfadeHigh && a->trigCond[0] != kSustainPedalTrigger) {
    crossfadeAxis(table, a, b, aFirst, true, ka, kb, va, vb);
  }
  if (a->velocityXfadeLow < a->velocityXfadeHigh) crossfadeAxis(table, a, b, aFirst, false, va, vb, ka, kb);
}

// Every overlapping pair of one node is faded once; zones of different nodes never are.
// The processed marks are kept here, not in the zones, whose state bits the audio thread
// also writes.
void computeCrossfades(ZoneMap& table, ProgramNode* node) {
  if (node == nullptr) return;
  for (int32_t i = 0; i < node->getChildCount(); ++i) computeCrossfades(table, node->childAt(i));
  const int32_t count = node->getZoneCount();
  std::vector<char> processed(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    const Zone* p = node->zoneAt(i);
    if (p == nullptr || (p->stateFlags & Zone::kHasCrossfade) == 0) continue;
    processed[i] = 1;
    for (int32_t j = 0; j < count; ++j) {
      const Zone* q = node->zoneAt(j);
      if (q == nullptr || processed[j] || !p->overlaps(q)) continue;
      crossfade(table, p, q, i < j);
    }
  }
}

// Node by node in the order the table is filled: the node, its zone count, and each zone with
// every field the fill and the fades read.
void appendSignature(std::vector<intptr_t>& out, ProgramNode* node, int32_t& zones) {
  if (node == nullptr) return;
  for (int32_t i = 0; i < node->getChildCount(); ++i) appendSignature(out, node->childAt(i), zones);
  out.push_back(reinterpret_cast<intptr_t>(node));
  out.push_back(node->getZoneCount());
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    const Zone* z = node->zoneAt(i);
    if (z == nullptr) continue;
    ++zones;
    out.insert(out.end(), {reinterpret_cast<intptr_t>(z), z->startKey, z->endKey, z->startVelocity, z->endVelocity,
                           z->getKeyXfadeLow(), z->getKeyXfadeHigh(), z->getVelocityXfadeLow(),
                           z->getVelocityXfadeHigh(), z->trigCond[0],
                           static_cast<intptr_t>(z->stateFlags & Zone::kHasCrossfade)});
  }
}

}  // namespace

std::vector<intptr_t> zone_map::signature(ProgramNode* program) {
  std::vector<intptr_t> out;
  int32_t zones = 0;
  appendSignature(out, program, zones);
  // Without a zone there is no table, whatever the tree's shape.
  if (zones == 0) out.clear();
  return out;
}

ZoneMap* zone_map::build(ProgramNode* program) {
  auto* table = new (std::nothrow) ZoneMap();
  if (table == nullptr) return nullptr;
  fill(*table, program);
  computeCrossfades(*table, program);
  return table;
}

// ---- SamplerPart ----

SamplerPart::SamplerPart(int16_t partIndex, int16_t midiChannel, SampleManager* manager)
    : sampleManager(manager), index(partIndex), channel(midiChannel) {}

SamplerPart::~SamplerPart() = default;

void SamplerPart::rebuild(ProgramNode* bound) {
  program.store(bound, std::memory_order_release);
  std::vector<intptr_t> from = zone_map::signature(bound);
  // The same inputs make the same table: the published one stays.
  if (published && from == publishedFrom) return;
  maps.publish(from.empty() ? nullptr : zone_map::build(bound));
  publishedFrom = std::move(from);
  published = true;
}

void SamplerPart::clearMaps() {
  maps.publish(nullptr);
  publishedFrom.clear();
  published = true;
}

SamplerPart::Reader::Reader(const SamplerPart& owner) noexcept : reader(owner.maps) {}

SamplerPart::Reader::~Reader() = default;

const ZoneMapNode* SamplerPart::Reader::cell(int32_t key, int32_t velocity) const noexcept {
  const ZoneMap* table = reader.get();
  return table != nullptr ? &table->cells[key * 128 + velocity] : &emptyNode;
}

const ZoneMapNode* SamplerPart::cell(int32_t key, int32_t velocity) const noexcept {
  const ZoneMap* table = maps.current();
  return table != nullptr ? &table->cells[key * 128 + velocity] : &emptyNode;
}

bool SamplerPart::acceptKey(int32_t& key) const noexcept {
  if (key < keyLow || key > keyHigh || muted) return false;
  const int32_t shift = transpose;
  if (shift != 0) key = clamp127(key + shift);
  return true;
}

bool SamplerPart::acceptVelocity(int32_t velocity) const noexcept {
  return velocity >= velocityLow && velocity <= velocityHigh && !muted;
}

void SamplerPart::setKeyRange(int16_t low, int16_t high) {
  keyLow = low;
  keyHigh = high;
}

void SamplerPart::setVelocityRange(int16_t low, int16_t high) {
  velocityLow = low;
  velocityHigh = high;
}

// ---- Played zones ----

void SamplerPart::addPlayedZone(Zone* zone) noexcept {
  if (zone == nullptr) return;
  const int32_t count = playedCount.load(std::memory_order_acquire);
  for (int32_t i = 0; i < count; ++i) {
    if (played[i].load(std::memory_order_relaxed) == zone) return;
  }
  if (count >= kPlayedCapacity) return;
  played[count].store(zone, std::memory_order_relaxed);
  playedCount.store(count + 1, std::memory_order_release);
}

int32_t SamplerPart::playedZoneCount() const noexcept { return playedCount.load(std::memory_order_acquire); }

void SamplerPart::clearPlayedZones() noexcept { playedCount.store(0, std::memory_order_release); }

void SamplerPart::unloadUnplayedSamples() {
  ProgramNode* bound = getProgram();
  if (bound == nullptr) return;
  const int32_t count = playedZoneCount();
  std::vector<Zone*> kept;
  for (int32_t i = 0; i < count; ++i) kept.push_back(played[i].load(std::memory_order_relaxed));
  std::vector<Zone*> found;
  ZoneIterator walk(bound);
  while (Zone* zone = walk.next()) {
    if (std::find(kept.begin(), kept.end(), zone) != kept.end()) {
      found.push_back(zone);
      continue;
    }
    zone->releaseSample(true);
  }
  // What stays on the record are the zones of other programs.
  int32_t write = 0;
  for (Zone* zone : kept) {
    if (std::find(found.begin(), found.end(), zone) == found.end()) played[write++].store(zone, std::memory_order_relaxed);
  }
  playedCount.store(write, std::memory_order_release);
}
