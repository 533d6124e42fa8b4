/*
 * Builds the top of the browser's content tree and passes messages down it. The content root lists
 * two commands first, then the categories if the preference allows, then the content files that
 * yield a named archive node. The import root leaves its listing to the browse tree and forwards
 * messages to the entries of the tree registered with it under "GTree".
 */
#include "browser/ContentRootNodes.h"

#include <new>
#include <string>

#include "browser/ArchiveNodes.h"
#include "browser/BrowseTree.h"
#include "editor/EditorContent.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"

void RootNode::setNamedObject(const char* key, CmObject* object) {
  const std::string wanted = key ? key : "";
  // Removing first means a key occurs at most once, and a null object simply clears it. A null key
  // is stored as the empty one, though a lookup with null finds nothing.
  std::erase_if(named, [&wanted](const auto& entry) { return entry.first == wanted; });
  if (object) named.emplace_back(wanted, object);
}

CmObject* RootNode::getNamedObject(const char* key) const {
  for (const auto& [name, object] : named)
    if (key && name == key) return object;
  return nullptr;
}

CommandNode::CommandNode(BrowserNode* parent, const char* category, const char* command, const char* title)
    : BrowserNode(parent, title), category(category ? category : ""), command(command ? command : "") {
  // A leaf answers false to both hasChildren and isContainer.
  childState = kLeaf;
}

namespace {

// A leading blank sorts the commands above the content.
void addCommand(BrowserNode* parent, CmArray& list, const char* category, const char* command, const char* title) {
  const std::string shown = std::string(" ") + ITranslator::get().translate(title);
  if (auto* node = new (std::nothrow) CommandNode(parent, category, command, shown.c_str())) list.add(node);
}

bool showsCategories() {
  // Without a settings pool this starting value decides, and the categories are shown.
  int32_t show = 1;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->queryInt("Player", "showContentCategories", show);
  return show > 0;
}

}  // namespace

void ContentRootNode::populateChildren(CmArray& list) {
  addCommand(this, list, "Player", "Load Program", "Load Sample(s) (Replace)...");
  addCommand(this, list, "Program", "Import Sample", "Load Program/Sample(s) (Merge)...");
  EditorContent* content = EditorContent::get();
  // The commands are already listed by now, so they appear even when no content is installed.
  if (!content) return;
  if (showsCategories()) {
    const int32_t count = content->countContentCategories();
    for (int32_t i = 0; i < count && i < kMaxCategories; ++i)
      if (auto* node = new (std::nothrow) ArchiveCategoryNode(this, content->getContentCategory(i))) list.add(node);
  }
  // The categories reach only programs: the samples, banks and folders of the content are picked
  // in its files, listed with the categories too, as the browser's content list does.
  const int32_t files = content->countContentFiles();
  for (int32_t i = 0; i < files; ++i) {
    CmStr path;
    if (!content->getContentFile(i, path) || path.isEmpty()) continue;
    BrowserNode* node = createArchiveRoot(this, FNPath(path.text(), FPath::kFile));
    if (node && !node->getName().isEmpty()) {
      // The list takes over the new node's reference; a node left out must be released instead.
      list.add(node);
    } else {
      cmRelease(node);
    }
  }
}

void RootImportNode::populateChildren(CmArray& list) {
  if (browseTree) browseTree->listRoots(this, list);
}

namespace {
void sendBelow(GTreeEntry* entry, FMessage& message, BrowserNode* self) {
  for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling()) {
    // The sending node is skipped because its handler would start this walk again without end.
    // Entries below it are still visited, while the data object of the entry passed in first gets
    // nothing.
    if (CmObject* data = sub->getDataObject(); data && data != self) data->handleMessage(message);
    sendBelow(sub, message, self);
  }
}
}  // namespace

int32_t RootImportNode::handleMessage(FMessage& message) {
  auto* tree = dynamic_cast<GTree*>(getNamedObject("GTree"));
  if (!tree) return BrowserNode::handleMessage(message);
  sendBelow(tree->getRoot(), message, this);
  // Reports the message as handled whatever the nodes answered.
  return 1;
}
