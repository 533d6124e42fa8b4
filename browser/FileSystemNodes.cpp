/*
 * Lists the folders of native disks as browser nodes and carries out the file commands on them. A
 * folder node turns its directory entries into child nodes; menu tags lead to New Folder, Rename
 * or Delete, and Delete takes a round trip through the command system before deleteNodes asks and
 * removes. A drop asks at most once for the whole selection, then copies or moves its items one by
 * one and updates the tree. After a rename, move or deletion has succeeded, the index is told the
 * old path text, so that text must be read before the disk changes.
 */
#include "browser/FileSystemNodes.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <new>
#include <vector>

#include "browser/BrowserController.h"
#include "browser/ContentRootNodes.h"
#include "browser/ProgramFileNodes.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/IArchiveRouter.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/views/values/ValueFormat.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/ui/windows/controller/UController.h"

namespace file_operations {

// The class check comes first, so a path that passes may be cast to FNPath. Null fails, and
// without an archive router no path counts as an archive path.
bool isNativePath(const FPath* path) {
  if (!path || !path->isKindOf("FNPath")) return false;
  IArchiveRouter* router = getArchiveRouter();
  return !router || !router->isArchivePath(*path);
}

std::string nativePathOf(BrowserNode& node) {
  FPath* path = node.getPath();
  return isNativePath(path) ? FNFileSystem::nativeText(*path) : std::string();
}

// A dot or two dots would name the folder itself or its parent, and a slash would lead into
// another folder: "a.b" passes, "a/b" does not. Null and empty text fail too.
bool isLeafName(const char* text) {
  if (!text || !*text || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) return false;
  return std::strchr(text, '/') == nullptr;
}

// Objects that are no browser nodes are left out. The result holds bare pointers without
// references, so it must not outlive the objects in the selection.
std::vector<BrowserNode*> selectedNodes(CmObject* selection) {
  std::vector<BrowserNode*> out;
  const auto take = [&out](CmObject* object) {
    if (object && object->isKindOf("BrowserNode")) out.push_back(static_cast<BrowserNode*>(object));
  };
  if (!selection || !selection->isKindOf("CmContainer")) {
    take(selection);
    return out;
  }
  CmIterator* it = static_cast<CmContainer*>(selection)->newIterator();
  if (!it) return out;
  for (; !it->done(); it->next()) take(it->current());
  delete it;
  return out;
}

// Each cast is preceded by a class check. A null answer makes New Folder, Rename and drops do
// nothing, while Delete falls back to the global command manager.
BrowserController* controllerOf(BrowserNode& node) {
  BrowserNode* root = node.getRoot();
  if (!root || !root->isKindOf("RootNode")) return nullptr;
  CmObject* provider = static_cast<RootNode*>(root)->getContentProvider();
  return provider && provider->isKindOf("BrowserController") ? static_cast<BrowserController*>(provider) : nullptr;
}

}  // namespace file_operations

using file_operations::controllerOf;
using file_operations::isLeafName;
using file_operations::isNativePath;
using file_operations::kDontAskForMove;
using file_operations::kSettingsGroup;

