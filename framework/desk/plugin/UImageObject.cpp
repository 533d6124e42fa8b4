/*
 * Gives callers that know only interface ids a way to load an image file and read its pixels.
 * Start-up code queues one creator under two ids, and each object it makes keeps a single counted
 * bitmap. A successful load replaces that bitmap, and the info, row and image calls all read from
 * it.
 */
#include "framework/desk/plugin/UImageObject.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/UDIBitmap.h"

namespace {

void registerImageObject() { registerUidCreator(IID_ImageObject, &UImageObject::create); }
void registerImageObjectClass() { registerUidCreator(CID_ImageObject, &UImageObject::create); }

[[maybe_unused]] const bool imageObjectQueued =
    addDeferredRegistration(&registerImageObject) && addDeferredRegistration(&registerImageObjectClass);

}  // namespace

IUnknown* UImageObject::create() {
  auto* made = new (std::nothrow) UImageObject;
  // With two base classes the interface has its own address inside the object, so the cast decides
  // which pointer the caller gets.
  return made ? static_cast<IImageObject*>(made) : nullptr;
}

UImageObject::UImageObject(const UImageObject& other) : CmObject(other), IImageObject(), bitmap(other.bitmap) {
  if (bitmap) bitmap->addRef();
}

UImageObject::~UImageObject() { cmRelease(bitmap); }

HRESULT UImageObject::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_ImageObject)) {
    addRef();
    *object = static_cast<IImageObject*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UImageObject::loadFile(IPath* path, int16_t depth) {
  if (!path) return E_INVALIDARG;
  char text[IPath::kPathBufferSize] = {};
  if (path->ipGetPath(text) != S_OK) return 1;
  FNPath native(text, FPath::kFile);
  auto* loaded = new UDIBitmap(native, depth);
  // Missing pixels are the sign of a failed load; returning here leaves the held bitmap untouched.
  if (!loaded->getPixels()) {
    loaded->release();
    return 1;
  }
  // Pixel addresses given out earlier carry no reference, so they last only while something still
  // holds the old bitmap; getImage gives a caller such a hold.
  cmRelease(bitmap);
  bitmap = loaded;  // the creation's reference becomes the object's own
  return S_OK;
}

HRESULT UImageObject::reserved(void* first, void* second, void* third) {
  (void)first, (void)second, (void)third;
  return E_NOTIMPL;
}

HRESULT UImageObject::getImageInfo(UImageInfo* info) {
  if (!info) return E_INVALIDARG;
  *info = UImageInfo{};
  // An empty object also answers S_OK, so callers recognise it by the zeroed record.
  if (!bitmap) return S_OK;
  info->width = bitmap->getWidth();
  info->height = bitmap->getHeight();
  info->depth = static_cast<int16_t>(bitmap->getDepth());
  info->handle = bitmap->getHandle().raw();
  info->pixels = bitmap->getPixels();
  info->stride = bitmap->getStride();
  return S_OK;
}

uint8_t* UImageObject::getImageRow(int32_t row) {
  // Rows are stored bottom-up; a row outside the image has no address to hand out.
  return bitmap ? bitmap->getRow(row) : nullptr;
}

HRESULT UImageObject::getImage(UDIBitmap** image) {
  if (!image) return E_INVALIDARG;
  *image = bitmap;
  if (!bitmap) return 1;
  bitmap->addRef();
  return S_OK;
}
