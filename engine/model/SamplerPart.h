// SamplerPart: one of the engine's sixteen parts: a MIDI channel bound to a top program, the
// key-by-velocity table of the zones a note starts with their crossfade gains, the part's
// key and velocity filters, transpose and mute, and the zones it played.
//
// Threads: the user-interface thread binds and rebuilds; the audio thread looks notes up.
// A rebuild makes a whole new table and publishes it with one atomic exchange; the old one is
// freed once no lookup is inside it. Lookups never wait and never allocate.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/system/LockFree.h"
#include "support/VstPlugObject.h"

class ProgramNode;
class SampleManager;
class Zone;

struct ZoneMapNode {
  Zone* zone = nullptr;
  ZoneMapNode* next = nullptr;
  float gain = 1.0f;
};

// One published table: cell key x 128 + velocity holds its first node; further nodes of a
// cell live in one block, so a table is made and freed in two allocations.
struct ZoneMap {
  static constexpr int32_t kCells = 128 * 128;
  ZoneMapNode cells[kCells];
  ZoneMapNode* extra = nullptr;
  int32_t extraCount = 0;
  ~ZoneMap() { delete[] extra; }
};

class SamplerPart : public VstPlugObject {
 public:
  static constexpr int32_t kPlayedCapacity = 4096;

  SamplerPart(int16_t index, int16_t channel, SampleManager* manager);
  ~SamplerPart() override;
  SamplerPart(const SamplerPart&) = delete;
  SamplerPart& operator=(const SamplerPart&) = delete;

  // User-interface thread: binds the part and publishes the program's table with its fades,
  // unless the table it has came from the same zones and ranges; a program without zones
  // gets no table.
  void rebuild(ProgramNode* program);
  // User-interface thread: publishes an empty table (the binding stays).
  void clearMaps();
  bool areMapsEmpty() const { return maps.current() == nullptr; }
  ProgramNode* getProgram() const { return program.load(std::memory_order_acquire); }

  // A lookup on the audio thread: the table stays alive while the reader lives. Zones are freed
  // only after the tables naming them were replaced, so a voice takes its reference on a zone
  // inside the reader's scope and keeps the zone from then on.
  class Reader {
   public:
    explicit Reader(const SamplerPart& part) noexcept;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The first node of the cell; a node with a null zone when nothing plays there.
    const ZoneMapNode* cell(int32_t key, int32_t velocity) const noexcept;

   private:
    SwappedTable<ZoneMap>::Reader reader;
  };
  // The same lookup for the user-interface thread, the only one that replaces tables.
  const ZoneMapNode* cell(int32_t key, int32_t velocity) const noexcept;

  // Filters: false outside the key range or while muted; the accepted key is transposed and
  // kept within 0..127.
  bool acceptKey(int32_t& key) const noexcept;
  bool acceptVelocity(int32_t velocity) const noexcept;

  int16_t getIndex() const { return index; }
  int16_t getChannel() const { return channel; }
  void setChannel(int16_t value) { channel = value; }
  int16_t getTranspose() const { return transpose; }
  void setTranspose(int16_t value) { transpose = value; }
  void setKeyRange(int16_t low, int16_t high);
  void setVelocityRange(int16_t low, int16_t high);
  int16_t getKeyLow() const { return keyLow; }
  int16_t getKeyHigh() const { return keyHigh; }
  int16_t getVelocityLow() const { return velocityLow; }
  int16_t getVelocityHigh() const { return velocityHigh; }
  bool isMuted() const { return muted; }
  void setMuted(bool on) { muted = on; }

  // Audio thread, at note start while the engine records: no duplicates, no allocation; a
  // full record drops the zone.
  void addPlayedZone(Zone* zone) noexcept;
  int32_t playedZoneCount() const noexcept;
  // User-interface thread, while the engine does not record.
  void clearPlayedZones() noexcept;
  // Unloads the samples of the bound program's zones that were not played (every sample when
  // none was) and takes the program's zones off the record.
  void unloadUnplayedSamples();

 private:
  SwappedTable<ZoneMap> maps;
  // What the published table was built from (user-interface thread only).
  std::vector<intptr_t> publishedFrom;
  bool published = false;
  std::atomic<ProgramNode*> program{nullptr};
  [[maybe_unused]] SampleManager* sampleManager;
  std::atomic<Zone*> played[kPlayedCapacity] = {};
  std::atomic<int32_t> playedCount{0};
  const int16_t index;
  SharedValue<int16_t> channel;
  SharedValue<int16_t> transpose{0};
  SharedValue<int16_t> keyLow{0};
  SharedValue<int16_t> keyHigh{127};
  SharedValue<int16_t> velocityLow{0};
  SharedValue<int16_t> velocityHigh{127};
  SharedValue<bool> muted{false};
};

// The fills and fades of one table, exposed for the part and its tests.
namespace zone_map {
// Fills a fresh table from the program (children before own zones) and computes the fades;
// null when the table cannot be made.
ZoneMap* build(ProgramNode* program);
// Everything of the program that the table depends on, in fill order; empty when the program
// has no zone. Two equal signatures build equal tables.
std::vector<intptr_t> signature(ProgramNode* program);
}  // namespace zone_map
