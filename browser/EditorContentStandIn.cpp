// What the editor asks of the sound browser and its content archives.
#include "browser/EditorContentStandIn.h"

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveNodes.h"
#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ImportItems.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "editor/views/KeyboardDropHandler.h"
#include "framework/core/CmStr.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FNPath.h"

namespace {

// The popup shows content files and program files, whatever the controller made visible.
void showOnlyContent(BrowserNodeFilter& filter) {
  filter.clearTypes();
  filter.setTypeVisible(browser_types::content(), true);
  filter.setTypeVisible(browser_types::effectProgram(), true);
}

// Gives null for a null object and for one of another class, so the two text methods below do
// nothing with an object they don't know.
ArchiveInfo* infoOf(CmObject* object) {
  return object && object->isKindOf("ArchiveInfo") ? static_cast<ArchiveInfo*>(object) : nullptr;
}

}  // namespace

// The new information goes to the caller with its first reference. A null or empty path makes an
// information without a path instead of one with an empty path.
CmObject* EditorContentStandIn::createArchiveInfo(const char* archivePath) {
  auto* info = new ArchiveInfo;
  if (archivePath && *archivePath) {
    FNPath path(archivePath, FPath::kFile);
    info->setPath(&path);
  }
  return info;
}

// For an object that is no ArchiveInfo the text stays as the caller passed it, so clear it
// beforehand if that matters.
void EditorContentStandIn::getArchiveInfoText(CmObject* info, const char* field, CmStr& text) {
  if (ArchiveInfo* own = infoOf(info)) own->getAttribute(text, field);
}

void EditorContentStandIn::setArchiveInfoText(CmObject* info, const char* field, const char* text) {
  if (ArchiveInfo* own = infoOf(info)) own->setAttribute(field, text);
}

// The root starts without a provider; createContentController sets itself up as one once there is
// a controller.
CmObject* EditorContentStandIn::createContentRoot() { return new ContentRootNode(nullptr); }

CmObject* EditorContentStandIn::createContentFilter() {
  auto* filter = new ImportNodeFilter;
  showOnlyContent(*filter);
  return filter;
}

// The visible types are set after the controller has been built around the filter, because
// building it can change them. A root that is no RootNode leaves the controller without a root,
// and a null filter is passed on as null.
CmObject* EditorContentStandIn::createContentController(CmObject* root, CmObject* filter) {
  auto* nodeFilter = dynamic_cast<BrowserNodeFilter*>(filter);
  auto* controller = new BrowserController(nodeFilter, "browser");
  if (nodeFilter) showOnlyContent(*nodeFilter);
  if (auto* top = dynamic_cast<RootNode*>(root)) {
    controller->setRoot(top);
    top->setContentProvider(controller);
  }
  return controller;
}

// The key is stored before the change is announced, so whoever lists anew in answer already sees
// the new category. Both numbers must fit 16 bits.
void EditorContentStandIn::setContentFilterKey(CmObject* filter, int32_t category, int32_t subCategory) {
  auto* own = dynamic_cast<ImportNodeFilter*>(filter);
  if (!own) return;
  own->setFilterCategory(static_cast<int16_t>(category), static_cast<int16_t>(subCategory));
  own->announceChange();
}

void EditorContentStandIn::setContentPopupOpen(bool open) { setNoExpand(open); }

int64_t EditorContentStandIn::getNodeCategory(CmObject* node) {
  auto* category = dynamic_cast<ArchiveCategoryNode*>(node);
  return category ? category->getCode() : -1;
}

bool EditorContentStandIn::getNodeCommand(CmObject* node, CmStr& category, CmStr& name) {
  auto* command = dynamic_cast<CommandNode*>(node);
  if (!command) return false;
  category = command->getCategory();
  name = command->getCommand();
  return true;
}

// Tries an archive root, then a VST file, then a plain file node. A mounted archive answers with
// the address of "all.fxb" inside its mount; one with an empty mount name has nothing to load. On
// false the path may already have been overwritten.
bool EditorContentStandIn::getNodeLoadPath(CmObject* node, CmStr& path) {
  if (auto* archive = dynamic_cast<ArchiveRoot*>(node)) {
    if (!archive->getMountName()[0]) return false;
    VstArchiveFileSystem::formatAddress(path, archive->getMountName(), "all.fxb");
    return true;
  }
  if (auto* file = dynamic_cast<VstFileNode*>(node)) {
    path = file->pathText() ? file->pathText() : "";
    return !path.isEmpty();
  }
  auto* plain = dynamic_cast<FileNode*>(node);
  return plain && plain->getPathText(path) && !path.isEmpty();
}

namespace {
EditorContentStandIn contentStandIn;
// The comma expression runs the install during static initialisation and yields true. It has to
// stay below contentStandIn, since objects of one source file are built in the order of their
// definitions.
[[maybe_unused]] const bool gContentInstalled = (EditorContent::install(&contentStandIn), true);
}  // namespace

int32_t EditorContentStandIn::countImportItems(UDragPack* pack, SamplerInstrument* instrument) {
  if (!pack) return 0;
  CmRef<ImportItems> items(importItemsFromDragData(*pack, instrument));
  return items ? items->totalCount() : 0;
}

// Without options, or with an object of another class, the import runs with the defaults set here
// and no dialogs.
bool EditorContentStandIn::importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* given) {
  if (!pack || !instrument) return false;
  CmRef<ImportItems> items(importItemsFromDragData(*pack, instrument));
  if (!items) return false;
  ImportOptions options;
  options.instrument = instrument;
  // Drops on the keyboard and the key zones place the sounds where they fell: no dialogs.
  options.noDialogs = true;
  if (auto* keyboard = dynamic_cast<KeyboardImportOptions*>(given)) {
    options.targetProgram = keyboard->targetProgram;
    options.mappingMode = keyboard->mappingMode;
    options.keysPerSample = keyboard->keysPerSample;
    options.keyRange = {keyboard->lowKey, keyboard->highKey, keyboard->lowVelocity, keyboard->highVelocity};
  } else if (auto* full = dynamic_cast<ImportOptions*>(given)) {
    // The whole assignment also replaces noDialogs with the caller's choice, and the instrument,
    // which is therefore set again.
    options = *full;
    options.instrument = instrument;
  }
  return items->startImport(options);
}
