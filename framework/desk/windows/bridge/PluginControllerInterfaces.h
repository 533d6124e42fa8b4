// What a component offers for a user interface built by the framework from a skin: its
// controller with parameters, sub-controllers, commands, conditions and views, the description
// and files of its skin, and the faces through which the framework's values answer it. Slot
// order is the protocol; the objects marked "itself" are asked for no id.
#pragma once

#include <cstdint>

#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

inline constexpr GUID IID_IPluginDescriptionSource = guidFromWords(0x0466B783, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);
inline constexpr GUID IID_IPluginViewSource = guidFromWords(0xBB0E69FE, 0x9D7242C8, 0xB875F92A, 0xBE66FAAA);
inline constexpr GUID IID_IPluginFileAccess = guidFromWords(0x4B99140E, 0x67E44D4C, 0xA93F8F4F, 0xCEE79F70);
inline constexpr GUID IID_IPluginSubControllers = guidFromWords(0xE9E38A1D, 0xBFA84FBF, 0xA35B5F00, 0x907B66E1);
inline constexpr GUID IID_IPluginCommandHandler = guidFromWords(0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711);
inline constexpr GUID IID_IPluginApply = guidFromWords(0x4E1CA221, 0x835F4145, 0xAA605EE8, 0x1C07BE14);
inline constexpr GUID IID_IPluginConditions = guidFromWords(0x4C9BD1A4, 0x68FB4D77, 0x8DEDCCF9, 0x4F01415D);
inline constexpr GUID IID_IPluginViewFactory = guidFromWords(0x5DB44BA4, 0xF1F741D5, 0xBD3121B9, 0x58BA994B);
inline constexpr GUID IID_IPluginViewFactory2 = guidFromWords(0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116);
inline constexpr GUID IID_IAttributeState = guidFromWords(0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);
inline constexpr GUID IID_IPluginParameterListeners = guidFromWords(0x6A1937C8, 0x5B9B4C5F, 0xBAA6082C, 0xEEAB330F);
inline constexpr GUID IID_IPluginParameterNotify = guidFromWords(0xAF872C18, 0x62314AFF, 0xB5865060, 0x90323835);
inline constexpr GUID IID_IPluginValueUpdate = guidFromWords(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);
inline constexpr GUID IID_IPluginValueListener = guidFromWords(0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);

// The controller object itself.
struct IPluginController : public IUnknown {
  // The parameter offered under the name, with a reference.
  virtual HRESULT findParameter(const char* name, IUnknown** parameter) = 0;

 protected:
  ~IPluginController() = default;
};

// The parameter object itself.
struct IPluginParameter : public IUnknown {
  static constexpr int32_t kTextSize = 512;
  virtual HRESULT getText(char* buffer) = 0;  // kTextSize bytes
  virtual HRESULT setText(const char* text) = 0;
  virtual int32_t getValue() = 0;
  virtual HRESULT setValue(int32_t value) = 0;
  virtual int32_t getMin() = 0;
  virtual int32_t getMax() = 0;

 protected:
  ~IPluginParameter() = default;
};

struct IPluginParameterListeners : public IUnknown {
  virtual HRESULT addListener(IUnknown* listener) = 0;
  virtual HRESULT removeListener(IUnknown* listener) = 0;

 protected:
  ~IPluginParameterListeners() = default;
};

// Only its third operation is called; the first two are the component's.
struct IPluginParameterNotify : public IUnknown {
  virtual HRESULT reserved1() = 0;
  virtual HRESULT reserved2() = 0;
  virtual HRESULT setNotify(int32_t which, bool on) = 0;

 protected:
  ~IPluginParameterNotify() = default;
};

struct IPluginSubControllers : public IUnknown {
  virtual HRESULT findController(const char* name, IUnknown** controller) = 0;

 protected:
  ~IPluginSubControllers() = default;
};

struct IPluginCommandHandler : public IUnknown {
  // 0 handled, E_FAIL refused.
  virtual HRESULT interpret(const char* category, const char* name, bool checkOnly) = 0;

 protected:
  ~IPluginCommandHandler() = default;
};

struct IPluginApply : public IUnknown {
  virtual HRESULT apply() = 0;

 protected:
  ~IPluginApply() = default;
};

struct IPluginConditions : public IUnknown {
  virtual HRESULT testCondition(const char* name) = 0;  // 0 = true

 protected:
  ~IPluginConditions() = default;
};

struct IPluginViewFactory : public IUnknown {
  virtual HRESULT createView(const char* name, PluginViewRect* rect, IPluginView** view) = 0;
  virtual HRESULT testCondition(const char* name) = 0;  // 0 = true

 protected:
  ~IPluginViewFactory() = default;
};

struct IPluginViewFactory2 : public IUnknown {
  // On entry the slot holds the element's IViewDescription; on return the made object or null.
  virtual HRESULT createView(const char* name, PluginViewRect* rect, IUnknown** object) = 0;

 protected:
  ~IPluginViewFactory2() = default;
};

struct IAttributeState : public IUnknown {
  virtual HRESULT getPresetKind(char* name) = 0;
  virtual HRESULT storeState(IUnknown* attributes) = 0;
  virtual HRESULT restoreState(IUnknown* attributes) = 0;

 protected:
  ~IAttributeState() = default;
};

struct IPluginDescriptionSource : public IUnknown {
  static constexpr int32_t kNameSize = 128;
  virtual HRESULT getController(int32_t index, IUnknown** controller) = 0;
  // First call: the view's name (kNameSize bytes) and the text's size; second: the text.
  virtual HRESULT getDescription(int32_t index, char* name, char* text, int32_t* size) = 0;

 protected:
  ~IPluginDescriptionSource() = default;
};

struct IPluginViewSource : public IUnknown {
  virtual HRESULT getViewSize(int32_t index, PluginViewRect* rect) = 0;
  virtual HRESULT createView(int32_t index, PluginViewRect* rect, IPluginView** view) = 0;

 protected:
  ~IPluginViewSource() = default;
};

// Only the third operation is called; the first two are the component's.
struct IPluginFileAccess : public IUnknown {
  virtual HRESULT reserved1() = 0;
  virtual HRESULT reserved2() = 0;
  // A null buffer asks for the size; with one it is filled and the size says how much.
  virtual HRESULT readFile(const char* name, void* buffer, int32_t* size) = 0;

 protected:
  ~IPluginFileAccess() = default;
};

struct IPluginValueUpdate : public IUnknown {
  virtual HRESULT update(int32_t code) = 0;

 protected:
  ~IPluginValueUpdate() = default;
};

struct IPluginValueListener : public IUnknown {
  virtual HRESULT findObject(const char* name, IUnknown** object) = 0;
  virtual HRESULT parameterChanged() = 0;

 protected:
  ~IPluginValueListener() = default;
};

// One skin element as a component sees it while it makes the element's view. Texts are never
// null; they stay valid while the call that handed out the description runs.
struct IViewDescription : public IUnknown {
  virtual const char* getName() = 0;
  virtual const char* getTitle() = 0;
  virtual const char* getText() = 0;
  virtual const char* getAttribute(const char* name) = 0;  // null when missing
  virtual int32_t getIntAttribute(const char* name, int32_t fallback) = 0;
  virtual int32_t countParameters() = 0;
  virtual const char* getParameterName(int32_t index) = 0;
  virtual const char* getParameterValue(int32_t index) = 0;
  virtual const char* findParameterValue(const char* name) = 0;

 protected:
  ~IViewDescription() = default;
};
