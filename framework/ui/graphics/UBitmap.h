// UBitmap: the framework's raster image: a size, a platform bitmap made on first use, an optional
// transparent colour with the monochrome mask built from it, and the one `draw` through which
// every view puts a bitmap on a device. The other kinds override a few of its operations.
// Every change ends with changed(1) to the dependents. Also here: the free helpers that tile or
// fit a bitmap into a rectangle, and the bitmap collection. User-interface thread only.
//
// Draw modes (16 bits, passed unchanged from views through the device): 3 keyed (the bitmap's
// transparent colour, else the default scheme's), 4 normal (keyed only when the bitmap has a
// transparent colour or a mask), 5 disabled (greyed, translucent), 8 disabled and keyed; any
// other value as 4. A bitmap without pixels draws as a frame in named colour 0.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/URect.h"
#include "platform/ui/GdiConstants.h"

class UPhysicalDrawDevice;
class UDrawDevice;

class UBitmap : public CmObject {
  CM_DECLARE_CLASS_NAME(UBitmap, CmObject)

 public:
  enum Mode : int16_t { kModeKeyed = 3, kModeNormal = 4, kModeDisabled = 5, kModeBlendFallback = 6, kModeDisabledKeyed = 8 };

  UBitmap() = default;
  UBitmap(int32_t width, int32_t height) : size{width, height} {}
  explicit UBitmap(const UPointCoords& size) : size(size) {}
  // Adopts the handle; the size is read from it.
  explicit UBitmap(plat::ui::Hbitmap adopted);
  // A new handle of the source's size with the source's pixels, and its transparent colour.
  UBitmap(const UBitmap& other);
  UBitmap& operator=(const UBitmap&) = delete;
  ~UBitmap() override;

  virtual bool isValid() const { return true; }
  // Made on first use (createHandle).
  virtual plat::ui::Hbitmap getHandle();
  // (0, 0, width, height); empty when no handle can be had.
  virtual URectCoords& getBounds(URectCoords& out);
  virtual int32_t getWidth();
  virtual int32_t getHeight();
  virtual int32_t getDepth();
  virtual void makeMask(UBitmap& source, const UColor& color);
  virtual void setTransparentColor(const UColor& color);
  virtual void clearTransparentColor();
  virtual bool hasTransparentColor() const { return transparentColor != nullptr; }
  virtual UColor* getTransparentColor() const { return transparentColor; }
  virtual bool createHandle();
  virtual bool copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination);
  virtual bool copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination);
  virtual void fill(const UColor& color);
  // A new bitmap with a copy of that part, or null.
  virtual UBitmap* createSubBitmap(const URectCoords& rect);
  virtual bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                    int16_t mode);
  virtual bool scaleTo(const UPointCoords& newSize);

  // The source part blended over the device at a constant alpha (0 draws nothing and succeeds);
  // 32-bit handles add their own alpha. Without the platform blend the device's software blend
  // runs; the fallback mode is passed on to it.
  bool alphaBlend(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                  int32_t alpha, int16_t fallbackMode);
  // The greyed rendition of modes 5 and 8.
  bool drawDisabled(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
                    bool keyed);
  // The handle as it is, without making one.
  plat::ui::Hbitmap peekHandle() const { return handle; }
  const UPointCoords& getRecordedSize() const { return size; }
  bool isModified() const { return modified; }
  // Sets `modified` and tells the dependents (code 1).
  void sendChange();
  // The colour's own red, green and blue as a colour reference: keys and pixel values compare
  // channels, which a named colour's palette reference does not carry.
  static uint32_t pixelRef(const UColor& color);

  // A monochrome mask of `bitmap`: 1 where its pixels equal the colour.
  static plat::ui::Hbitmap buildMask(plat::ui::Hdc reference, plat::ui::Hbitmap bitmap, uint32_t colorRef);
  // Colour pixels of `bitmap` over the device where the mask is 0, at the given origins, `size`
  // pixels ((0, 0): the bitmap's full size), unstretched.
  static void maskedCopy(plat::ui::Hdc device, plat::ui::Hbitmap bitmap, plat::ui::Hbitmap mask,
                         const UPointCoords& destination, const UPointCoords& source, UPointCoords size);

 protected:
  // Deletes the mask and the handle, releases the colour and tells the dependents.
  void releaseHandles();
  // The key colour of modes 3 and 8 when the bitmap has none: the default scheme's.
  static UColor defaultKeyColor();
  bool blit(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination, int16_t mode);

  UPointCoords size;
  UColor* transparentColor = nullptr;
  plat::ui::Hbitmap handle;
  plat::ui::Hbitmap mask;
  bool modified = true;
};

