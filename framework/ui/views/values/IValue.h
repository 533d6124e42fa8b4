// IValue and its companion faces: how other modules, external controllers and hosted components
// reach any value without knowing its class. The slot orders are published and must not change.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

// The value face's ids. The first three all answer IValue.
inline constexpr const GUID& IID_IValueFirst = IID_ValueFace50;
inline constexpr const GUID& IID_IValueSecond = IID_ValueFace38;
inline constexpr const GUID& IID_IValueThird = IID_ValueFace39;
inline constexpr const GUID& IID_IValueEditListener = IID_ValueEditBracket54;
inline constexpr const GUID& IID_IValuePrecision = IID_EffectController46;
inline constexpr const GUID& IID_IValueTransformHolder = IID_ValueModel47;
inline constexpr const GUID& IID_IStringListFace = IID_ValueModel45;
inline constexpr const GUID& IID_IMenuValueFace = IID_EffectController32;
// Class ids under which the creator registry makes values.
inline constexpr const GUID& CID_UValue = IID_IValue;
inline constexpr const GUID& CID_UFloatDefValue = IID_IFloatDefValue;
inline constexpr const GUID& CID_UStringValue = IID_IValue2;
inline constexpr const GUID& CID_UStringListValue = IID_IStringListValue;
inline constexpr const GUID& CID_UIntDefValue = IID_IIntDefValue;
inline constexpr const GUID& CID_UFloatTransformValue = IID_IFloatTransformValue;
// Creating and querying use different ids: CID_UMenuValue names IID_IMenuValue, while the menu
// face of a live value answers to IID_IMenuValueFace.
inline constexpr const GUID& CID_UMenuValue = IID_IMenuValue;

class IValueController;

// Texts handed in and out are zero-terminated; a buffer of `getText` holds 128 bytes.
class IValue : public IUnknown {
 public:
  // The size counts the closing zero, so at most 127 bytes of text fit. getText is given no size
  // and cannot check the caller's buffer.
  static constexpr int32_t kTextSize = 128;
  // The numbers are spelled out because getValueType hands them to other modules as a plain
  // int32_t; renumbering would mislead callers already built.
  enum ValueType : int32_t { kOnOff = 0, kInteger = 1, kFloat = 2, kText = 3 };

  virtual HRESULT getText(char* buffer) = 0;
  virtual HRESULT setText(const char* text) = 0;
  virtual int32_t getValue() = 0;
  virtual HRESULT setValue(int32_t value) = 0;  // tells the controller
  virtual int32_t getMin() = 0;
  virtual int32_t getMax() = 0;
  // The tag is the number that valueChanged carries, which lets one controller tell several values
  // apart.
  virtual HRESULT setControllerObject(IValueController* controller, int32_t tag) = 0;
  virtual int32_t getValueType() = 0;
  virtual int32_t getTag() = 0;
  virtual HRESULT enableNotify(bool state) = 0;
  virtual HRESULT setEnabled(bool state) = 0;
  virtual bool isEnabled() = 0;
  virtual HRESULT edit(bool begin) = 0;
  virtual bool isEditing() = 0;
  virtual HRESULT getTextBuffer(char* buffer, int32_t* size) = 0;
  virtual HRESULT setTextEx(const char* text, bool tellController) = 0;
  // setValue tells the controller; this form lets the caller choose. A controller that writes back
  // from valueChanged can pass false to avoid being called again.
  virtual HRESULT setValueEx(int32_t value, bool tellController) = 0;
  virtual HRESULT setMin(int32_t value) = 0;
  virtual HRESULT setMax(int32_t value) = 0;
  virtual float getValueFloat() = 0;
  virtual HRESULT setValueFloat(float value, bool tellController) = 0;
  virtual float getMinFloat() = 0;
  virtual float getMaxFloat() = 0;
  virtual HRESULT setMinFloat(float value) = 0;
  virtual HRESULT setMaxFloat(float value) = 0;
  virtual float getNormalized() = 0;
  virtual HRESULT setNormalizedEx(float position, bool tellController) = 0;
  // The pointer is borrowed: a caller that keeps it must call addRef, and one that only uses it
  // must not release it.
  virtual IUnknown* getController() = 0;  // no reference added
  virtual bool resetToDefault() = 0;
  virtual bool setDefaultFloat(float value) = 0;
  virtual bool getDefaultFloat(float* value) = 0;
  virtual bool getAttribute(int32_t which) = 0;
  virtual HRESULT setAttribute(int32_t which, bool state) = 0;

 protected:
  // Protected and non-virtual, so code holding the face cannot delete through it; lifetime goes
  // through addRef and release.
  ~IValue() = default;
};

// An external component's controller; values call only `valueChanged`.
class IValueController : public IUnknown {
 public:
  // Holds a place in the table: without it valueChanged would move up one slot, and components
  // built against this order would call the wrong method.
  virtual HRESULT reserved() = 0;
  virtual HRESULT valueChanged(IValue* value, int32_t tag) = 0;

 protected:
  ~IValueController() = default;
};

class IValueEditListener : public IUnknown {
 public:
  virtual HRESULT beginEdit(IValue* value) = 0;
  virtual HRESULT endEdit(IValue* value) = 0;

 protected:
  ~IValueEditListener() = default;
};

// Precision has a face of its own, reached with IID_IValuePrecision, so IValue's slot order stays
// as published.
class IValuePrecision : public IUnknown {
 public:
  virtual HRESULT setPrecision(int32_t precision) = 0;
  virtual int32_t getPrecision() = 0;

 protected:
  ~IValuePrecision() = default;
};

class IValueTransform : public IUnknown {
 public:
  // This and fromNormalized are the two directions of one mapping; they must agree, or a value
  // read as a position and written back would drift.
  virtual float toNormalized(float value) = 0;
  virtual float fromNormalized(float position) = 0;

 protected:
  ~IValueTransform() = default;
};

class IValueTransformHolder : public IUnknown {
 public:
  virtual IValueTransform* getTransform() = 0;  // no reference added
  virtual HRESULT setTransform(IValueTransform* transform) = 0;

 protected:
  ~IValueTransformHolder() = default;
};

class IStringListValue : public IUnknown {
 public:
  virtual HRESULT addItem(const char* text) = 0;
  // No count is passed, so the array must end in a null pointer: "A", "B", null adds two items.
  virtual HRESULT addItems(const char* const* texts) = 0;  // up to the first null
  virtual bool setItemText(int32_t index, const char* text) = 0;
  virtual const char* getItemText(int32_t index) = 0;  // null for a missing item
  virtual HRESULT removeAllItems() = 0;
  virtual bool removeItem(int32_t index) = 0;
  virtual int32_t countItems() = 0;
  virtual bool containsItem(const char* text) = 0;

 protected:
  ~IStringListValue() = default;
};
