// Stand-in until the editing framework subsystem is built.
#include "framework/editing/GEditModifierPool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/ui/views/controls/UControl.h"

namespace {

bool lookUpModifiers(const char* group, const char* operation, int32_t& bits) {
  const GEditModifiers* found = GEditModifierPool::instance().findGroup(group);
  return found && found->getModifiers(operation, bits);
}

FInitializer controlsGroup(&GEditModifierPool::addControlsGroup, "UControl");

}  // namespace

void GEditModifiers::setModifiers(const char* operation, int32_t bits) {
  const std::string key = operation ? operation : "";
  for (auto& entry : assignments)
    if (entry.first == key) {
      entry.second = bits;
      return;
    }
  assignments.emplace_back(key, bits);
}

bool GEditModifiers::getModifiers(const char* operation, int32_t& bits) const {
  const std::string key = operation ? operation : "";
  for (const auto& entry : assignments)
    if (entry.first == key) {
      bits = entry.second;
      return true;
    }
  return false;
}

GEditModifierPool& GEditModifierPool::instance() {
  static GEditModifierPool pool;
  return pool;
}

GEditModifiers* GEditModifierPool::findGroup(const char* name) const {
  if (!name) return nullptr;
  for (GEditModifiers* group : groups)
    if (group->getName() == name) return group;
  return nullptr;
}

void GEditModifierPool::addGroup(GEditModifiers* group) {
  if (!group) return;
  auto same = std::find_if(groups.begin(), groups.end(), [&](GEditModifiers* g) { return g->getName() == group->getName(); });
  if (same != groups.end()) {
    (*same)->release();
    *same = group;
    return;
  }
  groups.push_back(group);
}

void GEditModifierPool::removeAll() {
  for (GEditModifiers* group : groups) group->release();
  groups.clear();
}

bool GEditModifierPool::addControlsGroup() {
  auto* group = new (std::nothrow) GEditModifiers(UControl::kResetGroup);
  if (!group) return false;
  group->setModifiers(UControl::kResetOperation, UControl::kDefaultResetModifiers);
  instance().addGroup(group);
  UControlHooks::editModifier = &lookUpModifiers;
  return true;
}

namespace {

int32_t operationModifier(const char* groupName, const char* operation, int32_t fallback) {
  int32_t bits = fallback;
  return groupName && lookUpModifiers(groupName, operation, bits) ? bits : fallback;
}

}  // namespace

int32_t GEditModifierPool::getCopyModifier(const char* groupName) { return operationModifier(groupName, "Copy", 2); }

int32_t GEditModifierPool::getSharedCopyModifier(const char* groupName) {
  return operationModifier(groupName, "Shared Copy", 3);
}

int32_t GEditModifierPool::getConstraintDirectionModifier(const char* groupName) {
  return operationModifier(groupName, "Constraint Direction", 4);
}
