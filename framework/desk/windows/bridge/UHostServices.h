// What the application offers modules that are not built on the framework, made by id: a menu
// bar face that puts their commands into the application's menus (UHostMenuBar), a list of
// interface pointers (UHostList) and the object comparer. The application services themselves
// are FServiceHost (framework/app).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

inline constexpr GUID IID_IHostMenuBarFace = guidFromWords(0x231C02C4, 0x81A04725, 0x9C48705D, 0x5EDC66B3);
inline constexpr GUID IID_IHostListFace = guidFromWords(0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3);
inline constexpr GUID IID_IObjectComparer = guidFromWords(0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109);

struct IHostMenuBar : public IUnknown {
  // E_FAIL without a command application or menu bar, E_INVALIDARG for an unknown menu.
  virtual HRESULT insertCommand(int32_t number, const char* menu, const char* title, int32_t position,
                                const char* category, const char* name) = 0;
  virtual HRESULT removeCommand(int32_t number) = 0;

 protected:
  ~IHostMenuBar() = default;
};

struct IHostList : public IUnknown {
  virtual int32_t getCount() = 0;
  virtual IUnknown* getAt(int32_t index) = 0;  // null outside; no reference added
  virtual HRESULT add(IUnknown* element) = 0;
  virtual HRESULT remove(IUnknown* element) = 0;

 protected:
  ~IHostList() = default;
};

struct IObjectComparer : public IUnknown {
  virtual HRESULT isSameObject(IUnknown* a, IUnknown* b) = 0;  // 0 the same, 1 not
  virtual HRESULT compareObjects(IUnknown* a, IUnknown* b, int32_t* result) = 0;

 protected:
  ~IObjectComparer() = default;
};

class UHostMenuBar : public IHostMenuBar, public CmObject {
  CM_DECLARE_CLASS_NAME(UHostMenuBar, CmObject)

 public:
  // The id text of the items inserted for a command number: the number sign-extended to 64 bits,
  // unsigned ("18446744073709551615" for -1).
  static void formatNumber(int32_t number, char (&text)[24]);

  UHostMenuBar() = default;
  UHostMenuBar(const UHostMenuBar&) = default;
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT insertCommand(int32_t number, const char* menu, const char* title, int32_t position, const char* category,
                        const char* name) override;
  HRESULT removeCommand(int32_t number) override;
};

class UHostList : public IHostList, public CmObject {
  CM_DECLARE_CLASS(UHostList, CmObject)

 public:
  UHostList() = default;
  // A reference to each of the other list's elements, in order.
  explicit UHostList(IHostList& other);
  UHostList(const UHostList& other);
  ~UHostList() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int32_t getCount() override { return static_cast<int32_t>(elements.size()); }
  IUnknown* getAt(int32_t index) override;
  HRESULT add(IUnknown* element) override;
  HRESULT remove(IUnknown* element) override;

 private:
  std::vector<IUnknown*> elements;  // one reference each
};

// The process's one comparer; it counts no references.
IObjectComparer& objectComparer();
