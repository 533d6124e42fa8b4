// The bitmap kinds that differ from UBitmap only in where their pixels come from or how they
// are laid out: a file, the loaded skin (by name), another bitmap reused under other behaviour
// (delegated, animated, nine-part), a fixed section of another bitmap and a film strip of
// equal frames. Views hold them as plain UBitmap references. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UResourceRef.h"
#include "framework/ui/graphics/UTransform2D.h"
#include "platform/ui/Cursors.h"

class FPath;
class UAnimation;

// A bitmap resource of a module, loaded at the first getHandle or draw and only then: a missing
// resource is not searched for again. On a display of 256 colours or fewer an 8-bit image is
// mapped onto the screen palette; otherwise, and for other depths, the image is decoded as it is.
class UBitmapResource : public UBitmap, public UResourceRef {
  CM_DECLARE_CLASS_NAME(UBitmapResource, UBitmap)

 public:
  // A null module stands for this module.
  UBitmapResource(int32_t id, uintptr_t module);
  UBitmapResource(const UBitmapResource& other);
  ~UBitmapResource() override;

  plat::ui::Hbitmap getHandle() override;
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;
  bool wasLoadAttempted() const { return loadAttempted; }

 private:
  // The palette path; null when the resource is not an 8-bit image or cannot be mapped.
  plat::ui::Hbitmap loadOnPalette();

  bool loadAttempted = false;
};

// An icon rendered once into a keyed bitmap (on green), but drawn through the icon itself so that
// its own transparency is exact; never stretched: a smaller destination cuts it. The system icons
// 0, 1 and 2 are the question, warning and information icons (UIconBitmap(2) for the last).
class UIconBitmap : public UBitmap {
  CM_DECLARE_CLASS_NAME(UIconBitmap, UBitmap)

 public:
  enum SystemIcon : int32_t { kQuestion = 0, kWarning = 1, kInformation = 2 };

  // A system icon at that size; an index above 2 loads nothing and keeps the size.
  UIconBitmap(const UPointCoords& size, int32_t systemIndex);
  // A system icon at its own size.
  explicit UIconBitmap(int32_t systemIndex);
  // Entry `index` of an icon file (a native file name), or with a null path this module's
  // `index`-th icon resource; at that size, or at the icon's own.
  UIconBitmap(const UPointCoords& size, const char* path, int32_t index);
  UIconBitmap(const char* path, int32_t index);
  // A copy of the icon, at its size.
  explicit UIconBitmap(plat::ui::Hicon icon);
  UIconBitmap(const UIconBitmap& other);
  ~UIconBitmap() override;

  // The icon's own copy; null when none was obtained.
  plat::ui::Hicon getIcon() const { return icon; }

  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;

 private:
  // Keeps a copy of the icon (null stays null), sizes the bitmap from it when asked, and renders.
  void adopt(plat::ui::Hicon found, bool sizeFromIcon);
  void render();

  plat::ui::Hicon icon;
};

// Loaded at once through the image handler registry; a file that cannot be read leaves the
// bitmap without pixels for good.
class UBitmapFile : public UBitmap {
  CM_DECLARE_CLASS_NAME(UBitmapFile, UBitmap)

 public:
  explicit UBitmapFile(FPath& path);
  UBitmapFile(const UBitmapFile& other) = default;

  // Stored handle only: nothing is made for a file that did not load.
  plat::ui::Hbitmap getHandle() override { return handle; }
  bool createHandle() override { return static_cast<bool>(handle); }

 private:
  bool load(FPath& path);
};

// Every query goes to the delegate; its own size carries no meaning.
class UDelegatedBitmap : public UBitmap {
  CM_DECLARE_CLASS_NAME(UDelegatedBitmap, UBitmap)

 public:
  // Takes a reference of its own; the delegate is never null.
  explicit UDelegatedBitmap(UBitmap& delegate);
  UDelegatedBitmap(const UDelegatedBitmap& other);
  ~UDelegatedBitmap() override;

  UBitmap& getDelegate() const { return *delegate; }

