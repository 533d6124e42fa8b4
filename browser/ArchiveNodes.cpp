/*
 * Shows content archives in the browser tree: a list of the archives the cache knows, category
 * nodes filled from the index, and the folders and files inside each archive. Making an
 * ArchiveRoot mounts its archive, and the folders below reach that mount by asking their parents
 * upwards. An empty mountName means no mount, while mountGone means the file system dropped the
 * mount and the name is kept. Menu choices and mount notices arrive in handleMessage(). A removal
 * is posted from the root to its list, which unmounts first and only then forgets the archive.
 */
#include "browser/ArchiveNodes.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/ArchiveInfoController.h"
#include "browser/BrowserContent.h"
#include "browser/BrowserController.h"
#include "browser/FileSystemNodes.h"
#include "browser/NodeIcons.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoScan.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/graphics/UDIBitmap.h"

namespace {

constexpr int64_t kProgramTypeBit = 4;  // the index's code of the program file type
constexpr const char* kShowCategories = "showCategories";
// Counts the mounts that ArchiveRoot constructors have under way. It is atomic, so
// isArchiveMountRunning() can be asked from another thread.
std::atomic<int32_t> mountsRunning{0};

// Gives -1 for any other message, which no case in the switches below uses, so such a message
// falls to their default and on to the base class.
int64_t menuTag(FMessage& message) { return message.isMessage("MenuSelect") ? message.getInt("Tag") : -1; }

// Null without a pool; the callers then leave their setting unread or unsaved.
FDefaults* settingsGroup(const char* name) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(name, 0, true) : nullptr;
}

// Index rows of archives as nodes of the registry.
void addRowNodes(BrowserNode* parent, const std::vector<ZudeVivizoRow>& rows, CmArray& list) {
  for (const ZudeVivizoRow& row : rows) {
    FUrl address(row.path.c_str());
    // A row for which no node can be made is left out of the list.
    if (BrowserNode* node = createNodeForPathUnfiltered(parent, address)) list.add(node);
  }
}

}  // namespace

bool isArchiveMountRunning() { return mountsRunning.load() > 0; }

BrowserNode* createArchiveRoot(BrowserNode* parent, const FPath& path) {
  return new (std::nothrow) ArchiveRoot(parent, path);
}

// ---- ArchiveCategoryNode -------------------------------------------------------------------

ArchiveCategoryNode::ArchiveCategoryNode(BrowserNode* parent, int64_t code)
    : BrowserNode(parent, categoryCodeText(code).c_str()), code(code) {}

// The programs come from the index and not from the archives, so without an index the category is
// empty.
void ArchiveCategoryNode::populateChildren(CmArray& list) {
  if (ZudeVivizoDB* index = getZudeVivizoDB()) addRowNodes(this, index->listContentByCategory(code), list);
}

// A code is the category times 65536 plus the sub-category. Category 3 with sub-category 2 is
// 196610, and the shift gives 3 back.
CmObject* ArchiveCategoryNode::getIcon() { return node_icons::categoryIcon(static_cast<int32_t>(code >> 16)); }

bool ArchiveCategoryNode::passesFilter(const BrowserFilter& filter) {
  // A negative category means that the filter names none; the node then passes only if programs
  // are among the wanted types.
  if (filter.category < 0) return (filter.typeBits & kProgramTypeBit) != 0;
  const int64_t base = int64_t{filter.category} * 65536;
  if (filter.subCategory >= 0) return code == base + filter.subCategory;
  // Without a sub-category the whole range of the category passes: for category 3 the codes 196608
  // to 262143.
  return code >= base && code < base + 65536;
}

// ---- ArchiveFolder -------------------------------------------------------------------------

FResourceArchive* ArchiveFolder::getArchive() {
  // Each folder asks its parent, up to the ArchiveRoot that answers from its mount. A folder with
  // no archive folder above it gets null, and the caller releases what it gets.
  auto* folder = parent && parent->isKindOf("ArchiveFolder") ? static_cast<ArchiveFolder*>(parent) : nullptr;
  return folder ? folder->getArchive() : nullptr;
}

