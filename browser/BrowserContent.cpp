// What the editor asks of the sound browser and its content archives.
#include "browser/BrowserContent.h"

#include "browser/FileBrowserController.h"

#include <cstring>
#include <new>
#include <string>

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveInfoController.h"
#include "browser/ArchiveNodes.h"
#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ImportItems.h"
#include "browser/ProgramCategories.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoScan.h"
#include "editor/views/KeyboardDropHandler.h"
#include "framework/core/CmStr.h"
#include "framework/editing/UDragPack.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "support/VstPath.h"

namespace {

// The popup shows content files and program files, whatever the controller made visible.
void showOnlyContent(BrowserNodeFilter& filter) {
  // Clearing comes first because setTypeVisible adds or removes one type at a time: a type shown
  // earlier would otherwise stay visible beside these two.
  filter.clearTypes();
  filter.setTypeVisible(browser_types::content(), true);
  filter.setTypeVisible(browser_types::effectProgram(), true);
}

// A null object and an object of another class both give null, so callers have one pointer to
// test.
ArchiveInfo* infoOf(CmObject* object) {
  return object && object->isKindOf("ArchiveInfo") ? static_cast<ArchiveInfo*>(object) : nullptr;
}

// A content file being made: the mount of its archive and the programs written into it.
class ContentArchive final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ContentArchive, CmObject)
  CmObject* clone() const override { return nullptr; }

  // Filled before the mount, with the proposed GUID or with the file's name without its extension.
  // The later calls find and unmount the archive by this name, so it must not change while the
  // archive is open.
  CmStr mountName;
  std::vector<std::string> programs;  // their addresses
};

// The cast rests on the class name given as text here, so renaming the class means changing this
// text too.
ContentArchive* archiveOf(CmObject* object) {
  return object && object->isKindOf("ContentArchive") ? static_cast<ContentArchive*>(object) : nullptr;
}

// The inner path of an address in the mount ("Piano.fxp" of "archive://m/Piano.fxp"), or empty.
std::string contentInnerOf(const std::string& address, const CmStr& mountName) {
  const std::string root = std::string("archive://") + mountName.text() + "/";
  return address.compare(0, root.size(), root) == 0 ? address.substr(root.size()) : std::string();
}

std::string contentNativeTextOf(const FPath& path) { return path.fullText().text(); }

