// Forwarders that keep a binding in place while the object behind it changes: the value proxy
// shows and edits a target value, the controller forwarder passes every call to a target
// controller.
#pragma once

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"

class UValueProxy : public UValue {
 public:
  CM_DECLARE_CLASS(UValueProxy, UValue)

  explicit UValueProxy(UValue* target = nullptr);
  UValueProxy(const UValueProxy& other);
  ~UValueProxy() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  void update(CmObject* changedObject, int32_t code) override;

  void setValue(int32_t number) override;
  int32_t getValue() const override;
  int32_t getMin() const override;
  void setMin(int32_t number) override;
  int32_t getMax() const override;
  void setMax(int32_t number) override;
  int32_t clamp(int32_t number) const override;
  void setNormalized(float position) override;
  void enableNotify(bool state) override;
  void setImmediateNotify(bool state) override;
  void decrement() override;
  void increment() override;
  void assignFrom(UValue* other) override;
  bool getDefault(int32_t& number) const override;
  bool setDefault(int32_t number) override;
  void notifyController() override;
  void beginEdit() override;
  void endEdit() override;
  bool isEditBracketed() const override;
  void setEditBracketed(bool state) override;
  bool isStepped() const override;
  void setStepped(bool state) override;
  bool isEditing() const override;
  void setEditing(bool state) override;
  void toString(CmStr& text) const override;
  void toDisplayString(CmStr& text) const override;
  void setStyle(int32_t style) override;
  int32_t getStyle() const override;
  void setTag(int32_t value) override;

  void editText(const char* text) override;
  void editValue(int32_t number) override;
  void setEnabled(bool state) override;
  bool isEnabled() const override;
  int32_t getValueType() override;
  float getValueFloat() override;
  void setValueFloat(float number, bool tellController) override;
  float getMinFloat() override;
  float getMaxFloat() override;
  void setMinFloat(float number) override;
  void setMaxFloat(float number) override;
  float getNormalized() override;
  void setNormalizedEx(float position, bool tellController) override;
  bool resetToDefault() override;

  // Added operations, in slot order.
  virtual void setTarget(UValue* next);
  virtual void setControllerBoth(CmObject* controller, int32_t tag);
  virtual UValue* getTarget() const { return target; }

 protected:
  // Stops depending on the target and forgets its controller; the pointer is left to the caller.
  void leaveTarget();
  void adopt(UValue* next);
  bool differsFromTarget() const;
  // The change goes to the proxy's dependents at once.
  void announce(int32_t code);

  UValue* target = nullptr;
};

// Holds no reference on its target: the target outlives the binding or is cleared, which its
// destruction (code 2) does.
class UWeakValueProxy : public UValueProxy {
 public:
  // Shares the counting proxy's class name and record.
  explicit UWeakValueProxy(UValue* target = nullptr);
  UWeakValueProxy(const UWeakValueProxy& other) = delete;
  ~UWeakValueProxy() override;

  // A copy is a counting proxy on the same target.
  CmObject* clone() const override;
  void setTarget(UValue* next) override;
};

// The proxy under another name, for tables that offer one value as another's alias; it starts
// without a target.
class UAliasValue : public UValueProxy {
 public:
  CM_DECLARE_CLASS(UAliasValue, UValueProxy)

  UAliasValue() = default;
  UAliasValue(const UAliasValue& other) = default;
};

class FControllerForwarder : public FControllerInterface {
 public:
  explicit FControllerForwarder(FControllerInterface* target = nullptr) : target(target) {}
  FControllerForwarder(const FControllerForwarder& other) = default;
  FControllerForwarder& operator=(const FControllerForwarder& other) = default;

  void setTarget(FControllerInterface* next) { target = next; }
  FControllerInterface* getTarget() const { return target; }

  void retain() override;
  uint32_t release() override;
  CmObject* getObject() override;
  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  void viewReady(UView* view, CmObject* node) override;
  void* getExtension() override { return nullptr; }

 private:
  FControllerInterface* target;  // not counted
};