// Goes up the parents like getArchive(), but ends in an empty text and not in null, so the result
// can be used in an address as it is.
const char* ArchiveFolder::getMountName() {
  auto* folder = parent && parent->isKindOf("ArchiveFolder") ? static_cast<ArchiveFolder*>(parent) : nullptr;
  return folder ? folder->getMountName() : "";
}

// Lists one level of the archive. Subfolders are added as they are met, while files are gathered
// and added after the loop, so that the folders come first.
void ArchiveFolder::populateChildren(CmArray& list) {
  CmRef<FResourceArchive> archive(getArchive());
  if (!archive || !archive->getRoot()) return;
  FPath* inner = getInnerPath();
  // Without an inner path the node stands for the archive's root.
  FFileArchiveNode* folder = inner ? archive->findNode(*inner) : archive->getRoot();
  if (!folder || !folder->isFolder()) return;
  std::vector<BrowserNode*> files;
  for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
    auto* entry = static_cast<FFileArchiveNode*>(link);
    if (entry->isDeleted()) continue;
    CmStr leaf;
    entry->getName(leaf);
    // A fresh copy for each entry, because descend() changes the path it is called on.
    FPath child = inner ? *inner : FPath(FPath::kFolder);
    child.descend(leaf.text(), entry->isFolder() ? FPath::kFolder : FPath::kFile);
    if (entry->isFolder()) {
      if (auto* node = new (std::nothrow) ArchiveFolder(this, &child)) list.add(node);
      continue;
    }
    CmStr innerText;
    child.getPath(innerText);
    // The address already names the mount, so the path in it has to be relative: "/Bass/a.fxp" is
    // passed on as "Bass/a.fxp".
    const char* relative = innerText.text();
    while (*relative == '/' || *relative == '\\') ++relative;
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, getMountName(), relative);
    FUrl url(address.text());
    if (BrowserNode* node = createNodeForPath(this, url)) files.push_back(node);
  }
  for (BrowserNode* node : files) list.add(node);
}

// ---- ArchiveRoot ---------------------------------------------------------------------------

ArchiveRoot::ArchiveRoot(BrowserNode* parent, const FPath& archivePath)
    : ArchiveFolder(parent, &archivePath), cache(ArchiveInfoCache::getArchiveInfoCache(false)) {
  // A failed mount leaves mountName empty, which the other methods take as "not mounted".
  // Listening starts only after the mount, and the name is computed last because it may be built
  // from mountName.
  VstArchiveFileSystem* files = getArchiveFileSystem();
  if (files && path) {
    busy = true;
    ++mountsRunning;
    if (!files->mount(*path, mountName, false)) mountName = "";
    --mountsRunning;
    busy = false;
    files->addListener(this);
  }
  computeName();
}

ArchiveRoot::~ArchiveRoot() {
  // Only the listening ends here. The archive stays mounted, so a relist of the tree can drop this
  // node and make another without an unmount.
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->removeListener(this);
  cmRelease(ownIcon);
  cmRelease(cache);
}

CmObject* ArchiveRoot::getIcon() {
  if (mountName.isEmpty() || mountGone) return node_icons::namedIcon(node_icons::kBrokenContent);
  if (!ownIconRead) {
    // Set before the lookup and whatever it finds, so an archive without an icon is not looked up
    // again each time the row is drawn. computeName() clears it.
    ownIconRead = true;
    CmRef<ArchiveInfo> known(info());
    // Held, since the cache may replace the info while the tree still draws this row.
    ownIcon = known ? known->getResourceBitmap("archive-icon") : nullptr;
    if (ownIcon) ownIcon->addRef();
  }
  if (ownIcon) return ownIcon;
  return node_icons::iconForType(browser_types::content());
}

HRESULT ArchiveRoot::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IImportItem::kInterfaceId)) {
    // The caller gets its own reference. The cast to the interface matters, since a base class may
    // lie at another address than the node itself.
    addRef();
    *object = static_cast<IImportItem*>(this);
    return S_OK;
  }
  if (object && isEqualGUID(iid, IProgramPatch::kInterfaceId)) {
    addRef();
    *object = static_cast<IProgramPatch*>(this);
    return S_OK;
  }
  return ArchiveFolder::queryInterface(iid, object);
}

