// UKeySelector: type-ahead for lists and tree viewers. Typed letters collect into a prefix; each
// one moves the selection to the next item whose name starts with the prefix. The prefix is
// forgotten a second after the last key that found an item. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/runtime/CmBuffer.h"

struct UKeyCode;

// The owner's walk position over its items: made by firstItem, moved by nextItem and always
// destroyed by selectItem. A client that needs no more than the index may hand out null.
class KeySelectorCursor {
 public:
  virtual ~KeySelectorCursor() = default;
};

// What the owner of a key selector implements. Names are UTF-8 and stay valid until the next
// call on the client.
class KeySelectorClient {
 public:
  // The current item (the focus item, else the first), its index and a cursor there; null when
  // there are no items (no cursor is made then).
  virtual const char* firstItem(int32_t& index, KeySelectorCursor*& cursor) = 0;
  // The cursor moves to the next item, from the last back to the first (index 0); its name.
  virtual const char* nextItem(int32_t& index, KeySelectorCursor* cursor) = 0;
  // Unless the index is negative, the cursor's item becomes the selected and focus item,
  // scrolled into view. The cursor is destroyed in every case.
  virtual void selectItem(int32_t index, KeySelectorCursor* cursor) = 0;

 protected:
  ~KeySelectorClient() = default;
};

class UKeySelector : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UKeySelector, CmObject)

  // How long a prefix lasts after the last key that found an item.
  static constexpr uint32_t kPrefixLifeMs = 1000;

  explicit UKeySelector(KeySelectorClient* client = nullptr);
  UKeySelector(const UKeySelector& other);
  UKeySelector& operator=(const UKeySelector&) = delete;
  ~UKeySelector() override;

  // True when the key was used. A printable character (Shift allowed) extends the prefix; any
  // other key, Ctrl, Alt or Meta among them, ends a prefix being collected and is not used.
  bool keyDown(const UKeyCode& key);
  // "Idle" forgets a prefix older than a second; 1 for "Idle", 0 for every other message.
  int32_t handleMessage(FMessage& message) override;

  KeySelectorClient* getClient() const { return client; }
  bool isCollecting() const { return startTicks != kIdleTicks; }
  // The lower-cased prefix typed so far (not zero-terminated).
  const uint8_t* getPrefix() const { return prefix.getData(); }
  int32_t getPrefixLength() const { return prefix.getSize(); }

 private:
  static constexpr uint32_t kIdleTicks = 0xFFFFFFFFu;
  static uint32_t currentTicks();
  void startCollecting(uint32_t now);
  void endCollecting();
  bool matches(const char* name, const uint8_t* typed, int32_t typedLength) const;

  KeySelectorClient* client = nullptr;
  CmBuffer prefix;
  uint32_t startTicks = kIdleTicks;
};
