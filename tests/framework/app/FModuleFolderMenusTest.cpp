// A module folder's modules offered as a name list and as a menu.
#include "framework/app/FModuleFolderMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FModuleBase.h"
#include "framework/runtime/FModuleFolder.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

// Three modules named after paths; no file is read.
class ListedModules : public FModuleFolder {
 public:
  // Virtual calls made while this body runs already reach the overrides below; from the base class
  // constructor they would not.
  explicit ListedModules(FDefaultPool* pool) : FModuleFolder("Modules") {
    setSettingsPool(pool);
    for (const char* path : {"/m/Alpha.so", "/m/Beta.so", "/m/Gamma.so"})
      EXPECT_TRUE(addModuleFile(FNPath(path, FPath::kFile)));
  }
  FModuleBase* createModule(const FNPath& path) override { return new FModuleBase(path); }
  bool registerModule(FDefaults&, FModuleBase*) override { return true; }
};

// The texts are the file names without folder and extension, so "/m/Alpha.so" is listed as
// "Alpha". A null first text leaves out the separator "~-~" as well, and module k then stands at
// position k.
TEST(ModuleFolderMenus, TheNameListPutsTheFirstTextAndASeparatorBeforeTheModules) {
  CmRef<FDefaultPool> pool(new FDefaultPool(false));
  ListedModules modules(pool.get());
  const struct {
    const char* first;
    std::vector<std::string> texts;
  } cases[] = {
      {"None", {"None", "~-~", "Alpha", "Beta", "Gamma"}},
      {nullptr, {"Alpha", "Beta", "Gamma"}},
  };
  for (const auto& c : cases) {
    CmRef<UStringListValue> list(makeModuleNameList(modules, c.first));
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list->countItems(); ++i) texts.emplace_back(list->getItemText(i));
    EXPECT_EQ(texts, c.texts) << (c.first ? c.first : "<no first text>");
  }
  // With a first text, list position k + 2 names module k.
  CmRef<UStringListValue> list(makeModuleNameList(modules, "None"));
  CmStr name;
  // Module 1 is Beta; "None" and the separator take positions 0 and 1, which moves it to position
  // 3.
  modules.moduleAt(1)->getName(name);
  EXPECT_STREQ(list->getItemText(1 + 2), name.text());
}

TEST(ModuleFolderMenus, TheMenuHasOneItemPerModuleTaggedWithItsIndex) {
  CmRef<FDefaultPool> pool(new FDefaultPool(false));
  ListedModules modules(pool.get());
  CmRef<FModuleBase> target(new FModuleBase());
  CmRef<UMenu> menu(makeModuleMenu(modules, target.get()));
  // A wrong count ends the test here, before the loop asks for items by index.
  ASSERT_EQ(menu->countAll(), 3);
  const char* titles[] = {"Alpha", "Beta", "Gamma"};
  for (int32_t i = 0; i < 3; ++i) {
    UMenuItem* item = menu->getItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->getTitle().text(), titles[i]);
    // The tag is the module's index in the folder, so a chosen item leads back to its module
    // without comparing titles.
    EXPECT_EQ(item->getTag(), i);
    // Every item carries the very target object passed in, compared here by address.
    EXPECT_EQ(item->getTarget(), target.get());
  }
}

}  // namespace