// Gives the caller a reference or null; the callers here put it into a CmRef, which releases it.
ArchiveInfo* ArchiveRoot::info() { return cache && path ? cache->lookupByPath(*path) : nullptr; }

void ArchiveRoot::computeName() {
  // The info may have changed with the mount: its icon is read again.
  cmRelease(ownIcon);
  ownIcon = nullptr;
  ownIconRead = false;
  CmRef<ArchiveInfo> known(info());
  if (known && !known->friendlyName.isEmpty()) {
    name = known->friendlyName;
    return;
  }
  if (!mountName.isEmpty()) {
    name.printf("%s://%s", "archive", mountName.text());
    return;
  }
  name = path && !path->getName().isEmpty() ? path->getName().text() : "???";
  // Without the broken-content icon the name tells the failure.
  if (!node_icons::namedIcon(node_icons::kBrokenContent)) name.append(" (!)");
}

void ArchiveRoot::showChange() {
  // The name and the icon state are renewed before the refresh, so that the tree draws the new
  // ones.
  computeName();
  // What was listed of an archive that went is not there to load; a mounted one lists anew. Only a
  // node the shown tree holds: for any other the tree would relist its focus entry instead.
  BrowserController* controller = file_operations::controllerOf(*this);
  if (controller && controller->findEntry(this)) controller->refreshNode(this);
}

FResourceArchive* ArchiveRoot::getArchive() {
  VstArchiveFileSystem* files = getArchiveFileSystem();
  // While mountGone is set there is no archive to give, although mountName still holds the old
  // name.
  return files && !mountName.isEmpty() && !mountGone ? files->findArchive(mountName.text()) : nullptr;
}

const char* ArchiveRoot::getTypeName() { return browser_types::content().getName(); }

void ArchiveRoot::getDescription(CmStr& out) {
  CmRef<ArchiveInfo> known(info());
  if (known && known->isValid()) {
    out.printf("Name: %s (%s) Man.: %s", known->friendlyName.text(), known->shortName.text(), known->manufacturer.text());
    return;
  }
  out = name;
}

void ArchiveRoot::buildContextMenu(UMenu& menu) {
  // The entry is offered only directly below the list, because the list is what handles
  // "removeArchive".
  if (!parent || !parent->isKindOf("ArchiveListNode")) return;
  VstArchiveFileSystem* files = getArchiveFileSystem();
  UMenuItem* remove = menu.addItem("Remove from VarnixPlayer Content", 103, this);
  // A mounted archive can be removed only while nothing uses it; one that is not mounted can
  // always be removed.
  if (remove) remove->setEnabled(mountName.isEmpty() || (files && files->isUnused(mountName.text())));
  menu.addSeparator();
}

bool ArchiveRoot::buildExtraMenu(UMenu& menu) {
  CmRef<ArchiveInfo> known(info());
  if (!known || !known->isValid()) return false;
  CmStr title;
  title.printf("About %s", known->friendlyName.text());
  menu.addItem(title.text(), 100, this);
  menu.addSeparator();
  return true;
}

// True when nothing is mounted afterwards. If the file system refuses, the mount, its name and its
// index rows all stay.
bool ArchiveRoot::unmount() {
  // The file system has already dropped this mount, so only the name is left to forget.
  if (mountGone) {
    mountName = "";
    mountGone = false;
  }
  if (mountName.isEmpty()) return true;
  VstArchiveFileSystem* files = getArchiveFileSystem();
  // Keeps handleMessage() from taking the notice of this node's own unmount for one that came from
  // elsewhere.
  busy = true;
  const bool done = files && files->unmount(mountName.text());
  busy = false;
  if (!done) return false;
  if (ZudeVivizoDB* index = getZudeVivizoDB()) {
    CmStr address;
    address.printf("%s://%s", "archive", mountName.text());
    // The rows are found by the mount's address, so they have to go before mountName is cleared.
    index->removePath(address.text());
  }
  mountName = "";
  return true;
}

bool ArchiveRoot::hasCategory(const ProgramCategoryRef& pair) {
  CmRef<ArchiveInfo> known(info());
  // Passes when the path or the info is not known, so an archive without a description is not
  // hidden by a category filter.
  return !path || !known || known->hasCategory(pair);
}

