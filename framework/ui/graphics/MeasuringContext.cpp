// Stand-in until the offscreen devices subsystem is built.
// The measuring context: a memory context, its bitmap and the font last set on it.
#include "framework/ui/graphics/MeasuringContext.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "framework/ui/graphics/URect.h"
#include "platform/ui/Gdi.h"

namespace {
// Keeps the one context in a function-local static, made on the first call.
std::unique_ptr<MeasuringContext>& theContext() {
  static std::unique_ptr<MeasuringContext> context;
  return context;
}
}  // namespace

MeasuringContext* MeasuringContext::instance() {
  std::unique_ptr<MeasuringContext>& context = theContext();
  if (!context) {
    context.reset(new MeasuringContext);
    // A context that failed to open is dropped at once, so the next call tries again instead of
    // finding a half-made one.
    if (!context->open()) context.reset();
  }
  return context.get();
}

void MeasuringContext::release() { theContext().reset(); }

bool MeasuringContext::open() {
  dc = plat::ui::createCompatibleDC({});
  if (!dc) return false;
  bitmap = plat::ui::createCompatibleBitmap(dc, kWidth, kHeight);
  // The bitmap that was selected before is kept for the destructor. A missing bitmap does not fail
  // the open, only a missing context does.
  if (bitmap) initialBitmap = plat::ui::selectObject(dc, bitmap);
  return true;
}

MeasuringContext::~MeasuringContext() {
  // A GDI object must not be deleted while it is selected, so the initial font and bitmap go back
  // in first; the context itself goes last.
  if (createdFont) {
    plat::ui::selectObject(dc, initialFont);
    plat::ui::deleteObject(createdFont);
  }
  if (bitmap) {
    plat::ui::selectObject(dc, initialBitmap);
    plat::ui::deleteObject(bitmap);
  }
  plat::ui::deleteDC(dc);
}

void MeasuringContext::setFont(const UFont& font) {
  if (!font.hasFace()) return;
  plat::ui::LogFont wanted;
  font.toLogFont(wanted);
  // Compares the raw bytes of both records; a mismatch only costs making the font again.
  if (createdFont && std::memcmp(&wanted, &selected, sizeof(wanted)) == 0) return;
  const plat::ui::Hfont made = plat::ui::createFontIndirect(wanted);
  // On failure the old font and its record both stay, so measuring goes on with it.
  if (!made) return;
  const plat::ui::Hfont replaced = plat::ui::selectObject(dc, made);
  // Only the first replaced font is the context's own, kept for the destructor; later ones were
  // made here and can go once the new one is selected.
  if (createdFont)
    plat::ui::deleteObject(createdFont);
  else
    initialFont = replaced;
  createdFont = made;
  selected = wanted;
}

int32_t MeasuringContext::getTextWidth(const char* text) {
  if (!text) return 0;
  plat::ui::Size size;
  // A failed measurement answers 0, the same as a null text.
  return plat::ui::getTextExtentPoint32(dc, std::string_view(text), size) ? size.cx : 0;
}

void MeasuringContext::getTextExtent(const char* text, URect& out) {
  FontMetrics metrics;
  getFontMetrics(metrics);
  // The height comes from the font, not the text, so a null or empty text still gets a full line
  // height with width 0.
  out.setCoords(0, 0, getTextWidth(text), metrics.height);
}

void MeasuringContext::getFontMetrics(FontMetrics& out) {
  plat::ui::TextMetric tm;
  if (!plat::ui::getTextMetrics(dc, tm)) {
    out = FontMetrics{};
    return;
  }
  out = FontMetrics{tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmExternalLeading};
}
