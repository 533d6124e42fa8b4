// UColorSet: entries and defaults, change flags with deferred notification, whole-set lightness
// and saturation, and the archive and attribute forms.
#include "framework/ui/graphics/UColorSet.h"

#include <algorithm>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/UColor.h"

// Keeps a named list of packed 0xRRGGBB colours and a second list of defaults, each as two
// parallel vectors. Changes set a flag in setFlags and go through notify, which tells dependents
// and clears the change flags, or leaves them pending while deferral is on. Ending deferral
// delivers whatever has gathered as one notification, and removeAll and restoreDefaults rely on
// this. Loading replaces both lists without marking a change.
CM_DEFINE_CLASS(UColorSet, CmObject)

namespace {

// The reasons for a notification. The deferral and fixed-size bits share the same word and must
// stay out of this mask, or notify would clear them.
constexpr uint16_t kChangeFlags = UColorSet::kEntryChanged | UColorSet::kEntriesAddedOrRemoved | UColorSet::kNameChanged;

// Entries as they travel through the stored forms.
struct Entries {
  // Entry i is names[i] with colors[i], so the two vectors must always have the same length.
  std::vector<CmCharString> names;
  std::vector<uint32_t> colors;
};

bool writeEntries(FStream& s, FBinaryArchive& archive, const std::vector<CmCharString>& names,
                  const std::vector<uint32_t>& colors) {
  if (!s.writeUInt32(static_cast<uint32_t>(names.size()))) return false;
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].writeToArchive(archive) || !s.writeUInt32(colors[i])) return false;
  return true;
}

// Each entry takes at least a text length and a colour, so the count is checked against what
// the stream still holds before anything is read.
bool readEntries(FStream& s, FBinaryArchive& archive, Entries& out) {
  uint32_t count = 0;
  // Counts above INT32_MAX are refused because the set addresses its entries with int32_t.
  if (!s.readUInt32(count) || count > INT32_MAX || !archive.canHold(count, 8)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    CmCharString name;
    uint32_t color = 0;
    if (!name.readFromArchive(archive) || !s.readUInt32(color)) return false;
    // Both parts are appended only once both have been read, which keeps the vectors in step.
    out.names.push_back(name);
    out.colors.push_back(color);
  }
  return true;
}

void storeEntries(FAttributes& attributes, const char* key, const std::vector<CmCharString>& names,
                  const std::vector<uint32_t>& colors) {
  for (size_t i = 0; i < names.size(); ++i) {
    auto* group = new (std::nothrow) FAttributes;
    if (!group) return;
    group->setString("Name", names[i].text());
    group->setInt64("Color", colors[i]);
    // If the list does not take the group, the reference made here has to be given up.
    if (!attributes.appendAttributesToList(key, group)) group->release();
  }
}

// Groups that lack the name or the colour are skipped.
Entries restoreEntries(FAttributes& attributes, const char* key) {
  Entries out;
  attributes.resetList(key);
  while (FAttributes* group = attributes.nextAttributesFromList(key)) {
    CmStr name;
    int64_t color = 0;
    if (group->queryString("Name", name) && group->queryInt64("Color", color)) {
      out.names.emplace_back(name);
      out.colors.push_back(static_cast<uint32_t>(color));
    }
    // Released on every pass, also for a group that was skipped.
    group->release();
  }
  return out;
}

}  // namespace

UColorSet::UColorSet(const char* name) : setName(name ? name : "") {}

UColor& UColorSet::sharedColor() {
  static UColor color;
  return color;
}

// Returns the one shared colour, white for an index out of range. The next call overwrites it, so
// copy the result before asking for another: references from getColor(0) and getColor(1) are the
// same object. Writing to it does not change the set; setColor does.
UColor& UColorSet::getColor(int32_t index) const {
  UColor& color = sharedColor();
  if (inRange(index))
    color.setRgb(colors[static_cast<size_t>(index)]);
  else
    color.setNamed(UColor::kWhite);
  return color;
}

const char* UColorSet::getName(int32_t index) const {
  return inRange(index) ? names[static_cast<size_t>(index)].text() : kOutOfRangeName;
}

