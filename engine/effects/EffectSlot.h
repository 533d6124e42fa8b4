// EffectSlot (what a rack slot holds), EffectHost (the slot that wraps one InsertEffect and
// shows only its named parameters) and EffectTypeList (the process-wide list of effect types).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "engine/effects/InsertEffect.h"

class EffectSlot;
class VsEffectPreset;
class VstPresetStore;

// Told when a preset was applied to the slot (code 100).
class EffectSlotListener {
 public:
  virtual ~EffectSlotListener() = default;
  virtual void notify(EffectSlot* slot, int32_t code) = 0;
};

struct EffectTypeEntry {
  char name[128] = {};
  EffectSlot* (*creator)(int32_t typeId) = nullptr;
  int32_t category = -1;
  int32_t typeId = -1;
};

// Reference counted; starts with one reference, the creator's.
class EffectSlot {
 public:
  static constexpr int32_t kPresetApplied = 100;

  EffectSlot() = default;
  EffectSlot(const EffectSlot&) = delete;
  EffectSlot& operator=(const EffectSlot&) = delete;

  virtual int32_t numParameters();
  virtual float getParameter(int32_t index);
  // Any thread but the audio thread. Waits while the audio thread writes the slot (the rack's
  // requests, EffectRack::applyRequests): one writer at a time, so that the effect's settings
  // derived from a parameter always come from one write.
  void setParameter(int32_t index, float value);
  virtual void getParamName(int32_t index, char* text);
  virtual void getParamDisplay(int32_t index, char* text);
  virtual bool parameterFromText(int32_t index, const char* text);
  // Never while the slot is processed (the rack takes it out of its chain first).
  virtual void setSampleRate(float rate, int32_t blockSize) noexcept;
  // Audio thread.
  virtual void process(StereoBuffer io, int32_t frames, double tempo, double songPosition) noexcept = 0;
  // Switching on resets the effect through setSampleRate: call it through the rack
  // (EffectRack::setSlotActive) while the slot is in one.
  virtual void setActive(bool on) noexcept;
  virtual bool handleCommand(int32_t command, int32_t argument);

  void addRef() { references.fetch_add(1, std::memory_order_relaxed); }
  void release();
  bool isActive() const { return active.load(std::memory_order_relaxed); }

  bool capturePreset(VsEffectPreset& preset);
  bool applyPreset(const VsEffectPreset& preset);
  // The ordinal of the first stored preset of the slot's type equal to its state, or -1.
  int32_t findPresetIndex();

  const char* typeName() const { return type ? type->name : ""; }
  const EffectTypeEntry* typeEntry() const { return type; }
  void setTypeEntry(const EffectTypeEntry* entry) { type = entry; }
  void setListener(EffectSlotListener* l) { listener = l; }
  float slotSampleRate() const { return sampleRate; }

 protected:
  virtual ~EffectSlot() = default;
  // What setParameter writes, with the writer's turn held.
  virtual void writeParameter(int32_t index, float value) noexcept;

  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;

 private:
  // The rack's audio-thread requests take the writer's turn only when it is free, and never wait.
  friend class EffectRack;
  bool tryBeginWrites() noexcept { return !writing.exchange(true, std::memory_order_acquire); }
  void endWrites() noexcept { writing.store(false, std::memory_order_release); }

  const EffectTypeEntry* type = nullptr;
  EffectSlotListener* listener = nullptr;
  std::atomic<bool> active{false};
  std::atomic<bool> writing{false};
  std::atomic<int32_t> references{1};
};

class EffectHost : public EffectSlot {
 public:
  // Takes ownership of the effect.
  explicit EffectHost(InsertEffect* effect);

  int32_t numParameters() override { return mappedCount; }
  float getParameter(int32_t index) override;
  void getParamName(int32_t index, char* text) override;
  void getParamDisplay(int32_t index, char* text) override;
  bool parameterFromText(int32_t, const char*) override { return false; }
  // Rates are held to 8000..384000 Hz.
  void setSampleRate(float rate, int32_t blockSize) noexcept override;
  void process(StereoBuffer io, int32_t frames, double tempo, double songPosition) noexcept override;
  bool handleCommand(int32_t, int32_t) override { return false; }

  InsertEffect* effect() const { return owned; }
  // The effect's index of slot parameter i, or -1.
  int32_t mappedIndex(int32_t i) const { return i >= 0 && i < mappedCount ? map[i] : -1; }

  static constexpr float kMinRate = 8000.0f;
  static constexpr float kMaxRate = 384000.0f;
  static constexpr double kMinTempo = 1.0;
  static constexpr double kMaxTempo = 999.0;

 protected:
  ~EffectHost() override;
  // Values are held to 0..1; not-a-number gives the parameter's default.
  void writeParameter(int32_t index, float value) noexcept override;

 private:
  void applyTempo(double newTempo) noexcept;

  InsertEffect* owned;
  int32_t map[InsertEffect::kParameterCount] = {};
  int32_t mappedCount = 0;
  double tempo = 120.0;
  double inverseRate = 0.0;
  uint8_t flag = 0;
};

// The audio thread runs every effect through these; none may throw.
static_assert(noexcept(std::declval<EffectSlot&>().process(StereoBuffer{}, 0, 0.0, 0.0)));
static_assert(noexcept(std::declval<InsertEffect&>().process(StereoBuffer{}, 0, 0.0, nullptr)));
// A controller's switch resets the effect on the audio thread.
static_assert(noexcept(std::declval<EffectSlot&>().setActive(true)));
static_assert(noexcept(std::declval<InsertEffect&>().setSampleRate(44100.0f)));

class EffectTypeList {
 public:
  static constexpr int32_t kMaxEntries = 100;
  static constexpr int32_t kPresetRow = 4;

  // The one list of the process; registerTypes fills it the first time it is called.
  static EffectTypeList& shared();
  void registerTypes();

  bool add(const char* name, EffectSlot* (*creator)(int32_t), int32_t typeId, int32_t category);
  EffectSlot* createAt(int32_t i) const;
  EffectSlot* createByName(const char* name) const;
  const char* nameAt(int32_t i) const;
  int32_t categoryAt(int32_t i) const;
  int32_t count() const { return entryCount; }

  void setPresetStore(VstPresetStore* store) { presets = store; }
  VstPresetStore* presetStore() const { return presets; }

 private:
  EffectTypeEntry entries[kMaxEntries];
  int32_t entryCount = 0;
  bool registered = false;
  VstPresetStore* presets = nullptr;
};