std::string contentFileLeafOf(const std::string& path) {
  // Only '/' separates. A path without one comes back whole, and a path ending in one gives an
  // empty leaf.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

BrowserContent::~BrowserContent() { forgetProposedInfo(); }

// Clearing the pointer keeps a later call, such as the destructor's, from releasing the same
// reference twice.
void BrowserContent::forgetProposedInfo() {
  cmRelease(proposedInfo);
  proposedInfo = nullptr;
}

// ---- Mounted content ---------------------------------------------------------------------------

void BrowserContent::mountContentArchives() {
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->mountAll();
}

CmObject* BrowserContent::retainArchiveInfoCache() { return ArchiveInfoCache::getArchiveInfoCache(true); }

// An info with a path goes to the caller together with its reference, which the caller must
// release; one without a path is released here. The list is empty when there is no archive file
// system.
std::vector<ArchiveInfo*> BrowserContent::mountedContent() {
  std::vector<ArchiveInfo*> infos;
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->collectInfos(infos);
  std::vector<ArchiveInfo*> kept;
  for (ArchiveInfo* info : infos) {
    if (info->getPath()) {
      kept.push_back(info);
    } else {
      info->release();
    }
  }
  return kept;
}

// The list is collected afresh for the count, and again for each getContentFile, so an index holds
// only as long as nothing is mounted or unmounted between the calls.
int32_t BrowserContent::countContentFiles() {
  std::vector<ArchiveInfo*> infos = mountedContent();
  for (ArchiveInfo* info : infos) info->release();
  return static_cast<int32_t>(infos.size());
}

bool BrowserContent::getContentFile(int32_t index, CmStr& path) {
  std::vector<ArchiveInfo*> infos = mountedContent();
  const bool found = index >= 0 && index < static_cast<int32_t>(infos.size());
  // The path is taken before the loop below releases the infos, since an info may go with its last
  // reference. An index of -1 or one equal to the count leaves `path` as it was.
  if (found) path = contentNativeTextOf(*infos[static_cast<size_t>(index)]->getPath()).c_str();
  for (ArchiveInfo* info : infos) info->release();
  return found;
}

bool BrowserContent::findContentFileHolding(const char* path, CmStr& contentFile) {
  VstArchiveFileSystem* files = getArchiveFileSystem();
  ArchiveUrl url;
  // Each way of finding no information ends here, with `contentFile` untouched.
  if (!files || !path || !files->parseUrl(path, url) || !url.entry || !url.entry->info) return false;
  const ArchiveInfo& info = *url.entry->info;
  if (!info.friendlyName.isEmpty()) {
    contentFile = info.friendlyName;
  } else if (!info.shortName.isEmpty()) {
    contentFile = info.shortName;
  } else {
    // An info without a path has no file name to offer, so the mount name from the parsed address
    // takes its place.
    contentFile = info.getPath() ? contentFileLeafOf(contentNativeTextOf(*info.getPath())).c_str() : url.mountName.text();
  }
  return true;
}

// ---- Categories --------------------------------------------------------------------------------

int32_t BrowserContent::countCategories() {
  // Names are probed from 0 upwards until one is missing, so the table must have no gaps: with
  // names at 0, 1 and 2 the probe fails at 3 and the count is 3. The leading :: picks the free
  // function over the method of the same name.
  int32_t count = 0;
  while (::getCategoryName(count, false)) ++count;
  return count;
}

bool BrowserContent::getCategoryName(int32_t category, CmStr& name) {
  const char* text = ::getCategoryName(category, false);
  if (text) name = text;
  return text != nullptr;
}

int32_t BrowserContent::countSubCategories(int32_t category) { return ::countSubCategories(category); }

bool BrowserContent::getSubCategoryName(int32_t category, int32_t subCategory, CmStr& name) {
  // Both numbers are narrowed to int16_t for the pair, so they must lie between -32768 and 32767
  // to arrive unchanged. `name` keeps its text when there is no such subcategory.
  const char* text =
      ::getSubCategoryName(ProgramCategoryRef{static_cast<int16_t>(category), static_cast<int16_t>(subCategory)}, false);
  if (text) name = text;
  return text != nullptr;
}

int32_t BrowserContent::countContentCategories() {
  // Without this a second count would append to the first. When there is no index the earlier
  // codes are gone as well and the count is 0.
  contentCategories.clear();
  if (ZudeVivizoDB* index = getZudeVivizoDB())
    index->listContentCategories([this](int64_t code) { contentCategories.push_back(code); });
  return static_cast<int32_t>(contentCategories.size());
}

// Any index before the first count, or outside the last one, answers 0.
int64_t BrowserContent::getContentCategory(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(contentCategories.size())
             ? contentCategories[static_cast<size_t>(index)]
             : 0;
}

// ---- Location and automatic browse -------------------------------------------------------------

bool locateContentFiles(bool updateIndex) {
  CmRef<UFileSelector> selector(new (std::nothrow) UFileSelector(
      UFileSelector::kOpenSeveral, "Locate VarnixPlayer Content...", browser_types::content(), nullptr));
  // A cancelled dialog ends here, before anything is mounted or the index is touched.
  if (!selector || selector->run() <= 0 || selector->getResultCount() == 0) return false;
  VstArchiveFileSystem* files = getArchiveFileSystem();
  for (int32_t i = 0; files && i < selector->getResultCount(); ++i) {
    FPath* chosen = selector->getResult(i);
    if (!chosen) continue;
    CmStr mountName;
    // The mount's own result is not looked at, because the return value tells only that files were
    // picked. One chosen file that cannot be mounted does not stop the others.
    files->mount(FNPath(contentNativeTextOf(*chosen).c_str(), FPath::kFile), mountName, false);
  }
  // Done after the loop, so that one pass over the index covers all the files just mounted.
  if (updateIndex)
    if (ZudeVivizoDB* index = getZudeVivizoDB()) updateContentIndex(*index);
  return true;
}

bool BrowserContent::locateContent() { return locateContentFiles(true); }

bool BrowserContent::autoBrowse() {
  ZudeVivizoDB* index = getZudeVivizoDB();
  if (!index) return false;
  // The controller lives only for this one run and is released on return.
  CmRef<ZudeVivizoController> controller(new (std::nothrow) ZudeVivizoController(*index));
  return controller && controller->run();
}

// ---- Archive information -----------------------------------------------------------------------

CmObject* BrowserContent::createArchiveInfo(const char* archivePath) {
  auto* info = new (std::nothrow) ArchiveInfo;
  if (!info) return nullptr;
  info->guid.generate();
  if (archivePath && *archivePath) {
    FNPath path(archivePath, FPath::kFile);
    info->setPath(&path);
    CmStr name;
    path.getNameWithoutExtension(name, false);
    info->friendlyName = name;
    info->shortName = name;
  }
  // There are two references from here on: the one from `new` goes to the caller, the added one
  // belongs to proposedInfo.
  info->addRef();
  // An information proposed earlier is dropped, so only the latest one can lend its GUID to
  // createArchive.
  forgetProposedInfo();
  proposedInfo = info;
  return info;
}

void BrowserContent::getArchiveInfoText(CmObject* info, const char* field, CmStr& text) {
  if (ArchiveInfo* own = infoOf(info)) own->getAttribute(text, field);
}

void BrowserContent::setArchiveInfoText(CmObject* info, const char* field, const char* text) {
  if (ArchiveInfo* own = infoOf(info)) own->setAttribute(field, text);
}

bool BrowserContent::runArchiveInfoDialog(CmObject* info, const char* title, int32_t mode) {
  return showArchiveInfo(infoOf(info), title, mode);
}

// ---- Making a content file ---------------------------------------------------------------------

CmObject* BrowserContent::createArchive(const char* archivePath, CmStr& target) {
  VstArchiveFileSystem* files = getArchiveFileSystem();
  if (!files || !archivePath || !*archivePath) return nullptr;
  const FNPath path(archivePath, FPath::kFile);
  CmRef<ContentArchive> archive(new (std::nothrow) ContentArchive);
  if (!archive) return nullptr;
  const FPath* proposedPath = proposedInfo ? proposedInfo->getPath() : nullptr;
  // The GUID is used only when the proposal was made for this very file. The paths are compared as
  // exact text, so another spelling of the same path falls back to the file name.
  if (proposedPath && proposedInfo->guid.isValid() && contentNativeTextOf(*proposedPath) == contentNativeTextOf(path)) {
    proposedInfo->getGuidText(archive->mountName, false);
  } else {
    path.getNameWithoutExtension(archive->mountName, false);
  }
  // The proposal is used up whether it matched or not, and also when the mount below fails. It
  // must stay after getGuidText, which still reads it.
  forgetProposedInfo();
  if (!files->mount(path, archive->mountName, true)) return nullptr;
  target.printf("archive://%s", archive->mountName.text());
  // The caller receives the reference; on the failing paths above the CmRef releases the object
  // instead.
  return archive.detach();
}

// Only the address is noted here. The program is read when closeArchive runs, so it must be
// written by then.
void BrowserContent::addArchiveProgram(CmObject* archive, const char* programFile) {
  if (ContentArchive* own = archiveOf(archive); own && programFile && *programFile) own->programs.emplace_back(programFile);
}

bool BrowserContent::archiveHasInfo(CmObject* archive) {
  ContentArchive* own = archiveOf(archive);
  VstArchiveFileSystem* files = getArchiveFileSystem();
  CmRef<FResourceArchive> made(own && files ? files->findArchive(own->mountName.text()) : nullptr);
  // Having information means having this node at the archive's root; the node's content is not
  // read.
  return made && made->findNode(FPath("archive.xml", FPath::kFile)) != nullptr;
}

bool BrowserContent::writeArchiveInfo(CmObject* archive, CmObject* info) {
  ContentArchive* own = archiveOf(archive);
  ArchiveInfo* written = infoOf(info);
  VstArchiveFileSystem* files = getArchiveFileSystem();
  CmRef<FResourceArchive> made(own && files ? files->findArchive(own->mountName.text()) : nullptr);
  return made && written && written->writeArchiveInfo(*made);
}

bool BrowserContent::closeArchive(CmObject* archive) {
  ContentArchive* own = archiveOf(archive);
  VstArchiveFileSystem* files = getArchiveFileSystem();
  if (!own || !files) return false;
  {
    // The category of each program, so that the browser knows them without opening the programs.
    VsPatchCategoryIndex categories;
    for (const std::string& program : own->programs) {
      // A program whose address lies outside this mount gives an empty inner path and is left out,
      // as is one whose category cannot be read. Neither makes the closing fail.
      const std::string inner = contentInnerOf(program, own->mountName);
      ProgramCategoryRef pair;
      if (!inner.empty() && readProgramCategory(VstPath(program.c_str()), pair)) categories.addEntry(inner.c_str(), pair);
    }
    // This reference ends with the block, before the unmount below builds the file. The index must
    // be written while the archive is still mounted.
    CmRef<FResourceArchive> made(files->findArchive(own->mountName.text()));
    if (made && !categories.isEmpty()) categories.writeToArchive(*made);
  }
  return files->unmount(own->mountName.text());
}

// ---- The content popup -------------------------------------------------------------------------

CmObject* BrowserContent::createFileBrowser(SamplerInstrument* instrument, const char* settingsName) {
  return new (std::nothrow) FileBrowserController(instrument, settingsName);
}

CmObject* BrowserContent::createContentRoot() { return new ContentRootNode(nullptr); }

CmObject* BrowserContent::createContentFilter() {
  auto* filter = new ImportNodeFilter;
  showOnlyContent(*filter);
  return filter;
}

CmObject* BrowserContent::createContentController(CmObject* root, CmObject* filter) {
  auto* nodeFilter = dynamic_cast<BrowserNodeFilter*>(filter);
  auto* controller = new BrowserController(nodeFilter, "browser");
  // The controller's constructor has just made each of its file types visible in this filter, so
  // the narrowing must come after it.
  if (nodeFilter) showOnlyContent(*nodeFilter);
  if (auto* top = dynamic_cast<RootNode*>(root)) {
    controller->setRoot(top);
    // The root points back to the controller without counting a reference; the controller's
    // destructor clears that pointer if it still names it.
    top->setContentProvider(controller);
  }
  return controller;
}

void BrowserContent::setContentFilterKey(CmObject* filter, int32_t category, int32_t subCategory) {
  auto* own = dynamic_cast<ImportNodeFilter*>(filter);
  if (!own) return;
  // This only stores the pair; the announcement below makes the views reload. A negative category
  // lets all categories pass, and a negative subcategory accepts any within the category.
  own->setFilterCategory(static_cast<int16_t>(category), static_cast<int16_t>(subCategory));
  own->announceChange();
}

void BrowserContent::setContentPopupOpen(bool open) { setNoExpand(open); }

int64_t BrowserContent::getNodeCategory(CmObject* node) {
  auto* category = dynamic_cast<ArchiveCategoryNode*>(node);
  // A node of another kind answers -1, unlike getContentCategory, whose answer for a missing code
  // is 0.
  return category ? category->getCode() : -1;
}

bool BrowserContent::getNodeCommand(CmObject* node, CmStr& category, CmStr& name) {
  auto* command = dynamic_cast<CommandNode*>(node);
  if (!command) return false;
  category = command->getCategory();
  name = command->getCommand();
  return true;
}

// An archive root is asked first and answers with its bank "all.fxb", then a program file with its
// own path text, then any other file node. An empty path counts as nothing to load.
bool BrowserContent::getNodeLoadPath(CmObject* node, CmStr& path) {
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

int32_t BrowserContent::countImportItems(UDragPack* pack, SamplerInstrument* instrument) {
  if (!pack) return 0;
  // The items are made only to be counted and are released on return; importItems makes its own
  // from the same drag.
  CmRef<ImportItems> items(importItemsFromDragData(*pack, instrument));
  return items ? items->totalCount() : 0;
}

bool BrowserContent::importItems(UDragPack* pack, SamplerInstrument* instrument, CmObject* given) {
  if (!pack || !instrument) return false;
  CmRef<ImportItems> items(importItemsFromDragData(*pack, instrument));
  if (!items) return false;
  ImportOptions options;
  options.instrument = instrument;
  // Drops on the keyboard and the key zones place the sounds where they fell: no dialogs.
  options.noDialogs = true;
  // Keyboard options fill in only the target, the mapping and the key range, so noDialogs stays
  // true. With `given` null or of another class the import runs with the defaults and no dialogs.
  if (auto* keyboard = dynamic_cast<KeyboardImportOptions*>(given)) {
    options.targetProgram = keyboard->targetProgram;
    options.mappingMode = keyboard->mappingMode;
    options.keysPerSample = keyboard->keysPerSample;
    options.keyRange = {keyboard->lowKey, keyboard->highKey, keyboard->lowVelocity, keyboard->highVelocity};
  } else if (auto* full = dynamic_cast<ImportOptions*>(given)) {
    // The whole set is replaced, noDialogs included, so the instrument has to be put back
    // afterwards.
    options = *full;
    options.instrument = instrument;
  }
  return items->startImport(options);
}
