// VoiceGroupList: the voices of one voice group of a program, with its limit and steal mode,
// and VoiceNodePool, the instrument's shared block of the nodes the lists link.
//
// Threads: the audio thread registers and unregisters voices; the user-interface thread only
// does so while no block runs (a voice freed while the engine is suspended). Nothing here locks.
#pragma once

#include <cstdint>

#include "engine/model/VoiceGroupRecord.h"

class VoiceBase;
class VoiceNodePool;

struct VoiceNode {
  VoiceBase* voice = nullptr;
  VoiceNode* next = nullptr;      // towards older
  VoiceNode* previous = nullptr;  // towards newer
  uint8_t stolen = 0;
};

class VoiceNodePool {
 public:
  static constexpr int32_t kNodeCount = 512;

  VoiceNodePool();
  VoiceNodePool(const VoiceNodePool&) = delete;
  VoiceNodePool& operator=(const VoiceNodePool&) = delete;

  VoiceNode* take() noexcept;
  void give(VoiceNode* node) noexcept;
  int32_t freeCount() const noexcept;

  // Options "stealModeKeySplit" and "stealModeKeyCount" (0..8).
  void setSplitKey(int32_t key) noexcept { splitKey = static_cast<int16_t>(key); }
  void setKeyCount(int32_t count) noexcept { keyCount = static_cast<int16_t>(count < 0 ? 0 : (count > 8 ? 8 : count)); }

  VoiceNode* freeHead = nullptr;
  int16_t splitKey = 60;
  int16_t keyCount = 3;
  VoiceNode nodes[kNodeCount];
};

class VoiceGroupList : public VoiceGroupRecord {
 public:
  VoiceGroupList(VoiceNodePool* pool, int32_t limit);
  ~VoiceGroupList() override;

  // The voice's node, newest first; null when the pool is empty (the voice plays unlimited).
  // Past the limit the victim chosen by the steal mode is marked stolen and, unless it is
  // the voice being registered, stopped for stealing.
  VoiceNode* registerVoice(VoiceBase* voice) noexcept;
  void unregisterVoice(VoiceNode* node) noexcept;
  void clear() noexcept;

  // The list's own copy is the one the audio thread reads while it steals.
  int32_t getStealMode() const override { return stealMode; }
  void setStealMode(int32_t mode) override { stealMode = mode; }

  VoiceNodePool* pool;
  VoiceNode* head = nullptr;  // newest
  VoiceNode* tail = nullptr;  // oldest
  int32_t count = 0;
  int32_t stealMode = 0;
  uint8_t overflow = 0;

 private:
  VoiceNode* chooseVictim() const noexcept;
};
