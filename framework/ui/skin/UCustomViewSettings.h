// Stand-in until the custom views subsystem is built.
// UCustomSettingsItem and UCustomViewSettings: what a user-configurable view shows, in which
// order, and which items the user hid. Only what the setup dialog works on is here: the items
// with their titles, conditions and fixed and hidden bits, the current variant, the condition
// test, the relayout hook and the preset data. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributes;

class UCustomSettingsItem : public CmObject {
  CM_DECLARE_CLASS_NAME(UCustomSettingsItem, CmObject)

 public:
  enum Style : int32_t { kFixed = 1, kHidden = 2, kVariant = 8, kSizable = 16, kFloating = 32 };

  UCustomSettingsItem(const char* name, const char* title, const char* condition, int32_t style)
      : name(name), title(title), condition(condition), style(style) {}
  UCustomSettingsItem(const UCustomSettingsItem& other) = default;

  CmStr name;
  CmStr alternative;
  CmStr title;
  CmStr condition;
  int16_t group = 0;
  int16_t index = -1;
  int32_t style;

  bool isFixed() const { return (style & kFixed) != 0; }
  bool isHidden() const { return (style & kHidden) != 0; }
  void setHidden(bool hidden) { style = hidden ? (style | kHidden) : (style & ~kHidden); }
};

// Store and restore of the items' state, for preset lists and the setup dialog's presets.
class ICustomViewPresetData {
 public:
  // A new attribute set with every item's state, for the caller.
  virtual FAttributes* storePresetData() = 0;
  // False unless the object is an attribute set.
  virtual bool restorePresetData(CmObject* data) = 0;

 protected:
  ~ICustomViewPresetData() = default;
};

class UCustomViewSettings : public CmObject, public ICustomViewPresetData {
  CM_DECLARE_CLASS_NAME(UCustomViewSettings, CmObject)

 public:
  explicit UCustomViewSettings(const char* name = nullptr);
  UCustomViewSettings(const UCustomViewSettings& other);
  ~UCustomViewSettings() override;

  // The item is appended to the items and owned; its index is its position.
  void addItem(UCustomSettingsItem* item);

  // True for an empty condition, else the active UI wizard's verdict (false without one).
  virtual bool canShowItem(UCustomSettingsItem* item);
  // Lays the items out again; the custom view will do it, here it is counted.
  void relayout() { ++relayoutCount; }

  // Every item's "Hidden" (only when hidden) and "Order" under its name.
  bool storeItems(FAttributes& attributes) const;
  // Applies stored hidden states and, when the stored order is complete and consistent, the
  // order; no variant is current afterwards.
  bool restoreItems(FAttributes& attributes);

  FAttributes* storePresetData() override;
  bool restorePresetData(CmObject* data) override;

  CmLinkedList& getItems() { return items; }
  UCustomSettingsItem* itemAt(int32_t position) const;
  const char* getName() const { return name.text(); }
  int16_t getCurrentVariant() const { return currentVariant; }
  void setCurrentVariant(int16_t variant) { currentVariant = variant; }
  int32_t getRelayoutCount() const { return relayoutCount; }

 private:
  CmLinkedList items;
  CmLinkedList variants;
  CmStr name;
  int16_t currentVariant = -1;
  int32_t relayoutCount = 0;
};
