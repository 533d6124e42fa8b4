// ProgramList: a program's list of named entries with a key value each, from which the engine
// picks one entry at every note-on: in turn forwards, backwards or at random, for all keys
// together or for each key on its own, with a hold, a chord window and switch keys.
//
// Threads: the editor and the chunk loader change the list on the user-interface thread; the
// engine's note-on reads and steps it on the audio thread. The entries are a table replaced in
// whole (never edited under a reader); the play position and the settings are single atomic
// values, so a step that races an edit lands on some valid position and never on freed memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/LockFree.h"
#include "support/VstPlugObject.h"

class VstFileStream;

struct ProgramListEntry {
  std::string name;
  int16_t value = 0;
};

class ProgramList : public VstPlugObject {
 public:
  static constexpr int32_t kStreamVersion = 4;
  // Stored names longer than this are cut.
  static constexpr int32_t kNameLimit = 255;
  enum Order : int32_t { kForwards = 0, kBackwards = 1, kRandom = 2 };

  ProgramList();
  ~ProgramList() override;
  ProgramList(const ProgramList&) = delete;
  ProgramList& operator=(const ProgramList&) = delete;

  virtual bool write(VstFileStream& stream) const;
  // Appends the stored entries and takes the stored settings; false on a damaged record.
  virtual bool read(VstFileStream& stream);

  // ---- User-interface thread ----
  void addEntry(const char* name, int32_t value);
  // Copies the removed entry into `taken` when given; false when there is no such entry.
  bool removeEntry(int32_t index, ProgramListEntry* taken = nullptr);
  void clearEntries();
  // Valid until the next change of the entries.
  const ProgramListEntry* entryAt(int32_t index) const;
  int32_t count() const;
  // Empties the list and takes every setting of the other.
  void copyFrom(const ProgramList& source);
  void setOrder(int32_t value);
  int32_t getOrder() const { return order.load(std::memory_order_relaxed); }
  void setWindowMs(int32_t value) { windowMs.store(value, std::memory_order_relaxed); }
  int32_t getWindowMs() const { return windowMs.load(std::memory_order_relaxed); }
  void setEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }
  bool isHold() const { return hold.load(std::memory_order_relaxed); }
  void setPerKey(bool on) { perKey.store(on, std::memory_order_relaxed); }
  bool isPerKey() const { return perKey.load(std::memory_order_relaxed); }
  void setSwitchKeys(int16_t reset, int16_t holdOn, int16_t holdOff, int16_t perKeyToggle);
  int16_t getResetKey() const { return resetKey.load(std::memory_order_relaxed); }
  int16_t getHoldOnKey() const { return holdOnKey.load(std::memory_order_relaxed); }
  int16_t getHoldOffKey() const { return holdOffKey.load(std::memory_order_relaxed); }
  int16_t getPerKeyToggleKey() const { return perKeyToggleKey.load(std::memory_order_relaxed); }
  int32_t getCurrent() const { return current.load(std::memory_order_relaxed); }
  int32_t getNext() const { return next.load(std::memory_order_relaxed); }

  // ---- Audio thread (also safe on the user-interface thread) ----
  bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }
  // Makes the first entry whose value is the key current, for every key; false when none has it.
  bool selectByValue(int32_t key) noexcept;
  // True when the note must not advance the list: a switch key, a note of the same chord, or
  // the hold.
  bool handleSwitchKey(int32_t key, int32_t timeMs) noexcept;
  // The value of the entry the note plays (-1 when there is none), then the step to the next.
  int32_t nextValue(int32_t key) noexcept;
  void resetOrder() noexcept;

 private:
  using Entries = std::vector<ProgramListEntry>;
  // Publishes a copy of the entries changed by `edit`; false when memory ran out.
  template <typename Edit>
  bool change(Edit edit);
  int32_t randomIndex(int32_t entryCount) const noexcept;
  int32_t countNow() const noexcept;
  void setAllPositions(int32_t index) noexcept;

  SwappedTable<Entries> entries;
  std::atomic<int32_t> current{0};
  std::atomic<int32_t> next{0};
  std::atomic<int32_t> order{kForwards};
  std::atomic<int32_t> windowMs{0};
  std::atomic<int32_t> lastTimeMs{-1};
  std::atomic<int16_t> keyNext[128];
  std::atomic<int16_t> keyLast[128];
  std::atomic<int16_t> resetKey{0};
  std::atomic<int16_t> holdOnKey{1};
  std::atomic<int16_t> holdOffKey{1};
  std::atomic<int16_t> perKeyToggleKey{2};
  std::atomic<bool> enabled{false};
  std::atomic<bool> hold{false};
  std::atomic<bool> perKey{false};
};
