// The file archive: its directory tree, entry lookups, listings, overlay and saving.
#include "framework/persistence/FFileArchive.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FCopyProgressRun.h"
#include "framework/persistence/FFileArchiveSubStream.h"
#include "framework/persistence/FPathParts.h"
#include "framework/persistence/FStreamProxy.h"
#include "framework/persistence/FSubRangeProgress.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FStreamCopy.h"

// Presents a container stream as a file system whose entries form a tree of nodes, looked up by
// name without regard to letter case. Unchanged entries are read as windows onto the container,
// given by offset and stored size. Changes never go into the container here: a written entry is
// redirected to a cache file, an attached one to a file on disk, and both are marked replaced,
// while removal only sets a flag. The base open() opens the container alone; a subclass has to
// supply the tree and newNode(), without which no entry can be added.
CM_DEFINE_ABSTRACT_CLASS(FFileArchiveNode, CmILink)
CM_CLASS_INFO_RECORD(FFileArchiveIterator, FFileIterator, &::cm::createInstance<FFileArchiveIterator>, 0)
CM_CLASS_INFO_RECORD(FFileArchive, FFileSystem, &::cm::createInstance<FFileArchive>, 0)

namespace {

bool sameName(const CmStr& a, const char* b) { return a.compare(b, kCmCaseInsensitive) == 0; }

FNFileSystem* native() { return FNFileSystem::instance(); }

}  // namespace

// ---------------------------------------------------------------------------
// FFileArchiveNode

FFileArchiveNode::FFileArchiveNode() { children.setOwnership(kCmOwned); }

// Copies the flags and shares the attached path under a reference of its own. The children are not
// copied.
FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other) : CmILink(other), nodeFlags(other.nodeFlags) {
  children.setOwnership(kCmOwned);
  setAttachedPath(other.attached);
}

FFileArchiveNode::~FFileArchiveNode() {
  // Deep trees are taken apart from the bottom without recursion: each
  // child's own children are moved up into this list before it goes.
  while (CmILink* link = children.removeFirst()) {
    // Once emptied, the child has no subtree left for its own destructor to descend into. In a
    // chain of root, A and B, A is taken out, B moves up into the root's list, and only then is A
    // released.
    auto* child = static_cast<FFileArchiveNode*>(link);
    while (CmILink* grandChild = child->children.removeFirst()) children.append(grandChild);
    child->release();
  }
  cmRelease(attached);
}

// Equality means the same kind and the same name without regard to case; size, content and place
// in the tree do not count.
bool FFileArchiveNode::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("FFileArchiveNode")) return false;
  auto* node = static_cast<const FFileArchiveNode*>(other);
  if (node->isFolder() != isFolder()) return false;
  CmStr a, b;
  getName(a);
  node->getName(b);
  return a.compare(b.text(), kCmCaseInsensitive) == 0;
}

// Folders sort before files, and names decide within each group. The result is brought down to -1,
// 0 or 1.
int32_t FFileArchiveNode::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FFileArchiveNode")) return CmObject::compare(other);
  auto* node = static_cast<const FFileArchiveNode*>(other);
  if (isFolder() != node->isFolder()) return isFolder() ? -1 : 1;
  CmStr a, b;
  getName(a);
  node->getName(b);
  int32_t c = a.compare(b.text(), kCmCaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Takes over the caller's reference: the list owns the child from here on, and a child the list
// refuses is released. The link back to the parent is a plain pointer, as a counted one would form
// a cycle.
void FFileArchiveNode::addChild(FFileArchiveNode* child) {
  if (!child) return;
  child->parent = this;
  if (!children.append(child)) child->release();
}

// Climbs to the top first and then writes the names downward. The path is new and belongs to the
// caller, who must release it; null means that memory ran out.
FPath* FFileArchiveNode::getPath() const {
  std::vector<const FFileArchiveNode*> chain;
  for (const FFileArchiveNode* up = parent; up; up = up->parent) chain.push_back(up);
  CmCharString folder;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    CmStr name;
    (*it)->getName(name);
    // An unnamed root adds only the leading slash. For a.txt in docs below the root, the folder
    // text grows from "/" to "/docs/" and the leaf is "a.txt".
    if (name.isEmpty()) {
      folder.append("/");
    } else {
      folder.appendString(name);
      folder.append("/");
    }
  }
  CmStr leaf;
  getName(leaf);
  if (chain.empty() && leaf.isEmpty()) return new (std::nothrow) FPath("/", FPath::kFolder);
  return new (std::nothrow) FPath(leaf.text(), folder.text(), isFolder() ? FPath::kFolder : FPath::kFile);
}

