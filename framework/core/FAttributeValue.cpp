// One attribute value: its kinds, conversions, copies and archive form.
#include "framework/core/FAttributeValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmStr.h"
#include "framework/core/CmString.h"

// Holds one value in a 64-bit field, with flag bits that tell how to read it and whether the entry
// must release what it points at. A setter that changes the kind first calls clear(), which
// releases the old value, then sets the new kind and stores the new bits; the order matters
// because clear() reads the old flags. Copies go through copyFrom(), which clones, shares or
// repeats the pointer by the same bits. The number getters fall back on parsing what getString()
// returns.
CM_DEFINE_CLASS(FAttributeValue, CmObject)

namespace {
uint64_t bitsOf(const void* pointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); }
}  // namespace

FAttributeValue::FAttributeValue(const FAttributeValue& other) : CmObject(other) { copyFrom(other); }

FAttributeValue& FAttributeValue::operator=(const FAttributeValue& other) {
  if (this != &other) {
    clear();
    copyFrom(other);
  }
  return *this;
}

// Overwrites the value without releasing it, so the entry must be new or already cleared.
void FAttributeValue::copyFrom(const FAttributeValue& other) {
  flags = other.flags;
  value = 0;
  switch (other.kind()) {
    case kObject:
      if (CmObject* object = other.getObject()) {
        if (other.flags & kOwned) {
          // An owned object is cloned, so each entry has its own to release.
          value = bitsOf(object->clone());
        } else {
          if (other.flags & kShared) object->incrementRefCount();
          value = other.value;
        }
      }
      break;
    case kInterface:
      if ((other.flags & kShared) && other.getInterface()) other.getInterface()->addRef();
      value = other.value;
      break;
    case kText:
      if (other.flags & kShared) {
        value = other.value;
      } else if (auto* text = other.asPointer<CmString>()) {
        value = bitsOf(new (std::nothrow) CmString(*text));
      }
      break;
    default:
      value = other.value;
  }
}

void FAttributeValue::clear() {
  switch (kind()) {
    case kObject:
      if ((flags & (kShared | kOwned)) && getObject()) getObject()->decrementRefCount();
      break;
    case kInterface:
      if ((flags & kShared) && getInterface()) getInterface()->release();
      break;
    case kText:
      // For text kShared means a borrowed pointer, the reverse of its meaning for objects, where
      // it marks a reference to give back.
      if (!(flags & kShared))
        if (auto* text = asPointer<CmString>()) text->release();
      break;
    default:
      break;
  }
  // The flags stay, so a cleared text entry is still of kind kText and getString() gives null for
  // it.
  value = 0;
}

void FAttributeValue::setInt64(int64_t v) {
  clear();
  setKind(kInt64);
  value = static_cast<uint64_t>(v);
}

void FAttributeValue::setDouble(double v) {
  clear();
  setKind(kDouble);
  // Copies the bit pattern; a cast would turn 1.5 into 1.
  std::memcpy(&value, &v, sizeof v);
}

void FAttributeValue::setString(const char* text, bool borrow) {
  if (borrow) {
    clear();
    setKind(kText | kShared);
    value = bitsOf(text);
    return;
  }
  if (kind() == kText && !(flags & kShared) && asPointer<CmString>()) {
    *asPointer<CmString>() = CmStr(text);
    return;
  }
  clear();
  setKind(kText);
  value = bitsOf(new (std::nothrow) CmString(text ? text : ""));
}

void FAttributeValue::setObject(CmObject* object, uint16_t ownership) {
  // Clearing first could drop the last reference to the very object being stored. The ownership
  // bits stay as they were.
  if (kind() == kObject && getObject() == object) return;
  clear();
  setKind(static_cast<uint16_t>(kObject | (ownership & (kShared | kOwned))));
  if (object && (ownership & kShared)) object->incrementRefCount();
  value = bitsOf(object);
}

void FAttributeValue::setInterface(IUnknown* object, uint16_t bits) {
  if (kind() == kInterface && getInterface() == object) return;
  clear();
  setKind(static_cast<uint16_t>(kInterface | (bits & kShared)));
  flags |= kNotArchived;
  if (object && (bits & kShared)) object->addRef();
  value = bitsOf(object);
}

void FAttributeValue::setPointer(void* pointer) {
  clear();
  setKind(kPointer);
  value = bitsOf(pointer);
}

CmObject* FAttributeValue::detachObject() {
  if (kind() != kObject) return nullptr;
  CmObject* object = getObject();
  // No release here: the reference goes to the caller, and a later clear() finds null.
  value = 0;
  return object;
}

const char* FAttributeValue::getString() const {
  if (kind() == kText) {
    if (flags & kShared) return asPointer<const char>();
    auto* text = asPointer<CmString>();
    if (!text) return nullptr;
    return text->text() ? text->text() : CmStr::emptyText();
  }
  if (kind() == kObject)
    if (CmObject* object = getObject(); object && object->isKindOf("CmString")) {
      const char* text = static_cast<CmString*>(object)->text();
      return text ? text : CmStr::emptyText();
    }
  return nullptr;
}

int64_t FAttributeValue::getInt64() const {
  if (kind() == kInt64) return static_cast<int64_t>(value);
  // Reads up to the first non-digit, so "12abc" gives 12; a double entry has no text and gives 0.
  const char* text = getString();
  return text ? std::strtoll(text, nullptr, 10) : 0;
}

double FAttributeValue::getFloat() const {
  if (kind() == kDouble) {
    double v;
    std::memcpy(&v, &value, sizeof v);
    return v;
  }
  const char* text = getString();
  double v = 0.0;
  if (!text || std::sscanf(text, "%lf", &v) != 1) return 0.0;
  return v;
}
