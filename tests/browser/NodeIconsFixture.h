// A skin of icons for the browser node tests, loaded into the library's icon cache for a test's
// life the way the editor's skin load fills it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/windows/controls/UIconCache.h"

namespace node_icons_test {

// A picture under each name asked for, unless the skin lacks that name; it remembers the asks.
class IconSkin : public ISkinLookup {
 public:
  bool findColor(const char*, UColor&) override { return false; }
  UBitmap* findBitmap(const char* name) override {
    asked.emplace_back(name);
    if (bare || lacking.count(name)) return nullptr;
    auto& kept = pictures[name];
    if (!kept) kept = CmRef<UBitmap>(new UBitmap(16, 16));
    return kept.get();
  }
  bool bare = false;  // a skin without any picture
  std::set<std::string> lacking;
  std::vector<std::string> asked;
  std::map<std::string, CmRef<UBitmap>> pictures;
};

// Installs the skin and tells that a skin loaded, into the library's icon cache or, when no library
// start made one, a cache of the test's own; the skin before comes back at the end.
class LoadedIconSkin {
 public:
  explicit LoadedIconSkin(std::set<std::string> lacking = {}) {
    if (!UIconCache::getInstance()) own = CmRef<UIconCache>(new UIconCache);
    skin.lacking = std::move(lacking);
    previous = ISkinLookup::install(&skin);
    reload();
  }
  ~LoadedIconSkin() {
    ISkinLookup::install(previous);
    ISkinLookup::notifyDescriptionChanged();
  }
  LoadedIconSkin(const LoadedIconSkin&) = delete;
  LoadedIconSkin& operator=(const LoadedIconSkin&) = delete;

  static void reload() { ISkinLookup::notifyDescriptionChanged(); }
  static UIconCache& cache() { return *UIconCache::getInstance(); }

  // The cache's entry for the skin's picture of that name, not the skin's bitmap handed on.
  ::testing::AssertionResult showsPicture(CmObject* icon, const std::string& name) {
    auto* entry = dynamic_cast<USkinBitmap*>(icon);
    if (!entry) return ::testing::AssertionFailure() << "no skin entry of the cache";
    if (entry->getName() != name) return ::testing::AssertionFailure() << "the entry of " << entry->getName();
    if (entry->getResolved() != skin.pictures[name].get()) return ::testing::AssertionFailure() << "not the skin's picture";
    return ::testing::AssertionSuccess();
  }

  IconSkin skin;

 private:
  CmRef<UIconCache> own;
  ISkinLookup* previous = nullptr;
};

}  // namespace node_icons_test