// Files are passed over, so makeNodePath() can place a folder next to a file of the same name.
// findChild() returns whichever of the two comes first.
FFileArchiveNode* FFileArchiveNode::findChildFolder(const char* name) const {
  for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
    auto* child = static_cast<FFileArchiveNode*>(link);
    if (!child->isFolder()) continue;
    CmStr childName;
    child->getName(childName);
    if (sameName(childName, name)) return child;
  }
  return nullptr;
}

// Entries flagged as deleted are found too, so callers that care must test isDeleted() on the
// result.
FFileArchiveNode* FFileArchiveNode::findChild(const char* name) const {
  for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
    auto* child = static_cast<FFileArchiveNode*>(link);
    CmStr childName;
    child->getName(childName);
    if (sameName(childName, name)) return child;
  }
  return nullptr;
}

// Sizes are added to totalSize, which the caller must therefore set to 0 first; it may be null.
// For two files beside a folder of three files, a recursive count gives 5, or 6 with folders
// counted.
int32_t FFileArchiveNode::countFiles(bool countFolders, bool recursive, int64_t* totalSize) const {
  int32_t count = 0;
  for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
    auto* child = static_cast<FFileArchiveNode*>(link);
    if (child->isFolder()) {
      if (countFolders) ++count;
      if (recursive) count += child->countFiles(countFolders, true, totalSize);
    } else {
      ++count;
      if (totalSize) *totalSize += child->getSize();
    }
  }
  return count;
}

void FFileArchiveNode::dump(FStream& out, int32_t depth) const {
  for (int32_t i = 0; i < depth; ++i) out.writeText("\t", false);
  CmStr name;
  getName(name);
  CmStr line;
  if (isFolder()) {
    line.printf("<%s>\n", name.isEmpty() ? "root" : name.text());
    out.writeText(line.text(), false);
    for (CmILink* link = children.getFirst(); link; link = link->getNext())
      static_cast<FFileArchiveNode*>(link)->dump(out, depth + 1);
  } else {
    line.printf("\"%s\" size = %" PRId64 " Bytes, offset = %" PRId64 "\n", name.text(), getStoredSize(), getOffset());
    out.writeText(line.text(), false);
  }
}

void FFileArchiveNode::setAttachedPath(FPath* path) {
  // The new reference is taken before the old one is dropped, so setting the same path again
  // cannot destroy it in between.
  if (path) path->addRef();
  cmRelease(attached);
  attached = path;
}

// ---------------------------------------------------------------------------
// FFileArchiveIterator

FFileArchiveIterator::FFileArchiveIterator(FFileArchive* a, FFileArchiveNode* f) : archive(a), folder(f) {
  if (archive) archive->addRef();
  restart();
}

FFileArchiveIterator::FFileArchiveIterator(const FFileArchiveIterator& other)
    : FFileIterator(other), archive(other.archive), folder(other.folder), position(other.position), entry(other.entry) {
  if (archive) archive->addRef();
}

FFileArchiveIterator::~FFileArchiveIterator() { cmRelease(archive); }

void FFileArchiveIterator::restart() {
  position = folder ? static_cast<FFileArchiveNode*>(folder->getChildren().getFirst()) : nullptr;
}

