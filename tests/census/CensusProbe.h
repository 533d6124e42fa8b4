// What the linked libraries register while they load, seen from outside the registries: the
// census executable is linked with the registration calls wrapped (--wrap), so every call is
// noted here before it reaches the real registry. The registries themselves offer no listing.
#pragma once

#include <cstdint>

#include "framework/core/ClassInfo.h"
#include "framework/core/FInitializer.h"
#include "platform/com/ComTypes.h"

namespace census {

enum class HookKind : uint8_t { kPre, kInit, kPost, kTerm };

struct SeenHook {
  HookKind kind;
  const char* name;
  const char* predecessor;
  int32_t order;
  FHookFunction function;
};

struct SeenCreator {
  GUID id;
  bool whileDeferredRan;  // made by a deferred registration (else directly)
};

// Each list keeps its first kMaxSeen entries and counts the rest as overflow.
constexpr int32_t kMaxSeen = 512;

struct Seen {
  const ClassInfo* classes[kMaxSeen];
  int32_t classCount;
  const ClassInfo* aliases[8];
  int32_t aliasCount;
  SeenHook hooks[kMaxSeen];
  int32_t hookCount;
  int32_t deferredQueued;
  SeenCreator creators[kMaxSeen];
  int32_t creatorCount;
  int32_t loadHooks;
  int32_t saveHooks;
  int32_t overflow;
};

// The registrations made so far.
const Seen& seen();
// The registrations made by the load itself: a copy taken before the first test runs.
const Seen& atLoad();
// Runs the queued deferred registrations, marking the creators they register.
void runDeferredRegistrationsObserved();

}  // namespace census
