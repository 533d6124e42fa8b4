// VoiceGroupList and VoiceNodePool: registration, limits and the three steal modes.
#include "engine/voice/VoiceGroupList.h"

#include "engine/voice/VoiceBase.h"

namespace {
constexpr double kNoLevel = 100000.0;
constexpr double kSplitNoLevel = 1000000.0;
}  // namespace

VoiceNodePool::VoiceNodePool() {
  // Runs backwards because give() pushes at the head: nodes[0] ends up first and is taken first.
  for (int32_t i = kNodeCount - 1; i >= 0; --i) give(&nodes[i]);
}

// Pops the head of the free list in constant time without allocating. The link must be read before
// the node is reset, which also clears an old stolen mark.
VoiceNode* VoiceNodePool::take() noexcept {
  VoiceNode* node = freeHead;
  if (!node) return nullptr;
  freeHead = node->next;
  *node = VoiceNode{};
  return node;
}

void VoiceNodePool::give(VoiceNode* node) noexcept {
  node->voice = nullptr;
  node->previous = nullptr;
  node->next = freeHead;
  freeHead = node;
}

int32_t VoiceNodePool::freeCount() const noexcept {
  int32_t n = 0;
  for (const VoiceNode* node = freeHead; node; node = node->next) ++n;
  return n;
}

VoiceGroupList::VoiceGroupList(VoiceNodePool* pool, int32_t limit) : VoiceGroupRecord(limit), pool(pool) {}

VoiceGroupList::~VoiceGroupList() { clear(); }

// Runs before the new voice's node is linked, so only voices already in the list are considered.
// Nodes marked stolen are passed over, as they are already on their way out.
VoiceNode* VoiceGroupList::chooseVictim() const noexcept {
  VoiceNode* candidate = nullptr;
  if (stealMode == 1) {
    // The oldest voice sets the level to beat, and the comparison is strict. If no voice is
    // quieter, candidate stays null and the fallback below picks the oldest one not yet stolen.
    double minimum = tail && tail->voice ? tail->voice->level : kNoLevel;
    for (VoiceNode* node = head; node; node = node->next) {
      if (!node->stolen && node->voice && node->voice->level < minimum) {
        candidate = node;
        minimum = node->voice->level;
      }
    }
  } else if (stealMode != 0) {
    VoiceNode* low = nullptr;
    VoiceNode* high = nullptr;
    double lowLevel = kSplitNoLevel;
    double highLevel = kSplitNoLevel;
    int32_t lowCount = 0;
    for (VoiceNode* node = head; node; node = node->next) {
      if (node->stolen || !node->voice) continue;
      const double level = node->voice->level;
      if (node->voice->key < pool->splitKey) {
        ++lowCount;
        if (level < lowLevel) {
          lowLevel = level;
          low = node;
        }
      } else if (level < highLevel) {
        highLevel = level;
        high = node;
      }
    }
    // Low keys are protected while there are at most keyCount of them and a high voice exists.
    // With keyCount 3, quietest low 0.1 and quietest high 0.2, three low voices lose the high one,
    // but four lose the low one.
    candidate = (low && lowLevel <= highLevel && (lowCount > pool->keyCount || !high)) ? low : high;
  }
  if (candidate) return candidate;
  // Mode 0 comes straight here: oldest first. Null means that every voice in the list is already
  // stolen.
  for (VoiceNode* node = tail; node; node = node->previous)
    if (!node->stolen) return node;
  return nullptr;
}

VoiceNode* VoiceGroupList::registerVoice(VoiceBase* voice) noexcept {
  VoiceNode* node = pool ? pool->take() : nullptr;
  if (!node) return nullptr;
  node->voice = voice;
  if (!head) {
    head = tail = node;
    count = 1;
    return node;
  }
  ++count;
  // The count includes stolen voices until they unregister. With limit 4, the fifth voice steals
  // one and a sixth steals another, leaving four unstolen.
  if (count > limit) {
    overflow = 1;
    if (VoiceNode* victim = chooseVictim()) {
      // Marked before the call, so a voice that is still fading cannot be chosen again.
      victim->stolen = 1;
      if (victim->voice != voice) victim->voice->steal();
    }
  }
  node->next = head;
  head->previous = node;
  head = node;
  return node;
}

// The node must be linked in this list. It returns to the pool at once, so the caller has to drop
// its pointer, as SamplerVoice::unregister does.
void VoiceGroupList::unregisterVoice(VoiceNode* node) noexcept {
  if (!node) return;
  if (node->previous)
    node->previous->next = node->next;
  else
    head = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    tail = node->previous;
  --count;
  pool->give(node);
}

// Returns the nodes without stopping the voices or telling them, so node pointers they still hold
// must not be used afterwards.
void VoiceGroupList::clear() noexcept {
  while (head) {
    VoiceNode* node = head;
    head = node->next;
    if (pool) pool->give(node);
  }
  tail = nullptr;
  count = 0;
}