// The result points at the iterator's own entry and is overwritten by the following call, so a
// caller that wants to keep a path must copy it.
FPath* FFileArchiveIterator::current() {
  // Removed entries no longer exist, so a listing passes over them.
  while (position && position->isDeleted()) position = static_cast<FFileArchiveNode*>(position->getNext());
  if (!position) return nullptr;
  FPath* path = position->getPath();
  if (!path) return nullptr;
  entry = *path;
  path->release();
  return &entry;
}

FPath* FFileArchiveIterator::next() {
  FPath* result = current();
  // current() may already have moved position past removed entries, so the step starts from the
  // node just delivered.
  if (result) position = static_cast<FFileArchiveNode*>(position->getNext());
  return result;
}

// ---------------------------------------------------------------------------
// FFileArchive

FFileArchive::FFileArchive() = default;

FFileArchive::FFileArchive(const FPath& path) {
  CmObject* copy = path.clone();
  containerPath = copy ? static_cast<FPath*>(copy) : nullptr;
}

FFileArchive::FFileArchive(FStream* container) : containerStream(container) {
  if (container) container->addRef();
}

// close() leaves a stream that was handed in without a path, so it is released here. The cache
// folder is deleted from disk only when this archive created it and it is not meant to persist.
FFileArchive::~FFileArchive() {
  FFileArchive::close();
  cmRelease(containerStream);
  cmRelease(containerPath);
  if (cacheFolder && cacheIsOurs && !(flags & kPersistentCache) && native()) native()->removeFolder(*cacheFolder, true);
  cmRelease(cacheFolder);
}

bool FFileArchive::createFromFolder(FNPath&, int32_t, FCopyProgress*, const FUID*) { return false; }
bool FFileArchive::save(int32_t, FPath*, FCopyProgress*) { return false; }
FFileArchiveNode* FFileArchive::newNode(bool) { return nullptr; }

