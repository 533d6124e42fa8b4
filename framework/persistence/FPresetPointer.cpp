// FPresetPointer, the pointer registry and FMultiPreset.
#include "framework/persistence/FPresetPointer.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Lets several owners follow one shared object and hear when it changes or is swapped for another.
// A pointer holds a reference to its target and enters itself in one process-wide registry, which
// is a dependent of each targeted object and passes its updates on to the pointers' owners.
// Replacing an object through one pointer moves the other pointers on it as well. A multi-preset
// is itself such an owner: live, it keeps pointers to its members and gathers their changes; as a
// copy, it keeps clones, which apply() can hand back to a live one of the same size.
CM_DEFINE_CLASS(FPresetPointer, CmObject)
CM_DEFINE_CLASS(FPresetPointerList, CmLinkedList)
CM_DEFINE_CLASS(FMultiPreset, CmObject)

namespace {
// A multi-preset read from outside data holds at most this many members.
constexpr int32_t kMaxMembers = 1 << 16;
}  // namespace

// ---- FPresetPointer ----

FPresetPointer::FPresetPointer(CmObject* object, CmObject* ownerObject) { set(object, ownerObject); }

FPresetPointer::FPresetPointer(const FPresetPointer& other) : CmObject(other), owner(other.owner) {
  // Goes through setTarget so that the copy takes its own reference and its own place in the
  // registry.
  setTarget(other.target);
}

// The registry keeps plain pointers to its entries, so a pointer has to leave it before its memory
// goes.
FPresetPointer::~FPresetPointer() { setTarget(nullptr); }

void FPresetPointer::set(CmObject* object, CmObject* ownerObject) {
  // Set apart from the target, so a new owner takes effect even when setTarget returns early for
  // an unchanged object.
  owner = ownerObject;
  setTarget(object);
}

void FPresetPointer::setTarget(CmObject* object) {
  if (object == target) return;
  FPresetPointerList& registry = FPresetPointerList::instance();
  // leave() reads the old target from the pointer, so this comes before the member is overwritten.
  if (target != nullptr) registry.leave(this);
  CmObject* old = target;
  target = object;
  if (target != nullptr) {
    target->addRef();
    registry.enter(this);
  }
  // Released last: this may destroy the old object, and by now the registry and this pointer no
  // longer refer to it.
  if (old != nullptr) old->release();
}

void FPresetPointer::assign(CmObject* object, CmObject* except) {
  if (target != nullptr && target->isKindOf("FMultiPreset")) {
    static_cast<FMultiPreset*>(target)->apply(object, except);
    return;
  }
  // An empty pointer shares its target with nobody, so it alone is set and no owner is told.
  if (target == nullptr) {
    setTarget(object);
    return;
  }
  FPresetPointerList::instance().replace(target, object, except);
}

bool FPresetPointer::storeAttributes(FAttributes& attributes) const {
  attributes.setObject("Preset", target, FAttributes::kBorrowed);
  return true;
}

bool FPresetPointer::loadAttributes(FAttributes& attributes) {
  CmObject* read = attributes.getObject("Preset", "CmObject");
  setTarget(read);
  // setTarget added its own reference, so the one from reading is given back: 1 as read, 2 after
  // setTarget, 1 here. When nothing was read the target is cleared; the owner is not stored and
  // stays as it was.
  if (read != nullptr) read->release();
  return true;
}

// ---- FPresetPointerList ----

FPresetPointerList& FPresetPointerList::instance() {
  static FPresetPointerList registry;
  return registry;
}

bool FPresetPointerList::isTargeted(const CmObject* object, const FPresetPointer* besides) const {
  for (int32_t i = 0; i < count(); ++i) {
    const auto* pointer = static_cast<const FPresetPointer*>(at(i));
    if (pointer != besides && pointer->getTarget() == object) return true;
  }
  return false;
}

