/*
 * Keeps named sets of modifier key bits in one process-wide pool and answers whether the keys of
 * an entry are held. The add functions fill the pool with sets; loading stored attributes then
 * only overwrites entries that exist, so sets have to be added before settings are loaded.
 * Questions find a set by name, then an entry in it, and compare its bits with the keys read at
 * that moment. The comparison is for equality: an additional modifier key makes an entry fail.
 */
#include "framework/editing/GEditModifierPool.h"

#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

CM_DEFINE_CLASS(GEditModifiers, CmObject)
CM_DEFINE_CLASS(GEditModifierPool, CmObject)

namespace {

constexpr const char* kDragDropSet = "Drag & Drop";
constexpr const char* kSelectToolSet = "Select Tool";

GEditModifierPool::FirstSetHook firstSetHook = nullptr;

// Tells a missing entry (false, bits untouched) from one set to 0, which getModifier alone cannot
// do.
bool lookUpModifiers(const char* setName, const char* entry, int32_t& bits) {
  const GEditModifiers* set = GEditModifierPool::instance().find(setName);
  if (!set || !set->hasEntry(entry)) return false;
  bits = set->getModifier(entry);
  return true;
}

FInitializer controlsSet(&GEditModifierPool::addControlsSet, "UControl");

// The fallback stands in only for a missing set or entry; an entry cleared to 0 is returned as 0.
int32_t dragDropEntry(const char* entry, int32_t fallback) {
  int32_t bits = fallback;
  return lookUpModifiers(kDragDropSet, entry, bits) ? bits : fallback;
}

}  // namespace

// --- GEditModifiers ------------------------------------------------------------------------------

void GEditModifiers::setModifier(const char* entry, int32_t bits) {
  // A null name is replaced first, as a std::string cannot be made from a null pointer. The search
  // keeps names unique, and new entries go to the end, so existing indexes stay valid.
  const std::string key = entry ? entry : "";
  for (auto& e : entries)
    if (e.first == key) {
      e.second = bits;
      return;
    }
  entries.emplace_back(key, bits);
}

bool GEditModifiers::hasEntry(const char* entry) const {
  const std::string key = entry ? entry : "";
  for (const auto& e : entries)
    if (e.first == key) return true;
  return false;
}

int32_t GEditModifiers::getModifier(const char* entry) const {
  const std::string key = entry ? entry : "";
  for (const auto& e : entries)
    if (e.first == key) return e.second;
  // Also the value of a cleared entry; hasEntry tells the two apart.
  return 0;
}

const char* GEditModifiers::entryName(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  // The text belongs to the entry, so the pointer must not be kept across the adding of further
  // entries, which can move them.
  return entries[static_cast<size_t>(index)].first.c_str();
}

int32_t GEditModifiers::entryValue(int32_t index) const {
  return index >= 0 && index < count() ? entries[static_cast<size_t>(index)].second : 0;
}

bool GEditModifiers::setEntryValue(int32_t index, int32_t bits) {
  if (index < 0 || index >= count()) return false;
  entries[static_cast<size_t>(index)].second = bits;
  return true;
}

bool GEditModifiers::storeAttributes(FAttributes& attributes) const {
  for (const auto& e : entries)
    attributes.setString(e.first.c_str(), e.second != 0 ? UControllerFacade::modifiersToString(e.second) : "none");
  return true;
}

bool GEditModifiers::loadAttributes(FAttributes& attributes) {
  // Runs over the existing entries: stored names without an entry are ignored, and entries without
  // stored text keep their value.
  for (auto& e : entries)
    if (const char* text = attributes.getString(e.first.c_str())) e.second = UControllerFacade::parseModifiers(text);
  return true;
}

// --- GEditModifierPool ---------------------------------------------------------------------------

GEditModifierPool& GEditModifierPool::instance() {
  // A function-local static is built on the first call, so static initializers elsewhere can add
  // sets whatever their order.
  static GEditModifierPool pool;
  return pool;
}

namespace {
// Made at library start rather than on first use.
[[maybe_unused]] GEditModifierPool& processPool = GEditModifierPool::instance();
}  // namespace

// Copies each set, so changing the new pool leaves the other one alone. It bypasses add(), and a
// set that cannot be allocated is left out.
GEditModifierPool::GEditModifierPool(const GEditModifierPool& other) : CmObject(other) {
  for (const GEditModifiers* set : other.sets)
    if (auto* copy = new (std::nothrow) GEditModifiers(*set)) sets.push_back(copy);
}

GEditModifiers* GEditModifierPool::find(const char* setName) const {
  if (!setName) return nullptr;
  // Names are not checked when sets are added; among sets of equal name the earliest is found.
  for (GEditModifiers* set : sets)
    if (set->getName() == setName) return set;
  return nullptr;
}

