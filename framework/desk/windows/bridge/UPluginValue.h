// UPluginValue: a value whose number, range and text live in a component's parameter object.
// The component hears of edits through the parameter (or its own IValue, when it has one) and
// tells the value of its changes through the value's listener and update faces.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/desk/windows/bridge/PluginControllerInterfaces.h"

class UPluginValue : public UValue {
  CM_DECLARE_CLASS_NAME(UPluginValue, UValue)

 public:
  // Retains the parameter and listens to it.
  UPluginValue(IUnknown* parameter, const char* name);
  UPluginValue(const UPluginValue& other);
  ~UPluginValue() override;

  // The two listener ids give their faces; everything else is the value's.
  HRESULT queryInterface(const GUID& iid, void** object) override;

  void setValue(int32_t value) override;
  int32_t getValue() const override;
  int32_t getMin() const override;
  int32_t getMax() const override;
  void setMin(int32_t value) override;
  void setMax(int32_t value) override;
  void setNormalized(float position) override;
  void enableNotify(bool state) override;
  void beginEdit() override;
  void endEdit() override;
  bool isEditing() const override;
  void setEditing(bool state) override;
  void toString(CmStr& text) const override;
  // The face's text edits go to the parameter; its position is the component's own.
  void setTextEx(const char* text, bool tell) override;
  float getNormalized() override;

  const CmStr& getName() const { return name; }
  IUnknown* getParameter() const { return parameter; }
  IValue* getValueInterface() const { return valueInterface; }

 private:
  IPluginParameter* param() const { return static_cast<IPluginParameter*>(parameter); }
  void listen();
  void stopListening();

  // Neither face counts: the value lives by its own count.
  class Updater final : public IPluginValueUpdate {
   public:
    explicit Updater(UPluginValue& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    HRESULT update(int32_t code) override;

   private:
    UPluginValue& owner;
  };
  class Listener final : public IPluginValueListener {
   public:
    explicit Listener(UPluginValue& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    HRESULT findObject(const char* wanted, IUnknown** object) override;
    HRESULT parameterChanged() override;

   private:
    UPluginValue& owner;
  };

  Updater updater{*this};
  Listener listener{*this};
  CmStr name;
  IUnknown* parameter = nullptr;
  IValue* valueInterface = nullptr;  // kept alive by the parameter
};
