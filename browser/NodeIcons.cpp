/*
 * Supplies the small pictures for file types, named entries, paths and program categories, taken
 * from the current skin. registerNodeIcons pushes the skin's pictures into the shared icon cache,
 * and a listener hooked up during static initialization repeats that whenever the skin description
 * changes. The lookups read from the cache and, for types and names, fall back to the skin while
 * no cache exists. Their result is null when there is no valid bitmap, so callers must handle
 * that.
 */
#include "browser/NodeIcons.h"

#include <string>
#include <vector>

#include "browser/ProgramCategories.h"
#include "browser/ProgramFileNodes.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/windows/controls/UIconCache.h"

namespace node_icons {
namespace {

UBitmap* drawable(UBitmap* bitmap) { return bitmap && bitmap->isValid() ? bitmap : nullptr; }

// An extension of "wav" gives "icon.wav"; a type without one gives the empty text, which
// skinBitmap answers with null.
std::string typeIconName(const FFileType& type) {
  const char* extension = type.getDosExtension();
  return extension && *extension ? std::string("icon.") + extension : std::string();
}

UBitmap* skinBitmap(const std::string& name) {
  ISkinLookup* skin = ISkinLookup::get();
  return skin && !name.empty() ? drawable(skin->findBitmap(name.c_str())) : nullptr;
}

std::vector<std::string> namedIcons() {
  std::vector<std::string> names{kProgram, kSample, kContentList, kBrokenContent};
  // Category numbers must run from 0 without gaps, because the first null name ends the loop.
  for (int32_t category = 0;; ++category) {
    const char* shortName = getCategoryName(category, true);
    if (!shortName) break;
    names.push_back(std::string(kCategoryPrefix) + shortName);
  }
  return names;
}

// Each skin load gives the cache the new skin's pictures.
struct SkinLoads final : IDescriptionListener {
  void descriptionChanged() override { registerNodeIcons(); }
};
SkinLoads skinLoads;
// The comma expression registers the listener and yields true; skinLoads is defined above so that
// it is initialized first.
[[maybe_unused]] const bool gListening = (ISkinLookup::addDescriptionListener(&skinLoads), true);

}  // namespace

void registerNodeIcons() {
  UIconCache* cache = UIconCache::getInstance();
  if (!cache) return;
  std::vector<FFileType> types;
  collectNodeFileTypes(types);
  for (const FFileType& type : types) {
    const std::string name = typeIconName(type);
    if (skinBitmap(name)) {
      cache->setIcon(type, name.c_str(), UIconCache::kSmall);
    } else {
      cache->setIcon(type, nullptr, true, UIconCache::kSmall);
    }
  }
  for (const std::string& name : namedIcons())
    cache->setIcon(name.c_str(), skinBitmap(name) ? new USkinBitmap(name.c_str()) : nullptr, true, UIconCache::kSmall);
}

UBitmap* iconForType(const FFileType& type) {
  UIconCache* cache = UIconCache::getInstance();
  return cache ? drawable(cache->getIcon(type, UIconCache::kSmall)) : skinBitmap(typeIconName(type));
}

UBitmap* namedIcon(const char* name) {
  UIconCache* cache = UIconCache::getInstance();
  // Must precede the skin fallback, where a null name would be turned into a std::string.
  if (!name) return nullptr;
  return cache ? drawable(cache->getIcon(name, UIconCache::kSmall)) : skinBitmap(name);
}

UBitmap* iconForPath(FPath& path) {
  UIconCache* cache = UIconCache::getInstance();
  if (!cache) return path.isFolder() ? nullptr : iconForType(path.getFileType());
  if (path.isFolder()) return drawable(cache->getFolderIcon(false));
  // The type's picture wins; the path itself is asked only when that gives nothing drawable.
  if (UBitmap* typed = iconForType(path.getFileType())) return typed;
  return drawable(cache->getIconForPath(path, false, UIconCache::kSmall));
}

UBitmap* categoryIcon(int32_t category) {
  const char* shortName = getCategoryName(category, true);
  return shortName ? namedIcon((std::string(kCategoryPrefix) + shortName).c_str()) : nullptr;
}

}  // namespace node_icons
