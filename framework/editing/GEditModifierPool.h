// Stand-in until the editing framework subsystem is built.
// GEditModifiers: a named group of edit operations, each with the modifier keys that select it.
// GEditModifierPool: the process-wide list of those groups, where the user changes the keys.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"

class GEditModifiers : public CmObject {
  CM_DECLARE_CLASS_NAME(GEditModifiers, CmObject)

 public:
  explicit GEditModifiers(const char* groupName = nullptr) : name(groupName ? groupName : "") {}
  GEditModifiers(const GEditModifiers& other) = default;

  const std::string& getName() const { return name; }
  void setModifiers(const char* operation, int32_t bits);
  // False when the operation has no assignment.
  bool getModifiers(const char* operation, int32_t& bits) const;

 private:
  std::string name;
  std::vector<std::pair<std::string, int32_t>> assignments;
};

class GEditModifierPool {
 public:
  static GEditModifierPool& instance();

  // Null when no group has that name.
  GEditModifiers* findGroup(const char* name) const;
  // Takes over the caller's reference; a group of a name already taken replaces the old one.
  void addGroup(GEditModifiers* group);
  // Drops every group (for tests that start over).
  void removeAll();

  GEditModifierPool() = default;
  GEditModifierPool(const GEditModifierPool&) = delete;
  GEditModifierPool& operator=(const GEditModifierPool&) = delete;
  ~GEditModifierPool() { removeAll(); }

  // The start-up step that adds the controls' group; also installs the controls' lookup.
  static bool addControlsGroup();

  // The keys of a group's "Copy", "Shared Copy" and "Constraint Direction" operations; the
  // defaults Alt, Shift+Alt and Ctrl while the pool has no such group or assignment.
  static int32_t getCopyModifier(const char* groupName);
  static int32_t getSharedCopyModifier(const char* groupName);
  static int32_t getConstraintDirectionModifier(const char* groupName);

 private:
  std::vector<GEditModifiers*> groups;  // one reference each
};
