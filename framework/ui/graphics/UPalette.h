// Palettes: the abstract palette protocol and its three kinds, the shared use-counted palette of
// the drawing layer (UPalette), the fixed colour table of a device-independent bitmap
// (UDibPalette) and direct colour (URgbPalette). Colour values are 0x00RRGGBB.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "platform/ui/GdiConstants.h"

class UColor;

class UAbstractPalette : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UAbstractPalette, CmObject)

 public:
  // The dependents' update stays reachable beside the palette's own.
  using CmObject::update;
  // Brings the drawing layer's palette object up to date with the colours.
  virtual void update() = 0;
  // The drawing layer's palette object, or null.
  virtual plat::ui::Hpalette getHandle() = 0;
  virtual uint32_t getCount() const = 0;
  virtual uint32_t getUsedCount() const = 0;
  // Sets the colour from the entry; false for an index out of range (the colour untouched).
  virtual bool getColor(int32_t index, UColor& out) const = 0;
  virtual uint32_t getEntry(uint32_t index) const = 0;
  // The first index holding exactly the value, or -1.
  virtual int32_t findColor(uint32_t value) const = 0;
  virtual int32_t allocateColor(uint32_t value) = 0;
  virtual int32_t releaseColor(uint32_t value) = 0;
  virtual int32_t setColor(uint32_t value, int32_t index) = 0;
  virtual void setEntry(uint32_t value, int32_t index, int32_t useCount) = 0;
  virtual int32_t getUseCount(int32_t index) const = 0;
  virtual int32_t addUse(int32_t index) = 0;
  virtual int32_t releaseUse(int32_t index) = 0;
};

// Colours are allocated and released by use count. Indexes out of range (not below the count,
// compared unsigned) are answered with 0 or -1 and change nothing.
class UPalette : public UAbstractPalette {
  CM_DECLARE_CLASS_NAME(UPalette, UAbstractPalette)

 public:
  static constexpr uint32_t kMaxCount = 256;
  static constexpr uint32_t kNoColor = 0xFFFFFFFF;
  // Allocation takes free entries only between the system's fixed colours at both ends.
  static constexpr int32_t kFirstFree = 10;
  static constexpr int32_t kLastFree = 245;

  // A count above 256 is cut to 256. Creates the palette object at once.
  explicit UPalette(uint32_t count = kMaxCount);
  // Its own copies of the colours and counts, dirty and without a palette object.
  UPalette(const UPalette& other);
  UPalette& operator=(const UPalette&) = delete;
  ~UPalette() override;

  void update() override;
  plat::ui::Hpalette getHandle() override;
  uint32_t getCount() const override { return count; }
  uint32_t getUsedCount() const override;
  bool getColor(int32_t index, UColor& out) const override;
  uint32_t getEntry(uint32_t index) const override { return index < count ? colors[index] : 0; }
  int32_t findColor(uint32_t value) const override;
  int32_t allocateColor(uint32_t value) override;
  int32_t releaseColor(uint32_t value) override { return releaseUse(findColor(value)); }
  int32_t setColor(uint32_t value, int32_t index) override;
  void setEntry(uint32_t value, int32_t index, int32_t useCount) override;
  int32_t getUseCount(int32_t index) const override { return inRange(index) ? useCounts[index] : 0; }
  int32_t addUse(int32_t index) override { return inRange(index) ? ++useCounts[index] : 0; }
  int32_t releaseUse(int32_t index) override;

  // The entry in use whose colour lies nearest (sum of the channel differences; the lower index
  // wins a tie), or -1 when no entry is in use.
  int32_t findNearestInUse(uint32_t value) const;
  bool isDirty() const { return dirty; }

 private:
  bool inRange(int32_t index) const { return static_cast<uint32_t>(index) < count; }
  void store(uint32_t value, int32_t index);

  std::vector<uint32_t> colors;
  std::vector<int32_t> useCounts;
  uint32_t count;
  bool dirty = true;
  plat::ui::Hpalette handle;
};

// A bitmap's or file's colour table: fixed entries, nothing allocated.
class UDibPalette : public UAbstractPalette {
  CM_DECLARE_CLASS_NAME(UDibPalette, UAbstractPalette)

 public:
  // A count of 0 or less gives an empty table.
  explicit UDibPalette(int32_t count);
  UDibPalette(const UDibPalette& other) = default;

  // Stores the value when the index is below the count; answers the index.
  int32_t setEntryValue(uint32_t index, uint32_t value);

  void update() override {}
  plat::ui::Hpalette getHandle() override { return {}; }
  uint32_t getCount() const override { return static_cast<uint32_t>(entries.size()); }
  uint32_t getUsedCount() const override { return getCount(); }
  bool getColor(int32_t index, UColor& out) const override;
  uint32_t getEntry(uint32_t index) const override { return index < entries.size() ? entries[index] : 0; }
  int32_t findColor(uint32_t value) const override;
  int32_t allocateColor(uint32_t) override { return -1; }
  int32_t releaseColor(uint32_t) override { return -1; }
  int32_t setColor(uint32_t, int32_t) override { return 0; }
  void setEntry(uint32_t, int32_t, int32_t) override {}
  int32_t getUseCount(int32_t) const override { return 0; }
  int32_t addUse(int32_t) override { return 0; }
  int32_t releaseUse(int32_t) override { return 0; }

 private:
  std::vector<uint32_t> entries;
};

// Direct colour: every 24-bit colour value is its own index.
class URgbPalette : public UAbstractPalette {
  CM_DECLARE_CLASS_NAME(URgbPalette, UAbstractPalette)

 public:
  static constexpr uint32_t kColorCount = 0x1000000;

  URgbPalette() = default;
  URgbPalette(const URgbPalette& other) = default;

  void update() override {}
  plat::ui::Hpalette getHandle() override { return handle; }
  uint32_t getCount() const override { return kColorCount; }
  uint32_t getUsedCount() const override { return kColorCount; }
  bool getColor(int32_t index, UColor& out) const override;
  uint32_t getEntry(uint32_t index) const override { return index; }
  int32_t findColor(uint32_t value) const override { return static_cast<int32_t>(value); }
  int32_t allocateColor(uint32_t value) override { return static_cast<int32_t>(value); }
  int32_t releaseColor(uint32_t) override { return 1; }
  int32_t setColor(uint32_t, int32_t) override { return 0; }
  void setEntry(uint32_t, int32_t, int32_t) override {}
  int32_t getUseCount(int32_t) const override { return 1; }
  int32_t addUse(int32_t) override { return 1; }
  int32_t releaseUse(int32_t) override { return 1; }

 private:
  plat::ui::Hpalette handle;  // nothing sets it
};
