// The string list window: a document window holding one string list, offered to other modules
// through the component registry under IID_IMatrixView. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "platform/com/ComTypes.h"

class UDocWindow;
class UStringList;

// The slots keep this order after the three of IUnknown: callers built against it call by
// position. Every operation but `open` and `getCount` answers E_UNEXPECTED before `open`.
struct IStringListWindow : IUnknown {
  // S_OK when the window was made, 1 when it exists already (a window the user closed is gone).
  virtual HRESULT open(const char* title) = 0;
  virtual HRESULT show(int32_t visible) = 0;
  virtual HRESULT addString(const char* text) = 0;
  virtual HRESULT clear() = 0;
  // 0 before `open`.
  virtual int32_t getCount() = 0;

 protected:
  ~IStringListWindow() = default;
};

class UStringListWindow : public CmObject, public IStringListWindow {
  CM_CLASS_NAME_OPERATIONS(UStringListWindow, CmObject)
  // It owns its window: a copy would close it twice.
  CmObject* clone() const override { return nullptr; }

 public:
  // The window's frame and its style word (the skin's "panelstyle").
  static constexpr int32_t kWindowSize = 500;
  static constexpr uint32_t kWindowStyle = 210;
  // Both scroll bars and a border.
  static constexpr uint32_t kListStyle = 0x13;

  UStringListWindow();
  UStringListWindow(const UStringListWindow&) = delete;
  UStringListWindow& operator=(const UStringListWindow&) = delete;
  // A hidden window is closed with its owned windows; a shown one stays for the user to close.
  ~UStringListWindow() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT open(const char* title) override;
  HRESULT show(int32_t visible) override;
  HRESULT addString(const char* text) override;
  HRESULT clear() override;
  int32_t getCount() override;

  UDocWindow* getWindow() const { return window; }
  UStringList* getList() const { return list; }

  // The registry's creator: a new component through its interface.
  static IUnknown* create();

 private:
  class CloseWatch;
  // A window the user closed is let go: the next `open` makes a new one.
  void forgetClosedWindow();
  UDocWindow* window = nullptr;  // a reference of our own beside the window's
  UStringList* list = nullptr;   // the window's subview
  CloseWatch* watch = nullptr;   // tells us when the user closed the window
  bool closed = false;           // the window gave up its own reference
};
