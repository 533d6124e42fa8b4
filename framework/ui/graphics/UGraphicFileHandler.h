// Image file handlers and what travels with an image. A handler reads a stream into a UDIBitmap
// and, when it can, writes one back; the image handler registry maps file types to handlers:
// BMP goes to the framework's own reader, every format of the layer's codec table to a
// GDIGraphicHandler, anything else to the catch-all handler of "Meta Bitmap Importer", which
// recognises the format from the content. Also here: UGraphicMetaInfo (meta information by
// four-character code), UGraphicFormat ('GFmt': size, resolution, depth, colour model) and
// ImageFile (a path, its loaded image and meta information). User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FStringIDAttribute.h"
#include "framework/runtime/FFileType.h"
#include "framework/ui/graphics/URect.h"
#include "platform/com/ComTypes.h"

class FFileSystem;
class FPath;
class FStream;
class UAbstractPalette;
class UBitmap;
class UDIBitmap;
class UGraphicMetaInfo;

class UGraphicFileHandler : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UGraphicFileHandler, CmObject)

 public:
  static constexpr int32_t kHeaderOnly = 1;

  // `depth` is what the caller wants (a handler may keep the file's own); kHeaderOnly in `flags`
  // asks for the meta information only; `meta` may be null.
  virtual bool load(UDIBitmap& bitmap, FStream& stream, int32_t depth, int32_t flags, UGraphicMetaInfo* meta) = 0;
  virtual bool canSave() const { return false; }
  virtual bool save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo* meta) {
    (void)bitmap, (void)stream, (void)meta;
    return false;
  }
  // An object for an options dialog before saving (not a new reference); none of ours has
  // options.
  virtual CmObject* getSaveOptions() { return nullptr; }
  // The text of the last failure; null when the handler keeps none.
  virtual const char* getErrorText() const { return nullptr; }
};

// --- The registry -------------------------------------------------------------------------------------
// Takes over the handler; false (the handler released) when the type is already registered.
bool registerImageHandler(const FFileType& type, UGraphicFileHandler* handler);
UGraphicFileHandler* findImageHandler(const FFileType& type);
// The handler for a type (the BMP handler registered first), else the catch-all's; null when
// there is neither. A null type asks for the catch-all.
UGraphicFileHandler* imageHandlerFor(const FFileType* type);
// Types with handlers (only those that can save when asked), the catch-all's left out.
void collectImageTypes(std::vector<FFileType>& out, bool savableOnly);
const FFileType& catchAllImageType();
// Shows a handler's save options and answers whether the save goes on; the image dialogs install
// the "Image Options" dialog at load. Without a runner nothing is asked.
using ImageOptionsRunner = bool (*)(CmObject* options);
void setImageOptionsRunner(ImageOptionsRunner runner);
ImageOptionsRunner getImageOptionsRunner();
// The handler of `type`, else the BMP handler. When `interactive` and the handler has save
// options, the options runner is asked first and a refusal saves nothing; a failure with an error
// text is shown in an alert.
bool saveImage(UDIBitmap& bitmap, FStream& stream, const FFileType& type, bool interactive, UGraphicMetaInfo* meta);
// The file is replaced (created anew, so no old bytes stay behind a smaller image).
bool saveImageToPath(UDIBitmap& bitmap, FPath& path, bool interactive, UGraphicMetaInfo* meta);
// Drops every handler and the catch-all type (the terminators, and tests).
void releaseImageHandlers();
// The file system imports and saves go through.
FFileSystem& imageFileSystem();
// Size, depth and palette in one step, as both handlers fill a bitmap.
bool initBitmapPixels(UDIBitmap& bitmap, const UPointCoords& size, int32_t depth, const UAbstractPalette* palette);
// A compression stream read whole into a memory stream (handlers need to seek); other streams as
// they are. One reference for the caller.
FStream* prepareImageStream(FStream& stream);

// --- The handlers over the layer's codec table --------------------------------------------------------
class GDIGraphicHandler : public UGraphicFileHandler {
  CM_DECLARE_CLASS_NAME(GDIGraphicHandler, UGraphicFileHandler)

 public:
  // No type: the catch-all. The class id is copied when given.
  GDIGraphicHandler(const FFileType* type, bool canSave, const GUID* encoderClassId);
  GDIGraphicHandler(const GDIGraphicHandler& other);
  GDIGraphicHandler& operator=(const GDIGraphicHandler&) = delete;
  ~GDIGraphicHandler() override;

