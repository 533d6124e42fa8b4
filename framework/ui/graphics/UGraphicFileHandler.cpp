// The image handler registry, the handlers over the layer's codec table, meta information and
// image files.
#include "framework/ui/graphics/UGraphicFileHandler.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace gdi = plat::ui;

// --- The registry --------------------------------------------------------------------------------------

namespace {

// Matches file types to image handlers and moves pictures between streams and bitmaps. The
// registry is searched in order of registration; imageHandlerFor falls back to the catch-all
// handler, while saveImage falls back to the bitmap handler. GDIGraphicHandler::startUp fills the
// registry from the drawing layer's codecs, which work on whole images in memory. ImageFile holds
// a path, a bitmap and meta information, and finds its handler through the same registry.
// releaseImageHandlers empties the registry and clears the started flag, after which startUp can
// fill it again.
struct RegistryEntry {
  FFileType type;  // the registry's own copy
  UGraphicFileHandler* handler;
};
// Gives its handlers back at the end of the process.
struct Registry : std::vector<RegistryEntry> {
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // releaseImageHandlers empties the list after releasing the handlers, so an earlier call leaves
  // nothing here to release twice.
  ~Registry() {
    for (RegistryEntry& e : *this) cmRelease(e.handler);
  }
};
Registry& registry() {
  static Registry entries;
  return entries;
}

// A slot that can be emptied, so that releaseImageHandlers can drop the type and catchAllImageType
// can make it again.
std::unique_ptr<FFileType>& catchAllSlot() {
  static std::unique_ptr<FFileType> type;
  return type;
}

// Reads what is left of a stream, up to the layer's largest image plus headers.
bool readAll(FStream& stream, std::vector<uint8_t>& out) {
  // The limit is 268,435,456 bytes. A read of zero or less ends the loop with true; false means
  // that the next block would have passed the limit, and the blocks before it stay in the output.
  constexpr size_t kLimit = size_t{1} << 28;
  uint8_t block[16384];
  for (;;) {
    const int64_t got = stream.read(block, sizeof(block));
    if (got <= 0) return true;
    if (out.size() + static_cast<size_t>(got) > kLimit) return false;
    out.insert(out.end(), block, block + got);
  }
}

}  // namespace

// The reference holds until releaseImageHandlers empties the slot, so it should not be kept beyond
// that call.
const FFileType& catchAllImageType() {
  std::unique_ptr<FFileType>& slot = catchAllSlot();
  if (!slot) {
    slot = std::make_unique<FFileType>("Meta Bitmap Importer", "****", "*", "*", "image/***", nullptr);
  }
  return *slot;
}

// Takes over the caller's reference to the handler. If an entry already matches the type, the
// earlier one stays and the new handler is released, so the caller must not touch it after false.
bool registerImageHandler(const FFileType& type, UGraphicFileHandler* handler) {
  if (!handler) return false;
  for (const RegistryEntry& e : registry()) {
    if (e.type.matches(type)) {
      handler->release();
      return false;
    }
  }
  registry().push_back(RegistryEntry{type, handler});
  return true;
}

// The handler is lent without an added reference; the registry goes on owning it.
UGraphicFileHandler* findImageHandler(const FFileType& type) {
  for (const RegistryEntry& e : registry())
    if (e.type.matches(type)) return e.handler;
  return nullptr;
}

// A null or invalid type goes straight to the catch-all, and so does a type without a handler. The
// result is null only if the catch-all has no entry either.
UGraphicFileHandler* imageHandlerFor(const FFileType* type) {
  UBitmapFileHandler::registerHandler();
  if (type && type->isValid()) {
    // The catch-all's "*" must not stand for a type that has no handler of its own.
    if (!type->matches(catchAllImageType()))
      if (UGraphicFileHandler* handler = findImageHandler(*type)) return handler;
  }
  return findImageHandler(catchAllImageType());
}

