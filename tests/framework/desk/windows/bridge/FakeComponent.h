// Components of another module as the bridge meets them: a view with only the first view face,
// one with both, each noting every call it gets; a component's files; and interfaces laid out as
// plain C tables of function pointers, so the slot order of our interfaces is checked against a
// foreign layout.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/desk/windows/bridge/PluginControllerInterfaces.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

namespace bridge_test {

// Counts references like a component does; never deleted by the test's own release.
template <class Face>
class ForeignObject : public Face {
 public:
  uint32_t addRef() override { return static_cast<uint32_t>(++refs); }
  uint32_t release() override { return static_cast<uint32_t>(--refs); }
  int32_t refs = 1;
};

class FakeView : public ForeignObject<IPluginView2> {
 public:
  explicit FakeView(bool second) : second(second) {}
  // The tests own their views through the most derived type or this one.
  virtual ~FakeView() = default;
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginView) ||
        (second && isEqualGUID(iid, IID_IPluginView2))) {
      addRef();
      *object = static_cast<IPluginView2*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT attached(void* parent) override {
    parentId = reinterpret_cast<uintptr_t>(parent);
    return note("attached");
  }
  HRESULT removed() override { return note("removed"); }
  HRESULT idle() override { return note("idle"); }
  HRESULT onWheel(float distance) override {
    wheel.push_back(distance);
    return note("wheel");
  }
  HRESULT onKeyDown(int32_t character, int32_t key, int32_t modifiers) override {
    return note("keyDown " + std::to_string(character) + " " + std::to_string(key) + " " + std::to_string(modifiers));
  }
  HRESULT onSize(PluginViewRect* r) override {
    return note("size " + std::to_string(r->right - r->left) + "x" + std::to_string(r->bottom - r->top));
  }
  HRESULT onFocus(bool focused) override { return note(focused ? "focus 1" : "focus 0"); }
  HRESULT getSize(PluginViewRect* r) override {
    *r = wanted;
    return note("getSize");
  }
  HRESULT setFrame(IPluginViewFrame* f) override {
    frame = f;
    return note(f ? "frame" : "frame null");
  }
  HRESULT onKeyUp(int32_t character, int32_t key, int32_t modifiers) override {
    return note("keyUp " + std::to_string(character) + " " + std::to_string(key) + " " + std::to_string(modifiers));
  }
  HRESULT note(const std::string& call) {
    calls.push_back(call);
    return answer;
  }
  bool has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  bool hasPrefix(const std::string& prefix) const {
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }

  bool second;
  HRESULT answer = S_OK;
  PluginViewRect wanted{0, 0, 0, 0};
  uintptr_t parentId = 0;
  IPluginViewFrame* frame = nullptr;
  std::vector<std::string> calls;
  std::vector<float> wheel;
};

// A component's files: `reported` is the size it gives for any name, `content` what it copies,
// one byte short with `shortRead`.
class FakeFiles : public ForeignObject<IPluginFileAccess> {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    *object = isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IPluginFileAccess) ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  HRESULT reserved1() override { return S_OK; }
  HRESULT reserved2() override { return S_OK; }
  HRESULT readFile(const char* name, void* buffer, int32_t* size) override {
    lastName = name;
    read.emplace_back(name);
    if (!buffer) {
      *size = reported;
      return S_OK;
    }
    const int32_t n = std::min<int32_t>(*size, static_cast<int32_t>(content.size()));
    std::memcpy(buffer, content.data(), static_cast<size_t>(n));
    *size = shortRead ? n - 1 : n;
    return S_OK;
  }
  int32_t reported = 5;
  std::string content = "bytes";
  bool shortRead = false;
  std::string lastName;
  std::vector<std::string> read;  // every name asked for, in order
};

// The slot of an interface pointer's table at `index` (0 = query), as another module reads it.
template <class Fn>
Fn slotOf(void* face, int index) {
  void** table = *static_cast<void***>(face);
  return reinterpret_cast<Fn>(table[index]);
}

}  // namespace bridge_test
