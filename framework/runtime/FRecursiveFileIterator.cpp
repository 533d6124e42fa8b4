// Walking folder trees one folder at a time, skipping hidden folders, links and kernel trees.
#include "framework/runtime/FRecursiveFileIterator.h"

#include <cstring>
#include <new>

#include "framework/runtime/FNFileSystem.h"

namespace {

// Kernel trees are not folders of files; walking them never ends well.
bool isSystemFolder(const FNPath& path) {
  // Walks folder trees without recursion. roots keeps the starting folders, and pending holds
  // copies of folders still to be listed. next lists one folder through current and puts the
  // subfolders it may enter at the front of pending. restart drops the current listing and fills
  // pending from roots again.
  std::string text = FNFileSystem::nativeText(path);
  return text == "/proc" || text == "/sys" || text == "/dev";
}

}  // namespace

FRecursiveFileIterator::FRecursiveFileIterator(FNPath* folder) {
  pending.setOwnership(kCmOwned);
  roots.setOwnership(kCmOwned);
  if (folder) roots.append(folder);
  else addVolumes(FNFileSystem::kAllVolumes);
  refill();
}

FRecursiveFileIterator::FRecursiveFileIterator(int32_t mask) {
  pending.setOwnership(kCmOwned);
  roots.setOwnership(kCmOwned);
  addVolumes(mask);
  refill();
}

FRecursiveFileIterator::FRecursiveFileIterator(const CmContainer& folders) {
  pending.setOwnership(kCmOwned);
  roots.setOwnership(kCmOwned);
  CmIterator* it = folders.newIterator();
  if (it) {
    // Matching paths are cloned because roots owns its elements while the caller's container keeps
    // its own. Elements that are not an FNPath are skipped.
    for (; !it->done(); it->next())
      if (CmObject* o = it->current(); o && o->isKindOf("FNPath")) roots.append(o->clone());
    delete it;
  }
  if (roots.isEmpty()) addVolumes(FNFileSystem::kAllVolumes);
  refill();
}

FRecursiveFileIterator::~FRecursiveFileIterator() {
  pending.removeAll();
  releaseCurrent();
  roots.removeAll();
}

void FRecursiveFileIterator::releaseCurrent() {
  cmRelease(current);
  cmRelease(listed);
}

void FRecursiveFileIterator::refill() {
  // pending is used up by the walk, so it receives clones and roots stays intact for the next
  // restart.
  pending.removeAll();
  CmIterator* it = roots.newIterator();
  if (!it) return;
  for (; !it->done(); it->next())
    if (CmObject* copy = it->current()->clone()) pending.append(copy);
  delete it;
}

void FRecursiveFileIterator::restart() {
  releaseCurrent();
  refill();
}

void FRecursiveFileIterator::addVolumes(int32_t mask) {
  if (FNFileSystem* fs = FNFileSystem::instance()) fs->listVolumes(roots, mask);
}

void FRecursiveFileIterator::addRoot(FNPath* folder) {
  // Only roots grows here; pending is untouched, so the new folder joins the walk at the next
  // restart.
  if (folder) roots.append(folder);
}

FPath* FRecursiveFileIterator::currentEntry() { return current ? current->current() : nullptr; }

FPath* FRecursiveFileIterator::next() {
  FNFileSystem* fs = FNFileSystem::instance();
  for (;;) {
    if (!current) {
      if (pending.isEmpty()) return nullptr;
      auto* folder = static_cast<FNPath*>(pending.removeFirst());
      if (!folder) return nullptr;
      // A folder may have vanished since it was queued; it is released and the next one is tried.
      if (!fs || !fs->folderExists(*folder)) {
        folder->release();
        continue;
      }
      current = new (std::nothrow) FNFileIterator(folder, 0);
      // listed keeps the reference taken from pending while the iterator works on the folder. It
      // is set before the null check so that the failure branch can release it.
      listed = folder;
      if (!current) {
        cmRelease(listed);
        return nullptr;
      }
    }
    FPath* entry = current->next();
    if (!entry) {
      releaseCurrent();
      continue;
    }
    auto* native = static_cast<FNPath*>(entry);
    // A folder that fails these tests is still returned as an entry; it is just not entered.
    if (entry->isFolder() && !entry->isShortcut() && entry->isVisible() && !isSystemFolder(*native)) {
      // The entry belongs to the iterator, so a clone is queued. Prepending makes the walk go deep
      // first, with the last folder seen leading: after a and b, pending starts with b, then a.
      if (CmObject* copy = entry->clone()) pending.prepend(copy);
    }
    return entry;
  }
}