// Types are appended to what the list already holds. The catch-all is left out, since it stands
// for no particular format.
void collectImageTypes(std::vector<FFileType>& out, bool savableOnly) {
  UBitmapFileHandler::registerHandler();
  for (const RegistryEntry& e : registry()) {
    if (savableOnly && !e.handler->canSave()) continue;
    if (e.type.matches(catchAllImageType())) continue;
    out.push_back(e.type);
  }
}

void releaseImageHandlers() {
  // The entries hold plain pointers, so clearing the list alone would lose the handlers without
  // releasing them.
  for (RegistryEntry& e : registry()) cmRelease(e.handler);
  registry().clear();
  catchAllSlot().reset();
  UBitmapFileHandler::forgetRegistration();
  GDIGraphicHandler::shutDown();
}

FFileSystem& imageFileSystem() {
  if (FNFileSystem* system = FNFileSystem::instance()) return *system;
  // The fallback is made once, when there is no process-wide file system, and is not deleted, so
  // the reference stays good until the process ends.
  static FNFileSystem* fallback = new FNFileSystem();
  return *fallback;
}

namespace {
ImageOptionsRunner optionsRunner = nullptr;
}  // namespace

void setImageOptionsRunner(ImageOptionsRunner runner) { optionsRunner = runner; }
ImageOptionsRunner getImageOptionsRunner() { return optionsRunner; }

bool saveImage(UDIBitmap& bitmap, FStream& stream, const FFileType& type, bool interactive, UGraphicMetaInfo* meta) {
  UGraphicFileHandler* handler = findImageHandler(type);
  // The catch-all that startUp registers has no encoder, so it is passed over for the bitmap
  // handler just like a missing one. If that is not registered yet, the next step registers it and
  // looks again.
  if (!handler || type.matches(catchAllImageType())) handler = findImageHandler(UBitmapFileHandler::bitmapFileType());
  if (!handler) {
    UBitmapFileHandler::registerHandler();
    handler = findImageHandler(UBitmapFileHandler::bitmapFileType());
  }
  if (!handler) return false;
  // The options are asked for before the handler writes anything, and a refusal ends the save. A
  // handler without options, or a program without a runner, goes straight on.
  if (interactive && optionsRunner)
    if (CmObject* options = handler->getSaveOptions(); options && !optionsRunner(options)) return false;
  const bool result = handler->save(bitmap, stream, meta);
  // Only an interactive save reports its failure on screen, and only if the handler has a text for
  // it; other callers just get false.
  if (!result && interactive) {
    const char* text = handler->getErrorText();
    if (text && *text) gdi::messageBox({}, text, "", gdi::MB_OK);
  }
  return result;
}

