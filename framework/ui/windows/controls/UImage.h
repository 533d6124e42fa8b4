// UImage: a view that shows one of its bitmaps and reports presses, releases and moves to a
// listener. Its kinds differ only in how they lay the bitmap over their bounds (stretched,
// tiled, in nine parts) or where it comes from (a film strip's animation, a file the user
// dropped: UAnimatedImage.h, UCustomImage.h). `UImage::create` makes the kind a skin element's
// type names. None of them is bound to a value. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/views/tree/UView.h"

class UImage : public UView {
  CM_DECLARE_CLASS_NAME(UImage, UView)

 public:
  // The skin element's type, by its low byte.
  enum Type : int32_t {
    kScaled = 1, kRepeatedHorizontally = 2, kRepeatedVertically = 4, kRepeatedBoth = 6, kAnimated = 8,
    kCustom = 16, kCustomScaled = 17, kTiledMargin = 32, kTiledBorder = 64,
  };
  static constexpr int32_t kSkinMargin = 18;
  static constexpr int16_t kDefaultDrawMode = 4;

  UImage() = default;
  // An empty frame width or height takes the bitmap's; the bitmap gets a reference.
  UImage(const URectCoords& frame, UBitmap* bitmap);
  // A resource bitmap of the module for each id from `firstId` on, the first shown.
  UImage(const URectCoords& frame, int32_t firstId, int32_t count, uintptr_t module);
  // Shares the bitmaps, with a reference of its own on each.
  UImage(const UImage& other);
  UImage& operator=(const UImage&) = delete;
  ~UImage() override;

  // The view a skin element of that type gets (see Type; anything else a plain UImage); null for
  // a custom image without a bitmap. One reference for the caller.
  static UImage* create(const URectCoords& frame, UBitmap* bitmap, int32_t type);

  // The image, then the views it carries (a skin template's background holds the template's
  // children).
  bool draw(const URectCoords& update) final;
  // The image alone; false when there was nothing to draw.
  virtual bool drawImage(const URectCoords& update);
  // With a listener each sends it "MouseDown", "MouseUp" or "MouseMove" ("Where": the local
  // point, "View": this image) before the view's own handling.
  bool mouseDown(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  // Only images with a listener follow the mouse.
  bool mouseEnter(const UPointCoords& where) override;

  // Replaces the shown bitmap (released) by this one, appended with a reference; null leaves none.
  void setBitmap(UBitmap* bitmap);
  // Appended with a reference; shown when none was.
  void addBitmap(UBitmap* bitmap);
  // The list's bitmap at the index; out of range shows none.
  void selectBitmap(int32_t index);
  UBitmap* getBitmap() const { return current; }
  int32_t countBitmaps() const { return static_cast<int32_t>(bitmaps.size()); }
  void setDrawMode(int16_t mode) { drawMode = mode; }
  int16_t getDrawMode() const { return drawMode; }
  // Not retained: it must outlive the image or be reset first.
  void setListener(CmObject* object) { listener = object; }
  CmObject* getListener() const { return listener; }

 protected:
  // The bitmap's whole area.
  URectCoords bitmapRect() const;
  // The shown bitmap at its own size at (0, 0), when that meets the update rectangle.
  bool drawPlain(const URectCoords& update);
  // "MouseDown" and its kin to the listener; true when there is one.
  bool tellListener(const char* id, const UPointCoords& where);

 private:
  void changeCurrent(UBitmap* bitmap);

  UBitmap* current = nullptr;
  std::vector<UBitmap*> bitmaps;
  CmObject* listener = nullptr;
  int16_t drawMode = kDefaultDrawMode;
};

// The whole bitmap stretched over the bounds; scaling bit 0x100 stretches smoothly.
class UScaledImage : public UImage {
  CM_DECLARE_CLASS_NAME(UScaledImage, UImage)

 public:
  static constexpr int32_t kSmooth = 0x100;

  UScaledImage(const URectCoords& frame, UBitmap* bitmap, int32_t scaling) : UImage(frame, bitmap), scaling(scaling) {}
  UScaledImage(const UScaledImage& other) = default;

  bool drawImage(const URectCoords& update) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  int32_t getScaling() const { return scaling; }

 private:
  int32_t scaling;
};

// The bitmap tiled over the bounds; the last tile is cut.
class URepeatedImage : public UImage {
  CM_DECLARE_CLASS_NAME(URepeatedImage, UImage)

 public:
  enum Direction : int32_t { kHorizontal = 2, kVertical = 4 };

  URepeatedImage(const URectCoords& frame, UBitmap* bitmap, int32_t direction)
      : UImage(frame, bitmap), direction(direction) {}
  URepeatedImage(const URepeatedImage& other) = default;

  bool drawImage(const URectCoords& update) override;
  int32_t getDirection() const { return direction; }

 private:
  int32_t direction;
};

// The two nine-part kinds share everything but the graphics' drawing that lays the parts.
using NinePartDraw = void (*)(UDrawDevice& device, const URectCoords& destination, UBitmap* bitmap,
                              const URectCoords& margins);

template <NinePartDraw Lay>
class UNinePartImage : public UImage {
 public:
  UNinePartImage(const URectCoords& frame, UBitmap* bitmap, const URectCoords& margins, int32_t type)
      : UImage(frame, bitmap), margins(margins), type(type) {}
  UNinePartImage(const UNinePartImage& other) = default;

  bool drawImage(const URectCoords& update) override;
  // The parts move with the bounds.
  void updateBounds() override {
    UImage::updateBounds();
    invalidateAll();
  }
  const URectCoords& getMargins() const { return margins; }
  int32_t getType() const { return type; }

 private:
  URectCoords margins;
  int32_t type;
};

class UTiledMarginImage : public UNinePartImage<&drawBitmapTiledMargin> {
  CM_DECLARE_CLASS_NAME(UTiledMarginImage, UImage)

 public:
  using UNinePartImage::UNinePartImage;
  UTiledMarginImage(const UTiledMarginImage& other) = default;
};

class UTiledBorderImage : public UNinePartImage<&drawBitmapTiledBorder> {
  CM_DECLARE_CLASS_NAME(UTiledBorderImage, UImage)

 public:
  using UNinePartImage::UNinePartImage;
  UTiledBorderImage(const UTiledBorderImage& other) = default;
};

extern template class UNinePartImage<&drawBitmapTiledMargin>;
extern template class UNinePartImage<&drawBitmapTiledBorder>;
