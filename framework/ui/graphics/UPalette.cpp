// The three palette kinds: use counts and allocation of the shared palette and its palette
// object, the fixed tables, direct colour.
#include "framework/ui/graphics/UPalette.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/ui/graphics/UColor.h"
#include "platform/ui/Gdi.h"

namespace {

// Adds the absolute differences of the low three bytes and ignores the top byte, so the result
// runs from 0 to 765. For 0x102030 and 0x112233 it is 3 + 2 + 1 = 6.
int32_t channelDistance(uint32_t a, uint32_t b) {
  int32_t sum = 0;
  for (int32_t shift = 0; shift <= 16; shift += 8)
    sum += std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
  return sum;
}

// A linear search from the front: when a colour occurs twice, the lower index is the answer.
int32_t firstIndexOf(const std::vector<uint32_t>& values, uint32_t value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? -1 : static_cast<int32_t>(it - values.begin());
}

// Entries stay between the fixed system colours when the system remaps its own palette.
uint8_t entryFlags(uint32_t index) {
  return index >= UPalette::kFirstFree && index <= UPalette::kLastFree ? plat::ui::PC_NOCOLLAPSE : 0;
}

// Leaves peFlags alone, which update() relies on when it rewrites entries it has just read back
// from the palette object.
void setEntryColor(plat::ui::PaletteEntry& entry, uint32_t value) {
  entry.peRed = static_cast<uint8_t>(value >> 16);
  entry.peGreen = static_cast<uint8_t>(value >> 8);
  entry.peBlue = static_cast<uint8_t>(value);
}

}  // namespace

// --- UPalette ----------------------------------------------------------------------------------

UPalette::UPalette(uint32_t count)
    : colors(std::min(count, kMaxCount), kNoColor), useCounts(colors.size(), 0), count(static_cast<uint32_t>(colors.size())) {
  // The palette starts dirty, so this call creates the palette object. useCounts and count take
  // their size from colors, which works only while colors is declared before them.
  update();
}

// The handle is deliberately left out: each destructor deletes its own, so a shared one would be
// deleted twice.
UPalette::UPalette(const UPalette& other)
    : UAbstractPalette(other), colors(other.colors), useCounts(other.useCounts), count(other.count) {}

UPalette::~UPalette() {
  if (handle) plat::ui::deleteObject(handle);
}

// Does nothing while the colours are unchanged. An existing palette object is rewritten in place,
// so its handle stays the same; with a count of 0 none is made and the handle stays null.
void UPalette::update() {
  if (!dirty) return;
  if (handle) {
    // The palette object keeps each entry's flags; only the colours change.
    std::vector<plat::ui::PaletteEntry> entries(count);
    plat::ui::getPaletteEntries(handle, 0, count, entries.data());
    for (uint32_t i = 0; i < count; ++i) setEntryColor(entries[i], colors[i]);
    plat::ui::setPaletteEntries(handle, 0, count, entries.data());
  } else if (count > 0) {
    // LogPalette already contains one entry, hence count - 1: 256 entries need the structure plus
    // 255 more. The test for count > 0 keeps this subtraction from wrapping.
    const size_t bytes = sizeof(plat::ui::LogPalette) + (count - 1) * sizeof(plat::ui::PaletteEntry);
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]());
    auto* logical = reinterpret_cast<plat::ui::LogPalette*>(block.get());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
      setEntryColor(logical->palPalEntry[i], colors[i]);
      logical->palPalEntry[i].peFlags = entryFlags(i);
    }
    handle = plat::ui::createPalette(logical);
  }
  dirty = false;
}

// Colour changes only mark the palette dirty; they reach the palette object together when the
// handle is asked for.
plat::ui::Hpalette UPalette::getHandle() {
  update();
  return handle;
}

uint32_t UPalette::getUsedCount() const {
  return static_cast<uint32_t>(std::count_if(useCounts.begin(), useCounts.end(), [](int32_t n) { return n != 0; }));
}

bool UPalette::getColor(int32_t index, UColor& out) const {
  if (!inRange(index)) return false;
  out.setRgb(colors[index]);
  return true;
}

int32_t UPalette::findColor(uint32_t value) const { return firstIndexOf(colors, value); }

// The index must already be checked by the caller. Storing the same colour again does not mark the
// palette dirty.
void UPalette::store(uint32_t value, int32_t index) {
  if (colors[index] == value) return;
  colors[index] = value;
  dirty = true;
}

// Counts one more use even when the colour is unchanged; setEntry() sets the count outright
// instead.
int32_t UPalette::setColor(uint32_t value, int32_t index) {
  if (inRange(index)) store(value, index);
  return addUse(index);
}

void UPalette::setEntry(uint32_t value, int32_t index, int32_t useCount) {
  if (!inRange(index)) return;
  store(value, index);
  useCounts[index] = useCount;
}

// The count stops at 0. The colour stays in the table after the last release, so findColor() still
// finds it until allocateColor() reuses the entry.
int32_t UPalette::releaseUse(int32_t index) {
  if (!inRange(index)) return 0;
  int32_t& uses = useCounts[index];
  if (uses > 0 && --uses == 0) dirty = true;
  return uses;
}

// Tries an exact match first, then the first unused entry, then the nearest colour in use. The
// match may lie anywhere in the table, also outside the range for free entries.
int32_t UPalette::allocateColor(uint32_t value) {
  const int32_t existing = findColor(value);
  if (existing >= 0) {
    addUse(existing);
    return existing;
  }
  // A small palette ends the search early: with a count of 16 only entries 10 to 15 are tried, and
  // with 10 or fewer none.
  const int32_t last = std::min(kLastFree, static_cast<int32_t>(count) - 1);
  for (int32_t i = kFirstFree; i <= last; ++i) {
    if (useCounts[i] == 0) {
      // Stores the colour and raises the use count from 0 to 1, which claims the entry.
      setColor(value, i);
      return i;
    }
  }
  // With no entry in use the search gives -1, which becomes index 0 here.
  return std::max(findNearestInUse(value), 0);
}

int32_t UPalette::findNearestInUse(uint32_t value) const {
  int32_t best = -1;
  int32_t bestDistance = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (useCounts[i] == 0) continue;
    const int32_t distance = channelDistance(colors[i], value);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

// --- UDibPalette -------------------------------------------------------------------------------

UDibPalette::UDibPalette(int32_t count) : entries(static_cast<size_t>(std::max(count, 0)), 0) {}

int32_t UDibPalette::setEntryValue(uint32_t index, uint32_t value) {
  if (index < entries.size()) entries[index] = value;
  return static_cast<int32_t>(index);
}

bool UDibPalette::getColor(int32_t index, UColor& out) const {
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return false;
  out.setRgb(entries[static_cast<size_t>(index)]);
  return true;
}

int32_t UDibPalette::findColor(uint32_t value) const { return firstIndexOf(entries, value); }

// --- URgbPalette -------------------------------------------------------------------------------

bool URgbPalette::getColor(int32_t index, UColor& out) const {
  // The cast turns a negative index into a large number (-1 becomes 0xFFFFFFFF), so one comparison
  // rejects both ends.
  if (static_cast<uint32_t>(index) >= kColorCount) return false;
  out.setRgb(static_cast<uint32_t>(index));
  return true;
}