bool saveImageToPath(UDIBitmap& bitmap, FPath& path, bool interactive, UGraphicMetaInfo* meta) {
  FFileSystem& system = imageFileSystem();
  FStream* stream = system.createStream(path, FFileSystem::kRead | FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  // The format follows from the path's file type. The stream is closed whether or not the save
  // succeeds.
  const bool result = saveImage(bitmap, *stream, path.getFileType(), interactive, meta);
  system.closeStream(stream);
  return result;
}

bool initBitmapPixels(UDIBitmap& bitmap, const UPointCoords& size, int32_t depth, const UAbstractPalette* palette) {
  return bitmap.initPixels(size, depth, palette);
}

// Either way the caller gets a reference of its own to release: the same stream with its count
// raised, or a new memory stream with the unpacked bytes. GDIGraphicHandler::load leaves that to a
// CmRef.
FStream* prepareImageStream(FStream& stream) {
  if (!stream.isKindOf("FCompressionStream")) {
    stream.addRef();
    return &stream;
  }
  auto* memory = new FMemoryStream();
  std::vector<uint8_t> bytes;
  readAll(stream, bytes);
  if (!bytes.empty()) memory->write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the reader would find nothing.
  memory->rewind();
  return memory;
}

// --- GDIGraphicHandler -----------------------------------------------------------------------------------

namespace {
bool& started() {
  static bool flag = false;
  return flag;
}
// The codec types live for the process: the type table keeps their addresses.
std::vector<std::unique_ptr<FFileType>>& codecTypes() {
  static std::vector<std::unique_ptr<FFileType>> types;
  return types;
}
}  // namespace

// The type and the class id are copied, so the handler does not depend on the caller's objects.
// The type is given back with cmRelease, the plain id with delete.
GDIGraphicHandler::GDIGraphicHandler(const FFileType* type, bool canSave, const GUID* classId)
    : fileType(type ? new FFileType(*type) : nullptr), canSaveFlag(canSave), encoderClassId(classId ? new GUID(*classId) : nullptr) {}

GDIGraphicHandler::GDIGraphicHandler(const GDIGraphicHandler& other)
    : UGraphicFileHandler(other),
      fileType(other.fileType ? new FFileType(*other.fileType) : nullptr),
      canSaveFlag(other.canSaveFlag),
      encoderClassId(other.encoderClassId ? new GUID(*other.encoderClassId) : nullptr) {}

GDIGraphicHandler::~GDIGraphicHandler() {
  cmRelease(fileType);
  delete encoderClassId;
}

// Takes "*.JPG;*.JPEG" through "JPG;JPEG" to "JPG". Null gives an empty text, and a list that
// begins with a semicolon is not cut.
CmCharString GDIGraphicHandler::firstExtension(const char* extensionList) {
  std::string text = extensionList ? extensionList : "";
  for (size_t at = text.find("*."); at != std::string::npos; at = text.find("*.")) text.erase(at, 2);
  const size_t semicolon = text.find(';');
  if (semicolon != std::string::npos && semicolon != 0) text.resize(semicolon);
  return CmCharString(text.c_str());
}

void GDIGraphicHandler::startUp() {
  if (started()) return;
  // The codec types survive shutDown, so a second start reuses them by position instead of
  // registering them again. That relies on the decoders being listed in the same order each time.
  const bool firstTime = codecTypes().empty();
  size_t typeIndex = 0;
  for (const gdi::ImageCodecInfo& decoder : gdi::imageDecoders()) {
    const CmCharString extension = firstExtension(decoder.filenameExtension.c_str());
    // Skipped before typeIndex moves on, so the index keeps in step with the codec types, which
    // have no entry for it either.
    if (std::strcmp(extension.text(), "BMP") == 0) continue;
    const GUID* encoder = nullptr;
    for (const gdi::ImageCodecInfo& e : gdi::imageEncoders())
      if (e.mimeType == decoder.mimeType) encoder = &decoder.clsid;
    if (firstTime) {
      codecTypes().push_back(std::make_unique<FFileType>(decoder.formatDescription.c_str(), nullptr, extension.text(),
                                                          extension.text(), decoder.mimeType.c_str(), nullptr));
      FFileType::registerType(codecTypes().back().get());
    }
    // On a later start there may be more decoders than types made the first time; the surplus is
    // left out.
    if (typeIndex >= codecTypes().size()) break;
    const FFileType& type = *codecTypes()[typeIndex++];
    registerImageHandler(type, new GDIGraphicHandler(&type, encoder != nullptr, encoder));
  }
  // The catch-all has neither a type of its own nor an encoder, so save answers false on it.
  registerImageHandler(catchAllImageType(), new GDIGraphicHandler(nullptr, false, nullptr));
  started() = true;
}

// Only the flag is cleared. The handlers are released by releaseImageHandlers, and the codec types
// stay.
void GDIGraphicHandler::shutDown() { started() = false; }

bool GDIGraphicHandler::load(UDIBitmap& bitmap, FStream& stream, int32_t depth, int32_t, UGraphicMetaInfo*) {
  CmRef<FStream> prepared(prepareImageStream(stream));
  std::vector<uint8_t> bytes;
  if (!readAll(*prepared, bytes) || bytes.empty()) return false;
  gdi::Image image;
  if (!gdi::decodeImage(bytes.data(), bytes.size(), image)) return false;
  // Any depth other than 32, such as 0 or 8, gives a 24-bit bitmap.
  const int32_t wanted = depth == 32 ? 32 : 24;
  if (!initBitmapPixels(bitmap, UPointCoords{image.width, image.height}, wanted, nullptr)) return false;
  // Premultiplied pixels with their alpha at 32 bits; at 24 the image over the zeroed (black)
  // pixels, which is its premultiplied colour.
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = bitmap.getRow(y);
    // The decoded pixels lie row after row without padding, so row y starts at y times width. The
    // bitmap's rows come from getRow, which leaves their layout to the bitmap.
    const uint32_t* from = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t p = from[x];
      // A pixel takes 4 or 3 bytes, so x = 5 starts at byte 20 or 15. The value 0x80402010 is
      // stored as 10, 20, 40 in hexadecimal, followed by 80 at 32 bits.
      uint8_t* to = row + static_cast<ptrdiff_t>(x) * (wanted / 8);
      to[0] = static_cast<uint8_t>(p);
      to[1] = static_cast<uint8_t>(p >> 8);
      to[2] = static_cast<uint8_t>(p >> 16);
      if (wanted == 32) to[3] = static_cast<uint8_t>(p >> 24);
    }
  }
  // Sent once, after the last row, so that no listener is told of a half-filled picture.
  bitmap.sendChange();
  return true;
}

