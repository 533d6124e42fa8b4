// UValue: the observable value every control shows and edits, with its range, text form, tag and
// controller, and the COM-style face IValue through which other modules reach it.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/views/values/IValue.h"

class UValue : public CmObject {
 public:
  CM_DECLARE_CLASS(UValue, CmObject)

  // Flag bits.
  static constexpr uint32_t kStyleMask = 0x0000000F;
  static constexpr uint32_t kControllerOwned = 0x00000020;
  static constexpr uint32_t kOn = 0x00000100;
  static constexpr uint32_t kEnabled = 0x00000200;
  static constexpr uint32_t kEditing = 0x00000400;
  static constexpr uint32_t kNotifySuppressed = 0x00000800;
  static constexpr uint32_t kImmediateNotify = 0x00001000;
  static constexpr uint32_t kEditBracketOnReset = 0x00002000;
  static constexpr uint32_t kAttribute2 = 0x00004000;
  static constexpr uint32_t kStepped = 0x00008000;
  static constexpr uint32_t kSendEditMessages = 0x00010000;

  UValue();
  UValue(const UValue& other);
  ~UValue() override;

  // CmObject.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  void changed(int32_t code) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Value operations, in slot order.
  virtual void setObject(CmObject* controller, int32_t tag, bool own);
  virtual void setTag(int32_t value);
  virtual void setValue(int32_t value);  // never tells the controller
  virtual int32_t getValue() const;
  virtual int32_t getMin() const { return 0; }
  virtual void setMin(int32_t value) { (void)value; }
  virtual int32_t getMax() const { return 1; }
  virtual void setMax(int32_t value) { (void)value; }
  virtual int32_t clamp(int32_t value) const;
  virtual void setNormalized(float position);
  virtual void enableNotify(bool state);
  virtual void setImmediateNotify(bool state);
  virtual void decrement();
  virtual void increment();
  virtual void assignFrom(UValue* other);
  virtual bool getDefault(int32_t& value) const {
    (void)value;
    return false;
  }
  virtual bool setDefault(int32_t value) {
    (void)value;
    return false;
  }
  virtual void notifyController();
  virtual void beginEdit();
  virtual void endEdit();
  virtual bool isEditBracketed() const { return (flags & kEditBracketOnReset) != 0; }
  virtual void setEditBracketed(bool state) { setFlag(kEditBracketOnReset, state); }
  virtual bool isStepped() const { return (flags & kStepped) != 0; }
  virtual void setStepped(bool state) { setFlag(kStepped, state); }
  virtual bool isEditing() const { return (flags & kEditing) != 0; }
  virtual void setEditing(bool state) { setFlag(kEditing, state); }
  virtual void textForNormalized(float position, CmStr& text);
  virtual void textForValue(int32_t value, CmStr& text);
  virtual void toString(CmStr& text) const;
  virtual void toDisplayString(CmStr& text) const { toString(text); }
  virtual void setStyle(int32_t style) { flags = (flags & ~kStyleMask) | (static_cast<uint32_t>(style) & kStyleMask); }
  virtual int32_t getStyle() const { return static_cast<int32_t>(flags & kStyleMask); }

  // The operations behind the IValue face. IValue::setValue and IValue::setText are `editValue`
  // and `editText` here, since `setValue` (above) and a kind's own `setText` must not tell the
  // controller.
  virtual void getText(char* buffer);
  virtual void editText(const char* text);
  virtual void editValue(int32_t value);
  virtual void setControllerObject(IValueController* controller, int32_t tag);
  virtual int32_t getValueType() { return IValue::kOnOff; }
  virtual int32_t getTag() const { return tag; }
  virtual void setEnabled(bool state);
  virtual bool isEnabled() const { return (flags & kEnabled) != 0; }
  virtual void edit(bool begin);
  // With both pointers the text is cut to *size - 1 characters. With the buffer alone the whole
  // text is written unbounded: callers ask the length first (size pointer alone).
  virtual void getTextBuffer(char* buffer, int32_t* size);
  virtual void setTextEx(const char* text, bool tellController);
  virtual void setValueEx(int32_t value, bool tellController);
  virtual float getValueFloat() { return static_cast<float>(getValue()); }
  virtual void setValueFloat(float value, bool tellController) { setValueEx(static_cast<int32_t>(value), tellController); }
  virtual float getMinFloat() { return static_cast<float>(getMin()); }
  virtual float getMaxFloat() { return static_cast<float>(getMax()); }
  virtual void setMinFloat(float value) { setMin(static_cast<int32_t>(value)); }
  virtual void setMaxFloat(float value) { setMax(static_cast<int32_t>(value)); }
  virtual float getNormalized();
  virtual void setNormalizedEx(float position, bool tellController);
  virtual CmObject* getController() const { return controller; }
  virtual bool resetToDefault();
  virtual bool setDefaultFloat(float value);
  virtual bool getDefaultFloat(float& value);
  virtual bool getAttribute(int32_t which);
  virtual void setAttribute(int32_t which, bool state);

