// FAttributeValue: one value of an attribute list, with kind, ownership and marker bits.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class FAttributeValue : public CmObject {
 public:
  CM_DECLARE_CLASS(FAttributeValue, CmObject)

  enum Flags : uint16_t {
    kInt64 = 0x001,
    kObject = 0x002,
    kDouble = 0x004,
    kText = 0x008,
    kShared = 0x010,  // object/interface: a reference was taken; text: borrowed pointer
    kOwned = 0x020,   // object: adopted, copies hold a clone
    kNotArchived = 0x040,
    kMarker2 = 0x080,
    kInterface = 0x100,
    kPointer = 0x200,
    kKindMask = 0x30F,
    kMarkerMask = 0x0C0,
  };

  FAttributeValue() = default;
  // The two marker bits, given as a value 0-3.
  explicit FAttributeValue(uint16_t markers) : flags(static_cast<uint16_t>((markers & 3) << 6)) {}
  FAttributeValue(const FAttributeValue& other);
  FAttributeValue& operator=(const FAttributeValue& other);
  ~FAttributeValue() override { clear(); }

  void clear();
  void setInt64(int64_t value);
  void setDouble(double value);
  void setString(const char* text, bool borrow = false);
  void setObject(CmObject* object, uint16_t ownership);
  void setInterface(IUnknown* object, uint16_t bits);
  void setPointer(void* pointer);

  uint16_t getFlags() const { return flags; }
  uint16_t kind() const { return flags & kKindMask; }
  int32_t isShared() const { return (flags & kShared) != 0 ? 1 : 0; }
  // Decimal text reads as a number; other kinds give 0.
  int64_t getInt64() const;
  double getFloat() const;
  const char* getString() const;
  CmObject* getObject() const { return kind() == kObject ? asPointer<CmObject>() : nullptr; }
  IUnknown* getInterface() const { return kind() == kInterface ? asPointer<IUnknown>() : nullptr; }
  void* getPointer() const { return kind() == kPointer ? asPointer<void>() : nullptr; }
  // Hands the object and its reference to the caller; the entry keeps no value.
  CmObject* detachObject();

  // The flags, then the value by kind (FAttributeValueArchive.cpp). Borrowed texts, plain
  // pointers and empty entries cannot be written.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

 private:
  template <class T>
  T* asPointer() const {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
  }
  void setKind(uint16_t kindBits) { flags = static_cast<uint16_t>((flags & kMarkerMask) | kindBits); }
  void copyFrom(const FAttributeValue& other);

  uint64_t value = 0;
  uint16_t flags = 0;
};
