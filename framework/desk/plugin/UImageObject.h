// The image object other components load an image file through and read its pixels from, by
// interface id instead of the framework's classes: made by the id creators under
// IID_ImageObject and CID_ImageObject. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

struct IPath;
class UDIBitmap;

inline constexpr const GUID& IID_ImageObject = IID_IBitmap;
inline constexpr const GUID& CID_ImageObject = IID_IBitmap2;

// All zero while the object holds no bitmap.
struct UImageInfo {
  int32_t width;
  int32_t height;
  int16_t depth;
  uint64_t handle;  // the bitmap's drawing handle
  uint8_t* pixels;
  int32_t stride;
};

// The slots keep this order: callers built against it call by position.
struct IImageObject : IUnknown {
  // 0 when a picture was loaded (it replaces the held one), 1 when not (the held one stays);
  // E_INVALIDARG for a null path.
  virtual HRESULT loadFile(IPath* path, int16_t depth) = 0;
  // E_NOTIMPL.
  virtual HRESULT reserved(void* first, void* second, void* third) = 0;
  // 0; E_INVALIDARG for a null record.
  virtual HRESULT getImageInfo(UImageInfo* info) = 0;
  // The first byte of image row `row` counted from the top, or null outside the image.
  virtual uint8_t* getImageRow(int32_t row) = 0;
  // 0 with the bitmap (one reference for the caller), 1 and null without one; E_INVALIDARG for a
  // null pointer.
  virtual HRESULT getImage(UDIBitmap** image) = 0;

 protected:
  ~IImageObject() = default;
};

class UImageObject : public CmObject, public IImageObject {
  CM_DECLARE_CLASS_NAME(UImageObject, CmObject)

 public:
  UImageObject() = default;
  // Shares the bitmap.
  UImageObject(const UImageObject& other);
  UImageObject& operator=(const UImageObject&) = delete;
  ~UImageObject() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  HRESULT loadFile(IPath* path, int16_t depth) override;
  HRESULT reserved(void* first, void* second, void* third) override;
  HRESULT getImageInfo(UImageInfo* info) override;
  uint8_t* getImageRow(int32_t row) override;
  HRESULT getImage(UDIBitmap** image) override;

  // The id creators' creator: a new object, handed out as its interface.
  static IUnknown* create();

 private:
  UDIBitmap* bitmap = nullptr;
};
