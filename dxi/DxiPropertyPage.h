// DxiPropertyPage: the filter's property page, the second class of the COM server. A window in
// the host's property frame with the header panel at its top and the instrument's own editor
// below it; keys and the wheel go to the editor, and the page (with the host's frame and tab
// control) grows when the editor is larger than the frame or asks for another size. User-interface
// thread only; the DxiVstHost's 20 ms idle gives it its turn.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/ComServer.h"
#include "platform/dshow/PropertyPage.h"
#include "platform/system/Handle.h"
#include "platform/vst/VstTypes.h"

class AEffEditor;
class DXiHeaderPanel;
class DxiVstHost;
struct IDxiFilterIdentity;

class DxiPropertyPage final : public IPropertyPage, public IMessagePump {
 public:
  static constexpr const char* kTitle = "VarnixPlayer Editor";
  static constexpr const char* kTabControlClass = "SysTabControl32";

  // The COM server's creation function of the page class.
  static IUnknown* create(HRESULT* result);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override { return refs.release(this); }

  HRESULT setPageSite(IPropertyPageSite* site) override;
  HRESULT activate(uintptr_t parent, const RECT* rect, bool modal) override;
  HRESULT deactivate() override;
  HRESULT getPageInfo(PROPPAGEINFO* info) override;
  HRESULT setObjects(uint32_t count, IUnknown** objects) override;
  HRESULT show(uint32_t command) override;
  HRESULT move(const RECT* rect) override;
  HRESULT isPageDirty() override;
  HRESULT apply() override;
  HRESULT help(const char16_t* helpFolder) override;
  HRESULT translateAccelerator(MSG* message) override;

  HRESULT pump(uint32_t budgetMs) override;

  // The DxiVstHost's calls: the idle turn (a redraw after a resize, the editor's idle) and the
  // instrument's request for another editor size (audioMasterSizeWindow); false when refused.
  void idle();
  bool resize(int32_t width, int32_t height);

  // The height of the skin's "DXiHeaderPanel" template, measured once per process (0 without
  // the template or with an empty size).
  static int32_t headerHeight();
  // Lets the next page measure it again (tests that change the skin).
  static void forgetHeaderHeight();
  // "VSTPropertyPage" and the library's stable 32-bit number in eight hex digits.
  static std::string windowClassName();
  // The VST key code of a key-down message's key and scan code with the modifiers held now;
  // false when the key gives neither a character nor a virtual key.
  static bool translateKey(uintptr_t wParam, intptr_t lParam, VstKeyCode& key);

  plat::ui::Hwnd pageWindow() const { return window; }
  plat::ui::Hwnd editorWindowHandle() const { return editorWindow; }
  DXiHeaderPanel* headerPanel() const { return header; }
  bool isActive() const { return active; }

 private:
  friend class plat::com::RefCount;
  DxiPropertyPage();
  ~DxiPropertyPage();
  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  intptr_t handle(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& consumed);
  bool createWindow(uintptr_t parent, const RECT& rect);
  ERect editorRect() const;
  plat::ui::Hwnd findEditorWindow() const;
  // Grows the page, its ancestors that did not change meanwhile up to the first one with an
  // extended style, and the host's tab control by (dx, dy).
  void grow(int32_t dx, int32_t dy);
  void releaseFilter();

  plat::com::RefCount refs;
  IPropertyPageSite* site = nullptr;
  IDxiFilterIdentity* filter = nullptr;
  DxiVstHost* host = nullptr;
  AEffEditor* editor = nullptr;
  DXiHeaderPanel* header = nullptr;
  plat::ui::Hwnd window;
  plat::ui::Hwnd editorWindow;
  bool active = false;
  bool redrawMark = false;
  bool dirtyMark = false;
  bool classCounted = false;
};