void GEditModifierPool::add(GEditModifiers* set) {
  if (!set) return;
  // Only the process-wide pool runs the hook, and it does so while still empty. After removeAll
  // the next add runs it again.
  const bool first = this == &instance() && sets.empty();
  if (first && firstSetHook) firstSetHook();
  sets.push_back(set);
}

GEditModifiers* GEditModifierPool::at(int32_t index) const {
  return index >= 0 && index < count() ? sets[static_cast<size_t>(index)] : nullptr;
}

void GEditModifierPool::removeAll() {
  // Gives back the references that add() took over; the list is cleared so that no released
  // pointer stays in it.
  for (GEditModifiers* set : sets) set->release();
  sets.clear();
}

bool GEditModifierPool::storeAttributes(FAttributes& attributes) const {
  for (const GEditModifiers* set : sets) attributes.storeObject(set->getName().c_str(), *set);
  return true;
}

bool GEditModifierPool::loadAttributes(FAttributes& attributes) {
  // Restores into the sets already present and creates none.
  for (GEditModifiers* set : sets) attributes.restoreObject(set->getName().c_str(), *set);
  return true;
}

void GEditModifierPool::setFirstSetHook(FirstSetHook hook) { firstSetHook = hook; }

bool GEditModifierPool::addControlsSet() {
  auto* set = new (std::nothrow) GEditModifiers(UControl::kResetGroup);
  if (!set) return false;
  set->setModifier(UControl::kResetOperation, UControl::kDefaultResetModifiers);
  instance().add(set);
  // Gives controls the lookup as a function pointer; it is installed only once the set is in the
  // pool.
  UControlHooks::editModifier = &lookUpModifiers;
  return true;
}

// --- The standard sets ---------------------------------------------------------------------------

void addDragDropModifiers(int32_t copy, int32_t sharedCopy, int32_t constraintDirection) {
  auto* set = new (std::nothrow) GEditModifiers(kDragDropSet);
  if (!set) return;
  set->setModifier("Copy", copy);
  set->setModifier("Shared Copy", sharedCopy);
  set->setModifier("Constraint Direction", constraintDirection);
  GEditModifierPool::instance().add(set);
}

void addSelectToolModifier(const char* entry, int32_t bits) {
  GEditModifierPool& pool = GEditModifierPool::instance();
  GEditModifiers* set = pool.find(kSelectToolSet);
  // Made on the first call and reused later, so entries from several callers gather in one set.
  if (!set) {
    set = new (std::nothrow) GEditModifiers(kSelectToolSet);
    if (!set) return;
    pool.add(set);
  }
  set->setModifier(entry, bits);
}

bool isSelectToolModifier(const char* entry) {
  const GEditModifiers* set = GEditModifierPool::instance().find(kSelectToolSet);
  if (!set) return false;
  const int32_t bits = set->getModifier(entry);
  // A missing or cleared entry gives 0, which would otherwise match when no modifier key is held.
  return bits != 0 && bits == liveEditModifiers();
}

int32_t getSharedCopyModifier() { return dragDropEntry("Shared Copy", 3); }
int32_t getCopyModifier() { return dragDropEntry("Copy", 2); }
int32_t getConstraintDirectionModifier() { return dragDropEntry("Constraint Direction", 4); }

int32_t liveEditModifiers() {
  // Gesture loops take no key messages, so the message-time key state would stay as it was at
  // the press: with the platform controller the keys are read as they are now.
  if (UController::instance) {
    int32_t bits = 0;
    // The state's top bit means that the key is down now, which makes the signed value negative.
    // Shift and Alt together give kShift | kAlt.
    if (plat::ui::getAsyncKeyState(plat::ui::VK_SHIFT) < 0) bits |= UControllerFacade::kShift;
    if (plat::ui::getAsyncKeyState(plat::ui::VK_MENU) < 0) bits |= UControllerFacade::kAlt;
    if (plat::ui::getAsyncKeyState(plat::ui::VK_CONTROL) < 0) bits |= UControllerFacade::kCtrl;
    return bits;
  }
  UControllerFacade* facade = UControllerFacade::get();
  // Without a facade no keys count as held, and the tests above and below then fail.
  return facade ? facade->getModifierKeys() : 0;
}

// An entry of kShift matches Shift alone, not Shift with Alt. The keys are read last, only when
// the entry exists and is not 0.
bool editModifierHeld(const char* setName, const char* entry) {
  int32_t bits = 0;
  // A cleared entry selects nothing; it would otherwise match a press without keys.
  return lookUpModifiers(setName, entry, bits) && bits != 0 && bits == liveEditModifiers();
}