  plat::ui::Hbitmap getHandle() override { return delegate->getHandle(); }
  URectCoords& getBounds(URectCoords& out) override { return delegate->getBounds(out); }
  int32_t getWidth() override { return delegate->getWidth(); }
  int32_t getHeight() override { return delegate->getHeight(); }
  int32_t getDepth() override { return delegate->getDepth(); }
  void setTransparentColor(const UColor& color) override { delegate->setTransparentColor(color); }
  void clearTransparentColor() override { delegate->clearTransparentColor(); }
  bool hasTransparentColor() const override { return delegate->hasTransparentColor(); }
  UColor* getTransparentColor() const override { return delegate->getTransparentColor(); }
  bool createHandle() override { return true; }
  bool copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) override {
    return delegate->copyFromDevice(device, source, destination);
  }
  bool copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) override {
    return delegate->copyFromBitmap(source, sourceRect, destination);
  }
  UBitmap* createSubBitmap(const URectCoords& rect) override { return delegate->createSubBitmap(rect); }
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override {
    return delegate->draw(device, source, destination, mode);
  }
  bool scaleTo(const UPointCoords&) override { return false; }

 private:
  UBitmap* delegate;
};

// A delegated bitmap whose animation draws first. Its kind test leaves out "UDelegatedBitmap"
// on purpose: views that unwrap delegated bitmaps must not unwrap an animated one.
class UAnimatedBitmap : public UDelegatedBitmap {
 public:
  bool isClass(const char* className) const override { return cm::nameEquals(className, "UAnimatedBitmap"); }
  const char* getClassName() const override { return "UAnimatedBitmap"; }
  bool isKindOf(const char* className) const override {
    return cm::nameEquals(className, "UAnimatedBitmap") || UBitmap::isKindOf(className);
  }
  CmObject* clone() const override { return cm::cloneOf(this); }

  explicit UAnimatedBitmap(UBitmap& delegate) : UDelegatedBitmap(delegate) {}
  UAnimatedBitmap(const UAnimatedBitmap& other);
  ~UAnimatedBitmap() override;

  // Takes a reference to the new one and releases the old one; null removes it.
  void setAnimation(UAnimation* animation);
  UAnimation* getAnimation() const { return animation; }

  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;

 private:
  UAnimation* animation = nullptr;
};

// A nine-part stretchable layout of the delegate: the inner rectangle splits it into corners,
// edges and centre. Style bit 0 ("hrepeat") tiles the left and right edges and the centre top to
// bottom; bit 1 ("vrepeat") tiles the top and bottom edges and the centre left to right. The
// names read the other way round from what they do; skins depend on it.
class UDynamicBitmap : public UDelegatedBitmap {
  CM_DECLARE_CLASS_NAME(UDynamicBitmap, UDelegatedBitmap)

 public:
  enum Style : uint32_t { kHRepeat = 1, kVRepeat = 2 };

  // The inner rectangle is in the delegate's pixels.
  UDynamicBitmap(UBitmap& delegate, uint32_t style, const URectCoords& inner);
  UDynamicBitmap(const UDynamicBitmap& other) = default;

  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;

  uint32_t getStyle() const { return style; }

 private:
  uint32_t style;
  URectCoords inner;
  bool hRepeat;
  bool vRepeat;
};

// One fixed rectangle of another bitmap, sharing its pixels and its transparent colour.
class UBitmapSection : public UDelegatedBitmap {
  CM_DECLARE_CLASS_NAME(UBitmapSection, UDelegatedBitmap)

 public:
  UBitmapSection(UBitmap& delegate, const URectCoords& section);
  UBitmapSection(const UBitmapSection& other) = default;

  bool isValid() const override { return true; }
  URectCoords& getBounds(URectCoords& out) override;
  int32_t getWidth() override { return section.width(); }
  int32_t getHeight() override { return section.height(); }
  bool copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  bool copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) override;
  UBitmap* createSubBitmap(const URectCoords& rect) override;
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;

  const URectCoords& getSection() const { return section; }

 private:
  URectCoords moved(const URectCoords& rect) const;

  URectCoords section;
};

// A row or column of equal frames of one image, one of them current. Pixels left over by the
// division belong to no frame. Indexes are not range-checked: a frame outside the image shows
// nothing, since the transfer is clipped to the image.
class UFilmStrip : public UBitmap {
  CM_DECLARE_CLASS_NAME(UFilmStrip, UBitmap)

 public:
  static constexpr int32_t kDefaultInterval = 100;

  // A frame count below 1 is taken as 1 (a negative one would give negative frame sizes); an
  // interval that is not positive is the default.
  UFilmStrip(UBitmap& bitmap, int32_t frameCount, bool horizontal, int32_t interval, int32_t defaultFrame);
  UFilmStrip(const UFilmStrip& other);
  ~UFilmStrip() override;