// With a container path, an earlier stream is closed and the container is opened afresh, for
// reading only. Without one, success just means that a stream was handed in. The tree is not read
// here.
bool FFileArchive::open() {
  if (!containerPath) return containerStream != nullptr;
  if (containerStream) {
    if (native()) native()->closeStream(containerStream);
    else containerStream->release();
    containerStream = nullptr;
  }
  if (!native()) return false;
  containerStream = native()->openStream(*containerPath, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  return containerStream != nullptr;
}

// Only a stream opened from the path is closed, because open() can get it back; one handed in
// stays. The tree goes in both cases, so node pointers must not be used afterwards.
bool FFileArchive::close() {
  if (containerPath && containerStream) {
    if (native()) native()->closeStream(containerStream);
    else containerStream->release();
    containerStream = nullptr;
  }
  cmRelease(root);
  return true;
}

// Takes over the caller's reference to the new tree without counting it.
void FFileArchive::setRoot(FFileArchiveNode* node) {
  cmRelease(root);
  root = node;
}

// The caller receives the tree together with its reference. The archive is left without a root, so
// findNode() returns null until another is set.
FFileArchiveNode* FFileArchive::takeRoot() {
  FFileArchiveNode* out = root;
  root = nullptr;
  return out;
}

// Unlike the constructor, this takes over the caller's reference without adding one. The former
// stream is let go in the way it was obtained: through the native file system if there is a
// container path, otherwise by release.
void FFileArchive::setContainerStream(FStream* stream) {
  if (containerStream && containerStream != stream) {
    if (containerPath && native()) native()->closeStream(containerStream);
    else containerStream->release();
  }
  containerStream = stream;
}

// A path without parts yields the root itself. The search ends with null at the first part that
// has no match.
FFileArchiveNode* FFileArchive::findNode(const FPath& path) const {
  if (!root) return nullptr;
  FFileArchiveNode* node = root;
  for (const std::string& part : pathPartsOf(path.fullText().text())) {
    node = node->findChild(part.c_str());
    if (!node) return nullptr;
  }
  return node;
}

// Adds whatever is missing along the folder chain, then a new file node without checking for an
// existing one, so callers try findNode() first. With only folder a present, "/a/b/c.txt" adds b
// and c.txt. The returned node belongs to the tree.
FFileArchiveNode* FFileArchive::makeNodePath(const FPath& path) {
  if (!root) {
    FFileArchiveNode* made = newNode(true);
    if (!made) return nullptr;
    setRoot(made);
  }
  CmCharString folderText = path.isFolder() ? path.fullText() : path.folderText();
  FFileArchiveNode* folder = root;
  for (const std::string& part : pathPartsOf(folderText.text())) {
    FFileArchiveNode* next = folder->findChildFolder(part.c_str());
    if (!next) {
      next = newNode(true);
      if (!next) return nullptr;
      next->setName(part.c_str());
      folder->addChild(next);
    }
    folder = next;
  }
  if (path.isFolder()) return folder;
  const char* leaf = path.getName().text();
  if (!*leaf) return nullptr;
  FFileArchiveNode* file = newNode(false);
  if (!file) return nullptr;
  file->setName(leaf);
  folder->addChild(file);
  return file;
}

// Turns an entry name into one single disk name, so that joining it to a folder goes exactly one
// level down. "a/b" becomes "a_b", ".." becomes "__", "a.b" stays as it is, and an empty or null
// name becomes "_".
void FFileArchive::diskNameOf(const char* entryName, CmStr& out) {
  CmCharString name(entryName ? entryName : "");
  name.replaceChar('/', '_');
  name.replaceChar('\\', '_');
  if (name.isEmpty() || std::strcmp(name.text(), ".") == 0 || std::strcmp(name.text(), "..") == 0)
    name.replaceChar('.', '_');
  if (name.isEmpty()) name = "_";
  out = name;
}

// The folder is made on first use and kept. The result is not counted for the caller, unlike that
// of getCachePath().
FNPath* FFileArchive::getCacheFolder() {
  if (cacheFolder) return cacheFolder;
  FNPath made("", FNPath::kUserData, FPath::kFolder, "~Cache", true);
  CmCharString name("File Archive");
  if (containerPath) {
    name = containerPath->getName();
    if (flags & kPersistentCache) {
      CmString full(containerPath->fullText());
      CmStr prefixed;
      // The hash of the full path keeps containers of the same name in different folders apart. A
      // hash of 0x1A2B for data.bin gives "(1A2B)data.bin", and a later session finds its
      // persistent cache again by arriving at the same name.
      prefixed.printf("(%04X)%s", full.hash(65535), name.text());
      name = prefixed;
    }
  }
  FNFileSystem::makeValidNameText(name, 0);
  auto* folder = new (std::nothrow) FNPath(name.text(), made, FPath::kFolder);
  if (!folder || !native()) {
    cmRelease(folder);
    return nullptr;
  }
  bool existed = native()->folderExists(*folder);
  if (!(flags & kPersistentCache)) {
    // A temporary cache gets a name of its own, so the earlier existence check no longer applies
    // and is repeated.
    folder->makeUnique();
    existed = native()->folderExists(*folder);
  }
  if (!existed && !native()->createFolder(*folder)) {
    folder->release();
    return nullptr;
  }
  cacheFolder = folder;
  // A folder that was there before is not the archive's to delete, and the destructor goes by this
  // flag.
  cacheIsOurs = !existed;
  return cacheFolder;
}

void FFileArchive::setCacheFolder(FNPath* folder) {
  if (folder) folder->addRef();
  cmRelease(cacheFolder);
  cacheFolder = folder;
  // Keeps the destructor from deleting a folder that the caller supplied.
  cacheIsOurs = false;
}

// Returns a counted path that the caller releases. An attached file takes precedence over the
// cache, and an attached path that is not an FNPath gives null.
FNPath* FFileArchive::getCachePath(const FPath& path, FFileArchiveNode& node) {
  if (FPath* attachedPath = node.getAttachedPath()) {
    if (!attachedPath->isKindOf("FNPath")) return nullptr;
    attachedPath->addRef();
    return static_cast<FNPath*>(attachedPath);
  }
  // The entry's own names where it has them, so the cache file does not
  // depend on the letter case a caller used.
  std::vector<std::string> parts;
  if (node.getParent() || &node == root) {
    // The climb stops below the root and inserts at the front, so the parts end up in top-down
    // order. An entry stored as /Docs/A.txt gives Docs and A.txt even when asked for as
    // /docs/a.txt.
    for (const FFileArchiveNode* up = &node; up && up != root; up = up->getParent()) {
      CmStr name;
      up->getName(name);
      parts.insert(parts.begin(), name.text());
    }
  } else {
    parts = pathPartsOf(path.fullText().text());
  }
  return cachePathOf(parts, node.isFolder());
}

FNPath* FFileArchive::cachePathOf(const std::vector<std::string>& parts, bool folder) {
  FNPath* base = getCacheFolder();
  if (!base) return nullptr;
  CmCharString text = base->fullText();
  for (const std::string& part : parts) {
    CmStr safe;
    diskNameOf(part.c_str(), safe);
    text.append("/");
    text.appendString(safe);
  }
  // A path that is too long is refused rather than cut, since a shortened one could coincide with
  // another entry's file.
  if (text.length() > kMaxCachePath) return nullptr;
  return new (std::nothrow) FNPath(text.text(), folder ? FPath::kFolder : FPath::kFile);
}

// With kOwnHandles each opened entry reads through its own handle on the container; otherwise all
// of them share containerStream. If the window cannot be made, the handle opened for it is closed
// here.
FStream* FFileArchive::openEntryStream(FFileArchiveNode& node) {
  if ((flags & kOwnHandles) && containerPath && native()) {
    FStream* own = native()->openStream(*containerPath, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
    if (!own) return nullptr;
    auto* sub = new (std::nothrow) FFileArchiveSubStream(this, own, true, node.getOffset(), node.getStoredSize());
    if (!sub) native()->closeStream(own);
    return sub;
  }
  if (!containerStream) return nullptr;
  return new (std::nothrow) FFileArchiveSubStream(this, containerStream, false, node.getOffset(), node.getStoredSize());
}

// The data goes to the entry's cache file or attached file, and the node is marked so that later
// opens look there. Unlike opening an entry for writing, this copies nothing out of the container
// first.
FStream* FFileArchive::createStream(FPath& path, int32_t mode, int32_t* error) {
  if (path.isFolder() || !native()) return nullptr;
  FFileArchiveNode* node = findNode(path);
  if (!node) node = makeNodePath(path);
  if (!node || node->isFolder()) return nullptr;
  CmRef<FNPath> cache(getCachePath(path, *node));
  if (!cache) return nullptr;
  node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kReplaced);
  return native()->createStream(*cache, mode, error);
}

FStream* FFileArchive::openStream(FPath& path, int32_t mode, int32_t* error) {
  if (path.isFolder() || !containerStream || !native()) return nullptr;
  FFileArchiveNode* node = findNode(path);
  if (!node) {
    // A persistent cache may hold files written in an earlier session.
    if (!(flags & kPersistentCache)) return nullptr;
    // The disk is checked before a node is made, so a path that exists nowhere leaves the tree
    // unchanged.
    CmRef<FNPath> cache(cachePathOf(pathPartsOf(path.fullText().text()), false));
    if (!cache || !native()->exists(*cache)) return nullptr;
    node = makeNodePath(path);
    if (!node || node->isFolder()) return nullptr;
    node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kReplaced);
    return native()->openStream(*cache, mode, error);
  }
  return openNodeStream(*node, mode, error);
}