// --- Drawing helpers; `update` is the part that needs repainting -----------------------------------
void drawBitmapTiled(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target, const URectCoords& update);
void drawBitmapTiledVertically(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target,
                               const URectCoords& update);
void drawBitmapTiledBoth(UDrawDevice& device, UBitmap* bitmap, const URectCoords& target, const URectCoords& update);
// Scaled into the rectangle keeping its aspect (mode 4) when forced or larger than it, else
// centred unscaled (mode 3).
void drawBitmapFitted(UDrawDevice& device, UBitmap* bitmap, const URectCoords& rect, bool forceScale);
// Nine parts: corners unscaled, edges and (margin variant) the centre tiled, all keyed.
void drawBitmapTiledMargin(UDrawDevice& device, const URectCoords& destination, UBitmap* bitmap,
                           const URectCoords& margins);
void drawBitmapTiledBorder(UDrawDevice& device, const URectCoords& destination, UBitmap* bitmap,
                           const URectCoords& margins);

// Several bitmaps under one selection; the collection holds one reference per bitmap.
class UBitmapCollection : public CmObject {
  CM_DECLARE_CLASS_NAME(UBitmapCollection, CmObject)

 public:
  UBitmapCollection();
  // Takes over the caller's reference and selects it.
  explicit UBitmapCollection(UBitmap* bitmap);
  // `count` resource bitmaps of the module (null: this one) with consecutive ids from `firstId`;
  // the first is selected.
  UBitmapCollection(int32_t firstId, int32_t count, uintptr_t module);
  // One resource bitmap per id of the list, which ends at a zero id; the first is selected.
  UBitmapCollection(const int32_t* ids, uintptr_t module);
  UBitmapCollection(const UBitmapCollection& other);
  UBitmapCollection& operator=(const UBitmapCollection&) = delete;
  ~UBitmapCollection() override;

  virtual bool isValid() const { return true; }
  // A new resource bitmap of the module for the id, loaded when first drawn.
  virtual bool addResource(int32_t id, uintptr_t module);
  // Takes over the caller's reference.
  virtual bool add(UBitmap* bitmap);
  // Out of range leaves no current bitmap.
  virtual bool select(int32_t index);
  virtual int32_t count() const;
  virtual UBitmap* at(int32_t index) const;
  virtual UBitmap* getCurrent() const { return current; }

 private:
  std::vector<UBitmap*> bitmaps;
  UBitmap* current = nullptr;
};

// A collection the skin description hands out by name, resolved again at every skin load; it
// answers "absent" (nothing, 0, null) until a description has the name. The name is not copied:
// its creator keeps it alive.
class USkinBitmapCollection : public UBitmapCollection, public IDescriptionListener {
  CM_DECLARE_CLASS_NAME(USkinBitmapCollection, UBitmapCollection)

 public:
  explicit USkinBitmapCollection(const char* name);
  USkinBitmapCollection(const USkinBitmapCollection& other);
  USkinBitmapCollection& operator=(const USkinBitmapCollection&) = delete;
  ~USkinBitmapCollection() override;

  bool isValid() const override { return resolved != nullptr; }
  bool addResource(int32_t id, uintptr_t module) override;
  bool add(UBitmap* bitmap) override;
  bool select(int32_t index) override;
  int32_t count() const override;
  UBitmap* at(int32_t index) const override;
  UBitmap* getCurrent() const override;

  void descriptionChanged() override;

 private:
  UBitmapCollection* resolved = nullptr;
  const char* name;
};
