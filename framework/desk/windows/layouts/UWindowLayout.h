// Window layouts: a captured arrangement of the desktop's document windows and panels (one
// UWindowState per window, the stacking order and the desktop's size at the time), restored
// through the UWindowFactory objects the window kinds register with the window manager.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributes;
class FBinaryArchive;
class FMemoryStream;
class UWindow;
struct URectCoords;

// Recognizes the windows of one kind, stores their state and makes new ones from it. A new
// factory registers itself with the window manager, which holds a reference until it is removed.
class UWindowFactory : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UWindowFactory, CmObject)

 public:
  UWindowFactory();
  UWindowFactory(const UWindowFactory& other);

  virtual const char* getFactoryId() const = 0;
  virtual bool ownsWindow(UWindow& window) = 0;
  virtual bool isLayoutWindow(UWindow* window, int32_t context) = 0;
  // A new window of the factory's kind (a window holds its own reference until it closes);
  // null here.
  virtual UWindow* createWindow(int32_t context);
  // A window made by `createWindow`, its state loaded from the attributes and opened.
  virtual UWindow* restoreWindow(FAttributes& attributes, int32_t context);
  virtual bool storeWindow(UWindow& window, FAttributes& attributes, int32_t context);
};

class UWindowState : public CmObject {
  CM_DECLARE_CLASS(UWindowState, CmObject)

 public:
  // A legacy state's bytes are refused above this size.
  static constexpr int32_t kMaxLegacyBytes = 0xFFFFF;

  UWindowState() = default;
  explicit UWindowState(const char* factoryId) : factoryId(factoryId) {}
  UWindowState(const UWindowState& other);
  ~UWindowState() override;

  // Empties (or first makes) the attribute set, then lets the factory store the window in it.
  bool capture(UWindowFactory& factory, UWindow& window, int32_t context);
  // The window its factory restores from the attributes; null without either.
  UWindow* createWindow(int32_t context);
  // The stored rectangle: false without attributes, for a minimized window or without
  // "Position"; a window without "Size" counts as 10 × 10.
  bool getWindowRect(URectCoords& rect, CmStr& id) const;

  const CmStr& getFactoryId() const { return factoryId; }
  FAttributes* getState() const { return state; }
  FMemoryStream* getLegacyBytes() const { return legacyBytes; }

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  // The legacy form only: factory id, int32 byte count, the bytes (kept, never restored).
  bool loadFromArchive(FBinaryArchive& archive) override;

 private:
  CmStr factoryId;
  FAttributes* state = nullptr;  // one reference
  FMemoryStream* legacyBytes = nullptr;
};

class UWindowLayout : public CmObject {
  CM_DECLARE_CLASS(UWindowLayout, CmObject)

 public:
  enum Flag : uint16_t { kCaptured = 0x2, kWorkspace = 0x4, kLocked = 0x8 };
  static constexpr int32_t kVersion = 5;
  static constexpr int32_t kMaxStates = 1000;

  UWindowLayout() = default;
  explicit UWindowLayout(const char* name, uint16_t flags = 0) : flags(flags), name(name) {}
  UWindowLayout(const UWindowLayout& other);
  ~UWindowLayout() override;

  bool capture(int32_t context);
  bool restore(int32_t context);
  // Applies the first state of the window's factory to that one window; true when the window
  // it gave is the one given.
  bool restoreWindow(UWindow& window, int32_t context);
  static void scaleWindow(UWindow& window, const UWindowState& state, double xFactor, double yFactor);
  bool getWindowRect(int32_t index, URectCoords& rect, CmStr& id) const;

  void setName(const char* text) { name = text ? text : ""; }
  const CmStr& getName() const { return name; }
  int32_t id = -1;
  uint16_t flags = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  bool isCaptured() const { return (flags & kCaptured) != 0; }
  bool isWorkspace() const { return (flags & kWorkspace) != 0; }
  bool isLocked() const { return (flags & kLocked) != 0; }
  void setFlag(uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

  int32_t countStates() const { return static_cast<int32_t>(states.size()); }
  UWindowState* stateAt(int32_t index) const;
  const std::vector<int32_t>& getZOrder() const { return zOrder; }

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  // The list form: int32 0 (-1 when read: no list), int32 count, the layouts. Loading appends
  // to `list` (owned entries); a layout that fails ends the read, keeping the ones before it.
  static bool storeList(FBinaryArchive& archive, const std::vector<UWindowLayout*>& list);
  static bool loadList(FBinaryArchive& archive, std::vector<UWindowLayout*>& list);

 private:
  void clearStates();
  bool loadLegacy(FBinaryArchive& archive, int32_t version);
  bool loadZOrder(FBinaryArchive& archive);

  CmStr name;
  std::vector<UWindowState*> states;  // owned, in capture order
  std::vector<int32_t> zOrder;        // positions into `states`, frontmost first
};
