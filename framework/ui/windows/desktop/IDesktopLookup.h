// IDesktopLookup: the desktop as code reaches it that holds only an interface pointer: the value
// of the control under the mouse and the front windows of the document and panel planes. Given
// out by the creator registry for IID_IDesktopLookup while a desktop exists. The slot order is
// published and must not change.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

class IValue;

// The desktop answers both ids with this face.
inline constexpr const GUID& IID_IDesktopLookup = IID_IDesktop;
inline constexpr const GUID& IID_IDesktopLookup2 = IID_Desktop76;

// Takes one text from a call; the text lives only for the call.
struct ITextSink {
  virtual void takeText(const char* text) = 0;

 protected:
  ~ITextSink() = default;
};

struct IDesktopLookup : IUnknown {
  // A new proxy's value interface (one reference) of the control under the mouse, or null.
  virtual IValue* getValueUnderMouse() = 0;
  // The native face (INativeWindow) of the plane's front window, no new reference; or null.
  virtual IUnknown* getFrontDocument() = 0;
  virtual IUnknown* getFrontPanel() = 0;
  // S_OK (0) with a new proxy's value interface in `out` when a value lies under the mouse,
  // else S_FALSE (1) and null. The sink, when given, takes the value's name once either way
  // (the empty text when there is none).
  virtual HRESULT findValueUnderMouse(IValue** out, ITextSink* name) = 0;

 protected:
  ~IDesktopLookup() = default;
};
