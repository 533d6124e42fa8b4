/*
 * Wraps a counted reference to a bitmap collection and serves its bitmaps by index, with a null
 * collection acting as an empty set.
 */
#include "framework/ui/graphics/UScrollBarBitmaps.h"

#include "framework/ui/graphics/UBitmap.h"

UScrollBarBitmaps::UScrollBarBitmaps(UBitmapCollection* collection) : collection(collection) {
  if (collection) collection->addRef();
}

UScrollBarBitmaps::UScrollBarBitmaps(const UScrollBarBitmaps& other) : CmObject(other), collection(other.collection) {
  if (collection) collection->addRef();
}

UScrollBarBitmaps::~UScrollBarBitmaps() {
  if (collection) collection->release();
}

UBitmap* UScrollBarBitmaps::getPartBitmap(int32_t index) const {
  // With 12 bitmaps, indices 0 to 11 are served and 12 gives null, so callers must test the result
  // for parts that a smaller set lacks.
  if (!collection || index < 0 || index >= collection->count()) return nullptr;
  return collection->at(index);
}

int32_t UScrollBarBitmaps::getSize() const { return collection ? collection->count() : 0; }
