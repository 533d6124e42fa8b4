// UColorThemeItem and UColorTheme: items, colours, the stored form, state and presets.
#include "framework/desk/plugin/UColorTheme.h"

#include <algorithm>

#include "framework/core/FAttributes.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UColor.h"

namespace {
constexpr const char* kStateKey = "State";
constexpr const char* kItemsList = "Items";
// The suffix is joined to the theme name without a separator, so a theme "Dark" uses the list
// "DarkColorTheme". Changing it would leave presets already stored under the old list name out of
// reach.
constexpr const char* kPresetListSuffix = "ColorTheme";
// A theme's presets live in a folder list of the preset pool.
constexpr int32_t kFolderPresetList = 2;
}  // namespace

// --- Items -----------------------------------------------------------------------------------------

void UColorThemeItem::setChannels(float newRed, float newGreen, float newBlue) {
  red = newRed;
  green = newGreen;
  blue = newBlue;
}

uint8_t UColorThemeItem::channelByte(float value) {
  // The range checks come before the cast because converting an out-of-range float to uint8_t is
  // undefined in C++. Inside the range the product is truncated: 0.5 gives 127.5 and so 127.
  if (value < 0.0f) return 0;
  if (value > 1.0f) return 255;
  return static_cast<uint8_t>(value * 255.0f);
}

void UColorThemeItem::toColor(UColor& out) const {
  // The byte fills the high half of the 16-bit channel and the low half stays zero: 0.5 becomes
  // 127, stored as 0x7F00. fromColor reads that same high byte back.
  out.setRaw(static_cast<uint16_t>(channelByte(red) << 8), static_cast<uint16_t>(channelByte(green) << 8),
             static_cast<uint16_t>(channelByte(blue) << 8));
}

void UColorThemeItem::fromColor(const UColor& color) {
  red = static_cast<float>(color.getRed() >> 8) / 255.0f;
  green = static_cast<float>(color.getGreen() >> 8) / 255.0f;
  blue = static_cast<float>(color.getBlue() >> 8) / 255.0f;
}

bool UColorThemeItem::storeAttributes(FAttributes& attributes) const {
  attributes.setDouble("red", red);
  attributes.setDouble("green", green);
  attributes.setDouble("blue", blue);
  return true;
}

bool UColorThemeItem::loadAttributes(FAttributes& attributes) {
  // The query results are ignored, so a group holding just "red" changes red alone and the load
  // still answers true.
  attributes.queryFloat("red", red);
  attributes.queryFloat("green", green);
  attributes.queryFloat("blue", blue);
  return true;
}

// --- Themes ----------------------------------------------------------------------------------------

UColorTheme::UColorTheme(const UColorTheme& other) : CmObject(other), themeName(other.themeName) {
  items.reserve(other.items.size());
  // Items are cloned, not shared, because each theme releases its own items in its destructor and
  // edits to a copy must not reach the original.
  for (const UColorThemeItem* item : other.items) items.push_back(new UColorThemeItem(*item));
}

UColorTheme::~UColorTheme() {
  for (UColorThemeItem* item : items) item->release();
}

UColorThemeItem* UColorTheme::getItemAt(int32_t index) const {
  return index >= 0 && index < countItems() ? items[static_cast<size_t>(index)] : nullptr;
}

int32_t UColorTheme::indexOfItem(const UColorThemeItem* item) const {
  // The match is by address, not by name, so another theme's item gives -1 even when the names are
  // equal.
  const auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : static_cast<int32_t>(at - items.begin());
}

UColorThemeItem* UColorTheme::getItem(const char* id, bool create) {
  // A null id becomes the empty name, so it finds an item with an empty name or, with create,
  // appends one.
  const CmStr name(id ? id : "");
  for (UColorThemeItem* item : items)
    if (name.compare(item->getName()) == 0) return item;
  if (!create) return nullptr;
  // The reference from new stays with the vector; callers borrow the pointer and must not release
  // it.
  items.push_back(new UColorThemeItem(name.text()));
  return items.back();
}

bool UColorTheme::getItemColor(UColor& out, const char* id) const {
  // With create false, getItem returns before it could append, so casting const away leaves the
  // theme unchanged.
  UColorThemeItem* item = const_cast<UColorTheme*>(this)->getItem(id, false);
  if (!item) return false;
  item->toColor(out);
  return true;
}

UColor UColorTheme::getColor(const char* id) const {
  // The fallback is set before the lookup because getItemColor leaves the colour alone when the
  // name is missing.
  UColor color = UColor::named(0);
  getItemColor(color, id);
  return color;
}

bool UColorTheme::removeItem(UColorThemeItem* item) {
  const int32_t index = indexOfItem(item);
  if (index < 0) return false;
  // The entry leaves the vector before the release, which may destroy the item, so the theme never
  // holds a dangling pointer.
  items.erase(items.begin() + index);
  item->release();
  return true;
}

FPresetList* UColorTheme::getPresetList() const {
  CmStr name(themeName.text());
  name.append(kPresetListSuffix);
  return FPresetPool::instance().getPresetList(name.text(), kFolderPresetList, nullptr);
}

CmStr UColorTheme::stateGroup() const {
  // A theme "Dark" gives "UColorTheme\Dark". saveState and restoreState both build the group here,
  // so they cannot drift apart.
  CmStr group(kDefaultName);
  group.append("\\");
  group.append(themeName.text());
  return group;
}

void UColorTheme::saveState() const {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  auto* state = new FAttributes;
  storeAttributes(*state);
  pool->setObject(stateGroup().text(), kStateKey, state, 0);
}

void UColorTheme::restoreState() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  // The class name in the query has to agree with the static_cast, which does no check of its own.
  if (auto* state = static_cast<FAttributes*>(pool->getObject(stateGroup().text(), kStateKey, "FAttributes", 0)))
    loadAttributes(*state);
}

bool UColorTheme::storeAttributes(FAttributes& attributes) const {
  for (const UColorThemeItem* item : items) {
    auto* group = new FAttributes;
    // The theme writes the name itself because the item's stored form holds just the three
    // channels.
    group->setString("id", item->getName());
    item->storeAttributes(*group);
    attributes.appendAttributesToList(kItemsList, group);
  }
  return true;
}

bool UColorTheme::loadAttributes(FAttributes& attributes) {
  // The list is rewound first so that a set that was read before is read again from its first
  // group.
  attributes.resetList(kItemsList);
  while (FAttributes* group = attributes.nextAttributesFromList(kItemsList)) {
    CmStr id;
    // Stored groups merge into the theme: with items a and b, a form naming b and c keeps a,
    // overwrites b and appends c. If an id occurs twice, the later group wins.
    if (group->queryString("id", id) && !id.isEmpty()) getItem(id.text(), true)->loadAttributes(*group);
    group->release();
  }
  return true;
}
