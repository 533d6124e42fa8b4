// VariantValue, the plain typed-value record that crosses COM-style
// interfaces, and CmVariant, the object holding one integer, double, text or
// object value with conversions, equality, order and a text form.
//
// The two use different type codes: in VariantValue 2 is a double and 4 a
// text, in CmVariant 2 is an object, 4 a double and 8 a text.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

// Owned texts of both classes are malloc'd and freed with free().
struct VariantValue {
  // The kind is the low four bits; kHolderText marks a text that a script's result holder frees
  // through its allocator, kPointer a payload that is a plain pointer.
  enum : uint16_t {
    kEmpty = 0, kInt64 = 1, kDouble = 2, kText = 4, kInterface = 8, kOwned = 0x10,
    kHolderText = 0x100, kPointer = 0x200, kKindMask = 0xF
  };

  // These store a value without taking ownership.
  VariantValue() { value.raw = 0; }
  explicit VariantValue(int64_t number) : type(kInt64) { value.integer = number; }
  explicit VariantValue(double number) : type(kDouble) { value.real = number; }
  explicit VariantValue(const char* text) : type(kText) { value.text = const_cast<char*>(text); }
  explicit VariantValue(IUnknown* object) : type(kInterface) { value.object = object; }
  // The copy owns duplicates: a text is copied, an interface gets a reference.
  VariantValue(const VariantValue& other);
  VariantValue& operator=(const VariantValue& other);
  ~VariantValue() { clear(); }

  // Frees an owned text or releases an owned interface, then zeroes the record.
  void clear();
  void setInt64(int64_t number);
  void setDouble(double number);
  void setText(const char* text);  // not owned: the caller keeps the text alive
  // Clears first (an owned payload goes), then holds the object without a reference.
  void setObject(IUnknown* object) {
    clear();
    type = kInterface;
    value.object = object;
  }

  // Each read answers only its own kind, never a conversion: 0, 0.0 or null otherwise.
  int64_t getInt64() const { return (type & kInt64) != 0 ? value.integer : 0; }
  double getFloat() const { return (type & kDouble) != 0 ? value.real : 0.0; }
  const char* getText() const { return (type & kText) != 0 ? value.text : nullptr; }
  IUnknown* getObject() const { return (type & kInterface) != 0 ? value.object : nullptr; }
  uint16_t getKind() const { return type & kKindMask; }
  int32_t isOwner() const { return (type & kOwned) != 0 ? 1 : 0; }
  // The plain pointer carried under kPointer, else null. The whole payload is the pointer: a
  // 64-bit address does not fit in its low half.
  void* getPointer() const {
    return (type & kPointer) != 0 ? reinterpret_cast<void*>(static_cast<uintptr_t>(value.raw)) : nullptr;
  }
  // An integer as a float, a float as it is; texts are not parsed.
  double getNumber() const {
    if ((type & kInt64) != 0) return static_cast<double>(value.integer);
    return (type & kDouble) != 0 ? value.real : 0.0;
  }

  uint16_t type = kEmpty;
  union {
    int64_t integer;
    double real;
    char* text;
    IUnknown* object;
    uint64_t raw;
  } value;

 private:
  void copyFrom(const VariantValue& other);
};
static_assert(sizeof(VariantValue) == 16);

class CmVariant : public CmObject {
  CM_DECLARE_CLASS(CmVariant, CmObject)

 public:
  enum : uint16_t { kEmpty = 0, kInteger = 1, kObject = 2, kFloat = 4, kText = 8, kOwned = 0x10, kKindMask = 0x0F };

  // Makes the framework object that holds a foreign interface (taking over
  // the reference it is given). The runtime layer installs its delegating
  // wrapper here at load; without one, a foreign interface leaves the
  // variant's object null.
  using InterfaceWrapper = CmObject* (*)(IUnknown* adopted);
  static void setInterfaceWrapper(InterfaceWrapper wrapper);

  CmVariant() { value.raw = 0; }
  explicit CmVariant(int32_t number) : type(kInteger) { value.integer = number; }
  explicit CmVariant(double number) : type(kFloat) { value.real = number; }
  explicit CmVariant(const char* text) : type(kText) { value.text = const_cast<char*>(text); }  // not owned
  CmVariant(const CmVariant& other);
  CmVariant& operator=(const CmVariant& other) { return assign(other); }
  ~CmVariant() override { clear(); }

  // Deletes an owned text, releases an owned object; the variant becomes empty.
  void clear();
  // Texts are duplicated and objects cloned, both owned by this variant.
  CmVariant& assign(const CmVariant& other);

  uint16_t getType() const { return type; }
  uint16_t getKind() const { return type & kKindMask; }
  bool isEmpty() const { return getKind() == kEmpty; }
  bool isOwned() const { return (type & kOwned) != 0; }
  CmObject* getObject() const { return getKind() == kObject ? value.object : nullptr; }
  const char* getText() const { return getKind() == kText ? value.text : nullptr; }

  // Numbers read from texts in the C locale; 0 where no number can be read.
  // Doubles are truncated toward zero and saturate at the 64-bit limits.
  int64_t getInt64() const;
  double getFloat() const;

  void setInt64(int64_t number);
  void setFloat(double number);
  // With `copy` an owned duplicate, else a reference to the caller's text.
  void setText(const char* text, bool copy);
  void makeTextOwned();
  // With `owned` the variant takes over the caller's reference.
  void setObject(CmObject* object, bool owned);
  // A framework object behind the interface is referenced (not owned); a
  // foreign one is wrapped, and the wrapper, owned, keeps a reference to it.
  void setInterface(IUnknown* object);
  void fromVariantValue(const VariantValue& record);

  // Texts as they are, integers in decimal, doubles with two decimals (C
  // locale), string objects by their text, times as short date, blank, time.
  // False for an empty variant and other objects.
  bool toText(CmStr& out) const;

  bool equals(const CmVariant& other) const;
  int32_t compareValue(const CmVariant& other) const;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  // "type" (the whole type word), then "obj", "fValue", "str" or "lValue" by kind.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  uint16_t type = kEmpty;
  union {
    int64_t integer;
    double real;
    char* text;
    CmObject* object;
    uint64_t raw;
  } value;
};