// The loop runs to the end, so the last of several equal names wins: for "a", "b", "a" the name
// "a" gives 2.
bool UColorSet::findName(const char* name, int32_t& outIndex) const {
  outIndex = -1;
  for (int32_t i = 0; i < getCount(); ++i)
    if (names[static_cast<size_t>(i)].compare(name) == 0) outIndex = i;
  return outIndex >= 0;
}

UColor& UColorSet::getColorByName(const char* name) const {
  int32_t index = -1;
  // A name that is not found leaves index at -1, which getColor answers with white.
  findName(name, index);
  return getColor(index);
}

// Gives the first match. Entries are compared as plain RGB colours with zero low bytes, so a
// palette-kind colour or one with fractional channels is never found.
int32_t UColorSet::indexOfColor(const UColor& color) const {
  for (int32_t i = 0; i < getCount(); ++i)
    if (UColor(colors[static_cast<size_t>(i)]).isEqual(color)) return i;
  return -1;
}

void UColorSet::setFixedSize(bool fixed) {
  setFlags = fixed ? (setFlags | kFixedSize) : (setFlags & ~kFixedSize);
}

// --- Notification --------------------------------------------------------------------------------

void UColorSet::notify() {
  if ((setFlags & kDeferred) || !(setFlags & kChangeFlags)) return;
  // Dependents may read the flags while they are told.
  changed(1);
  setFlags &= ~kChangeFlags;
}

// While deferral is on, the flag simply stays set until setDeferred(false) delivers it.
void UColorSet::markAndNotify(uint16_t flag) {
  setFlags |= flag;
  notify();
}

// Deferral is a single bit, not a count: one call with false ends it however often it was switched
// on. Code that defers for its own use must therefore remember the earlier state.
void UColorSet::setDeferred(bool deferred) {
  if (deferred) {
    setFlags |= kDeferred;
  } else if (setFlags & kDeferred) {
    // Has to be cleared before notify, which returns at once while the bit is set.
    setFlags &= ~kDeferred;
    notify();
  }
}

// --- Changes -------------------------------------------------------------------------------------

void UColorSet::setColor(int32_t index, const UColor& color) {
  if (!inRange(index)) return;
  // Only the packed RGB is kept, so the kind and the low byte of each channel are lost.
  colors[static_cast<size_t>(index)] = color.toRgb();
  markAndNotify(kEntryChanged);
}

void UColorSet::setColorByName(const char* name, const UColor& color) {
  int32_t index = -1;
  if (findName(name, index)) setColor(index, color);
}

void UColorSet::setEntryName(int32_t index, const char* name) {
  if (inRange(index)) names[static_cast<size_t>(index)] = name ? name : "";
  markAndNotify(kEntryChanged);
}

void UColorSet::setSetName(const char* name) {
  setName = name ? name : "";
  markAndNotify(kNameChanged);
}

void UColorSet::insert(const char* name, const UColor& color, int32_t index) {
  // An index out of range, such as -1, appends. Both vectors use the same position, so name and
  // colour stay paired.
  const size_t at = inRange(index) ? static_cast<size_t>(index) : colors.size();
  names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), CmCharString(name ? name : ""));
  colors.insert(colors.begin() + static_cast<std::ptrdiff_t>(at), color.toRgb());
  markAndNotify(kEntriesAddedOrRemoved);
}

void UColorSet::removeAt(int32_t index) {
  if (!inRange(index)) return;
  names.erase(names.begin() + index);
  colors.erase(colors.begin() + index);
  markAndNotify(kEntriesAddedOrRemoved);
}

void UColorSet::removeAll() {
  // Without deferral each removal would notify; this way a set of ten entries reports once.
  const bool wasDeferred = (setFlags & kDeferred) != 0;
  setDeferred(true);
  while (getCount() > 0) removeAt(0);
  // If the caller was already deferring, the pending flags are left for the caller to deliver.
  if (!wasDeferred) setDeferred(false);
}

void UColorSet::storeAsDefaults() {
  defaultNames = names;
  defaultColors = colors;
}

