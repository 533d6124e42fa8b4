// The browser nodes' icons. They come from the library's icon cache, which the browser fills from
// the loaded skin each time a skin loads: for every node kind's file type the skin bitmap "icon."
// followed by the type's DOS extension ("icon.fxp"), and the browser's own named icons. Without a
// cache the same names are asked of the skin directly. User-interface thread only.
#pragma once

#include <cstdint>

class FFileType;
class FPath;
class UBitmap;

namespace node_icons {

// The browser's named icons; each is the skin bitmap of the same name.
constexpr const char* kProgram = "programIcon";
constexpr const char* kSample = "sampleIcon";
constexpr const char* kContentList = "contentIcon";
constexpr const char* kBrokenContent = "icon.vxb.broken";
constexpr const char* kCategoryPrefix = "category.";

// Fills the process-wide icon cache from the loaded skin (nothing without a cache). A name the
// skin lacks leaves its key empty, so a file type falls back to the shell's icon.
void registerNodeIcons();

// Borrowed; null when there is none or it would draw nothing.
UBitmap* iconForType(const FFileType& type);
UBitmap* namedIcon(const char* name);
// A folder's: the cache's folder icon; a file's: its type's, else what the cache finds for it.
UBitmap* iconForPath(FPath& path);
// "category." followed by the category's short name.
UBitmap* categoryIcon(int32_t category);

}  // namespace node_icons
