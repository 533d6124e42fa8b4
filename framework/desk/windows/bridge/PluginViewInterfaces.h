// The view protocol between the framework and components reached only through COM-style
// interfaces: a component's view (IPluginView, IPluginView2) and the host's frame around it
// (IPluginViewFrame). Every operation answers 0 for success. Slot order is the protocol: never
// reorder, insert or remove an operation.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

inline constexpr GUID IID_IPluginView = guidFromWords(0xAA3E50FF, 0xB78840EE, 0xADCD48E8, 0x094CEDB7);
inline constexpr GUID IID_IPluginView2 = guidFromWords(0x69BB5DEC, 0xACA84AE3, 0xAC557263, 0x9397C636);
inline constexpr GUID IID_IPluginViewFrame = guidFromWords(0x5D47C04F, 0xFEBF47D8, 0xB98DA156, 0x9CA40721);
inline constexpr GUID IID_IPluginViewHost = guidFromWords(0x7C1E93A4, 0x52D84B6F, 0x9A0E3C71, 0xD4B28E15);

// A view rectangle as it crosses the protocol: 16 bytes, left, top, right, bottom.
struct PluginViewRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
static_assert(sizeof(PluginViewRect) == 16);

struct IPluginView : public IUnknown {
  // `parent` is the native window (its id) to put the view's content into.
  virtual HRESULT attached(void* parent) = 0;
  virtual HRESULT removed() = 0;
  virtual HRESULT idle() = 0;
  virtual HRESULT onWheel(float distance) = 0;
  // The three bytes of a key code; 0 when the key was used.
  virtual HRESULT onKeyDown(int32_t character, int32_t key, int32_t modifiers) = 0;
  virtual HRESULT onSize(PluginViewRect* rect) = 0;

 protected:
  ~IPluginView() = default;
};

struct IPluginViewFrame;

struct IPluginView2 : public IPluginView {
  virtual HRESULT onFocus(bool focused) = 0;
  virtual HRESULT getSize(PluginViewRect* rect) = 0;
  // Null when the host lets go of the view.
  virtual HRESULT setFrame(IPluginViewFrame* frame) = 0;
  virtual HRESULT onKeyUp(int32_t character, int32_t key, int32_t modifiers) = 0;

 protected:
  ~IPluginView2() = default;
};

struct IPluginViewFrame : public IUnknown {
  // 0 when handled; 1 when `view` is not the frame's view or the rectangle is null.
  virtual HRESULT resizeView(IPluginView* view, PluginViewRect* rect) = 0;

 protected:
  ~IPluginViewFrame() = default;
};

// A foreign host that hands out the views it holds by two numbers whose meaning is its own; the
// skin component offers such a view back to it through the view protocol.
struct IPluginViewHost : public IUnknown {
  // S_OK and the object with a reference for the caller; anything else leaves `view` null.
  virtual HRESULT getView(int32_t first, int32_t second, IUnknown** view) = 0;

 protected:
  ~IPluginViewHost() = default;
};

namespace bridge {

// The framework object behind a COM-style pointer (asked for the all-zero id), or null for a
// pointer of another module.
CmObject* frameworkObjectOf(IUnknown* object);
// Like frameworkObjectOf, when that object is of the class (or derived from it).
CmObject* frameworkObjectOfKind(IUnknown* object, const char* className);

// The interface `id` of `object` with one reference for the caller, or null.
template <class Face>
Face* queryFace(IUnknown* object, const GUID& id) {
  void* face = nullptr;
  if (!object || object->queryInterface(id, &face) != S_OK) return nullptr;
  return static_cast<Face*>(face);
}

// One counted reference to an interface of another module, given back when it goes.
template <class Face>
class FaceRef {
 public:
  FaceRef() = default;
  FaceRef(IUnknown* object, const GUID& id) : face(queryFace<Face>(object, id)) {}
  FaceRef(const FaceRef&) = delete;
  FaceRef& operator=(const FaceRef&) = delete;
  ~FaceRef() {
    if (face) face->release();
  }
  Face* operator->() const { return face; }
  Face* get() const { return face; }
  explicit operator bool() const { return face != nullptr; }

 private:
  Face* face = nullptr;
};

}  // namespace bridge
