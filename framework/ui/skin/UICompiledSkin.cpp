/*
 * Turns a parsed skin description into a cache file and back, and stores pixel blocks and small
 * graphic values in the same kind of stream. Saving and loading derive the same cache path from
 * the skin path, and both keep one fixed order: magic, version, language, header, resources,
 * scheme, templates. Loading compares file times first, then hands the open stream to the reader,
 * which calls back after the header so that stale includes end the load before the larger sections
 * are read. A change to what one side writes needs the same change in its reader and a new format
 * version.
 */
#include "framework/ui/skin/UICompiledSkin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/CmDate.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FStreamProxy.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UINodeRecords.h"
#include "platform/ui/ImageCodec.h"

namespace {

using N = UIDescriptionNode;

// The length of what is left of the stream from where it stands; -1 when it cannot be told.
int64_t bytesLeft(FStream& stream) {
  // Seeks to the end (origin 2) and back to the old place (origin 0), so the stream must be
  // seekable. A failed return also gives -1, since the caller could no longer trust the position
  // it reads from next.
  const int64_t here = stream.tell();
  if (here < 0) return -1;
  const int64_t end = stream.seek(0, 2);
  if (stream.seek(here, 0) != here || end < here) return -1;
  return end - here;
}

// False when the file is missing or its times cannot be read; out is then left as it was.
bool modifiedTime(FFileSystem& files, FPath& path, int64_t& out) {
  CmTime modified;
  if (!files.exists(path) || !files.getFileTimes(path, &modified, nullptr)) return false;
  out = modified.toUnixTime();
  return true;
}

FNPath folderOf(const FPath& path) {
  FNPath folder(FPath::kFolder);
  folder.setNativePath(path.folderText().text());
  return folder;
}

// One of the sections of the file: its tag, then (for the counted ones) the count, then its nodes.
bool writeSection(FStream& stream, int32_t tag, const N* section, bool counted) {
  // A missing section and one without children are both stored as a single zero in place of the
  // tag, which the readers take as "nothing here". Three templates give the tag, the number 3 and
  // three trees; a header or scheme gives the tag and one tree whose root is the section itself.
  const int32_t count = section != nullptr ? section->countChildren() : 0;
  if (count == 0) return stream.writeInt32(0);
  if (!stream.writeInt32(tag)) return false;
  if (!counted) return node_records::saveTree(*section, stream);
  if (!stream.writeInt32(count)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!node_records::saveTree(*section->getChild(i), stream)) return false;
  return true;
}

// The counted nodes after the tag into the section; false on any damage.
bool readCountedSection(FStream& stream, int32_t tag, N& section) {
  // Nodes added before a failure stay in the section, so the caller has to drop the whole
  // description when this answers false.
  int32_t found = 0;
  if (!stream.readInt32(found)) return false;
  if (found == 0) return true;
  int32_t count = 0;
  if (found != tag || !stream.readInt32(count) || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    N* node = node_records::loadTree(stream);
    if (node == nullptr) return false;
    section.addChild(node);
  }
  return true;
}

// Whether an include of the header was changed after the cache was written.
bool includeIsNewer(UIDescription& description, FFileSystem& files, const FPath& skinPath, int64_t cacheTime) {
  N* header = description.getRoot().existingSection(N::kHeader);
  if (header == nullptr) return false;
  // An include that is missing or whose time cannot be read does not count as newer, and neither
  // does one with exactly the cache's time; the cache then stays in use.
  for (int32_t i = 0; i < header->countChildren(); ++i) {
    const N& child = *header->getChild(i);
    if (child.getKind() != N::kInclude) continue;
    // The name comes from the cache file: only names inside the skin's folder are looked at.
    const std::string& name = child.getName();
    if (name.empty() || !UIDescription::staysInSkin(name.c_str())) continue;
    // The name is joined directly to the folder text, which relies on that text ending in its
    // separator.
    FNPath include((std::string(skinPath.folderText().text()) + name).c_str(), FPath::kFile);
    int64_t includeTime = 0;
    if (modifiedTime(files, include, includeTime) && includeTime > cacheTime) return true;
  }
  return false;
}

}  // namespace

namespace compiled_skin {

// Null and empty text give 0. "A" gives 65 + 0 + 5000 = 5065 and "AB" gives 66 + 4 * 5065 + 5000 =
// 25326. The cast to signed 8 bits makes bytes from 0x80 up count as negative whatever the
// platform's char is: 0xE9 adds -23. Changing the arithmetic changes the cache names, so existing
// caches would no longer be found.
uint32_t pathHash(const char* folderText) {
  uint32_t h = 0;
  for (const char* c = folderText; c != nullptr && *c != 0; ++c)
    h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c))) + 4u * h + 5000u;
  return h;
}

}  // namespace compiled_skin

