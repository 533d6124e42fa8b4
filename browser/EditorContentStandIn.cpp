// What the editor asks of the sound browser and its content archives.
#include "editor/EditorContent.h"
#include "framework/core/CmStr.h"

namespace {

// Stand-in until the sound browser subsystem is built.
// Mounts nothing and knows no content files or categories, so the editor's category menus stay
// empty and no drag carries import items.
class EditorContentStandIn final : public EditorContent {
 public:
  void mountContentArchives() override {}
  CmObject* retainArchiveInfoCache() override { return nullptr; }
  int32_t countContentFiles() override { return 0; }
  bool getContentFile(int32_t, CmStr&) override { return false; }
  int32_t countCategories() override { return 0; }
  bool getCategoryName(int32_t, CmStr&) override { return false; }
  int32_t countSubCategories(int32_t) override { return 0; }
  bool getSubCategoryName(int32_t, int32_t, CmStr&) override { return false; }
  bool locateContent() override { return false; }
  bool autoBrowse() override { return false; }
  int32_t countImportItems(UDragPack*, SamplerInstrument*) override { return 0; }
  bool importItems(UDragPack*, SamplerInstrument*, CmObject*) override { return false; }
  CmObject* createContentRoot() override { return nullptr; }
  CmObject* createContentFilter() override { return nullptr; }
  CmObject* createContentController(CmObject*, CmObject*) override { return nullptr; }
};

EditorContentStandIn contentStandIn;
[[maybe_unused]] const bool gContentInstalled = (EditorContent::install(&contentStandIn), true);

}  // namespace