bool GDIGraphicHandler::save(UDIBitmap& bitmap, FStream& stream, UGraphicMetaInfo*) {
  if (!canSaveFlag || !encoderClassId) return false;
  const gdi::Hbitmap handle = bitmap.getHandle();
  if (!handle) return false;
  gdi::Image image;
  if (!gdi::imageFromBitmap(handle, image, bitmap.getDepth() == 32)) return false;
  // The image is encoded in memory first, so a failed encoding leaves the stream untouched.
  // Success means that the stream took every byte.
  std::string encoded;
  if (!gdi::encodeImage(*encoderClassId, image, encoded)) return false;
  return stream.write(encoded.data(), static_cast<int64_t>(encoded.size())) == static_cast<int64_t>(encoded.size());
}

// --- UGraphicFormat -----------------------------------------------------------------------------------------

const char* UGraphicFormat::colorModelName(int32_t model) {
  // The model is the index: 3 gives "Grayscale", while -1 and 7 give "(Unknown)". The bound in the
  // next statement must grow with this list.
  static const char* const kNames[] = {"Monochrome", "Palette", "R G B", "Grayscale", "C M Y K", "Y Cb Cr", "Y C C K"};
  const char* text = model >= 0 && model < 7 ? kNames[model] : "(Unknown)";
  return ITranslator::get().translate(text);
}

// --- UGraphicMetaInfo ------------------------------------------------------------------------------------------

UGraphicMetaInfo::UGraphicMetaInfo(const UGraphicMetaInfo& other) : CmObject(other) {
  if (!other.entries) return;
  entries = new std::vector<FIntIDAttribute*>;
  // Entries with flag bit 0x80 stay behind. The others are cloned, so the two lists have no entry
  // object in common.
  for (const FIntIDAttribute* e : *other.entries)
    if (!(e->getFlags() & 0x80)) entries->push_back(static_cast<FIntIDAttribute*>(e->clone()));
}

UGraphicMetaInfo::~UGraphicMetaInfo() {
  removeAll();
  delete entries;
}

void UGraphicMetaInfo::removeAll() {
  if (!entries) return;
  // The list holds plain pointers and must release each entry itself. The vector stays for reuse
  // until the destructor deletes it.
  for (FIntIDAttribute*& e : *entries) cmRelease(e);
  entries->clear();
}

// An id occurs at most once, because setObject changes an entry it finds instead of adding
// another, so the first hit is the only one.
int32_t UGraphicMetaInfo::indexOf(uint32_t id) const {
  if (!entries) return -1;
  for (size_t i = 0; i < entries->size(); ++i)
    if ((*entries)[i]->getId() == id) return static_cast<int32_t>(i);
  return -1;
}