int32_t ArchiveRoot::handleMessage(FMessage& message) {
  if (message.isMessage("Vst File System Changed")) {
    const char* token = message.getString("token");
    // Only notices about this node's own mount count, and not those sent while it mounts or
    // unmounts by itself.
    if (!busy && token && !mountName.isEmpty() && mountName == token) {
      // A failed mount of another copy of the archive (told with the archive's info, where an
      // unmount tells none) leaves this mount as it is.
      const bool failedElsewhere = message.getInt("mounted") == 0 && message.getObject("info") != nullptr;
      // The name is kept when the mount goes, so a later notice with the same token and "mounted"
      // set brings the node back.
      if (!failedElsewhere) mountGone = message.getInt("mounted") == 0;
      showChange();
    }
    return 1;
  }
  switch (menuTag(message)) {
    case 101:
      unmount();
      showChange();
      return 1;
    case 102:
      // Mounts again only if there is no live mount. The index is brought up to date on success;
      // on failure the name is cleared, so the node counts as not mounted.
      if (VstArchiveFileSystem* files = getArchiveFileSystem(); files && path && (mountName.isEmpty() || mountGone)) {
        mountGone = false;
        if (files->mount(*path, mountName, false)) {
          if (ZudeVivizoDB* index = getZudeVivizoDB()) updateContentIndex(*index);
        } else {
          mountName = "";
        }
        showChange();
      }
      return 1;
    case 103:
      // Posted and not done at once: the list relists after the removal, which may drop this node,
      // and by then this handler has returned.
      if (parent && parent->isKindOf("ArchiveListNode") && FMessenger::instance) {
        auto* remove = new (std::nothrow) FMessage("removeArchive");
        if (remove) {
          // Held while queued: a relist of the tree meanwhile may let go of the node.
          addRef();
          remove->setObject("ArchiveRoot", this, true);
          // The messenger takes over the message's reference.
          FMessenger::instance->post(static_cast<CmObject*>(parent), remove, false);
        }
      }
      return 1;
    default:
      return ArchiveFolder::handleMessage(message);
  }
}

void ArchiveRoot::populateChildren(CmArray& list) {
  if (mountName.isEmpty()) return;
  ArchiveFolder::populateChildren(list);
}

bool ArchiveRoot::importItems(ImportList& pending, ImportList& remaining, ImportOptions& options) {
  CmRef<FResourceArchive> archive(getArchive());
  FPath bankInner("all.fxb", FPath::kFile);
  // An archive with "all.fxb" at its root is imported as that bank; any other goes unchanged to
  // the remaining items, and the result is false.
  if (archive && archive->findNode(bankInner)) {
    CmStr address;
    VstArchiveFileSystem::formatAddress(address, mountName.text(), "all.fxb");
    FUrl url(address.text());
    CmRef<BrowserNode> bank(createNodeForPath(this, url));
    void* face = nullptr;
    if (bank && bank->queryInterface(IImportItem::kInterfaceId, &face) == S_OK) {
      auto* item = static_cast<IImportItem*>(face);
      // The bank stands in the archive's place, so that its handler finds it among the pending.
      ImportList inPlace;
      // The order is kept: with A, this node and B pending, the bank's handler gets A, the bank
      // and B.
      for (int32_t i = 0; i < pending.count(); ++i) inPlace.add(pending.at(i) == this ? bank.get() : pending.at(i));
      const bool done = item->importItems(inPlace, remaining, options);
      item->release();
      return done;
    }
  }
  handOnAll(pending, remaining);
  return false;
}

// ---- ArchiveListNode -----------------------------------------------------------------------

ArchiveListNode::ArchiveListNode(BrowserNode* parent, const char* name)
    : BrowserNode(parent, name), cache(ArchiveInfoCache::getArchiveInfoCache(false)) {
  // Mounts the known archives before the list is first filled.
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->mountAll();
  if (FDefaults* group = settingsGroup(this->name.text())) {
    // The categories are shown until the user turns them off. The destructor saves the choice in
    // the group of the same name.
    group->setIntIfMissing(kShowCategories, 1);
    showCategories = group->getInt(kShowCategories) != 0;
  }
}

