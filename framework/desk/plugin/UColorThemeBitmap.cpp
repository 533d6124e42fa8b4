// UColorThemeBitmap: the 32-bit source, its recoloured delegate and the theme it follows.
#include "framework/desk/plugin/UColorThemeBitmap.h"

#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/desk/plugin/UColorTheme.h"

namespace {

// A counted 32-bit DIB with the source's pixels: the source itself when it is one.
UDIBitmap* thirtyTwoBitSource(UBitmap& bitmap) {
  auto* dib = dynamic_cast<UDIBitmap*>(&bitmap);
  // A DIB without pixels is not taken as it is, since recolorPixels needs pixel memory.
  if (dib && dib->getDepth() == 32 && dib->getPixels()) {
    // This reference matches the one the new copy below starts with, so on either path the caller
    // owns exactly one.
    dib->addRef();
    return dib;
  }
  auto* copy = new UDIBitmap(bitmap);
  // Pixels of a shallower source carry no alpha: they are opaque.
  if (bitmap.getDepth() < 32 && copy->getPixels()) copy->setAlphaAll(255);
  return copy;
}

CmRef<UDIBitmap> recoloredDelegate(const UDIBitmap& source) {
  UDIBitmap& from = const_cast<UDIBitmap&>(source);
  // Size and depth must match the source, because recolorPixels does nothing for a pair that
  // differs.
  return CmRef<UDIBitmap>(new UDIBitmap(UPointCoords{from.getWidth(), from.getHeight()}, 32, nullptr));
}

}  // namespace

UColorThemeBitmap::UColorThemeBitmap(UBitmap& bitmap, const char* itemId)
    : UColorThemeBitmap(thirtyTwoBitSource(bitmap), itemId) {}

UColorThemeBitmap::UColorThemeBitmap(UDIBitmap* adopted, const char* itemId)
    : UDelegatedBitmap(*recoloredDelegate(*adopted)), source(adopted), themeItemId(itemId ? itemId : "") {
  UColorThemeManager& manager = UColorThemeManager::instance();
  manager.addListener(this, 0);
  // With create true, getItem does not return null. An id new to the theme is added black, which
  // turns the bitmap's colours black until the item gets a colour.
  recolor(*manager.getCurrentTheme()->getItem(themeItemId.text(), true));
}

UColorThemeBitmap::UColorThemeBitmap(const UColorThemeBitmap& other)
    : UDelegatedBitmap(other), IColorThemeListener(other), source(other.source), themeItemId(other.themeItemId) {
  // The copy takes its own reference because each destructor releases one. It also registers under
  // its own address, but needs no recolouring, as it shares pixels that are already recoloured.
  source->addRef();
  UColorThemeManager::instance().addListener(this, 0);
}

UColorThemeBitmap::~UColorThemeBitmap() {
  // The manager keeps a plain pointer, so the bitmap unregisters before anything it uses is let
  // go.
  UColorThemeManager::instance().removeListener(this);
  source->release();
}

void UColorThemeBitmap::themeChanged(UColorTheme* theme, UColorThemeItem* item) {
  if (item && themeItemId.compare(item->getName()) != 0) return;
  // When both theme and item are null there is nothing to recolour from, and the call has no
  // effect.
  if (!item && theme) item = theme->getItem(themeItemId.text(), true);
  if (item) recolor(*item);
}

void UColorThemeBitmap::recolor(const UColorThemeItem& item) {
  auto* delegate = dynamic_cast<UDIBitmap*>(&getDelegate());
  if (!delegate) return;
  // The pixels are rewritten before the change is announced, so dependents that redraw see the new
  // colours.
  recolorPixels(*source, *delegate, item.getRed(), item.getGreen(), item.getBlue());
  changed(1);
}

void UColorThemeBitmap::recolorPixels(const UDIBitmap& from, UDIBitmap& to, float red, float green, float blue) {
  UDIBitmap& source = const_cast<UDIBitmap&>(from);
  const int32_t width = source.getWidth(), height = source.getHeight();
  if (!source.getPixels() || !to.getPixels() || source.getDepth() != 32 || to.getDepth() != 32 ||
      to.getWidth() != width || to.getHeight() != height)
    return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source.getRow(y);
    uint8_t* out = to.getRow(y);
    for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
      // 765 is 3 × 255, so grey runs from 0 to 1. Bytes 100, 150 and 133 sum to 383, a grey of
      // about 0.5007; an item with red 1, green 0.5 and blue 0 then gives 127, 63 and 0.
      const float grey = static_cast<float>(in[0] + in[1] + in[2]) / 765.0f;
      out[0] = UColorThemeItem::channelByte(blue * grey);
      out[1] = UColorThemeItem::channelByte(green * grey);
      out[2] = UColorThemeItem::channelByte(red * grey);
      out[3] = in[3];
    }
  }
}