FIntIDAttribute* UGraphicMetaInfo::findEntry(uint32_t id) const {
  const int32_t at = indexOf(id);
  return at < 0 ? nullptr : (*entries)[static_cast<size_t>(at)];
}

// An object replaces the one under the same id or makes a new entry; a null object removes the
// entry, and doing so for an absent id still answers true. The extra flags count only for a new
// entry and are cut to their two low bits, so 7 becomes 3.
bool UGraphicMetaInfo::setObject(uint32_t id, CmObject* object, int32_t ownership, int32_t extraFlags) {
  const uint16_t bits = ownership == kOwned ? FAttributeValue::kOwned : ownership == kShared ? FAttributeValue::kShared : 0;
  const int32_t at = indexOf(id);
  if (at >= 0) {
    FIntIDAttribute*& entry = (*entries)[static_cast<size_t>(at)];
    if (object) {
      entry->setObject(object, bits);
    } else {
      cmRelease(entry);
      entries->erase(entries->begin() + at);
    }
    return true;
  }
  if (!object) return true;
  if (!entries) entries = new std::vector<FIntIDAttribute*>;
  auto* entry = new FIntIDAttribute(id, static_cast<uint16_t>(extraFlags & 3));
  entry->setObject(object, bits);
  entries->push_back(entry);
  return true;
}

// The object is lent, not handed over. A null class name accepts any object; otherwise one of
// another class gives null, like a missing entry.
CmObject* UGraphicMetaInfo::getObject(uint32_t id, const char* className) const {
  const FIntIDAttribute* entry = findEntry(id);
  if (!entry) return nullptr;
  CmObject* object = entry->getObject();
  if (!object) return nullptr;
  return !className || object->isKindOf(className) ? object : nullptr;
}

// --- ImageFile -----------------------------------------------------------------------------------------------

ImageFile::ImageFile(FPath* newPath, int32_t depth) : bitDepth(depth) { setPath(newPath); }

// The copy shares path, bitmap and meta information with the original by raising their counts, so
// a change to the pixels shows in both.
ImageFile::ImageFile(const ImageFile& other) : CmObject(other), bitDepth(other.bitDepth) {
  setPath(other.path);
  setImage(other.image);
  setMetaInfo(other.metaInfo);
  // This must follow setImage, which drops the scaled bitmap.
  scaledBitmap = other.scaledBitmap;
  if (scaledBitmap) scaledBitmap->addRef();
}

ImageFile::~ImageFile() {
  cmRelease(path);
  cmRelease(image);
  cmRelease(metaInfo);
  cmRelease(scaledBitmap);
}

const FFileType* ImageFile::getFileType() const { return path ? &path->getFileType() : nullptr; }

bool ImageFile::openStream(int32_t mode, UGraphicFileHandler*& handler, FStream*& stream) {
  handler = nullptr;
  stream = nullptr;
  if (!path) return false;
  UBitmapFileHandler::registerHandler();
  // The handler is looked up before the file is touched, so saving to a type without a handler
  // creates no file. The catch-all is not tried here.
  handler = findImageHandler(*getFileType());
  if (!handler) return false;
  FFileSystem& system = imageFileSystem();
  stream = (mode & FFileSystem::kWrite) ? system.createStream(*path, mode, nullptr) : system.openStream(*path, mode, nullptr);
  return stream != nullptr;
}

void ImageFile::closeStream(FStream* stream) {
  if (stream) imageFileSystem().closeStream(stream);
}

// A picture that is already there is kept and the file is not read again. After a failed read the
// image is null once more, so the next call makes a new attempt.
bool ImageFile::load() {
  UGraphicFileHandler* handler = nullptr;
  FStream* stream = nullptr;
  if (!image && openStream(FFileSystem::kRead | FFileSystem::kShareRead, handler, stream)) {
    image = new UDIBitmap();
    ++reads;
    if (!handler->load(*image, *stream, bitDepth, 0, getMetaInfo())) cmRelease(image);
    closeStream(stream);
  }
  return image != nullptr;
}