namespace {

FNFileSystem& nativeFiles() { return *FNFileSystem::instance(); }

BrowserNode* asBrowserNode(CmObject* object) {
  return object && object->isKindOf("BrowserNode") ? static_cast<BrowserNode*>(object) : nullptr;
}

// Messages other than a menu selection give -1, which matches no case in handleMessage and so
// reaches the base class.
int64_t fileMenuTag(FMessage& message) { return message.isMessage("MenuSelect") ? message.getInt("Tag") : -1; }

// The root text of a volume: its full text ending in a separator.
std::string volumeRootText(const FPath& path) {
  std::string text = path.fullText().text();
  // "/" stays as it is, "/media/disc" becomes "/media/disc/", and an empty text becomes "/".
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// For a native path the file system has to decide, because volumes can be mounted below "/";
// another kind of path answers from its own structure.
bool isVolumeRootPath(FPath* path) {
  if (!path) return false;
  return isNativePath(path) ? nativeFiles().isVolumeRoot(*path) : path->isRoot();
}

// A symbolic link is removed as itself; a folder with everything in it (links inside are
// removed as links by the folder removal); a file by itself.
bool deleteForGood(FPath& path) {
  const std::string text = FNFileSystem::nativeText(path);
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder is not taken for a directory: it goes
  // to removeFile below and its target stays. A path that no longer exists counts as a failure.
  if (text.empty() || lstat(text.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    // The kind is set on a copy, so the caller's path keeps its own.
    FNPath folder(static_cast<FNPath&>(path));
    folder.setKind(FPath::kFolder);
    return nativeFiles().removeFolder(folder, true);
  }
  return nativeFiles().removeFile(path);
}

// The text between two paths: whether `inner` is `outer` or lies below it.
bool isSameOrInside(const std::string& inner, const std::string& outer) {
  // An empty outer text contains nothing; without this check the prefix would become "/" and match
  // every absolute path.
  if (outer.empty()) return false;
  if (inner == outer) return true;
  // The closing slash keeps names that merely begin alike apart: for outer "/a/b", "/a/b/c" lies
  // inside and "/a/bc" does not.
  const std::string prefix = outer.back() == '/' ? outer : outer + "/";
  return inner.compare(0, prefix.size(), prefix) == 0;
}

// The path's text with symbolic links and "." resolved, where it exists.
std::string resolvedText(const std::string& text) {
  // realpath can write up to PATH_MAX bytes here, so kMaxPath must not be smaller. When it fails,
  // the unresolved text is returned and can still be compared.
  char resolved[FNPath::kMaxPath];
  return !text.empty() && realpath(text.c_str(), resolved) ? std::string(resolved) : text;
}

}  // namespace

// ---- Order and naming ------------------------------------------------------------------------

int32_t BrowserNode::compare(const CmObject* other) const {
  // Folders sort before everything else, and a node without a path counts as no folder. Names are
  // then compared without regard to case, so "Kick" and "kick" give 0.
  if (!other || !other->isKindOf("BrowserNode")) return CmObject::compare(other);
  auto* self = const_cast<BrowserNode*>(this);
  auto* them = const_cast<BrowserNode*>(static_cast<const BrowserNode*>(other));
  FPath* mine = self->getPath();
  FPath* theirs = them->getPath();
  const bool myFolder = mine && mine->isFolder();
  const bool theirFolder = theirs && theirs->isFolder();
  if (myFolder != theirFolder) return myFolder ? -1 : 1;
  const int c = strcasecmp(name.text(), them->name.text());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// At construction the kind form is asked for, so creating a node for a removable or optical volume
// does not read its label. Paths that are no volume root keep the name they have.
FolderNode::FolderNode(BrowserNode* parent, const FPath* source) : FileNode(parent, source) { applyRootName(true); }

// Gives a volume root its shown name and leaves other nodes alone. With the root "/media/disc/"
// and the label "Backup" the name becomes "/media/disc/ (Backup)". The constructor passes true,
// and DriveNode passes false after listing, which replaces the kind name by the label.
void FolderNode::applyRootName(bool kindForm) {
  if (!isVolumeRootPath(path)) return;
  const std::string root = volumeRootText(*path);
  if (!isNativePath(path)) {
    name = root.c_str();
    return;
  }
  FNFileSystem& files = nativeFiles();
  const int32_t kind = files.volumeKind(*path);
  // A share is known by where it comes from, not by a label.
  if (kind == FNFileSystem::kNetwork) {
    name = path->fullText().text();
    return;
  }
  CmStr extra;
  if (kindForm && (kind == FNFileSystem::kRemovable || kind == FNFileSystem::kOptical)) {
    // Named without touching the medium, which may be slow to spin up or absent.
    extra = files.volumeKindName(kind);
  } else if (!files.getVolumeLabel(*path, extra)) {
    // The system's root has no leaf name to fall back on.
    if (name.isEmpty()) name = root.c_str();
    // A name set earlier survives when the label cannot be read, such as the kind name given at
    // construction.
    return;
  }
  name.printf("%s (%s)", root.c_str(), extra.text());
}

// The listing must come first: it reads the medium anyway, so asking for the label afterwards
// costs no extra wait.
void DriveNode::populateChildren(CmArray& list) {
  FolderNode::populateChildren(list);
  applyRootName(false);
}

// ---- Listing -----------------------------------------------------------------------------------

void FolderNode::populateChildren(CmArray& list) {
  // An archive path or a folder that is gone leaves the list as it was, which shows an empty
  // folder rather than an error.
  if (!isNativePath(path) || !nativeFiles().folderExists(*path)) return;
  FNPath folder(*static_cast<FNPath*>(path));
  folder.setKind(FPath::kFolder);
  FNFileIterator listing(&folder, 0);
  while (FPath* entry = listing.next()) {
    if (!entry->isVisible()) continue;
    // A shortcut that leads to a folder is shown as a folder. Its kind is changed on a copy, since
    // the entry belongs to the iteration. Other shortcuts go on to createNodeForPath like files.
    if (entry->isFolder() || (entry->isShortcut() && nativeFiles().folderExists(*entry))) {
      FNPath copy(*static_cast<FNPath*>(entry));
      copy.setKind(FPath::kFolder);
      if (auto* node = new (std::nothrow) FolderNode(this, &copy)) list.add(node);
      continue;
    }
    // A null answer means there is no node for this entry, and it is not listed.
    if (BrowserNode* node = createNodeForPath(this, *entry)) list.add(node);
  }
}

// ---- Descriptions and menus ----------------------------------------------------------------------

void FileNode::getDescription(CmStr& out) { describeFile(path, name, out); }

// Gives the leaf name and, where the size is known, the size on a second line. Folders, and paths
// that are neither native nor archive URLs, give the node's name alone.
void FileNode::describeFile(FPath* path, const CmStr& name, CmStr& out) {
  if (!path || path->isFolder()) {
    out = name;
    return;
  }
  // -1 stands for unknown, so that an empty file still shows its size of 0.
  int64_t size = -1;
  const char* leaf = path->getName().text();
  if (isNativePath(path)) {
    struct stat st;
    const std::string text = FNFileSystem::nativeText(*path);
    // stat follows links, unlike the lstat used for deleting: a link shows the size of its target.
    if (!text.empty() && stat(text.c_str(), &st) == 0) size = st.st_size;
  } else if (path->isKindOf("FUrl") && strcasecmp(static_cast<FUrl*>(path)->getProtocol().text(), "archive") == 0) {
    auto* url = static_cast<FUrl*>(path);
    VstArchiveFileSystem* content = getArchiveFileSystem();
    CmRef<FResourceArchive> archive(content ? content->findArchive(url->getHost().text()) : nullptr);
    if (archive) {
      // The archive is asked with a path that starts at its root and uses backslashes:
      // "Kits/a.wav" in the URL becomes "\Kits\a.wav".
      std::string inner = "\\";
      inner += url->getFile().text();
      for (char& c : inner)
        if (c == '/') c = '\\';
      FPath innerPath(inner.c_str(), FPath::kFile);
      if (archive->exists(innerPath)) size = archive->getFileSize(innerPath);
    }
  } else {
    out = name;
    return;
  }
  out = leaf;
  if (size >= 0) {
    char amount[valueformat::kBufferSize];
    out.append("\n");
    out.append(valueformat::formatByteSize(amount, static_cast<double>(size)));
  }
}

// The tags 100 to 102 must match the cases in handleMessage. A volume root is offered New Folder
// only, as it can be neither deleted nor renamed from here.
void FileNode::buildContextMenu(UMenu& menu) {
  if (!isNativePath(path)) return;
  menu.addItem("New Folder", 101, this);
  if (!isVolumeRootPath(path)) {
    menu.addItem("Delete from Disk", 100, this);
    menu.addItem("Rename", 102, this);
  }
  menu.addSeparator();
}

// The clone is made before the old path is released, so a failed clone leaves the node untouched
// and newPath may even be the node's own path.
bool FileNode::replacePath(const FPath& newPath) {
  FPath* copy = clonePath(&newPath);
  if (!copy) return false;
  cmRelease(path);
  path = copy;
  name = path->getName().text();
  return true;
}

// ---- New Folder and Rename -------------------------------------------------------------------

namespace {

void runNewFolder(FileNode& node) {
  BrowserController* controller = controllerOf(node);
  FPath* path = node.getPath();
  if (!controller || !isNativePath(path)) return;
  BrowserNode* parentNode = &node;
  // All steps work on copies, because ascend and descend would otherwise change the path the node
  // shows.
  FNPath folder(*static_cast<FNPath*>(path));
  if (!nativeFiles().folderExists(folder)) {
    // A file: the folder goes beside it.
    parentNode = node.getParent();
    folder.ascend();
    if (!parentNode) return;
  }
  folder.setKind(FPath::kFolder);
  FNPath proposal(folder);
  proposal.descend("New Folder", FPath::kFolder);
  // This only finds a free name to propose. The name is made unique again after the dialog, since
  // the user may type a name already taken or the disk may have changed meanwhile.
  proposal.makeUnique();
  CmStr entered;
  if (!runTextInputDialog("New Folder", "New Folder", proposal.getName().text(), entered)) return;
  // Failures of this command are not reported: a name that is no leaf name makes nothing.
  if (!isLeafName(entered.text())) return;
  FNPath made(folder);
  made.descend(entered.text(), FPath::kFolder);
  made.makeUnique();
  // The folder is created only under a name that is still free, and the tree gets a node only
  // after the disk has the folder.
  if (nativeFiles().exists(made) || !nativeFiles().createFolder(made)) return;
  if (auto* added = new (std::nothrow) FolderNode(parentNode, &made)) {
    controller->insertNode(parentNode, added, true);
    added->release();
  }
}

void runRename(FileNode& node) {
  BrowserController* controller = controllerOf(node);
  FPath* path = node.getPath();
  // Volume roots are turned away here as well as in the menu.
  if (!controller || !isNativePath(path) || isVolumeRootPath(path)) return;
  const CmCharString oldLeaf(path->getName());
  CmStr entered;
  if (!runTextInputDialog("Rename", "New Name:", oldLeaf.text(), entered)) return;
  // The file system tells names apart by case: only the very same name is no rename.
  if (std::strcmp(entered.text(), oldLeaf.text()) == 0) return;
  // Both values are read before the rename, while the old path still exists. The first only
  // selects the wording of the failure message; the second is the key under which the index knows
  // the entry.
  const bool isFile = !nativeFiles().folderExists(*path);
  const std::string oldText = FNFileSystem::nativeText(*path);
  if (!isLeafName(entered.text()) || !nativeFiles().rename(*path, entered.text())) {
    UAlert::notify(isFile ? "Could not rename this file." : "Could not rename this folder.");
    return;
  }
  // Reached only after the disk was renamed, so a failure leaves node and index as they were. The
  // path is read again below as the new location.
  node.setName(entered.text());
  controller->refreshNode(&node);
  if (ZudeVivizoDB* index = getZudeVivizoDB()) index->movePath(oldText.c_str(), FNFileSystem::nativeText(*path).c_str());
}

}  // namespace

// Answers 1 for its three tags even if the user cancels the dialog that follows.
int32_t FileNode::handleMessage(FMessage& message) {
  switch (fileMenuTag(message)) {
    case 100:
      // The tree view deletes its selection, which comes back here through the informer.
      if (BrowserController* controller = controllerOf(*this))
        controller->runCommand("Edit", "Delete");
      else
        GCommandManager::instance().executeCommand("Edit", "Delete");
      return 1;
    case 101:
      runNewFolder(*this);
      return 1;
    case 102:
      runRename(*this);
      return 1;
    default:
      return BrowserNode::handleMessage(message);
  }
}

// ---- Delete from Disk ----------------------------------------------------------------------------

void BrowserNode::deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) {
  // Native nodes are collected for deletion and every other item goes to remaining untouched.
  // Without a native node the method ends before any question is asked.
  std::vector<BrowserNode*> collected;
  for (int32_t i = 0; i < pending.count(); ++i) {
    BrowserNode* node = asBrowserNode(pending.at(i));
    if (node && isNativePath(node->getPath()))
      collected.push_back(node);
    else
      remaining.add(pending.at(i));
  }
  if (collected.empty()) return;
  CmStr question;
  if (collected.size() == 1)
    question.printf("Do you really want to delete %s from Disk?", collected.front()->getName().text());
  else
    question.printf("Do you really want delete %d items from Disk?", static_cast<int>(collected.size()));
  // One question covers the whole selection, and any answer but the first button leaves the disk
  // alone.
  if (UAlert::ask(question.text(), "Remove", "Cancel") != 1) return;
  FNFileSystem& files = nativeFiles();
  for (BrowserNode* node : collected) {
    FPath& path = *node->getPath();
    const std::string text = FNFileSystem::nativeText(path);
    // The recycle bin is tried first, and the permanent deletion runs only if that fails. If both
    // fail, the node is not reported as removed.
    if (!files.moveToRecycleBin(path) && !deleteForGood(path)) continue;
    removed.add(node);
    if (ZudeVivizoDB* index = getZudeVivizoDB()) index->removePath(text.c_str());
  }
}

// ---- Drops ---------------------------------------------------------------------------------------

bool FolderNode::canAcceptDrop(CmObject* dragged) {
  // Modifier bit 1 must be held, otherwise the drop is refused. With no dragged object given, only
  // this folder's path is checked; with one given, only the dragged node's path is, and acceptDrop
  // checks the folder itself later.
  UController* controller = UController::instance;
  if (!controller || !(controller->getModifierKeys() & 1)) return false;
  if (!dragged) return isNativePath(path);
  BrowserNode* node = asBrowserNode(dragged);
  return node && isNativePath(node->getPath());
}

// Copies or moves the native nodes of the selection into this folder. It answers true on every
// path, also after a cancelled question or when items failed.
bool FolderNode::acceptDrop(CmObject* selection) {
  BrowserController* controller = controllerOf(*this);
  if (!controller || !isNativePath(path)) return true;
  FNFileSystem& files = nativeFiles();
  const std::string targetText = FNFileSystem::nativeText(*path);
  std::string targetVolume;
  const bool haveTarget = files.mountPointOf(*path, targetVolume);
  std::vector<BrowserNode*> items;
  bool copy = false;
  for (BrowserNode* node : file_operations::selectedNodes(selection)) {
    if (!isNativePath(node->getPath())) continue;
    items.push_back(node);
    std::string volume;
    // One item from another volume turns the whole drop into a copy: with two files from the
    // target's volume and one from elsewhere, all three are copied. An item whose mount point is
    // unknown does not change the choice.
    if (haveTarget && files.mountPointOf(*node->getPath(), volume) && volume != targetVolume) copy = true;
  }
  CmStr listing;
  for (BrowserNode* node : items) {
    listing.append(node->getPath()->fullText().text());
    listing.append("\n");
  }
  FDefaultPool* settings = FDefaultPool::instance();
  int32_t dontAsk = 0;
  if (settings) settings->queryInt(kSettingsGroup, kDontAskForMove, dontAsk);
  uint8_t checked = 0;
  if (dontAsk != 1) {
    CmStr question;
    question.printf(copy ? "Do you want to copy this file(s)/folder(s) to\n%s:\n\n"
                         : "Do you want to move this file(s)/folder(s) into\n%s:\n\n",
                    path->fullText().text());
    question.append(listing.text());
    if (UAlert::ask(question.text(), copy ? "Copy" : "Move", "Cancel", nullptr, &checked) != 1) return true;
  } else {
    // Marks the setting as checked, so that the line storing it below keeps it at 1 instead of
    // clearing it.
    checked = 1;
  }
  // Stored only when the drop goes ahead: a cancelled question returns earlier and leaves the
  // setting as it was.
  if (settings) settings->setInt64(kSettingsGroup, kDontAskForMove, checked ? 1 : 0);
  const bool wasListed = controller->isListed(this);
  // Links are resolved on both sides of the later comparison. Moving "/a" into a link that leads
  // to "/a/b" is thereby recognised as moving a folder into itself.
  const std::string targetReal = resolvedText(targetText);
  CmStr failed;
  for (BrowserNode* node : items) {
    FPath& source = *node->getPath();
    // An item that is gone by now is skipped without a report, for example a file whose folder
    // came earlier in the selection and was already moved.
    if (!files.exists(source)) continue;
    const std::string sourceText = FNFileSystem::nativeText(source);
    const bool isFolder = files.folderExists(source);
    FNPath destination(*static_cast<FNPath*>(path));
    destination.setKind(FPath::kFolder);
    destination.descend(source.getName().text(), isFolder ? FPath::kFolder : FPath::kFile);
    // Nothing is replaced, and no folder goes into itself or below itself.
    bool done = !files.exists(destination) && !(isFolder && isSameOrInside(targetReal, resolvedText(sourceText)));
    if (done && copy) {
      BrowserNode* added = nullptr;
      if (isFolder) {
        FNPath from(static_cast<FNPath&>(source));
        from.setKind(FPath::kFolder);
        // The folder itself has to exist before its contents are copied into it.
        done = files.createFolder(destination);
        if (done) {
          files.copyFolder(from, destination, -1);
          added = new (std::nothrow) FolderNode(this, &destination);
        }
      } else {
        CmRef<FPath> made(files.copy(source, destination, nullptr));
        done = made.get() != nullptr;
        if (done) added = createNodeForPath(this, *made);
      }
      if (added) {
        controller->insertNode(this, added, false);
        added->release();
      }
    } else if (done) {
      done = files.move(source, destination, false);
      if (done) {
        if (ZudeVivizoDB* index = getZudeVivizoDB())
          index->movePath(sourceText.c_str(), FNFileSystem::nativeText(destination).c_str());
        // This reference keeps the node alive between leaving its old place in the tree and
        // entering the new one. It is removed while it still has its old path and parent, and
        // inserted only after both are replaced.
        CmRef<BrowserNode> kept = CmRef<BrowserNode>::share(node);
        controller->removeNode(node, false);
        node->replacePath(destination);
        node->setParent(this);
        controller->insertNode(this, node, false);
        controller->refreshNode(node);
      }
    }
    if (!done) {
      failed.append(sourceText.c_str());
      failed.append("\n");
    }
  }
  // A folder that was not listed before the drop is refreshed once, after all items are in place.
  if (!wasListed) controller->refreshNode(this);
  // One failed item does not stop the others; the failures are gathered and shown in a single
  // message.
  if (!failed.isEmpty()) {
    CmStr message;
    message.printf(copy ? "These file(s) or folder(s) could not be copied to \n%s:\n\n"
                        : "These file(s) or folder(s) could not be moved into\n%s:\n\n",
                   path->fullText().text());
    message.append(failed.text());
    UAlert::notify(message.text());
  }
  return true;
}