  // The face, without a new reference.
  IValue* asIValue() { return &valueInterface; }
  // The value behind a face of this family, else null.
  static UValue* fromIValue(IValue* face);
  uint32_t getFlags() const { return flags; }
  // beginEdit and endEdit send "BeginEdit" and "EndEdit" to the controller.
  void setSendsEditMessages(bool state) { setFlag(kSendEditMessages, state); }
  bool isOn() const { return (flags & kOn) != 0; }

 protected:
  void setFlag(uint32_t bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }
  void sendEditMessage(const char* id);
  // The controller's update with (this, 1), when one is set.
  void tellController();
  // Runs a change with notification suppressed, restoring the former state.
  template <class F>
  void silently(F&& body) {
    const bool wasSuppressed = (flags & kNotifySuppressed) != 0;
    if (!wasSuppressed) enableNotify(false);
    body();
    if (!wasSuppressed) enableNotify(true);
  }

  uint32_t flags = kEnabled | 1;

 private:
  class Face final : public IValue {
   public:
    explicit Face(UValue* value) : self(value) {}
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    UValue* owner() const { return self; }
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner()->queryInterface(iid, object); }
    uint32_t addRef() override { return owner()->addRef(); }
    uint32_t release() override { return owner()->release(); }
    HRESULT getText(char* buffer) override;
    HRESULT setText(const char* text) override;
    int32_t getValue() override { return owner()->getValue(); }
    HRESULT setValue(int32_t value) override;
    int32_t getMin() override { return owner()->getMin(); }
    int32_t getMax() override { return owner()->getMax(); }
    HRESULT setControllerObject(IValueController* controller, int32_t tag) override;
    int32_t getValueType() override { return owner()->getValueType(); }
    int32_t getTag() override { return owner()->getTag(); }
    HRESULT enableNotify(bool state) override;
    HRESULT setEnabled(bool state) override;
    bool isEnabled() override { return owner()->isEnabled(); }
    HRESULT edit(bool begin) override;
    bool isEditing() override { return owner()->isEditing(); }
    HRESULT getTextBuffer(char* buffer, int32_t* size) override;
    HRESULT setTextEx(const char* text, bool tellController) override;
    HRESULT setValueEx(int32_t value, bool tellController) override;
    HRESULT setMin(int32_t value) override;
    HRESULT setMax(int32_t value) override;
    float getValueFloat() override { return owner()->getValueFloat(); }
    HRESULT setValueFloat(float value, bool tellController) override;
    float getMinFloat() override { return owner()->getMinFloat(); }
    float getMaxFloat() override { return owner()->getMaxFloat(); }
    HRESULT setMinFloat(float value) override;
    HRESULT setMaxFloat(float value) override;
    float getNormalized() override { return owner()->getNormalized(); }
    HRESULT setNormalizedEx(float position, bool tellController) override;
    IUnknown* getController() override { return owner()->getController(); }
    bool resetToDefault() override { return owner()->resetToDefault(); }
    bool setDefaultFloat(float value) override { return owner()->setDefaultFloat(value); }
    bool getDefaultFloat(float* value) override { return value && owner()->getDefaultFloat(*value); }
    bool getAttribute(int32_t which) override { return owner()->getAttribute(which); }
    HRESULT setAttribute(int32_t which, bool state) override;

   private:
    UValue* self;
  };

  Face valueInterface{this};
  int32_t tag = 0;
  CmObject* controller = nullptr;
};

// The IValue of any object: an adapter registered for its class when there is one (asked for the
// second value id), else the object itself taken as a value. One reference added; null when
// neither applies.
IValue* getValueInterface(CmObject* object);
