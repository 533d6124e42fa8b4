// UColorThemeItem and UColorTheme: a colour theme is a named list of named colours. An item
// named "scheme." and a scheme colour name overrides that colour of the default scheme; any other
// name is an id that themed bitmaps recolour themselves from. A theme keeps its state in the
// defaults pool and its presets in the preset pool. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPresetList;
class UColor;

class UColorThemeItem : public CmObject {
  CM_DECLARE_CLASS_NAME(UColorThemeItem, CmObject)

 public:
  // Black.
  explicit UColorThemeItem(const char* name = nullptr) : itemName(name ? name : "") {}
  UColorThemeItem(const UColorThemeItem& other) = default;

  const char* getName() const { return itemName.text(); }
  void setName(const char* name) { itemName = name ? name : ""; }
  // Channels 0 to 1; values outside are kept and clamped where they become bytes.
  float getRed() const { return red; }
  float getGreen() const { return green; }
  float getBlue() const { return blue; }
  void setChannels(float newRed, float newGreen, float newBlue);

  // Each channel as a byte (below 0 gives 0, above 1 gives 255, else × 255 truncated), RGB kind.
  void toColor(UColor& out) const;
  // Each channel the high byte of the colour's 8.8 channel ÷ 255.
  void fromColor(const UColor& color);
  // The byte a theme channel gives, as toColor and the bitmap recolouring make it.
  static uint8_t channelByte(float value);

  // "red", "green", "blue" as floats; a channel whose attribute is absent keeps its value.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  CmCharString itemName;
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

class UColorTheme : public CmObject {
  CM_DECLARE_CLASS_NAME(UColorTheme, CmObject)

 public:
  static constexpr const char* kDefaultName = "UColorTheme";
  static constexpr const char* kSchemePrefix = "scheme.";

  explicit UColorTheme(const char* name = nullptr) : themeName(name ? name : "") {}
  // Copies the name and every item.
  UColorTheme(const UColorTheme& other);
  UColorTheme& operator=(const UColorTheme&) = delete;
  ~UColorTheme() override;

  const char* getName() const { return themeName.text(); }
  int32_t countItems() const { return static_cast<int32_t>(items.size()); }
  // Null outside 0..count − 1; the theme keeps its reference.
  UColorThemeItem* getItemAt(int32_t index) const;
  int32_t indexOfItem(const UColorThemeItem* item) const;
  // The first item of that name (default text comparison); with `create` a missing one is
  // appended black.
  UColorThemeItem* getItem(const char* id, bool create);
  // False (out untouched) when no item has that name; none is made.
  bool getItemColor(UColor& out, const char* id) const;
  // Named colour 0 (black) when no item has that name.
  UColor getColor(const char* id) const;
  // False when the item is not the theme's; the theme's reference goes with it.
  bool removeItem(UColorThemeItem* item);

  // The preset list named after the theme and "ColorTheme" (a folder of the settings' "Presets"
  // folder, made when missing). The caller hands it back with FPresetList::releaseList.
  FPresetList* getPresetList() const;
  // The stored form under "UColorTheme\<name>", key "State", in the process-wide defaults pool.
  void saveState() const;
  // From that stored form when there is one.
  void restoreState();

  // A list "Items" of groups, each with "id" and the item's own stored form. Restoring skips a
  // group without a non-empty "id", finds or makes the item of each other and keeps items the
  // stored form does not name.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  CmStr stateGroup() const;

  CmCharString themeName;
  std::vector<UColorThemeItem*> items;  // owned, in creation order
};
