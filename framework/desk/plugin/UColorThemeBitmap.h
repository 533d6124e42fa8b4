// UColorThemeBitmap: a bitmap that shows a 32-bit source recoloured from one item of the current
// colour theme, and follows the theme for its whole life. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/desk/plugin/UColorThemeManager.h"

class UDIBitmap;

class UColorThemeBitmap : public UDelegatedBitmap, public IColorThemeListener {
  CM_DECLARE_CLASS_NAME(UColorThemeBitmap, UDelegatedBitmap)

 public:
  // Holds a reference to the source when it is a 32-bit DIB; any other source is copied into
  // one (opaque when it had no alpha). Listens to the manager and recolours itself from the
  // current theme's item of that id (made black when missing).
  UColorThemeBitmap(UBitmap& source, const char* themeItemId);
  // Shares the source and the recoloured pixels, and listens too.
  UColorThemeBitmap(const UColorThemeBitmap& other);
  UColorThemeBitmap& operator=(const UColorThemeBitmap&) = delete;
  ~UColorThemeBitmap() override;

  UDIBitmap& getSource() const { return *source; }
  const char* getThemeItemId() const { return themeItemId.text(); }

  // Items of another id leave the bitmap alone; a null item means the theme's item of this id.
  void themeChanged(UColorTheme* theme, UColorThemeItem* item) override;
  // Every pixel: grey = (R + G + B) ÷ 765, each colour channel the item's channel × grey as a
  // byte, alpha as the source's; then the change is announced.
  void recolor(const UColorThemeItem& item);

  // The same rule over two 32-bit DIBs of one size (blue, green, red, alpha bytes). It works on
  // the stored bytes, so a premultiplied source gives a premultiplied result.
  static void recolorPixels(const UDIBitmap& from, UDIBitmap& to, float red, float green, float blue);

 private:
  // Takes over the reference to the 32-bit source.
  UColorThemeBitmap(UDIBitmap* adopted, const char* themeItemId);

  UDIBitmap* source;  // counted
  CmCharString themeItemId;
};