ArchiveListNode::~ArchiveListNode() {
  // Takes back messages still queued for this node, such as "removeArchive", which would otherwise
  // be delivered to a destroyed object.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (FDefaults* group = settingsGroup(name.text())) group->setInt(kShowCategories, showCategories ? 1 : 0);
  cmRelease(cache);
}

void ArchiveListNode::populateChildren(CmArray& list) {
  ZudeVivizoDB* index = getZudeVivizoDB();
  if (showCategories && index)
    index->listContentCategories([&](int64_t code) {
      if (auto* node = new (std::nothrow) ArchiveCategoryNode(this, code)) list.add(node);
    });
  // The categories reach only programs: the samples, banks and folders of the content are browsed
  // in its archives, which are listed with the categories too.
  addArchiveRoots(list);
  // Runs after the roots are made, since their constructors mount the archives. The categories
  // above therefore come from the index as it was before this update.
  if (index) updateContentIndex(*index);
}

void ArchiveListNode::addArchiveRoots(CmArray& list) {
  if (!cache) return;
  std::vector<FPath*> paths;
  cache->collectPaths(paths);
  for (FPath* archivePath : paths) {
    auto* root = new (std::nothrow) ArchiveRoot(this, *archivePath);
    // The constructor has already tried to mount, so an empty mount name means failure, and such
    // an archive is not listed.
    if (root && root->getMountName()[0] != 0) {
      list.add(root);
    } else {
      cmRelease(root);
    }
    // collectPaths() hands out copies, and each one has to be released here, listed or not.
    archivePath->release();
  }
}

void ArchiveListNode::refresh() {
  ++refreshes;
  if (BrowserController* controller = file_operations::controllerOf(*this)) controller->refreshNode(this);
}

CmObject* ArchiveListNode::getIcon() { return node_icons::namedIcon(node_icons::kContentList); }

void ArchiveListNode::buildContextMenu(UMenu& menu) {
  menu.addItem("Locate VarnixPlayer Content...", 100, this);
  if (UMenuItem* show = menu.addItem("Show Categories", 101, this)) show->setChecked(showCategories);
  menu.addSeparator();
}

bool ArchiveListNode::buildExtraMenu(UMenu& menu) {
  menu.addItem("About VarnixPlayer Content...", 102, this);
  menu.addSeparator();
  return true;
}

int32_t ArchiveListNode::handleMessage(FMessage& message) {
  if (message.isMessage("removeArchive")) {
    CmObject* object = message.getObject("ArchiveRoot");
    if (object && object->isKindOf("ArchiveRoot")) {
      auto* root = static_cast<ArchiveRoot*>(object);
      FPath* archivePath = root->getArchivePath();
      // The order matters: the cache forgets the archive only after the unmount has succeeded, so
      // an archive in use stays both mounted and known.
      if (archivePath && archivePath->isKindOf("FNPath") && root->unmount()) {
        if (cache) cache->removeByPath(*archivePath);
        refresh();
      }
    }
    return 1;
  }
  switch (menuTag(message)) {
    case 100:
      if (locateContentFiles(true)) refresh();
      return 1;
    case 101:
      showCategories = !showCategories;
      refresh();
      return 1;
    case 102:
      showKnownContent();
      return 1;
    default:
      return BrowserNode::handleMessage(message);
  }
}

// Shows each archive that has an info in the cache, including those that failed to mount and are
// missing from the list.
void ArchiveListNode::showKnownContent() {
  std::vector<FPath*> paths;
  if (cache) cache->collectPaths(paths);
  std::vector<ArchiveInfo*> infos;
  for (FPath* archivePath : paths) {
    // The loop runs only if there is a cache, since the paths come from it. Each info found is a
    // reference, held until the dialog has closed.
    if (ArchiveInfo* info = cache->lookupByPath(*archivePath)) infos.push_back(info);
    archivePath->release();
  }
  // Mode 0 gives no edit rights, so the dialog only shows the infos and writes nothing back.
  showArchiveInfoTabs(infos, "About VarnixPlayer Content...", 0);
  for (ArchiveInfo* info : infos) info->release();
}