FNPath* compiledDescriptionPath(const FPath& skinPath) {
  char prefix[16];
  // Eight hex digits, the underscore and the terminator take 10 of the 16 bytes. The hash keeps
  // skins of the same leaf name in different folders apart.
  std::snprintf(prefix, sizeof prefix, "%08X_", compiled_skin::pathHash(skinPath.folderText().text()));
  const std::string leaf = std::string(prefix) + skinPath.getName().text() + ".compiled";
  auto* path = new FNPath(leaf.c_str(), FNPath::kUserData, FPath::kFile, "Compiled Skins", false);
  // Without a per-user area the module's folder holds the caches.
  if (path->folderText().isEmpty()) {
    path->release();
    path = new FNPath(leaf.c_str(), FNPath::kModule, FPath::kFile, "Compiled Skins", false);
  }
  return path;
}

UIDescription* loadCompiledDescription(const FPath& skinPath, bool headerOnly) {
  FFileSystem& files = imageFileSystem();
  CmRef<FNPath> cachePath(compiledDescriptionPath(skinPath));
  // A changeable copy of the path, because the time lookup takes its path by non-const reference.
  FNPath skin(FPath::kFile);
  skin.setNativePath(skinPath.fullText().text());
  int64_t skinTime = 0, cacheTime = 0;
  // Equal times pass: a cache stamped 100 serves a skin stamped 100 but not one stamped 101. A
  // skin file that is gone also ends the load, even when its cache is still there.
  if (!modifiedTime(files, skin, skinTime) || !modifiedTime(files, *cachePath, cacheTime) || cacheTime < skinTime)
    return nullptr;
  const bool checkIncludes = skin.getFileType().isEqual(&FFileTypes::xmlFile());
  FStream* stream = files.openStream(*cachePath, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (stream == nullptr) return nullptr;
  // Closes the stream on each way out of the function, and only after the reader has returned its
  // result.
  struct Closer {
    FFileSystem& files;
    FStream* stream;
    ~Closer() { files.closeStream(stream); }
  } closer{files, stream};

  // Runs between the header and the resources. A changed include therefore ends the load before
  // the default scheme is touched. Skins that are not XML files skip the include check and depend
  // on the skin's own time alone.
  return readCompiledDescription(*stream, headerOnly, [&](UIDescription& description) {
    description.setSource(&files, &skin);
    return !checkIncludes || !includeIsNewer(description, files, skinPath, cacheTime);
  });
}

UIDescription* readCompiledDescription(FStream& stream, bool headerOnly,
                                       const std::function<bool(UIDescription&)>& headerRead) {
  int32_t magic = 0, version = 0, length = 0;
  // The length is checked before the text is allocated, so a damaged count cannot ask for more
  // than the limit.
  if (!stream.readInt32(magic) || magic != compiled_skin::kFileMagic || !stream.readInt32(version) ||
      version != compiled_skin::kFormatVersion || !stream.readInt32(length) || length <= 0 ||
      length > compiled_skin::kMaxLanguageText)
    return nullptr;
  std::string language(static_cast<size_t>(length), '\0');
  if (stream.read(language.data(), length) != length) return nullptr;
  const char* current = ITranslator::get().languageName();
  // A cache written under another language is refused. The comparison stops at the first zero
  // byte, so a terminator stored with the text does not matter.
  if (std::strcmp(language.c_str(), current != nullptr ? current : "") != 0) return nullptr;

  CmRef<UIDescription> description(new UIDescription());
  int32_t tag = 0;
  if (!stream.readInt32(tag)) return nullptr;
  if (tag == compiled_skin::kHeaderTag) {
    N* header = node_records::loadTree(stream);
    if (header == nullptr) return nullptr;
    description->setHeader(header);
  } else if (tag != 0) {
    return nullptr;
  }
  // Called even when the header section was empty, and also for header-only loads.
  if (headerRead && !headerRead(*description)) return nullptr;
  if (!headerOnly) {
    if (!readCountedSection(stream, compiled_skin::kResourcesTag, *description->getResources())) return nullptr;
    if (!stream.readInt32(tag)) return nullptr;
    if (tag == compiled_skin::kSchemeTag) {
      N* scheme = node_records::loadTree(stream);
      if (scheme == nullptr) return nullptr;
      description->setScheme(scheme);
      if (UScheme* defaults = UScheme::getDefault()) {
        // The reset comes first so that the cached scheme is applied to a default scheme in its
        // initial state.
        defaults->reset();
        defaults->applyDescriptionScheme(*scheme);
      }
    } else if (tag != 0) {
      return nullptr;
    }
    if (!readCountedSection(stream, compiled_skin::kTemplatesTag, *description->getTemplates())) return nullptr;
  }
  // The local holder gives up its reference on return; this extra one is what the caller receives
  // and must release.
  description->addRef();
  return description.get();
}

bool saveCompiledDescription(UIDescription& description, const FPath& skinPath) {
  FFileSystem& files = imageFileSystem();
  CmRef<FNPath> cachePath(compiledDescriptionPath(skinPath));
  // The file system makes missing folders for a new file; the cache's folder is the user's to make.
  FNPath folder = folderOf(*cachePath);
  if (!files.exists(folder)) return false;
  FStream* stream = files.createStream(*cachePath, FFileSystem::kWrite, nullptr);
  if (stream == nullptr) return false;
  const char* language = ITranslator::get().languageName();
  UISkinNode& root = description.getRoot();
  bool ok = stream->writeInt32(compiled_skin::kFileMagic) && stream->writeInt32(compiled_skin::kFormatVersion) &&
            stream->writeString(language != nullptr ? language : "") &&
            writeSection(*stream, compiled_skin::kHeaderTag, root.existingSection(N::kHeader), false) &&
            writeSection(*stream, compiled_skin::kResourcesTag, root.existingSection(N::kResources), true) &&
            writeSection(*stream, compiled_skin::kSchemeTag, root.existingSection(N::kScheme), false) &&
            writeSection(*stream, compiled_skin::kTemplatesTag, root.existingSection(N::kTemplates), true);
  // The close stands first in the expression so that it happens even after a failed write, and its
  // own failure makes the save fail too.
  ok = files.closeStream(stream) && ok;
  return ok;
}

// --- Bitmap blocks ---------------------------------------------------------------------------

bool writeBitmapBlock(FStream& stream, UDIBitmap& bitmap, float level) {
  // The byte count is known only after the body is written, so a zero holds its place and is
  // overwritten at the end. The stream must therefore support tell and seek.
  const int32_t depth = bitmap.getDepth();
  if (!stream.writeInt32(bitmap.getWidth()) || !stream.writeInt32(bitmap.getHeight()) || !stream.writeInt32(depth))
    return false;
  const int64_t lengthAt = stream.tell();
  if (lengthAt < 0 || !stream.writeInt32(0)) return false;
  const int64_t bytes = bitmap.getPixels() != nullptr ? int64_t{bitmap.getStride()} * bitmap.getHeight() : 0;
  bool written = false;
  if (level > 0 && bytes > 0) {
    CmRef<FCompressionStream> packer(new FCompressionStream(&stream, nullptr));
    const int64_t flagAt = stream.tell();
    // If the packer cannot start, the stream goes back to the flag and the plain form overwrites
    // the 1 with 0. Once packing has begun there is no such way back, as packed bytes may already
    // be in the stream, so a failure there fails the block.
    if (stream.writeInt8(1) && packer->openForWriting(std::min(level, 1.0f))) {
      written = packer->write(bitmap.getPixels(), bytes) == bytes && packer->finish();
      if (!written) return false;
    } else if (stream.seek(flagAt, 0) != flagAt) {
      return false;
    }
  }
  if (!written) {
    if (!stream.writeInt8(0)) return false;
    if (bytes > 0 && stream.write(bitmap.getPixels(), bytes) != bytes) return false;
  }
  if (!stream.writeInt32(0)) return false;
  const int64_t end = stream.tell();
  // The 5 are the count field itself (4) and the flag (1), so the count covers the body and the
  // four closing zero bytes. With 16 plain bytes and the count at offset 12, the body starts at
  // 17, the end is 37 and the count is 37 - 12 - 5 = 20.
  const int64_t length = end - lengthAt - 5;
  if (end < 0 || length > INT32_MAX || stream.seek(lengthAt, 0) != lengthAt ||
      !stream.writeInt32(static_cast<int32_t>(length)))
    return false;
  return stream.seek(end, 0) == end;
}

UDIBitmap* readBitmapBlock(FStream& stream) {
  int32_t width = 0, height = 0, depth = 0, length = 0;
  int8_t compressed = 0;
  if (!stream.readInt32(width) || !stream.readInt32(height) || !stream.readInt32(depth) ||
      !stream.readInt32(length) || !stream.readInt8(compressed))
    return nullptr;
  if (width <= 0 || height <= 0 || width > plat::ui::kMaxImageSide || height > plat::ui::kMaxImageSide ||
      int64_t{width} * height > plat::ui::kMaxImagePixels)
    return nullptr;
  // Below 16 bits the block carries no colour table, so such pixels cannot be shown.
  if (depth != 16 && depth != 24 && depth != 32) return nullptr;
  // Worked out in 64 bits from the checked sizes; the stored byte count is compared with this
  // figure and never used to size the bitmap.
  const int64_t pixelBytes = int64_t{UDIBitmap::strideFor(width, depth)} * height;
  const int64_t start = stream.tell();
  const int64_t left = bytesLeft(stream);
  // Four is the smallest valid count, a block with nothing but its closing zeros.
  if (start < 0 || left < 0 || length < 4 || length > left) return nullptr;

  CmRef<UDIBitmap> bitmap;
  if (compressed != 0) {
    // The body is read through a window of the block, since the expander may read ahead.
    FStreamProxy window(&stream, start, length, 1);
    // Declared after the window, so it is destroyed before the window it reads from.
    CmRef<FCompressionStream> expander(new FCompressionStream(&window, nullptr));
    if (!expander->openForReading(-1)) return nullptr;
    // The first piece comes before the pixels are made, so a body that expands to nothing costs
    // no bitmap; the rest goes straight into them, and one byte more than they hold fails.
    uint8_t first[16384];
    const int64_t got = expander->read(first, std::min<int64_t>(int64_t{sizeof first}, pixelBytes));
    if (got <= 0 || !expander->isValid()) return nullptr;
    bitmap = CmRef<UDIBitmap>(new UDIBitmap(UPointCoords{width, height}, depth, nullptr));
    uint8_t* pixels = bitmap->getPixels();
    if (pixels == nullptr) return nullptr;
    std::memcpy(pixels, first, static_cast<size_t>(got));
    for (int64_t filled = got; filled < pixelBytes;) {
      const int64_t more = expander->read(pixels + filled, pixelBytes - filled);
      if (more <= 0) break;
      filled += more;
    }
    uint8_t beyond = 0;
    // Validity is asked again after the extra read, because that read may be the one that meets
    // damage, and damage must not pass for a clean end.
    if (!expander->isValid() || expander->read(&beyond, 1) > 0 || !expander->isValid()) return nullptr;
  } else {
    // Plain pixels must be there in full: 16 bytes of pixels need a count of at least 20.
    if (length - int64_t{4} < pixelBytes) return nullptr;
    bitmap = CmRef<UDIBitmap>(new UDIBitmap(UPointCoords{width, height}, depth, nullptr));
    if (bitmap->getPixels() == nullptr || stream.read(bitmap->getPixels(), pixelBytes) != pixelBytes) return nullptr;
  }
  // Moves to the block's end by its count, not by what was read, since the expander may have left
  // the stream elsewhere. The closing bytes are skipped without being looked at.
  if (stream.seek(start + length, 0) != start + length) return nullptr;
  UDIBitmap* result = bitmap.get();
  result->addRef();
  return result;
}

// --- Graphic values ----------------------------------------------------------------------------

bool writeColor(FStream& stream, const UColor& color) {
  // Six bytes: red, green and blue at 16 bits each.
  return stream.writeUInt16(color.getRed()) && stream.writeUInt16(color.getGreen()) &&
         stream.writeUInt16(color.getBlue());
}

bool readColor(FStream& stream, UColor& color) {
  uint16_t red = 0, green = 0, blue = 0;
  if (!stream.readUInt16(red) || !stream.readUInt16(green) || !stream.readUInt16(blue)) return false;
  // Assigned only after all three parts are read, so a failed read leaves the caller's colour
  // unchanged.
  color = UColor(red, green, blue);
  return true;
}

bool writeRect(FStream& stream, const URectCoords& rect) {
  return stream.writeInt32(rect.left) && stream.writeInt32(rect.top) && stream.writeInt32(rect.right) &&
         stream.writeInt32(rect.bottom);
}

bool readRect(FStream& stream, URectCoords& rect) {
  // Reads straight into the fields: when a later one fails, the earlier ones are already
  // overwritten, so the rectangle is usable only on true.
  return stream.readInt32(rect.left) && stream.readInt32(rect.top) && stream.readInt32(rect.right) &&
         stream.readInt32(rect.bottom);
}

bool writePoint(FStream& stream, const UPointCoords& point) {
  return stream.writeInt32(point.x) && stream.writeInt32(point.y);
}

// As with rectangles, x may already have changed when reading y fails.
bool readPoint(FStream& stream, UPointCoords& point) { return stream.readInt32(point.x) && stream.readInt32(point.y); }
