// The objects scripts see: each a framework object with the script-object face, described to the
// engine by a static class descriptor. A status of 0 means handled; anything else tells the engine
// the host did not handle the access, and the engine decides what the script sees.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/desk/script/IScriptEngine.h"

class FScriptContext;
class UBitmap;
class UColor;
class UDrawDevice;
class UView;

class FScriptObject : public CmObject, public IScriptObject {
  CM_CLASS_NAME_OPERATIONS(FScriptObject, CmObject)

 public:
  // Script objects belong to the engine that holds them and are never copied.
  CmObject* clone() const override { return nullptr; }
  FScriptObject() = default;
  FScriptObject(const FScriptObject& other) : CmObject(other), IScriptObject() {}

  // The script-object id answers the face with a new reference; the rest is the object's.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // Objects of this program keep no attributes of their own: property access is each class's.
  int32_t setProperty(int8_t id, const VariantValue* value, void* context) override;
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;

  IScriptObject* face() { return this; }
  static FScriptObject* fromFace(IScriptObject* face);
};

namespace script {
// A number argument: an integer as it is, a float truncated toward zero, anything else 0.
int32_t toNumber(const VariantValue& value);
// A text argument or null.
const char* toText(const VariantValue& value);
// Script colours are 0x00BBGGRR.
UColor colorFromInteger(int32_t value);
int32_t integerFromColor(const UColor& color);
}  // namespace script

// "Port": draws on the device of the view a script runs for.
class USDrawDevice : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USDrawDevice, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  USDrawDevice() = default;
  USDrawDevice(const USDrawDevice&) = delete;
  ~USDrawDevice() override;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
  // Takes over the caller's reference; null lets go of the device.
  void setDevice(UDrawDevice* device);
  UDrawDevice* getDevice() const { return device; }

 private:
  UDrawDevice* device = nullptr;
};

// "View": the view a script runs for (not retained).
class USView : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USView, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  USView() = default;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t setProperty(int8_t id, const VariantValue* value, void* context) override;
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  void setView(UView* value) { view = value; }
  UView* getView() const { return view; }

 private:
  UView* view = nullptr;
};

// "Scheme": metrics and colours of the framework's default scheme.
class USScheme : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USScheme, FScriptObject)

 public:
  static const ScriptClassDescriptor& getDescriptor();
  const ScriptClassDescriptor* getClass() override { return &getDescriptor(); }
  int32_t setProperty(int8_t id, const VariantValue* value, void* context) override;
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
};

class USBitmap;

// "Skin": the active skin's bitmaps, kept until the skin is loaded again.
class USSkin : public FScriptObject, public UIDescriptionListener {
  CM_CLASS_NAME_OPERATIONS(USSkin, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  USSkin() = default;
  USSkin(const USSkin&) = delete;
  ~USSkin() override;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
  void descriptionReloaded() override;

 private:
  void emptyCache();
  std::map<std::string, USBitmap*> cache;  // owned
};

// "Bitmap": one reference to a bitmap.
class USBitmap : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USBitmap, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  // Takes its own reference.
  explicit USBitmap(UBitmap* bitmap);
  USBitmap(const USBitmap&) = delete;
  ~USBitmap() override;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
  UBitmap* getBitmap() const { return bitmap; }

 private:
  UBitmap* bitmap;
};

// "Rect": left, top, right, bottom.
class USRect : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USRect, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  USRect() = default;
  explicit USRect(const URect& rect) : rect(rect) {}
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t setProperty(int8_t id, const VariantValue* value, void* context) override;
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
  URect rect;
};

// "Timer": calls a script function at each period while it runs.
class USTimer : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USTimer, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  explicit USTimer(FScriptContext* host) : host(host) {}
  USTimer(const USTimer&) = delete;
  // A running timer stops.
  ~USTimer() override;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t setProperty(int8_t id, const VariantValue* value, void* context) override;
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
  // A "Timer" tick: the function runs; a failure or a result that is not a non-zero integer
  // stops the timer.
  int32_t handleMessage(FMessage& message) override;
  bool isRunning() const { return timer != nullptr; }
  int32_t period = 100;
  uint32_t onTimer = 0;

 private:
  void stop();
  FScriptContext* host;       // borrowed
  CmObject* timer = nullptr;  // the controller's entry
};

// "Alert": a modal message.
class USAlert : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USAlert, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
};

// "Console": prints on the host context's console, when it has one.
class USConsole : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USConsole, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  explicit USConsole(FScriptContext* host) : host(host) {}
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;

 private:
  FScriptContext* host;  // borrowed
};

// "Application": the application's name and version, and its commands by name.
class USApplication : public FScriptObject {
  CM_CLASS_NAME_OPERATIONS(USApplication, FScriptObject)

 public:
  static const ScriptClassDescriptor descriptor;
  const ScriptClassDescriptor* getClass() override { return &descriptor; }
  int32_t getProperty(int8_t id, VariantValue* value, void* context) override;
  int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) override;
};

// The object behind a "Bitmap" or "Rect" face, or null for anything else.
USBitmap* castScriptBitmap(IUnknown* object);
USRect* castScriptRect(IUnknown* object);