void UColorSet::restoreDefaults() {
  const bool wasDeferred = (setFlags & kDeferred) != 0;
  setDeferred(true);
  // With equal counts the entries are overwritten in place, so dependents need not treat the set
  // as rebuilt.
  if (colors.size() == defaultColors.size()) {
    for (int32_t i = 0; i < getCount(); ++i) {
      setColor(i, UColor(defaultColors[static_cast<size_t>(i)]));
      setEntryName(i, defaultNames[static_cast<size_t>(i)].text());
    }
    setFlags &= ~kEntriesAddedOrRemoved;
  } else {
    // Deferral is already on, so removeAll leaves it on and the removals and insertions end in one
    // notification.
    removeAll();
    // Index -1 appends, which keeps the order of the defaults.
    for (size_t i = 0; i < defaultColors.size(); ++i) insert(defaultNames[i].text(), UColor(defaultColors[i]), -1);
    setFlags |= kEntriesAddedOrRemoved;
  }
  if (!wasDeferred) setDeferred(false);
}

// component picks the slot in hls: 1 is lightness and 2 saturation, as the four callers below use
// it. Each entry notifies by itself unless the caller has switched deferral on.
void UColorSet::adjustHls(int32_t component, int32_t amount) {
  for (int32_t i = 0; i < getCount(); ++i) {
    UColor color(colors[static_cast<size_t>(i)]);
    int32_t hls[3] = {0, 0, 0};
    color.getHls(hls[0], hls[1], hls[2]);
    // Clamped because setHls expects 0-255: lightness 240 raised by 30 becomes 255. A grey has hue
    // 0, so raising its saturation tints it red.
    hls[component] = std::clamp(hls[component] + amount, 0, 255);
    color.setHls(hls[0], hls[1], hls[2]);
    colors[static_cast<size_t>(i)] = color.toRgb();
    markAndNotify(kEntryChanged);
  }
}

void UColorSet::lighten(int32_t amount) { adjustHls(1, amount); }
void UColorSet::darken(int32_t amount) { adjustHls(1, -amount); }
void UColorSet::saturate(int32_t amount) { adjustHls(2, amount); }
void UColorSet::desaturate(int32_t amount) { adjustHls(2, -amount); }

// --- Stored forms ----------------------------------------------------------------------------------

bool UColorSet::storeToArchive(FBinaryArchive& archive) const {
  // Written as name, entries, defaults and fixed-size flag; loadFromArchive depends on this order.
  FStream* s = archive.getStream();
  return s && setName.writeToArchive(archive) && writeEntries(*s, archive, names, colors) &&
         writeEntries(*s, archive, defaultNames, defaultColors) && s->writeBool(isFixedSize()) &&
         archive.getError() == 0;
}

bool UColorSet::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  CmCharString name;
  Entries entries, defaults;
  bool fixed = false;
  // Everything goes into locals first, so a stream that fails partway leaves the set as it was.
  if (!s || !name.readFromArchive(archive) || !readEntries(*s, archive, entries) || !readEntries(*s, archive, defaults) ||
      !s->readBool(fixed))
    return false;
  setName = name;
  names = std::move(entries.names);
  colors = std::move(entries.colors);
  defaultNames = std::move(defaults.names);
  defaultColors = std::move(defaults.colors);
  setFixedSize(fixed);
  return archive.getError() == 0;
}

bool UColorSet::storeAttributes(FAttributes& attributes) const {
  attributes.setString("SetName", setName.text());
  storeEntries(attributes, "Set", names, colors);
  storeEntries(attributes, "DefSet", defaultNames, defaultColors);
  // Written only when set; loadAttributes starts from 0, so an absent key reads as not fixed.
  if (isFixedSize()) attributes.setInt64("FixedSize", 1);
  return true;
}

bool UColorSet::loadAttributes(FAttributes& attributes) {
  CmStr name;
  // An absent name keeps the current one, whereas the two lists below are replaced even when
  // nothing was stored for them.
  if (attributes.queryString("SetName", name)) setName = name;
  Entries entries = restoreEntries(attributes, "Set");
  Entries defaults = restoreEntries(attributes, "DefSet");
  names = std::move(entries.names);
  colors = std::move(entries.colors);
  defaultNames = std::move(defaults.names);
  defaultColors = std::move(defaults.colors);
  int64_t fixed = 0;
  attributes.queryInt64("FixedSize", fixed);
  setFixedSize(fixed > 0);
  return true;
}