// Chooses among three sources: the first write to a container entry copies it to the cache and
// opens the copy, a replaced entry opens its disk file, and anything else becomes a window onto
// the container.
FStream* FFileArchive::openNodeStream(FFileArchiveNode& node, int32_t mode, int32_t* error) {
  if (!containerStream || !native() || node.isDeleted() || node.isFolder()) return nullptr;
  CmRef<FPath> path(node.getPath());
  if (!path) return nullptr;
  if ((mode & kWrite) && !node.isReplaced()) {
    CmRef<FNPath> cache(getCachePath(*path, node));
    // The copy has to come before the flag is set. copyNodeToDisk() reads the entry back through
    // this method, and with kReplaced already set it would open the cache file it is about to fill
    // instead of the container.
    if (!cache || !copyNodeToDisk(node, *cache, nullptr)) return nullptr;
    node.setNodeFlags(node.getNodeFlags() | FFileArchiveNode::kReplaced);
    return native()->openStream(*cache, mode, error);
  }
  if (node.isReplaced()) {
    CmRef<FNPath> cache(getCachePath(*path, node));
    if (!cache) return nullptr;
    return native()->openStream(*cache, node.getAttachedPath() ? (mode | kShareRead) : mode, error);
  }
  if (node.getOffset() < 0 || node.getStoredSize() <= 0) return nullptr;
  return openEntryStream(node);
}

