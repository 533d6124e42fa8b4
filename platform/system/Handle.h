// Opaque 64-bit handles (slot plus generation) and the table that hands them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat::ui {

// A handle is never a pointer: the low 32 bits are the slot number plus one, the high 32
// bits the slot's generation when it was handed out, so a handle kept past its object's end
// finds a newer generation in the slot and answers "none". Zero is the null handle.
template <typename Tag>
class Handle {
 public:
  constexpr Handle() = default;
  constexpr Handle(std::nullptr_t) {}
  static constexpr Handle fromRaw(uint64_t raw) {
    Handle h;
    h.value = raw;
    return h;
  }
  constexpr uint64_t raw() const { return value; }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Handle a, Handle b) { return a.value == b.value; }
  friend constexpr bool operator!=(Handle a, Handle b) { return a.value != b.value; }
  friend constexpr bool operator<(Handle a, Handle b) { return a.value < b.value; }

 private:
  uint64_t value = 0;
};

struct WindowTag;
struct DcTag;
struct CursorTag;
using Hwnd = Handle<WindowTag>;
using Hdc = Handle<DcTag>;
using Hcursor = Handle<CursorTag>;

// Objects by handle. Generations skip 0 and the all-ones value, so the special window
// values (HWND_TOPMOST = all ones, HWND_NOTOPMOST, HWND_BOTTOM = 1) never name a slot.
template <typename T, typename H>
class HandleTable {
 public:
  template <typename... Args>
  H add(Args&&... args) {
    uint32_t slot;
    if (!freeSlots.empty()) {
      slot = freeSlots.back();
      freeSlots.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots.size());
      slots.push_back(Slot{});
    }
    Slot& s = slots[slot];
    s.object = std::make_unique<T>(std::forward<Args>(args)...);
    ++live;
    return H::fromRaw((uint64_t{s.generation} << 32) | (uint64_t{slot} + 1));
  }

  T* find(H handle) const {
    const uint64_t raw = handle.raw();
    const uint64_t slot = (raw & 0xFFFFFFFFu);
    if (slot == 0 || slot > slots.size()) return nullptr;
    const Slot& s = slots[slot - 1];
    if (!s.object || s.generation != static_cast<uint32_t>(raw >> 32)) return nullptr;
    return s.object.get();
  }

  // The object is released; its handle and every copy of it go stale.
  bool remove(H handle) {
    if (!find(handle)) return false;
    const uint32_t slot = static_cast<uint32_t>(handle.raw() & 0xFFFFFFFFu) - 1;
    Slot& s = slots[slot];
    s.object.reset();
    s.generation = s.generation >= 0xFFFFFFFEu ? 1 : s.generation + 1;
    freeSlots.push_back(slot);
    --live;
    return true;
  }

  size_t count() const { return live; }

  template <typename F>
  void forEach(F&& visit) const {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].object) visit(H::fromRaw((uint64_t{slots[i].generation} << 32) | (uint64_t{i} + 1)), *slots[i].object);
    }
  }

  void clear() {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].object) continue;
      slots[i].object.reset();
      slots[i].generation = slots[i].generation >= 0xFFFFFFFEu ? 1 : slots[i].generation + 1;
      freeSlots.push_back(static_cast<uint32_t>(i));
    }
    live = 0;
  }

 private:
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<T> object;
  };
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

}  // namespace plat::ui
