// Wrappers of the registration calls; the census executable links them with --wrap.
#include "tests/census/CensusProbe.h"

#include <gtest/gtest.h>

#include "framework/core/FHostClassEntry.h"

namespace census {
namespace {

// Zero-initialised, so it is usable from the first static initializer of any library.
constinit Seen state{};
// True while runDeferredRegistrationsObserved is running; the registerUidCreator wrapper copies it
// into every creator it notes.
constinit bool deferredRunning = false;

// Keeps the pointer, not the contents. The wrappers call this before the real function, so the
// record may not be filled in yet and should be read later. The 512th record goes to index 511;
// from the 513th on just the overflow count grows.
void noteClass(const ClassInfo* record) {
  if (state.classCount < kMaxSeen) state.classes[state.classCount++] = record;
  else ++state.overflow;
}

// The name and predecessor pointers are stored as they come, without copying the text, so the
// strings must live as long as the lists are read.
void noteHook(HookKind kind, const char* name, const char* predecessor, int32_t order, FHookFunction function) {
  if (state.hookCount < kMaxSeen) state.hooks[state.hookCount++] = {kind, name, predecessor, order, function};
  else ++state.overflow;
}

Seen loadSnapshot{};

// main has begun, so every library's static initializers have run; no test has yet.
class SnapshotAtStart : public ::testing::Environment {
 public:
  // Copies the whole struct, so registrations made by the tests change state but not the snapshot.
  void SetUp() override { loadSnapshot = state; }
};
// Made by a static initializer, so it is in place before the tests are run. GoogleTest takes
// ownership of the environment and deletes it; the pointer here is never read.
[[maybe_unused]] ::testing::Environment* const snapshotEnvironment =
    ::testing::AddGlobalTestEnvironment(new SnapshotAtStart);

}  // namespace

// A reference to the live state: its counts go on growing while a caller holds it.
const Seen& seen() { return state; }
const Seen& atLoad() { return loadSnapshot; }

void runDeferredRegistrationsObserved() {
  deferredRunning = true;
  // The queued functions run inside this call, so creators registered by them fall between the two
  // assignments and are marked.
  runDeferredRegistrations();
  deferredRunning = false;
}

}  // namespace census

using census::HookKind;