// Reading through openNodeStream() means a replaced entry is copied from its disk file rather than
// from the container. After an error or a cancel the incomplete target is removed.
bool FFileArchive::copyNodeToDisk(FFileArchiveNode& node, FNPath& target, FCopyProgress* progress) {
  if (!native()) return false;
  FStream* in = openNodeStream(node, kRead | kShareRead, nullptr);
  if (!in) return false;
  FStream* out = native()->createStream(target, kWrite, nullptr);
  if (!out) {
    closeStream(in);
    return false;
  }
  const FStreamCopy::Result result =
      FStreamCopy::copyBlocks(*in, *out, progress, progress ? progress->getDivisor() : 1);
  // Raised on the flag too, so the walk over a folder stops as well.
  if (result == FStreamCopy::kCanceled) {
    if (uint8_t* flag = progress->getCancelFlag()) *flag = 1;
  }
  bool ok = result == FStreamCopy::kCopied;
  closeStream(in);
  // Asked before closing, because the stream cannot be used afterwards. A stream that has become
  // invalid makes the copy fail even if all blocks were passed on.
  if (!out->isValid()) ok = false;
  native()->closeStream(out);
  if (!ok) native()->removeFile(target);
  return ok;
}

// The stream's class tells where it came from: file streams go back to the native file system and
// proxies are released. Any other stream is refused with false and remains the caller's.
bool FFileArchive::closeStream(FStream* stream) {
  if (!stream) return false;
  if (stream->isKindOf("FFileStream")) return native() ? native()->closeStream(stream) : (stream->release(), true);
  if (stream->isKindOf("FStreamProxy")) {
    stream->release();
    return true;
  }
  return false;
}

bool FFileArchive::removeFile(FPath& path) {
  FFileArchiveNode* node = findNode(path);
  if (!node) return false;
  if (node->isReplaced()) {
    // Only a cache file belongs to the archive; an attached file is the
    // user's own and stays on disk.
    if (!node->getAttachedPath()) {
      CmRef<FNPath> cache(getCachePath(path, *node));
      if (!cache) return false;
      if (native() && native()->exists(*cache)) native()->removeFile(*cache);
    }
  }
  // The node stays in the tree, so lookups still reach it and have to test the flag.
  node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kDeleted);
  return true;
}

bool FFileArchive::exists(FPath& path) {
  FFileArchiveNode* node = findNode(path);
  return node && !node->isDeleted();
}

bool FFileArchive::rename(FPath& path, const char* newName) {
  // A name with a separator could never be found again.
  if (!newName || !*newName || std::strchr(newName, '/') || std::strchr(newName, '\\')) return false;
  FFileArchiveNode* node = findNode(path);
  // A root with a name would turn up as an extra leading folder in every path built by getPath().
  if (!node || node->isDeleted() || node == root) return false;
  node->setName(newName);
  return true;
}

