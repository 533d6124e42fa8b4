// The compiled-skin cache: a parsed description's node tree with its bitmaps decoded, kept in the
// folder "Compiled Skins" of the per-user application folder under a name made from the skin's
// path, and loaded in place of parsing while it is newer than the skin and the skin's includes.
// Also the stream forms of the graphic values and of a DIB's pixels, which other archives that
// store images share. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

class FNPath;
class FPath;
class FStream;
class UColor;
class UDIBitmap;
class UIDescription;
struct UPointCoords;
struct URectCoords;

namespace compiled_skin {

constexpr int32_t kFileMagic = 0x43444955;      // "UIDC"
constexpr int32_t kHeaderTag = 0x52444853;      // "SHDR"
constexpr int32_t kResourcesTag = 0x43525352;   // "RSRC"
constexpr int32_t kSchemeTag = 0x4D484353;      // "SCHM"
constexpr int32_t kTemplatesTag = 0x4C504D54;   // "TMPL"
constexpr int32_t kFormatVersion = 0x100A;
constexpr int32_t kMaxLanguageText = 50000;

// The hash of a folder text, byte by byte as signed 8-bit values: h = c + 4h + 5000 modulo 2^32.
uint32_t pathHash(const char* folderText);

}  // namespace compiled_skin

// A new path: "%08X_" of the hash of the skin's folder text, the skin's leaf name and
// ".compiled", in "Compiled Skins" of the per-user application folder.
FNPath* compiledDescriptionPath(const FPath& skinPath);
// A new description read from the cache, or null when there is none, it is stale or it does not
// read. headerOnly leaves the resources, the scheme and the templates unread. A scheme section
// read is applied to the default scheme at once and stays applied when a later section fails.
UIDescription* loadCompiledDescription(const FPath& skinPath, bool headerOnly);
// The reading of a cache file's content after its times were checked: headerRead (may be empty)
// sees the description once its header is read and ends the load with null by answering false.
UIDescription* readCompiledDescription(FStream& stream, bool headerOnly,
                                       const std::function<bool(UIDescription&)>& headerRead);
// Replaces the cache file; false when it cannot be written. The folder must exist.
bool saveCompiledDescription(UIDescription& description, const FPath& skinPath);

// Width, height and depth, the byte count of the data and 4, a compressed flag, the pixel memory
// as stored (through the compression stream when level is above 0 and one can be started), then 4
// zero bytes.
bool writeBitmapBlock(FStream& stream, UDIBitmap& bitmap, float level);
// A new bitmap (one reference for the caller), or null. The block is outside input: sizes beyond
// the image limits, depths other than 16, 24 and 32, and lengths that do not fit the pixels or
// the stream are refused. On success the stream stands after the block.
UDIBitmap* readBitmapBlock(FStream& stream);

bool writeColor(FStream& stream, const UColor& color);
bool readColor(FStream& stream, UColor& color);
bool writeRect(FStream& stream, const URectCoords& rect);
bool readRect(FStream& stream, URectCoords& rect);
bool writePoint(FStream& stream, const UPointCoords& point);
bool readPoint(FStream& stream, UPointCoords& point);