  void selectFrame(int32_t index);
  URectCoords frameRect(int32_t index);
  // The value is clamped to 0..1; halfway between two frames selects the higher.
  URectCoords frameRectForValue(float value);
  // Draws the frame at the point with mode 4; the current frame is not used or changed.
  bool drawFrame(UDrawDevice& device, const UPointCoords& point, int32_t index);
  bool drawFrameForValue(UDrawDevice& device, const UPointCoords& point, float value);

  UBitmap& getBitmap() const { return *bitmap; }
  int32_t getFrameCount() const { return frameCount; }
  bool isHorizontal() const { return horizontal != 0; }
  int32_t getCurrentFrame() const { return currentFrame; }
  int32_t getInterval() const { return interval; }

  bool isValid() const override { return true; }
  plat::ui::Hbitmap getHandle() override { return bitmap->getHandle(); }
  URectCoords& getBounds(URectCoords& out) override;
  int32_t getWidth() override;
  int32_t getHeight() override;
  int32_t getDepth() override { return bitmap->getDepth(); }
  void setTransparentColor(const UColor& color) override { bitmap->setTransparentColor(color); }
  void clearTransparentColor() override { bitmap->clearTransparentColor(); }
  bool hasTransparentColor() const override { return bitmap->hasTransparentColor(); }
  UColor* getTransparentColor() const override { return bitmap->getTransparentColor(); }
  bool createHandle() override { return true; }
  bool copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) override;
  bool copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) override;
  UBitmap* createSubBitmap(const URectCoords& rect) override;
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override;
  bool scaleTo(const UPointCoords&) override { return false; }

 private:
  URectCoords moved(const URectCoords& rect) const;
  bool drawPart(UDrawDevice& device, const UPointCoords& point, const URectCoords& source);

  UBitmap* bitmap;
  int32_t frameCount;
  int32_t horizontal;
  int32_t currentFrame = 0;
  int32_t interval;
  UTransform2D offset;
};

// A bitmap the skin description hands out by name, resolved again at every description load.
// Until a description holds the name it is invalid and every forwarded operation answers
// nothing, 0 or null and does nothing.
class USkinBitmap : public UBitmap, public IDescriptionListener {
  CM_DECLARE_CLASS_NAME(USkinBitmap, UBitmap)

 public:
  // Null counts as the empty name.
  explicit USkinBitmap(const char* name);
  USkinBitmap(const USkinBitmap& other);
  ~USkinBitmap() override;

  void descriptionChanged() override;
  UBitmap* getResolved() const { return resolved; }
  const std::string& getName() const { return name; }

  bool isValid() const override { return resolved != nullptr; }
  plat::ui::Hbitmap getHandle() override { return resolved ? resolved->getHandle() : plat::ui::Hbitmap{}; }
  URectCoords& getBounds(URectCoords& out) override;
  int32_t getWidth() override { return resolved ? resolved->getWidth() : 0; }
  int32_t getHeight() override { return resolved ? resolved->getHeight() : 0; }
  int32_t getDepth() override { return resolved ? resolved->getDepth() : 0; }
  void setTransparentColor(const UColor& color) override {
    if (resolved) resolved->setTransparentColor(color);
  }
  void clearTransparentColor() override {
    if (resolved) resolved->clearTransparentColor();
  }
  bool hasTransparentColor() const override { return resolved && resolved->hasTransparentColor(); }
  UColor* getTransparentColor() const override { return resolved ? resolved->getTransparentColor() : nullptr; }
  bool createHandle() override { return resolved && resolved->createHandle(); }
  bool copyFromDevice(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination) override {
    return resolved && resolved->copyFromDevice(device, source, destination);
  }
  bool copyFromBitmap(UBitmap& source, const URectCoords& sourceRect, const URectCoords& destination) override {
    return resolved && resolved->copyFromBitmap(source, sourceRect, destination);
  }
  UBitmap* createSubBitmap(const URectCoords& rect) override {
    return resolved ? resolved->createSubBitmap(rect) : nullptr;
  }
  bool draw(UPhysicalDrawDevice& device, const URectCoords& source, const URectCoords& destination,
            int16_t mode) override {
    return resolved && resolved->draw(device, source, destination, mode);
  }
  bool scaleTo(const UPointCoords& newSize) override { return resolved && resolved->scaleTo(newSize); }

 private:
  UBitmap* resolved = nullptr;
  std::string name;
};