  bool load(UDIBitmap& bitmap, FStream& stream, int32_t depth, int32_t flags, UGraphicMetaInfo* meta) override;
  bool canSave() const override { return canSaveFlag; }
  bool save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo* meta) override;
  const FFileType* getFileType() const { return fileType; }

  // One handler per decoder of the table (BMP skipped), then the catch-all; once per process.
  static void startUp();
  static void shutDown();
  // "*.JPG;*.JPEG;*.JPE" gives "JPG".
  static CmCharString firstExtension(const char* extensionList);

 private:
  FFileType* fileType = nullptr;
  bool canSaveFlag = false;
  GUID* encoderClassId = nullptr;
};

// --- Meta information ------------------------------------------------------------------------------
class UGraphicFormat : public CmObject {
  CM_DECLARE_CLASS_NAME(UGraphicFormat, CmObject)

 public:
  static constexpr uint32_t kCode = 0x47466D74;  // 'GFmt'
  enum ColorModel : int32_t { kMonochrome, kPalette, kRGB, kGrayscale, kCMYK, kYCbCr, kYCCK };

  UGraphicFormat() = default;
  UGraphicFormat(const UGraphicFormat& other) = default;
  static const char* colorModelName(int32_t model);

  UPointCoords size;
  int32_t xResolution = 72;
  int32_t yResolution = 72;
  int32_t bitsPerPixel = 24;
  int32_t colorModel = kRGB;
};

class UGraphicMetaInfo : public CmObject {
  CM_DECLARE_CLASS_NAME(UGraphicMetaInfo, CmObject)

 public:
  enum Ownership : int32_t { kNotOwned = 0, kOwned = 1, kShared = 2 };

  UGraphicMetaInfo() = default;
  // Entries whose flag 0x80 is clear, each cloned.
  UGraphicMetaInfo(const UGraphicMetaInfo& other);
  UGraphicMetaInfo& operator=(const UGraphicMetaInfo&) = delete;
  ~UGraphicMetaInfo() override;

  // A null object removes the entry; always true.
  bool setObject(uint32_t id, CmObject* object, int32_t ownership, int32_t extraFlags);
  // Only when it is of that class when one is named.
  CmObject* getObject(uint32_t id, const char* className) const;
  FIntIDAttribute* findEntry(uint32_t id) const;
  int32_t indexOf(uint32_t id) const;
  void removeAll();

 private:
  std::vector<FIntIDAttribute*>* entries = nullptr;
};

// --- ImageFile -----------------------------------------------------------------------------------------
class ImageFile : public CmObject {
  CM_DECLARE_CLASS(ImageFile, CmObject)

 public:
  ImageFile() = default;
  ImageFile(FPath* path, int32_t bitDepth);
  ImageFile(const ImageFile& other);
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() override;

  // Reads once: a loaded file answers true without reading again.
  virtual bool load();
  // The header only ('GFmt' filled by the handlers that fill it).
  virtual bool loadInfo();
  virtual bool save(bool interactive);
  virtual const FFileType* getFileType() const;
  // Mode bit 2 (the write bit) creates the file anew; otherwise it is opened.
  virtual bool openStream(int32_t mode, UGraphicFileHandler*& handler, FStream*& stream);
  virtual void closeStream(FStream* stream);

  // A 24-bit copy at `size`, made at the first call and kept until the image is replaced.
  UDIBitmap* getScaledBitmap(const UPointCoords& size);
  UGraphicMetaInfo* getMetaInfo();
  UGraphicFormat* getGraphicFormat();
  void setPath(FPath* newPath);
  void setImage(UDIBitmap* newImage);
  bool setImageFromBitmap(UBitmap* bitmap);
  void setMetaInfo(UGraphicMetaInfo* meta);
  UDIBitmap* getImage() const { return image; }
  int32_t getWidth() const;
  int32_t getHeight() const;
  void setBitDepth(int32_t depth) { bitDepth = depth; }
  // How many times a handler was asked to read (tests of the read-once rule).
  int32_t getReadCount() const { return reads; }

 private:
  FPath* path = nullptr;
  int32_t bitDepth = 24;
  UDIBitmap* image = nullptr;
  UGraphicMetaInfo* metaInfo = nullptr;
  UDIBitmap* scaledBitmap = nullptr;
  int32_t reads = 0;
};
