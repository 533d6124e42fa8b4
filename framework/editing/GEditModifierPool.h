// GEditModifiers: a named set of gesture assignments, each an action name ("Copy", "Common
// Position", ...) with the modifier bits (1 Shift, 2 Alt, 4 Ctrl, 8 Meta) that select it.
// GEditModifierPool: every set of the process, where gestures look their keys up and the "Tool
// Modifiers" page changes them; stored as one nested attribute list per set.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"

class GEditModifiers : public CmObject {
  CM_DECLARE_CLASS(GEditModifiers, CmObject)

 public:
  explicit GEditModifiers(const char* setName = nullptr) : name(setName ? setName : "") {}
  GEditModifiers(const GEditModifiers& other) = default;

  const std::string& getName() const { return name; }
  // Adds the entry, or changes the bits of the one of that name.
  void setModifier(const char* entry, int32_t bits);
  // 0 when the set has no such entry.
  int32_t getModifier(const char* entry) const;
  bool hasEntry(const char* entry) const;
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // Null for an index outside the entries.
  const char* entryName(int32_t index) const;
  int32_t entryValue(int32_t index) const;
  bool setEntryValue(int32_t index, int32_t bits);

  // One text attribute per entry: the modifier texts joined with "+", "none" for 0. Loading
  // reads only the entries the set already has, so a stored file cannot add actions.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  std::string name;
  std::vector<std::pair<std::string, int32_t>> entries;
};

class GEditModifierPool : public CmObject {
  CM_DECLARE_CLASS(GEditModifierPool, CmObject)

 public:
  // The process-wide pool.
  static GEditModifierPool& instance();

  GEditModifierPool() = default;
  // Clones every set.
  GEditModifierPool(const GEditModifierPool& other);
  GEditModifierPool& operator=(const GEditModifierPool&) = delete;
  ~GEditModifierPool() override { removeAll(); }

  // The first set of that name, or null.
  GEditModifiers* find(const char* setName) const;
  // Appends the set and takes over the caller's reference. The first set added to the
  // process-wide pool registers the preference page when that was enabled.
  void add(GEditModifiers* set);
  int32_t count() const { return static_cast<int32_t>(sets.size()); }
  GEditModifiers* at(int32_t index) const;
  // Drops every set (tests that start over).
  void removeAll();

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Called once, when the process-wide pool receives its first set; the preference layer
  // installs it (the pool cannot reach the preference manager itself).
  using FirstSetHook = void (*)();
  static void setFirstSetHook(FirstSetHook hook);

  // The start-up step that adds the controls' set; also installs the controls' lookup.
  static bool addControlsSet();

 private:
  std::vector<GEditModifiers*> sets;  // one reference each
};

// The standard sets, over the process-wide pool.
void addDragDropModifiers(int32_t copy, int32_t sharedCopy, int32_t constraintDirection);
// Creates the set "Select Tool" when it is missing.
void addSelectToolModifier(const char* entry, int32_t bits);
// The entry is non-zero and equals the live modifier state.
bool isSelectToolModifier(const char* entry);
// The entries of "Drag & Drop"; without that set Shift+Alt, Alt and Ctrl.
int32_t getSharedCopyModifier();
int32_t getCopyModifier();
int32_t getConstraintDirectionModifier();
// The live modifier state (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); 0 without a controller.
int32_t liveEditModifiers();
// The live modifier state equals the set's entry (false when the set or the entry is missing).
bool editModifierHeld(const char* setName, const char* entry);
