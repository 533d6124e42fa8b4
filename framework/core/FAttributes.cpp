// The named attribute set: values by name, the conversion table and the lists it keeps.
#include "framework/core/FAttributes.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FObjectBehind.h"
#include "framework/core/IBinaryBlock.h"
#include "framework/core/IXmlObject.h"
#include "framework/core/InterfaceIds.h"

// Keeps named values in one reference-counted array, made on first need and searched from the
// front by name. Setters reach their entry through entryFor(), which adds it when missing; getters
// go through findAttribute() and convert between numbers and text where they can. Lists, nested
// sets and byte blocks are ordinary entries that hold an object, and a list carries its own read
// cursor between calls. Copying a set duplicates its entries, while storeAttributes() and
// loadAttributes() make two sets use the same array, so a later change through one shows in the
// other.
CM_DEFINE_CLASS(FAttributes, CmObject)

namespace {
// One pointer for the whole program, null until setXmlObjectFactory() is called, and read and
// written without a lock.
IXmlObjectFactory* xmlObjectFactory = nullptr;

IUnknown* makeAttributes() {
  auto* set = new (std::nothrow) FAttributes;
  return set ? set->getAccess() : nullptr;
}
void registerAttributesCreator() { registerUidCreator(IID_IAttributes, &makeAttributes); }
// The constant exists for its initializer, which queues the registration while static objects are
// being set up.
[[maybe_unused]] const bool attributesQueued = addDeferredRegistration(&registerAttributesCreator);

// An empty or missing name equals only an empty name.
bool sameName(const FStringIDAttribute* entry, const char* name) {
  return std::strcmp(entry->getName().text(), name ? name : "") == 0;
}

// Any code other than the two named ones gives 0, and the entry then borrows the object.
uint16_t ownershipBits(int32_t ownership) {
  return ownership == FAttributes::kOwned ? FAttributeValue::kOwned
         : ownership == FAttributes::kShared ? FAttributeValue::kShared
                                             : 0;
}

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. Casting NaN or an out-of-range
// double to an integer is undefined in C++, so those cases are answered before the cast.
int64_t truncated(double value) {
  if (std::isnan(value)) return 0;
  // The constant is 2 to the 63rd as a double. INT64_MAX itself has no exact double, so the test
  // is >= against the next value above it.
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Leading white space, optional sign, digits up to the first non-digit; no digits gives 0.
int64_t parseInt64(const char* text) { return std::strtoll(text, nullptr, 10); }

// Needs a number at the start and ignores what follows it: "1.5x" gives 1.5, "x" fails.
bool parseDouble(const char* text, double& value) { return std::sscanf(text, "%lf", &value) == 1; }
}  // namespace

// IXmlObject is not a base of CmObject, so the cast has to look at the object's real type at run
// time; an object that does not implement it gives null.
IXmlObject* IXmlObject::of(const CmObject* object) {
  return object ? dynamic_cast<IXmlObject*>(const_cast<CmObject*>(object)) : nullptr;
}
IXmlObjectFactory* getXmlObjectFactory() { return xmlObjectFactory; }
void setXmlObjectFactory(IXmlObjectFactory* factory) { xmlObjectFactory = factory; }

// Duplicates the entries, so the two sets are independent afterwards, unlike storeAttributes(). A
// constructor has no result to return, so when memory runs out the new set keeps the entries
// copied so far.
FAttributes::FAttributes(const FAttributes& other) : CmObject(other) {
  for (int32_t i = 0; i < other.countAttributes(); ++i) {
    const FStringIDAttribute* entry = other.attributeAt(i);
    if (entry->getFlags() & FAttributeValue::kMarker2) continue;
    CmArray* array = values();
    auto* copy = new (std::nothrow) FStringIDAttribute(*entry);
    if (!array || !copy || !array->append(copy)) {
      // The array did not take the copy, so its reference is still held here.
      if (copy) copy->release();
      return;
    }
  }
}

// Gives up one reference; the array lives on while another set shares it.
FAttributes::~FAttributes() { cmRelease(valueArray); }

HRESULT FAttributes::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IAttributes)) {
    // The interface handed out carries its own reference, which the caller must release.
    addRef();
    *object = getAccess();
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

CmArray* FAttributes::values() {
  if (!valueArray) {
    valueArray = new (std::nothrow) CmArray(0, CmArray::kDefaultGrowBy);
    // Set before anything is appended: as owner, the array releases the entries it drops, which is
    // why the callers hand over a new entry and forget it.
    if (valueArray) valueArray->setOwnership(kCmOwned);
  }
  return valueArray;
}

// Turns a placeholder into the object it stands for, which may be null; other objects and null
// pass through unchanged.
CmObject* FAttributes::resolved(CmObject* object) {
  IXmlObject* placeholder = IXmlObject::of(object);
  return placeholder ? placeholder->getObject() : object;
}

// --- Entry access --------------------------------------------------------------------------

int32_t FAttributes::countAttributes() const { return valueArray ? valueArray->count() : 0; }

// The cast holds because every append to this array in the class passes an FStringIDAttribute.
// Keep it so when adding code that writes through values().
FStringIDAttribute* FAttributes::attributeAt(int32_t index) const {
  return valueArray ? static_cast<FStringIDAttribute*>(valueArray->at(index)) : nullptr;
}

// A linear walk in insertion order. entryFor() searches before it adds, so names stay unique and
// the first match is the one match.
int32_t FAttributes::indexOfAttribute(const char* name) const {
  for (int32_t i = 0; i < countAttributes(); ++i)
    if (sameName(attributeAt(i), name)) return i;
  return -1;
}

FStringIDAttribute* FAttributes::findAttribute(const char* name) const {
  const int32_t at = indexOfAttribute(name);
  return at < 0 ? nullptr : attributeAt(at);
}

// The range test lets removeAttribute() pass on the -1 of a missing name and simply get false.
bool FAttributes::removeAttributeAt(int32_t index) {
  return valueArray && index >= 0 && index < valueArray->count() && valueArray->removeAt(index);
}

bool FAttributes::copyFrom(const FAttributes& source) {
  // Two sets may share one array after storeAttributes() or loadAttributes(). Removing the entries
  // here would then empty the source as well, before anything was copied.
  if (&source == this || (valueArray && valueArray == source.valueArray)) return true;
  removeAll();
  for (int32_t i = 0; i < source.countAttributes(); ++i) {
    const FStringIDAttribute* entry = source.attributeAt(i);
    // Entries with this marker bit stay behind, as in the copy constructor, so the result can have
    // fewer entries than the source.
    if (entry->getFlags() & FAttributeValue::kMarker2) continue;
    CmArray* array = values();
    auto* copy = new (std::nothrow) FStringIDAttribute(*entry);
    if (!array || !copy || !array->append(copy)) {
      if (copy) copy->release();
      // The old entries are already gone at this point; the set is left with those copied before
      // the failure.
      return false;
    }
  }
  return true;
}

// Finds or adds the entry that a setter is about to fill. The options apply to a new entry only;
// an existing one keeps its marker bits and its index. A null name is stored as the empty name,
// which matches how the search treats it.
FStringIDAttribute* FAttributes::entryFor(const char* name, uint16_t options) {
  if (FStringIDAttribute* existing = findAttribute(name)) return existing;
  CmArray* array = values();
  if (!array) return nullptr;
  auto* entry = new (std::nothrow) FStringIDAttribute(name ? name : "", options);
  if (!entry) return nullptr;
  if (!array->append(entry)) {
    entry->release();
    return nullptr;
  }
  return entry;
}

// --- Setters -------------------------------------------------------------------------------

bool FAttributes::setInt64(const char* name, int64_t value, uint16_t options) {
  FStringIDAttribute* entry = entryFor(name, options);
  if (!entry) return false;
  entry->setInt64(value);
  return true;
}

bool FAttributes::setDouble(const char* name, double value, uint16_t options) {
  FStringIDAttribute* entry = entryFor(name, options);
  if (!entry) return false;
  entry->setDouble(value);
  return true;
}

bool FAttributes::setString(const char* name, const char* text, bool copy, uint16_t options) {
  // The entry is made before its value is set, and an existing entry may change kind here, which
  // releases what it held.
  FStringIDAttribute* entry = entryFor(name, options);
  if (!entry) return false;
  if (copy) {
    // The text may live in the entry's own string, which the setter reassigns.
    const CmStr kept(text ? text : "");
    entry->setString(kept.text(), false);
  } else {
    // The entry keeps the caller's pointer, so the text must outlive it. Null becomes the empty
    // text, so that getString() finds a text instead of null.
    entry->setString(text ? text : CmStr::emptyText(), true);
  }
  return true;
}

// With copy false the entry points at the characters of the CmStr, which must then stay alive and
// unchanged as long as the entry.
bool FAttributes::setCmString(const char* name, const CmStr& text, bool copy, uint16_t options) {
  return setString(name, text.text(), copy, options);
}

bool FAttributes::setObject(const char* name, CmObject* object, int32_t ownership, uint16_t options) {
  // Null is accepted and changes nothing: an existing entry keeps its value. replaceObject() is
  // the call that removes it.
  if (!object) return true;
  FStringIDAttribute* entry = entryFor(name, options);
  // No reference has moved yet, so after false the caller still holds its own, even for kOwned.
  // setBinary() and storeObject() rely on this when they release after a failure.
  if (!entry) return false;
  entry->setObject(object, ownershipBits(ownership));
  return true;
}

bool FAttributes::replaceObject(const char* name, CmObject* object, int32_t ownership) {
  if (!object) {
    removeAttribute(name);
    return true;
  }
  return setObject(name, object, ownership);
}

bool FAttributes::setInterface(const char* name, IUnknown* object, bool shared, uint16_t options) {
  // Null is refused here, unlike in setObject(), and an existing entry stays as it was.
  if (!object) return false;
  FStringIDAttribute* entry = entryFor(name, options);
  if (!entry) return false;
  // Without shared no reference is taken, so the caller must keep the object alive while the entry
  // points at it.
  entry->setInterface(object, shared ? FAttributeValue::kShared : 0);
  return true;
}

// Stores the bare address and takes no ownership. The number and text getters find nothing to
// convert in such an entry, and it cannot be archived.
bool FAttributes::setPointer(const char* name, void* pointer, uint16_t options) {
  FStringIDAttribute* entry = entryFor(name, options);
  if (!entry) return false;
  entry->setPointer(pointer);
  return true;
}

bool FAttributes::setBinary(const char* name, const void* data, int32_t size, bool copy) {
  // Null data is allowed for an empty block, so a size of 0 can be stored without a buffer.
  if (size < 0 || (!data && size > 0)) return false;
  CmObject* block = nullptr;
  if (copy) {
    // The byte buffer belongs to the runtime layer; it registers itself by name.
    block = ClassRegistry::createByName("CmBuffer");
    IBinaryBlock* bytes = IBinaryBlock::of(block);
    if (!bytes || !bytes->assignBlock(data, size)) {
      cmRelease(block);
      return false;
    }
  } else {
    // Only the small wrapper is owned by the entry. The bytes stay the caller's and must outlive
    // it, and also each copy of the entry, since a cloned wrapper points at the same bytes.
    block = new (std::nothrow) FAttrBuffer(data, size);
    if (!block) return false;
  }
  if (setObject(name, block, kOwned)) return true;
  block->release();
  return false;
}

// Lets the object describe itself into a new nested set and keeps that set under the name;
// restoreObject() is the way back.
bool FAttributes::storeObject(const char* name, const CmObject& object) {
  auto* nested = new (std::nothrow) FAttributes;
  if (!nested) return false;
  // The nested set is stored after the object has filled it, so a failing object leaves no partly
  // filled entry under the name.
  if (!object.storeAttributes(*nested) || !setObject(name, nested, kOwned)) {
    nested->release();
    return false;
  }
  return true;
}

bool FAttributes::removeAttribute(const char* name) { return removeAttributeAt(indexOfAttribute(name)); }

bool FAttributes::removeAll() {
  // Empties the array in place instead of letting go of it, so sets that share it become empty
  // too.
  if (valueArray) valueArray->removeAll();
  return true;
}

// --- Getters -------------------------------------------------------------------------------

bool FAttributes::queryInt64(const char* name, int64_t& value) const {
  // A false result leaves the caller's value untouched, so a default set beforehand survives a
  // missing name or an entry without a number or text.
  const FStringIDAttribute* entry = findAttribute(name);
  if (!entry) return false;
  switch (entry->kind()) {
    case FAttributeValue::kInt64:
      value = entry->getInt64();
      return true;
    case FAttributeValue::kDouble:
      value = truncated(entry->getFloat());
      return true;
    default:
      break;
  }
  const char* text = entry->getString();
  if (!text) return false;
  // Text without digits still counts as found and gives 0; queryDouble() fails on such text.
  value = parseInt64(text);
  return true;
}

// Gives 0 both for a missing name and for a stored 0; queryInt64() tells them apart.
int64_t FAttributes::getInt64(const char* name) const {
  int64_t value = 0;
  return queryInt64(name, value) ? value : 0;
}

namespace {
// Shared by the narrow integer getters. There is no range check: a value that does not fit is cut
// to its low bits and still reported as found.
template <class T>
bool narrowed(const FAttributes& set, const char* name, T& value) {
  int64_t wide = 0;
  if (!set.queryInt64(name, wide)) return false;
  using Unsigned = std::make_unsigned_t<T>;
  // Going through unsigned types makes the cut plain modulo arithmetic. 300 read as uint8_t is 300
  // - 256 = 44, and 200 read as int8_t is 200 - 256 = -56.
  value = static_cast<T>(static_cast<Unsigned>(static_cast<uint64_t>(wide)));
  return true;
}
}  // namespace

bool FAttributes::queryInt8(const char* name, int8_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryUInt8(const char* name, uint8_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryInt16(const char* name, int16_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryUInt16(const char* name, uint16_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryInt32(const char* name, int32_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryUInt32(const char* name, uint32_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryLong(const char* name, int32_t& value) const { return narrowed(*this, name, value); }
bool FAttributes::queryULong(const char* name, uint32_t& value) const { return narrowed(*this, name, value); }

bool FAttributes::queryBool(const char* name, bool& value) const {
  int64_t wide = 0;
  if (!queryInt64(name, wide)) return false;
  // Positive values alone count as true. -1 gives false, 0.5 is first truncated to 0, and the text
  // "true" has no digits and reads as 0, so both give false.
  value = wide > 0;
  return true;
}

bool FAttributes::queryDouble(const char* name, double& value) const {
  const FStringIDAttribute* entry = findAttribute(name);
  if (!entry) return false;
  switch (entry->kind()) {
    case FAttributeValue::kDouble:
      value = entry->getFloat();
      return true;
    case FAttributeValue::kInt64:
      // Whole numbers beyond 2 to the 53rd may be rounded, as a double has 53 bits of precision.
      value = static_cast<double>(entry->getInt64());
      return true;
    default:
      break;
  }
  const char* text = entry->getString();
  // Parsed into a local first, so that a failed parse does not disturb the caller's value.
  double parsed = 0.0;
  if (!text || !parseDouble(text, parsed)) return false;
  value = parsed;
  return true;
}

bool FAttributes::queryFloat(const char* name, float& value) const {
  double wide = 0.0;
  if (!queryDouble(name, wide)) return false;
  value = static_cast<float>(wide);
  return true;
}

double FAttributes::getDouble(const char* name) const {
  double value = 0.0;
  return queryDouble(name, value) ? value : 0.0;
}

// The pointer leads into the entry or to the borrowed text, so it must not be used after the entry
// is changed or removed. Numbers are not turned into text; they give null.
const char* FAttributes::getString(const char* name) const {
  const FStringIDAttribute* entry = findAttribute(name);
  return entry ? entry->getString() : nullptr;
}

bool FAttributes::queryString(const char* name, CmStr& text) const {
  const char* found = getString(name);
  if (!found) return false;
  // Copies the characters, so the result no longer depends on the entry.
  text.assign(found);
  return true;
}

// Returns the object with a reference added, which the caller must release. A null className
// accepts every class.
CmObject* FAttributes::getObject(const char* name, const char* className) const {
  const FStringIDAttribute* entry = findAttribute(name);
  if (!entry) return nullptr;
  // An interface entry has no CmObject of its own, so the object is looked up behind the
  // interface; an object entry may hold a placeholder, which is followed.
  CmObject* object = entry->kind() == FAttributeValue::kInterface ? objectBehind(entry->getInterface())
                                                                   : resolved(entry->getObject());
  if (!object || (className && !object->isKindOf(className))) return nullptr;
  object->addRef();
  return object;
}

// Works for placeholder entries alone and adds no reference, unlike getObject().
FAttributes* FAttributes::getInstanceAttributes(const char* name) const {
  const FStringIDAttribute* entry = findAttribute(name);
  IXmlObject* placeholder = entry ? IXmlObject::of(entry->getObject()) : nullptr;
  return placeholder ? placeholder->getAttributes() : nullptr;
}

// Like getObject(), with a reference added, but an entry that holds a plain object instead of a
// placeholder gives null.
CmObject* FAttributes::getXmlObject(const char* name, const char* className) const {
  const FStringIDAttribute* entry = findAttribute(name);
  IXmlObject* placeholder = entry ? IXmlObject::of(entry->getObject()) : nullptr;
  CmObject* object = placeholder ? placeholder->getObject() : nullptr;
  if (!object || (className && !object->isKindOf(className))) return nullptr;
  object->addRef();
  return object;
}

// No reference is added, so the nested set is valid while the entry holds it. The class test must
// come before the cast, which checks nothing itself.
FAttributes* FAttributes::getAttributes(const char* name) const {
  const FStringIDAttribute* entry = findAttribute(name);
  CmObject* object = entry ? entry->getObject() : nullptr;
  return object && object->isKindOf("FAttributes") ? static_cast<FAttributes*>(object) : nullptr;
}

bool FAttributes::restoreObject(const char* name, CmObject& object) const {
  FAttributes* nested = getAttributes(name);
  return nested && object.loadAttributes(*nested);
}

namespace {
// The block belongs to the object in the entry; no reference is added for the caller.
IBinaryBlock* blockOf(const FAttributes& set, const char* name) {
  const FStringIDAttribute* entry = set.findAttribute(name);
  return entry ? IBinaryBlock::of(entry->getObject()) : nullptr;
}
}  // namespace

int32_t FAttributes::getBinarySize(const char* name) const {
  const IBinaryBlock* block = blockOf(*this, name);
  if (!block) return 0;
  const int64_t size = block->getBlockSize();
  // A block over the 32-bit limit is reported as 2147483647 bytes instead of wrapping to a wrong
  // or negative size.
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

const void* FAttributes::getBinaryData(const char* name) const {
  const IBinaryBlock* block = blockOf(*this, name);
  return block ? block->getBlockData() : nullptr;
}

bool FAttributes::getBinary(const char* name, void* buffer, int32_t size) const {
  const IBinaryBlock* block = blockOf(*this, name);
  // Asking for less than the block holds is fine and copies its start: from 10 bytes, size 4 gives
  // the first 4 and size 12 fails. Size 0 needs no buffer, but the block must exist.
  if (!block || size < 0 || block->getBlockSize() < size || (size > 0 && !buffer)) return false;
  if (size > 0) std::memcpy(buffer, block->getBlockData(), static_cast<size_t>(size));
  return true;
}

// --- Lists ---------------------------------------------------------------------------------

FAttrList* FAttributes::getList(const char* name, const char* listClass) const {
  // The class name picks the kind of list, and "FAttrList" accepts all of them. The list stays the
  // entry's, with no reference added.
  const FStringIDAttribute* entry = findAttribute(name);
  CmObject* object = entry ? entry->getObject() : nullptr;
  return object && object->isKindOf(listClass) ? static_cast<FAttrList*>(object) : nullptr;
}

namespace {
// The name's list of kind L, made and stored owned when missing (replacing an entry of another
// kind); null when memory runs out.
template <class L, class... Args>
L* listFor(FAttributes& set, const char* name, Args... args) {
  // A list that is already there is returned as it is and the arguments are ignored, so a caller
  // that cares about the ownership mode must compare it first.
  if (FAttrList* list = set.getList(name, L::classInfo.getName())) return static_cast<L*>(list);
  auto* list = new (std::nothrow) L(args...);
  if (!list) return nullptr;
  // Storing the list clears whatever other value the name had, because entryFor() returns the
  // existing entry.
  if (!set.setObject(name, list, FAttributes::kOwned)) {
    list->release();
    return nullptr;
  }
  return list;
}

// For reading: a missing name or another kind of value gives null and nothing is created.
template <class L>
L* existingList(const FAttributes& set, const char* name) {
  return static_cast<L*>(set.getList(name, L::classInfo.getName()));
}
}  // namespace

bool FAttributes::appendIntToList(const char* name, int64_t value) {
  FIntList* list = listFor<FIntList>(*this, name);
  return list && list->append(value);
}

bool FAttributes::nextIntFromList(const char* name, int64_t& value) {
  FIntList* list = existingList<FIntList>(*this, name);
  return list && list->next(value);
}

bool FAttributes::nextInt32FromList(const char* name, int32_t& value) {
  FIntList* list = existingList<FIntList>(*this, name);
  return list && list->next32(value);
}

bool FAttributes::nextInt16FromList(const char* name, int16_t& value) {
  FIntList* list = existingList<FIntList>(*this, name);
  return list && list->next16(value);
}

bool FAttributes::appendFloatToList(const char* name, double value) {
  FFloatList* list = listFor<FFloatList>(*this, name);
  return list && list->append(value);
}

bool FAttributes::nextFloatFromList(const char* name, double& value) {
  FFloatList* list = existingList<FFloatList>(*this, name);
  return list && list->next(value);
}

bool FAttributes::appendStringToList(const char* name, const char* text, bool copy) {
  if (!text) return false;
  FStringList* list = existingList<FStringList>(*this, name);
  // One flag covers all texts of a list. A borrowed text in a copying list would be freed by
  // mistake, and a copy in a borrowing list would not be freed, so a mismatch is refused.
  if (list && list->getOwnsTexts() != copy) return false;
  if (!list) list = listFor<FStringList>(*this, name, copy);
  return list && list->append(text);
}

bool FAttributes::nextStringFromList(const char* name, CmStr& text) {
  FStringList* list = existingList<FStringList>(*this, name);
  return list && list->next(text);
}

bool FAttributes::appendObjectToList(const char* name, CmObject* object, bool owned) {
  if (!object) return false;
  FObjectList* list = existingList<FObjectList>(*this, name);
  // The ownership mode also holds for the whole list, so a list made with the other mode refuses
  // the object, and its reference stays with the caller.
  if (list && list->isOwning() != owned) return false;
  if (!list) list = listFor<FObjectList>(*this, name, owned);
  return list && list->append(object);
}

CmObject* FAttributes::nextObjectFromList(const char* name, const char* className) {
  FObjectList* list = existingList<FObjectList>(*this, name);
  // The cursor moves on before the class is tested. Null can therefore mean an item of another
  // class or a placeholder without an object, not just the end of the list.
  CmObject* object = list ? resolved(list->next()) : nullptr;
  if (!object || (className && !object->isKindOf(className))) return nullptr;
  object->addRef();
  return object;
}

// On success the list takes over the caller's reference; on false the caller keeps it and must
// release the set itself.
bool FAttributes::appendAttributesToList(const char* name, FAttributes* attributes) {
  if (!attributes) return false;
  FSubList* list = listFor<FSubList>(*this, name);
  return list && list->append(attributes);
}

// The set comes with a reference added, which the caller must release.
FAttributes* FAttributes::nextAttributesFromList(const char* name) {
  FSubList* list = existingList<FSubList>(*this, name);
  return list ? list->next() : nullptr;
}

bool FAttributes::appendStoredObjectToList(const char* name, const CmObject& object, bool snapshot) {
  auto* nested = new (std::nothrow) FAttributes;
  if (!nested) return false;
  // The steps run in this order: the object fills the set, a snapshot is made self-contained, and
  // the list takes it last. A failure in one of them leaves the list without the item, and the set
  // is released here.
  if (!object.storeAttributes(*nested) || (snapshot && !nested->makeSelfContained()) ||
      !appendAttributesToList(name, nested)) {
    nested->release();
    return false;
  }
  return true;
}

bool FAttributes::restoreObjectFromList(const char* name, CmObject& object) {
  FAttributes* nested = nextAttributesFromList(name);
  if (!nested) return false;
  // The item counts as read even when loading fails, since the cursor has already moved; the next
  // call takes the following one.
  const bool restored = object.loadAttributes(*nested);
  nested->release();
  return restored;
}

int32_t FAttributes::getListCount(const char* name) const {
  const FAttrList* list = getList(name, "FAttrList");
  // Gives 0 for an empty list and for a name without a list alike.
  return list ? list->getCount() : 0;
}

bool FAttributes::resetList(const char* name) {
  FAttrList* list = getList(name, "FAttrList");
  if (!list) return false;
  list->rewind();
  return true;
}

namespace {
// Rewinds the lists of a set and of the sets nested in it, directly or through an FSubList. Other
// lists are rewound, but their items are not searched.
void resetListsOf(const FAttributes& set, int32_t depth) {
  // Ends the recursion when sets contain each other in a circle. The set passed in has depth 0,
  // and one at exactly kMaxDepth is still handled.
  if (depth > FAttributes::kMaxDepth) return;
  for (int32_t i = 0; i < set.countAttributes(); ++i) {
    CmObject* object = set.attributeAt(i)->getObject();
    if (!object) continue;
    if (object->isKindOf("FAttributes")) {
      resetListsOf(*static_cast<FAttributes*>(object), depth + 1);
    } else if (object->isKindOf("FAttrList")) {
      static_cast<FAttrList*>(object)->rewind();
      if (object->isKindOf("FSubList")) {
        const auto* list = static_cast<FSubList*>(object);
        for (int32_t k = 0; k < list->getCount(); ++k) resetListsOf(*list->at(k), depth + 1);
      }
    }
  }
}
}  // namespace

bool FAttributes::resetAllLists() {
  resetListsOf(*this, 0);
  return true;
}

// --- Persistence slots ---------------------------------------------------------------------

void FAttributes::shareArray(FAttributes& target) const {
  // May create the array, hence the const_cast: an empty source must have one too, or the two sets
  // would not see each other's later entries.
  CmArray* shared = const_cast<FAttributes*>(this)->values();
  // Nothing to do when both already use this array; going on would only add and drop the same
  // reference.
  if (!shared || target.valueArray == shared) return;
  shared->addRef();
  // The target's earlier entries are not merged. They go away with the old array unless another
  // set still shares it.
  cmRelease(target.valueArray);
  target.valueArray = shared;
}

// Nothing is copied: a value set later through either set is visible in both. Use copyFrom() or
// the copy constructor for an independent set.
bool FAttributes::storeAttributes(FAttributes& target) const {
  shareArray(target);
  return true;
}

bool FAttributes::loadAttributes(FAttributes& source) {
  // The source is the one that shares, so this set drops its own array and takes on the source's.
  source.shareArray(*this);
  return true;
}