// Nodes are not asked for times of their own: a replaced entry reports those of its disk file, any
// other entry those of the whole container.
bool FFileArchive::getFileTimes(FPath& path, CmTime* modified, CmTime* created) {
  FFileArchiveNode* node = findNode(path);
  if (!node || !native()) return false;
  if (node->isReplaced()) {
    CmRef<FNPath> cache(getCachePath(path, *node));
    return cache && native()->getFileTimes(*cache, modified, created);
  }
  if (containerPath) return native()->getFileTimes(*containerPath, modified, created);
  return false;
}

int64_t FFileArchive::getStreamSize(FStream* stream) {
  if (!stream) return 0;
  if (stream->isKindOf("FFileStream")) return native() ? native()->getStreamSize(stream) : 0;
  if (stream->isKindOf("FStreamProxy")) return static_cast<FStreamProxy*>(stream)->getLength();
  return 0;
}

int64_t FFileArchive::getFileSize(FPath& path) {
  FFileArchiveNode* node = findNode(path);
  if (!node) return 0;
  // The stored size describes the data in the container, so for a replaced entry the disk file is
  // asked instead.
  if (node->isReplaced()) {
    CmRef<FNPath> cache(getCachePath(path, *node));
    return cache && native() ? native()->getFileSize(*cache) : 0;
  }
  return node->isFolder() ? 0 : node->getStoredSize();
}

// The second argument has no effect. Files, removed folders and unknown paths give null, and a
// returned iterator belongs to the caller.
FFileIterator* FFileArchive::newIterator(FPath* path, int32_t) {
  if (!path || !exists(*path)) return nullptr;
  FFileArchiveNode* node = findNode(*path);
  if (!node || !node->isFolder()) return nullptr;
  return new (std::nothrow) FFileArchiveIterator(this, node);
}

bool FFileArchive::extractFile(FPath& archivePath, FNPath& targetFolder, FCopyProgress* progress) {
  if (archivePath.isFolder() || !native()) return false;
  FFileArchiveNode* node = findNode(archivePath);
  if (!node || node->isDeleted() || node->isFolder()) return false;
  // The disk name follows the spelling of the path passed in, not that of the stored entry, so its
  // letter case is the caller's.
  CmStr leaf;
  diskNameOf(archivePath.getName().text(), leaf);
  FNPath target(leaf.text(), targetFolder, FPath::kFile);
  return copyNodeToDisk(*node, target, progress);
}

// False means a real failure; a cancel gives true. The target folder must already exist, since
// only subfolders are created here.
bool FFileArchive::extractNode(FFileArchiveNode& folder, FNPath& target, FCopyProgress* progress, int32_t divisor) {
  for (CmILink* link = folder.getChildren().getFirst(); link; link = link->getNext()) {
    // A cancel ends the walk quietly: what was extracted stays.
    if (progress && progress->isCanceled()) return true;
    auto* child = static_cast<FFileArchiveNode*>(link);
    if (child->isDeleted()) continue;
    CmStr name, safe;
    child->getName(name);
    diskNameOf(name.text(), safe);
    if (child->isFolder()) {
      FNPath sub(safe.text(), target, FPath::kFolder);
      if (!native()->createFolder(sub)) return false;
      if (!extractNode(*child, sub, progress, divisor)) return false;
      continue;
    }
    // Walked by node, not by path: a stored name may hold characters a path cannot.
    FNPath file(safe.text(), target, FPath::kFile);
    bool ok;
    if (progress) {
      progress->setText(name.text());
      FSubRangeProgress range(*progress, divisor);
      ok = copyNodeToDisk(*child, file, &range);
    } else {
      ok = copyNodeToDisk(*child, file, nullptr);
    }
    // copyNodeToDisk() reports a cancel and an error alike as false, so the progress is asked
    // which of the two it was.
    if (!ok) return progress && progress->isCanceled();
  }
  return true;
}

