/*
 * Wraps one reference-counted bitmap and draws a part of it. The factories look the bitmap up in
 * the skin's description, and each image holds its own reference from construction or setBitmap
 * until replacement or destruction.
 */
#include "editor/views/CImage.h"

#include <string>

#include "editor/views/CPaintContext.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"

namespace {

// Falls back to the shared wizard when none is active; without a description the result is null.
UBitmap* skinBitmap(const char* name) {
  UIWizard* wizard = UIWizard::getActive();
  if (!wizard) wizard = &UIWizard::instance();
  UIDescription* description = wizard ? wizard->getDescription() : nullptr;
  return description ? description->getBitmap(name, true) : nullptr;
}

}  // namespace

CImage::CImage(UBitmap* bitmap) : bitmap(bitmap) {
  if (bitmap) bitmap->addRef();
}

CImage::~CImage() {
  if (bitmap) bitmap->release();
}

void CImage::setBitmap(UBitmap* newBitmap) {
  if (newBitmap == bitmap) return;
  if (newBitmap) newBitmap->addRef();
  if (bitmap) bitmap->release();
  bitmap = newBitmap;
}

CImage* CImage::createFromId(int32_t id) {
  const std::string name = std::to_string(id);
  if (UBitmap* found = skinBitmap(name.c_str())) return new CImage(found);
  // The module's own bitmap of that number; it may be unusable when the module has none.
  auto* resource = new UBitmapResource(id, 0);
  auto* image = new CImage(resource);
  // The image took its own reference in the constructor, so the one from new is given up here.
  resource->release();
  return image;
}

CImage* CImage::createFromName(const char* name) {
  if (!name) return nullptr;
  UBitmap* found = skinBitmap(name);
  return found ? new CImage(found) : nullptr;
}

int32_t CImage::getWidth() const { return bitmap ? bitmap->getWidth() : 0; }

int32_t CImage::getHeight() const { return bitmap ? bitmap->getHeight() : 0; }

void CImage::draw(CPaintContext& context, const URectCoords& destination, const UPointCoords* offset) const {
  if (!bitmap) return;
  const UPointCoords from = offset ? *offset : UPointCoords{};
  URectCoords source;
  // Source and destination have equal size, so nothing is scaled: a 20 by 10 destination with
  // offset (0, 30) takes the 20 by 10 area starting at (0, 30).
  source.setOriginAndSize(from, destination.width(), destination.height());
  context.drawBitmap(bitmap, source, destination);
}
