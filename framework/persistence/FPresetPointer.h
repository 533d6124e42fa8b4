// Preset pointers: several owners following one preset object (FPresetPointer), the registry
// that tells them when it changes or is replaced (FPresetPointerList), and FMultiPreset, which
// stores and recalls several objects together.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"

class FPresetPointer : public CmObject {
 public:
  CM_DECLARE_CLASS(FPresetPointer, CmObject)

  FPresetPointer() = default;
  FPresetPointer(CmObject* target, CmObject* owner);
  FPresetPointer(const FPresetPointer& other);
  FPresetPointer& operator=(const FPresetPointer&) = delete;
  ~FPresetPointer() override;

  // Takes a reference to the target and registers; null leaves the registry.
  void setTarget(CmObject* object);
  void set(CmObject* target, CmObject* owner);
  // Gives every pointer on the same target the new object (a multi-preset target applies it
  // instead); owners other than `except` are told.
  void assign(CmObject* object, CmObject* except);
  CmObject* getTarget() const { return target; }
  CmObject* getOwner() const { return owner; }

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  CmObject* target = nullptr;  // referenced
  CmObject* owner = nullptr;   // not held
};

// Every pointer with a target; a dependent of each object a registered pointer targets.
class FPresetPointerList : public CmLinkedList {
 public:
  CM_DECLARE_CLASS(FPresetPointerList, CmLinkedList)

  static FPresetPointerList& instance();

  void enter(FPresetPointer* pointer);
  void leave(FPresetPointer* pointer);
  // Every pointer on `old` gets `replacement`; their owners but `except` are told.
  void replace(CmObject* old, CmObject* replacement, CmObject* except);
  // A targeted object changed: every owner of a pointer on it is told.
  void update(CmObject* changedObject, int32_t code) override;
  bool isTargeted(const CmObject* object, const FPresetPointer* besides) const;
};

class FMultiPreset : public CmObject {
 public:
  CM_DECLARE_CLASS(FMultiPreset, CmObject)

  FMultiPreset() { members.setOwnership(kCmOwned); }
  // The copy is a snapshot holding clones of the member objects.
  FMultiPreset(const FMultiPreset& other);
  FMultiPreset& operator=(const FMultiPreset&) = delete;
  ~FMultiPreset() override;

  // Takes over the caller's reference to the member.
  void addMember(CmObject* member);
  int32_t countMembers() const { return members.count(); }
  // The member object itself (a live multi-preset's pointer target); no reference added.
  CmObject* memberAt(int32_t index) const;
  bool isCopy() const { return copy; }
  // Makes each member follow the source's member at the same place; nothing for a snapshot or
  // a source of another size.
  void apply(CmObject* source, CmObject* except);

  void update(CmObject* changedObject, int32_t code) override;
  void updated() override;
  bool isEqual(const CmObject* other) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  int32_t countChangedMembers() const { return changedMembers.count(); }

 private:
  CmLinkedList members;         // owned: objects (snapshot) or pointers (live)
  CmLinkedList changedMembers;  // not owned
  bool copy = false;
};
