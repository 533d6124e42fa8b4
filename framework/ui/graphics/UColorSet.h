// UColorSet: a named, ordered list of named colours with a list of defaults it can be reset to;
// it stores itself in attribute trees and object archives and tells its dependents of every
// change (or of a deferred batch once). User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UColor;

class UColorSet : public CmObject {
 public:
  CM_DECLARE_CLASS(UColorSet, CmObject)

  enum Flags : uint16_t {
    kFixedSize = 0x01,  // stored with the set; its meaning belongs to the set's users
    kEntryChanged = 0x02,
    kEntriesAddedOrRemoved = 0x04,
    kNameChanged = 0x08,
    kDeferred = 0x10,
  };
  static constexpr const char* kOutOfRangeName = "Index out of range!";

  explicit UColorSet(const char* setName = nullptr);
  UColorSet(const UColorSet& other) = default;
  UColorSet& operator=(const UColorSet& other) = default;

  int32_t getCount() const { return static_cast<int32_t>(colors.size()); }
  // One process-wide colour object that the next call overwrites; named colour 1 (white) for an
  // index out of range.
  static UColor& sharedColor();
  UColor& getColor(int32_t index) const;
  const char* getName(int32_t index) const;
  // The last entry whose name matches (default text comparison); out -1 when none does.
  bool findName(const char* name, int32_t& outIndex) const;
  UColor& getColorByName(const char* name) const;
  // The first entry equal to the colour, or -1.
  int32_t indexOfColor(const UColor& color) const;
  const char* getSetName() const { return setName.text(); }
  bool isFixedSize() const { return (setFlags & kFixedSize) != 0; }
  void setFixedSize(bool fixed);
  uint16_t getFlags() const { return setFlags; }

  // Each change sets its flag and notifies (see setDeferred).
  void setColor(int32_t index, const UColor& color);
  void setColorByName(const char* name, const UColor& color);
  void setEntryName(int32_t index, const char* name);
  void setSetName(const char* name);
  // Appends for an index below 0 or not below the count; else inserts before it.
  void insert(const char* name, const UColor& color, int32_t index);
  // Out of range: nothing.
  void removeAt(int32_t index);
  void removeAll();
  // The entries become the defaults; no notification.
  void storeAsDefaults();
  void restoreDefaults();

  // Lightness or saturation of every entry moved by the amount (0-255), clamped to 0-255.
  void lighten(int32_t amount);
  void darken(int32_t amount);
  void saturate(int32_t amount);
  void desaturate(int32_t amount);

  // While deferred, changes only collect their flags; ending the deferral announces them once.
  void setDeferred(bool deferred);

  // Name, entries, defaults, fixed-size flag. Counts that are negative or larger than the bytes
  // left fail the read.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "SetName", "Set" and "DefSet" (lists of "Name"/"Color" groups), "FixedSize".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  void notify();
  void markAndNotify(uint16_t flag);
  void adjustHls(int32_t component, int32_t amount);
  bool inRange(int32_t index) const { return index >= 0 && index < getCount(); }

  std::vector<uint32_t> colors;
  std::vector<uint32_t> defaultColors;
  std::vector<CmCharString> names;
  std::vector<CmCharString> defaultNames;
  CmCharString setName;
  uint16_t setFlags = 0;
};