// The real entry points, under the names the linker gives them. The settings pool's hook
// calls are weak: that library may not be linked yet.
extern "C" {
// With --wrap, calls to a symbol go to __wrap_ plus its name, and __real_ plus its name reaches
// the original. The rest is the mangled C++ name, which encodes the parameter types: if a
// signature changes, this declaration, the wrapper and the linker option must change together.
// Static members are declared here as plain functions.
const ClassInfo* __real__ZN9ClassInfo6enrollEPS_(ClassInfo* record);
ClassInfo* __real__ZN9ClassInfo9constructEPS_PKcPKS_PFP8CmObjectvEtt(ClassInfo* record, const char* name,
                                                                      const ClassInfo* parent,
                                                                      ClassInfo::Creator creator, uint16_t size,
                                                                      uint16_t version);
ClassInfo* __real__ZN9ClassInfo14constructAliasEPS_S0_PKc(ClassInfo* record, ClassInfo* target,
                                                           const char* aliasName);
// C1 in the name marks a constructor. It is called like a function whose first argument is the
// object being built, hence the self parameter.
void __real__ZN15FPreInitializerC1EPFbvEPKci(FPreInitializer* self, FHookFunction function, const char* name,
                                             int32_t order);
void __real__ZN12FInitializerC1EPFbvEPKcS3_(FInitializer* self, FHookFunction function, const char* name,
                                            const char* predecessor);
void __real__ZN16FPostInitializerC1EPFbvEl(FPostInitializer* self, FHookFunction function, intptr_t value);
void __real__ZN11FTerminatorC1EPFbvEPKc(FTerminator* self, FHookFunction function, const char* name);
bool __real__Z23addDeferredRegistrationPFvvE(FDeferredRegistration registration);
bool __real__Z18registerUidCreatorRK4GUIDPFP8IUnknownvE(const GUID& id, FUidCreator creator);
// A weak symbol that nothing defines has a null address, which the wrappers test before calling.
[[gnu::weak]] void __real__ZN12FDefaultPool11addLoadHookEPFvvE(void (*hook)());
[[gnu::weak]] void __real__ZN12FDefaultPool11addSaveHookEPFvvE(void (*hook)());

const ClassInfo* __wrap__ZN9ClassInfo6enrollEPS_(ClassInfo* record) {
  census::noteClass(record);
  return __real__ZN9ClassInfo6enrollEPS_(record);
}

// Notes into the same list as enroll, so a record that passes through both wrappers appears twice.
ClassInfo* __wrap__ZN9ClassInfo9constructEPS_PKcPKS_PFP8CmObjectvEtt(ClassInfo* record, const char* name,
                                                                      const ClassInfo* parent,
                                                                      ClassInfo::Creator creator, uint16_t size,
                                                                      uint16_t version) {
  census::noteClass(record);
  return __real__ZN9ClassInfo9constructEPS_PKcPKS_PFP8CmObjectvEtt(record, name, parent, creator, size, version);
}

ClassInfo* __wrap__ZN9ClassInfo14constructAliasEPS_S0_PKc(ClassInfo* record, ClassInfo* target,
                                                           const char* aliasName) {
  // Aliases have a list of their own with room for 8, but share the overflow counter. The entry is
  // the alias's own record, not its target.
  if (census::state.aliasCount < 8) census::state.aliases[census::state.aliasCount++] = record;
  else ++census::state.overflow;
  return __real__ZN9ClassInfo14constructAliasEPS_S0_PKc(record, target, aliasName);
}

void __wrap__ZN15FPreInitializerC1EPFbvEPKci(FPreInitializer* self, FHookFunction function, const char* name,
                                             int32_t order) {
  // Just this kind of hook has a number for its order; the other wrappers pass 0.
  census::noteHook(HookKind::kPre, name, nullptr, order, function);
  __real__ZN15FPreInitializerC1EPFbvEPKci(self, function, name, order);
}

void __wrap__ZN12FInitializerC1EPFbvEPKcS3_(FInitializer* self, FHookFunction function, const char* name,
                                            const char* predecessor) {
  census::noteHook(HookKind::kInit, name, predecessor, 0, function);
  __real__ZN12FInitializerC1EPFbvEPKcS3_(self, function, name, predecessor);
}

void __wrap__ZN16FPostInitializerC1EPFbvEl(FPostInitializer* self, FHookFunction function, intptr_t value) {
  // This hook has no name, so the function pointer is what identifies it. The value is passed on
  // but not noted.
  census::noteHook(HookKind::kPost, nullptr, nullptr, 0, function);
  __real__ZN16FPostInitializerC1EPFbvEl(self, function, value);
}

void __wrap__ZN11FTerminatorC1EPFbvEPKc(FTerminator* self, FHookFunction function, const char* name) {
  census::noteHook(HookKind::kTerm, name, nullptr, 0, function);
  __real__ZN11FTerminatorC1EPFbvEPKc(self, function, name);
}

bool __wrap__Z23addDeferredRegistrationPFvvE(FDeferredRegistration registration) {
  // Counts the calls, whatever the real function then returns.
  ++census::state.deferredQueued;
  return __real__Z23addDeferredRegistrationPFvvE(registration);
}

bool __wrap__Z18registerUidCreatorRK4GUIDPFP8IUnknownvE(const GUID& id, FUidCreator creator) {
  if (census::state.creatorCount < census::kMaxSeen)
    census::state.creators[census::state.creatorCount++] = {id, census::deferredRunning};
  else ++census::state.overflow;
  return __real__Z18registerUidCreatorRK4GUIDPFP8IUnknownvE(id, creator);
}

void __wrap__ZN12FDefaultPool11addLoadHookEPFvvE(void (*hook)()) {
  // Counted before the test below, so the call shows up even when the settings pool is not linked
  // and nothing is forwarded.
  ++census::state.loadHooks;
  if (__real__ZN12FDefaultPool11addLoadHookEPFvvE) __real__ZN12FDefaultPool11addLoadHookEPFvvE(hook);
}

void __wrap__ZN12FDefaultPool11addSaveHookEPFvvE(void (*hook)()) {
  ++census::state.saveHooks;
  if (__real__ZN12FDefaultPool11addSaveHookEPFvvE) __real__ZN12FDefaultPool11addSaveHookEPFvvE(hook);
}
}
