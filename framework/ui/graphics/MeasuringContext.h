// Stand-in until the offscreen devices subsystem is built.
// MeasuringContext: the process-wide device that measures text without a view, so far a memory
// context of the drawing layer on a 500 × 100 bitmap that only takes a font and measures.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UFont.h"
#include "platform/ui/GdiConstants.h"

class URect;

class MeasuringContext {
 public:
  static constexpr int32_t kWidth = 500;
  static constexpr int32_t kHeight = 100;

  // Made on first use; null while the drawing layer cannot make a memory context.
  static MeasuringContext* instance();
  // Frees the context and what it selected; the next use makes a new one. The drawing layer's
  // owner calls it before the layer ends.
  static void release();

  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  ~MeasuringContext();

  // A font without a face keeps the font the context has.
  void setFont(const UFont& font);
  int32_t getTextWidth(const char* text);
  void getTextExtent(const char* text, URect& out);
  void getFontMetrics(FontMetrics& out);

 private:
  MeasuringContext() = default;
  bool open();

  plat::ui::Hdc dc;
  plat::ui::Hbitmap bitmap;
  plat::ui::Hbitmap initialBitmap;
  plat::ui::Hfont createdFont;
  plat::ui::Hfont initialFont;
  plat::ui::LogFont selected{};
};