bool FFileArchive::extractFolder(FPath& archiveFolder, FNPath& targetFolder, FCopyProgress* progress) {
  if (!archiveFolder.isFolder() || !native()) return false;
  FFileArchiveNode* node = findNode(archiveFolder);
  if (!node || !node->isFolder() || node->isDeleted()) return false;
  FNPath target(targetFolder);
  target.setKind(FPath::kFolder);
  // The contents of the root go straight into the target folder, while any other folder first gets
  // one of its own name there.
  if (node != root) {
    CmStr name, safe;
    node->getName(name);
    diskNameOf(name.text(), safe);
    target = FNPath(safe.text(), targetFolder, FPath::kFolder);
    if (!native()->createFolder(target)) return false;
  }
  int64_t total = 0;
  if (progress) node->countFiles(false, true, &total);
  // Its destructor ends the progress on return, after the walk is over. Without a progress the
  // total stays 0 and the divisor 1.
  FCopyProgressRun run(progress, total);
  return extractNode(*node, target, progress, run.getDivisor());
}

bool FFileArchive::attachFile(FPath& archivePath, FPath& file) {
  if (archivePath.isFolder()) return false;
  FFileArchiveNode* node = findNode(archivePath);
  if (!node) node = makeNodePath(archivePath);
  if (!node || node->isFolder()) return false;
  // A copy of its own: the caller's path may be a value that does not outlive the call.
  CmRef<FPath> copy(static_cast<FPath*>(file.clone()));
  if (!copy) return false;
  // The node takes its own reference, so the copy lives on when the local one is dropped at
  // return. Whether the file exists on disk is not checked here.
  node->setAttachedPath(copy.get());
  node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kReplaced);
  return true;
}

// Looks for a folder beside the container named like it without the extension: for game.dat that
// is game. Files found there replace the entries at the same relative place, and unknown ones are
// skipped unless createMissing is set. True means that the folder exists, even if nothing in it
// matched.
bool FFileArchive::scanOverlay(bool createMissing) {
  if (!containerPath || !containerPath->isKindOf("FNPath") || !native()) return false;
  auto* container = static_cast<FNPath*>(containerPath);
  CmStr stem;
  container->getNameWithoutExtension(stem, false);
  FNPath overlay(*container);
  overlay.setName(stem.text());
  overlay.setKind(FPath::kFolder);
  if (!native()->folderExists(overlay)) return false;
  // Walk without recursion: pairs of a disk folder and its archive folder text.
  struct Pending {
    FNPath folder;
    std::string inside;
  };
  std::vector<Pending> pending{{overlay, "/"}};
  while (!pending.empty()) {
    // Copied out of the list because the listing below points at its folder, and adding to pending
    // can move or overwrite the elements.
    Pending at = pending.back();
    pending.pop_back();
    FNFileIterator listing(&at.folder, 1);
    while (FPath* entry = listing.next()) {
      // The folder text ends in a slash, so names can simply be joined: folder maps under "/"
      // becomes "/maps" and is queued as "/maps/", where a.txt becomes "/maps/a.txt".
      std::string inside = at.inside + entry->getName().text();
      if (entry->isFolder()) {
        // Deeper than any archive path can be is a loop through links.
        if (inside.size() < static_cast<size_t>(kMaxCachePath)) pending.push_back({*static_cast<FNPath*>(entry), inside + "/"});
        continue;
      }
      FPath archivePath(inside.c_str(), FPath::kFile);
      FFileArchiveNode* node = findNode(archivePath);
      if (!node && createMissing) node = makeNodePath(archivePath);
      // A disk file whose name belongs to a folder in the archive is passed over, and the scan
      // goes on.
      if (!node || node->isFolder()) continue;
      CmRef<FPath> file(static_cast<FPath*>(entry->clone()));
      if (!file) continue;
      node->setAttachedPath(file.get());
      node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kReplaced);
    }
  }
  return true;
}

void FFileArchive::dumpTree(FStream& out) const {
  if (root) root->dump(out, 0);
}