void FPresetPointerList::enter(FPresetPointer* pointer) {
  CmObject* object = pointer->getTarget();
  // The registry is a dependent once per object, not once per pointer. With A and B both on one
  // object, A's entry adds the dependency and B's finds A and adds nothing.
  if (!isTargeted(object, pointer)) object->addDependent(this);
  if (!contains(pointer)) append(pointer);
}

void FPresetPointerList::leave(FPresetPointer* pointer) {
  CmObject* object = pointer->getTarget();
  // Taken out before the check below, so isTargeted sees just the remaining pointers and the last
  // one to leave ends the dependency.
  remove(pointer);
  if (object != nullptr && !isTargeted(object, nullptr)) object->removeDependent(this);
}

void FPresetPointerList::replace(CmObject* old, CmObject* replacement, CmObject* except) {
  if (old == replacement) return;
  if (old != nullptr) old->removeDependent(this);
  CmLinkedList told;
  // Retargeting changes the registry, so the pointers are gathered first.
  CmLinkedList moving;
  for (int32_t i = 0; i < count(); ++i)
    if (static_cast<FPresetPointer*>(at(i))->getTarget() == old) moving.append(at(i));
  for (int32_t i = 0; i < moving.count(); ++i) {
    auto* pointer = static_cast<FPresetPointer*>(moving.at(i));
    pointer->setTarget(replacement);
    // An owner is noted once however many of its pointers move. With three pointers owned by X, X
    // and Y, and Y as `except`, all three move and X is told a single time.
    if (pointer->getOwner() != nullptr && pointer->getOwner() != except && !told.contains(pointer->getOwner()))
      told.append(pointer->getOwner());
  }
  // Owners are told after the last pointer has moved, so none of them sees a half-replaced set. A
  // null replacement moves the pointers silently.
  if (replacement != nullptr)
    for (int32_t i = 0; i < told.count(); ++i) told.at(i)->update(replacement, 1);
}

void FPresetPointerList::update(CmObject* changedObject, int32_t code) {
  // Owners are gathered before they are told, because an owner's update may retarget pointers and
  // so change the registry being walked.
  CmLinkedList owners;
  for (int32_t i = 0; i < count(); ++i) {
    const auto* pointer = static_cast<const FPresetPointer*>(at(i));
    if (pointer->getTarget() == changedObject && pointer->getOwner() != nullptr) owners.append(pointer->getOwner());
  }
  for (int32_t i = 0; i < owners.count(); ++i) owners.at(i)->update(changedObject, code);
}

// ---- FMultiPreset ----

FMultiPreset::FMultiPreset(const FMultiPreset& other) : CmObject(other), copy(true) {
  members.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.countMembers(); ++i) {
    CmObject* member = other.memberAt(i);
    // A member that is null or cannot be cloned is left out, so the snapshot can be shorter than
    // its source; apply() then refuses it for its size.
    CmObject* cloned = member != nullptr ? member->clone() : nullptr;
    if (cloned != nullptr) members.append(cloned);
  }
}

FMultiPreset::~FMultiPreset() {
  changedMembers.removeAll();
  members.removeAll();
}

// Depends on `copy` being settled first, since the flag decides whether the list holds objects or
// pointers and how memberAt reads them back.
void FMultiPreset::addMember(CmObject* member) {
  if (member == nullptr) return;
  if (copy) {
    members.append(member);
    return;
  }
  auto* pointer = new FPresetPointer(member, this);
  if (pointer != nullptr) members.append(pointer);
  // The pointer holds its own reference, so the caller's is dropped here: a member arriving with 1
  // goes to 2 and back to 1. A snapshot instead keeps the caller's reference in its list.
  member->release();
}

CmObject* FMultiPreset::memberAt(int32_t index) const {
  CmObject* element = index >= 0 && index < members.count() ? members.at(index) : nullptr;
  if (element == nullptr || copy) return element;
  return static_cast<FPresetPointer*>(element)->getTarget();
}

