// Forwarders that keep a binding in place while the object behind it changes: the value proxy
// shows and edits a target value (and passes itself off to the target's controller as the
// target), the alias is a second name for a value with a controller and tag of its own, the
// selector switches its proxy between a list of values by the number of a selector value, and the
// controller forwarder passes every call to a target controller.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"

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
  // A target whose chain of proxies leads back to this proxy is refused: the target stays.
  virtual void setTarget(UValue* next);
  // The proxy's own pair (the controller not counted) and the target's, then change 1.
  virtual void setControllerAndTag(CmObject* controller, int32_t tag);
  virtual UValue* getTarget() const { return target; }
  // The value at the end of the chain of proxies; null without one, or when the chain meets a
  // proxy twice.
  virtual UValue* getFinalTarget() const;

 protected:
  // Whether the chain of targets starting at `next` reaches this proxy.
  bool wouldCloseLoop(UValue* next) const;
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

// A second name for a value: it shows and edits the target but keeps its own controller and tag,
// and passes the target's changes on as they come.
class UAliasValue : public UValueProxy {
 public:
  CM_DECLARE_CLASS(UAliasValue, UValueProxy)

  explicit UAliasValue(UValue* target = nullptr);
  UAliasValue(const UAliasValue& other) = default;
  ~UAliasValue() override;

  void update(CmObject* changedObject, int32_t code) override;
  void setTag(int32_t value) override;
  void setTarget(UValue* next) override;
  // Only the target takes the pair.
  void setControllerAndTag(CmObject* controller, int32_t tag) override;
};

// One control over several values: the selector's number picks the list entry the proxy
// forwards to (none when the number is outside the list).
class UValueSelector : public UValueProxy {
 public:
  CM_DECLARE_CLASS_NAME(UValueSelector, UValueProxy)

  UValueSelector();
  UValueSelector(const UValueSelector& other);
  ~UValueSelector() override;

  void update(CmObject* changedObject, int32_t code) override;

  // Appends the value (counted) and widens the selector's range to the list.
  void addValue(UValue* value);
  UIntValue* getSelector() const { return selector; }
  int32_t countValues() const { return static_cast<int32_t>(values.size()); }
  UValue* valueAt(int32_t index) const;

 private:
  UIntValue* selector;         // owned; this selector depends on it
  std::vector<UValue*> values;  // counted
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
