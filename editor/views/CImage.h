// CImage: one bitmap of the instrument's views, held by reference; the skin's bitmaps by name or
// by number, else the module's own.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class CPaintContext;
class UBitmap;

class CImage : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(CImage, CmObject)
  CmObject* clone() const override { return new CImage(bitmap); }

  // Takes its own reference on the bitmap (none for null).
  explicit CImage(UBitmap* bitmap = nullptr);
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;
  ~CImage() override;

  // The current skin's bitmap named by the id's decimal text, else the module's resource of that
  // id; always a new image, whose bitmap may be unusable.
  static CImage* createFromId(int32_t id);
  // The current skin's bitmap of that name; null without a skin or such a bitmap.
  static CImage* createFromName(const char* name);

  UBitmap* getBitmap() const { return bitmap; }
  void setBitmap(UBitmap* newBitmap);
  // 0 without a bitmap.
  int32_t getWidth() const;
  int32_t getHeight() const;

  // The part of the destination's size at the offset (or at 0, 0), drawn plainly (mode 4).
  // Nothing without a bitmap.
  void draw(CPaintContext& context, const URectCoords& destination, const UPointCoords* offset = nullptr) const;

 private:
  UBitmap* bitmap = nullptr;
};
