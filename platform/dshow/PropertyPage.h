// COM property pages as a DirectShow host shows a filter's user interface: the page, the host's
// site around it and the records they exchange. The page's parent is the id of the host's native
// window (the X window id, or the number the window layer's componentWindowId gives): host and
// page may each bring their own copy of the window layer, which share no handles. The order
// within each interface is fixed, as in every interface of this layer.
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct SIZE {
  int32_t cx;
  int32_t cy;
};

// A message of the host's loop as the page is handed it; its window belongs to the host.
struct MSG {
  uintptr_t hwnd;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t time;
  int32_t x;
  int32_t y;
};

struct PROPPAGEINFO {
  uint32_t cb;
  char16_t* pszTitle;  // task memory, the host frees it
  SIZE size;
  char16_t* pszDocString;
  char16_t* pszHelpFile;
  uint32_t dwHelpContext;
};

inline constexpr GUID IID_IPropertyPageSite = {0xB196B28C, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr GUID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct IPropertyPageSite : IUnknown {
  virtual HRESULT onStatusChange(uint32_t flags) = 0;
  virtual HRESULT getLocaleID(uint32_t* locale) = 0;
  virtual HRESULT getPageContainer(IUnknown** container) = 0;
  virtual HRESULT translateAccelerator(MSG* message) = 0;

 protected:
  ~IPropertyPageSite() = default;
};

struct IPropertyPage : IUnknown {
  virtual HRESULT setPageSite(IPropertyPageSite* site) = 0;
  // `parent`: the id of the host's window the page goes into (0: a pop-up of its own).
  virtual HRESULT activate(uintptr_t parent, const RECT* rect, bool modal) = 0;
  virtual HRESULT deactivate() = 0;
  virtual HRESULT getPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT setObjects(uint32_t count, IUnknown** objects) = 0;
  virtual HRESULT show(uint32_t command) = 0;
  virtual HRESULT move(const RECT* rect) = 0;
  virtual HRESULT isPageDirty() = 0;
  virtual HRESULT apply() = 0;
  virtual HRESULT help(const char16_t* helpFolder) = 0;
  virtual HRESULT translateAccelerator(MSG* message) = 0;

 protected:
  ~IPropertyPage() = default;
};

// On Windows every window of a thread runs from the one message loop the host turns. A page
// that brings its own copy of the window layer has a queue of its own on the host's thread,
// which nobody else empties: its timers (the page's idle among them) and its windows' paint and
// input wait there. The host's loop gives such a page a turn through this interface, at least
// every 20 ms while the page is active.
// {3C1F7A52-8E44-4B0D-9D6B-5A2E61C07F13}
inline constexpr GUID IID_IMessagePump = {0x3C1F7A52, 0x8E44, 0x4B0D, {0x9D, 0x6B, 0x5A, 0x2E, 0x61, 0xC0, 0x7F, 0x13}};

struct IMessagePump : IUnknown {
  // Handles what waits in the page's queue, for at most `budgetMs` milliseconds; S_OK.
  virtual HRESULT pump(uint32_t budgetMs) = 0;

 protected:
  ~IMessagePump() = default;
};
