// FRegistryEntry: a wanted string value and its application through a backup.
#include "framework/runtime/FRegistryEntry.h"

#include "framework/runtime/FPath.h"
#include "framework/runtime/FRegistry.h"
#include "framework/runtime/FRegistryBackup.h"

CM_DEFINE_CLASS(FRegistryEntry, CmObject)

FRegistryEntry::FRegistryEntry(int32_t root, FPath* path, const char* text) : root(root), path(path), text(text) {
  if (path) path->addRef();
}

FRegistryEntry::FRegistryEntry(const FRegistryEntry& other)
    : CmObject(other), root(other.root), path(other.path), text(other.text) {
  // Both entries share one path object, and each holds its own reference to it.
  if (path) path->addRef();
}

FRegistryEntry& FRegistryEntry::operator=(const FRegistryEntry& other) {
  if (this == &other) return *this;
  // The new path is referenced before the old one is released. When both entries hold the same
  // path, the other order could drop its last reference before it is taken over.
  if (other.path) other.path->addRef();
  cmRelease(path);
  path = other.path;
  root = other.root;
  text = other.text;
  return *this;
}

FRegistryEntry::~FRegistryEntry() { cmRelease(path); }

bool FRegistryEntry::apply(FRegistryBackup* backup) {
  // Through a backup, a value that already holds the text counts as success without a write;
  // without one the text is written each time.
  if (backup) return backup->setValueWithBackup(root, path, text.text());
  return FRegistry::registryWriteString(root, path, text.text());
}

bool FRegistryEntry::restore(FRegistryBackup* backup) { return backup && backup->restoreValue(root, path); }

bool FRegistryEntry::isCurrent() const {
  CmStr current;
  // A value that cannot be read is not current, even when the wanted text is empty.
  return FRegistry::registryReadString(root, path, current) && current.compareString(text) == 0;
}