void FMultiPreset::apply(CmObject* source, CmObject* except) {
  if (copy || source == nullptr || !source->isKindOf("FMultiPreset")) return;
  const auto* other = static_cast<const FMultiPreset*>(source);
  if (other->countMembers() != countMembers()) return;
  // Each assign goes through the registry, so other pointers on the same member follow too and
  // their owners are told. This multi-preset passes itself as the exception and is not told of its
  // own changes.
  for (int32_t i = 0; i < countMembers(); ++i)
    static_cast<FPresetPointer*>(members.at(i))->assign(other->memberAt(i), this);
  // Whoever follows this multi-preset hears that it changed as a whole.
  FPresetPointerList& registry = FPresetPointerList::instance();
  CmLinkedList owners;
  for (int32_t i = 0; i < registry.count(); ++i) {
    const auto* pointer = static_cast<const FPresetPointer*>(registry.at(i));
    if (pointer->getTarget() == this && pointer->getOwner() != nullptr && pointer->getOwner() != except)
      owners.append(pointer->getOwner());
  }
  for (int32_t i = 0; i < owners.count(); ++i) owners.at(i)->update(this, 1);
}

void FMultiPreset::update(CmObject* changedObject, int32_t) {
  // Each changed object is noted once; updated() empties the list again, so it covers the changes
  // since the last such call.
  if (changedObject != nullptr && !changedMembers.contains(changedObject)) changedMembers.append(changedObject);
  deferChanged(1);
}

void FMultiPreset::updated() { changedMembers.removeAll(); }

bool FMultiPreset::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (other == nullptr || !other->isClass("FMultiPreset")) return false;
  const auto* multi = static_cast<const FMultiPreset*>(other);
  if (multi->countMembers() != countMembers()) return false;
  for (int32_t i = 0; i < countMembers(); ++i) {
    const CmObject* mine = memberAt(i);
    const CmObject* theirs = multi->memberAt(i);
    // Two null members count as equal, one null against an object does not; just real pairs reach
    // the members' own isEqual. The copy flag is not compared, so a live multi-preset can equal
    // its snapshot.
    if (mine == nullptr || theirs == nullptr ? mine != theirs : !mine->isEqual(theirs)) return false;
  }
  return true;
}

bool FMultiPreset::storeAttributes(FAttributes& attributes) const {
  attributes.setInt64("IsCopy", copy ? 1 : 0);
  for (int32_t i = 0; i < countMembers(); ++i)
    if (CmObject* member = memberAt(i)) attributes.appendObjectToList("Objects", member, false);
  return true;
}

bool FMultiPreset::loadAttributes(FAttributes& attributes) {
  int64_t flag = 0;
  if (!attributes.queryInt64("IsCopy", flag)) return false;
  // Set before the first addMember, which stores objects or pointers according to it. Reading into
  // a multi-preset that already has members would reinterpret them, so it should be empty.
  copy = flag != 0;
  for (int32_t i = 0; i < kMaxMembers; ++i) {
    CmObject* member = attributes.nextObjectFromList("Objects", "CmObject");
    if (member == nullptr) break;
    addMember(member);
  }
  return true;
}

bool FMultiPreset::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (stream == nullptr || !stream->writeUInt8(copy ? 1 : 0) || !stream->writeInt32(countMembers())) return false;
  for (int32_t i = 0; i < countMembers(); ++i)
    if (!archive.writeObject(memberAt(i))) return false;
  return true;
}

bool FMultiPreset::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  uint8_t flag = 0;
  int32_t count = 0;
  if (stream == nullptr || !stream->readUInt8(flag) || !stream->readInt32(count)) return false;
  // The count comes from outside data and is checked before the loop relies on it: 65536 members
  // pass, 65537 or a negative count fails.
  if (count < 0 || count > kMaxMembers || !archive.canHold(count, 4)) return false;
  copy = flag != 0;
  for (int32_t i = 0; i < count; ++i) {
    CmObject* member = archive.readObject("CmObject");
    // The error is checked after each object, so a damaged archive ends the reading at once.
    // Members added before that stay in place.
    if (archive.getError() != 0) {
      if (member != nullptr) member->release();
      return false;
    }
    addMember(member);
  }
  return true;
}
