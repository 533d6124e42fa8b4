// The library's icon cache: made when the library starts, so that file lists and the browser find
// the standard places' and each present drive kind's icon, and the editor's skin can put its own
// folder icons in; ended with the library.
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/ui/windows/controls/UIconCache.h"

namespace {

UIconCache* libraryCache = nullptr;  // the one this library made, if it made one

// A missing cache must not stop the start: lists then draw without icons.
bool startIconCache() {
  if (UIconCache::getInstance()) return true;
  libraryCache = new (std::nothrow) UIconCache;
  if (libraryCache) libraryCache->loadStandardIcons();
  return true;
}

bool endIconCache() {
  if (libraryCache) libraryCache->release();
  libraryCache = nullptr;
  return true;
}

[[maybe_unused]] FInitializer iconCacheStart(&startIconCache, "UIconCache");
[[maybe_unused]] FTerminator iconCacheEnd(&endIconCache, "UIconCache");

}  // namespace