bool ImageFile::loadInfo() {
  if (image) return true;
  // Old entries go first, so a file that cannot be opened leaves the meta information empty. The
  // call also creates the object, which makes metaInfo valid for the handler below.
  getMetaInfo()->removeAll();
  UGraphicFileHandler* handler = nullptr;
  FStream* stream = nullptr;
  if (!openStream(FFileSystem::kRead | FFileSystem::kShareRead, handler, stream)) return false;
  // The handler needs a bitmap to work on; this one is dropped on return, and image stays null.
  CmRef<UDIBitmap> scratch(new UDIBitmap());
  ++reads;
  const bool result = handler->load(*scratch, *stream, bitDepth, UGraphicFileHandler::kHeaderOnly, metaInfo);
  closeStream(stream);
  return result;
}

bool ImageFile::save(bool interactive) {
  if (!image) return false;
  UGraphicFileHandler* handler = nullptr;
  FStream* stream = nullptr;
  // The handler found here only confirms that the type has one; saveImage looks up the one it
  // uses.
  if (!openStream(FFileSystem::kRead | FFileSystem::kWrite, handler, stream)) return false;
  const bool result = saveImage(*image, *stream, *getFileType(), interactive, metaInfo);
  closeStream(stream);
  return result;
}

// The scaled bitmap is made once, at the size of the first call, and handed out again until
// setImage or setImageFromBitmap drops it. The caller gets it without a reference of its own.
UDIBitmap* ImageFile::getScaledBitmap(const UPointCoords& size) {
  if (image && !scaledBitmap) {
    scaledBitmap = new UDIBitmap(size, 24, nullptr);
    scaledBitmap->copyFromBitmap(*image, URectCoords{0, 0, image->getWidth(), image->getHeight()},
                                 URectCoords{0, 0, size.x, size.y});
  }
  return scaledBitmap;
}

// Created on first use, so callers need no null test; the object stays the property of this
// ImageFile.
UGraphicMetaInfo* ImageFile::getMetaInfo() {
  if (!metaInfo) metaInfo = new UGraphicMetaInfo();
  return metaInfo;
}

UGraphicFormat* ImageFile::getGraphicFormat() {
  UGraphicMetaInfo* meta = getMetaInfo();
  if (auto* format = static_cast<UGraphicFormat*>(meta->getObject(UGraphicFormat::kCode, "UGraphicFormat"))) return format;
  auto* format = new UGraphicFormat();
  // Ownership passes to the meta information, so the format is not released here, and the pointer
  // holds only while its entry does.
  meta->setObject(UGraphicFormat::kCode, format, UGraphicMetaInfo::kOwned, 0);
  return format;
}

namespace {
template <class T>
void replaceCounted(T*& field, T* value) {
  // The new value is counted before the old one is released. If both are the same object, the
  // other order could destroy it in between.
  if (value) value->addRef();
  cmRelease(field);
  field = value;
}
}  // namespace

void ImageFile::setPath(FPath* newPath) { replaceCounted(path, newPath); }
void ImageFile::setMetaInfo(UGraphicMetaInfo* meta) { replaceCounted(metaInfo, meta); }

// The scaled bitmap was drawn from the previous picture, so it goes along with it.
void ImageFile::setImage(UDIBitmap* newImage) {
  replaceCounted(image, newImage);
  cmRelease(scaledBitmap);
}

// Builds a bitmap of its own from the given one, which stays with the caller. A null argument
// leaves the current picture in place.
bool ImageFile::setImageFromBitmap(UBitmap* bitmap) {
  if (!bitmap) return false;
  cmRelease(image);
  cmRelease(scaledBitmap);
  image = new UDIBitmap(*bitmap);
  return true;
}

// Asking for the size does not read the file: width and height are 0 until an image has been
// loaded or set.
int32_t ImageFile::getWidth() const { return image ? image->getWidth() : 0; }
int32_t ImageFile::getHeight() const { return image ? image->getHeight() : 0; }

CM_DEFINE_CLASS(ImageFile, CmObject)
