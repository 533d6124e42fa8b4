// The icon cache: entries keyed by file type or name, the shell's icons wrapped as icon bitmaps,
// the standard places and drive kinds, and the lookups for paths and URLs.
#include "framework/ui/windows/controls/UIconCache.h"

#include <cstring>
#include <string>

#include "framework/core/CmString.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "platform/ui/ShellInfo.h"

namespace ui = plat::ui;

namespace {
bool iconSizeIndexValid(int32_t sizeIndex) { return sizeIndex == 0 || sizeIndex == 1; }

uint32_t iconSizeFlag(int32_t sizeIndex) { return sizeIndex == 0 ? ui::SHGFI_SMALLICON : ui::SHGFI_LARGEICON; }

// The shell's icon copied into a bitmap; the shell's own is destroyed right after.
UIconBitmap* iconBitmapFromShell(ui::ShFileInfo& info) {
  if (!info.hIcon) return nullptr;
  auto* bitmap = new UIconBitmap(ui::copyIcon(info.hIcon));
  ui::destroyIcon(info.hIcon);
  // The handle was destroyed above; clearing it keeps info from naming a dead icon.
  info.hIcon = ui::Hicon();
  return bitmap;
}

const char* driveIconName(int32_t driveType) {
  switch (driveType) {
    case FNFileSystem::kRemovable: return "Floppy";
    case FNFileSystem::kOptical: return "CD-ROM";
    case FNFileSystem::kNetwork: return "Network Drive";
    default: return "Harddisk";
  }
}

// Programs and links each have an icon of their own.
bool iconBypassesCache(const FPath& path) {
  CmStr extension;
  if (!path.getExtension(extension)) return false;
  return extension.compare("lnk", kCmCaseInsensitive) == 0 || extension.compare("exe", kCmCaseInsensitive) == 0;
}
}  // namespace

// --- UIconEntry ----------------------------------------------------------------------------------

UIconEntry::UIconEntry(CmObject* key) : key(key) {}

// The key is cloned because each entry releases its own; the icons are shared, with one more
// reference for each slot that is filled.
UIconEntry::UIconEntry(const UIconEntry& other) : CmILink(other), key(other.key ? other.key->clone() : nullptr) {
  for (int32_t i = 0; i < 2; ++i)
    if ((icons[i] = other.icons[i])) icons[i]->addRef();
}

UIconEntry::~UIconEntry() {
  for (UBitmap* icon : icons) cmRelease(icon);
  cmRelease(key);
}

UBitmap* UIconEntry::getIcon(int32_t sizeIndex) const { return iconSizeIndexValid(sizeIndex) ? icons[sizeIndex] : nullptr; }

// The caller's reference is used up on every path, a bad sizeIndex included, so callers must not
// release the icon afterwards. A null icon empties the slot.
void UIconEntry::setIcon(UBitmap* icon, int32_t sizeIndex) {
  if (!iconSizeIndexValid(sizeIndex)) {
    cmRelease(icon);
    return;
  }
  UBitmap*& slot = icons[sizeIndex];
  if (slot == icon) {
    // The same icon: the caller's reference is not needed twice.
    cmRelease(icon);
    return;
  }
  cmRelease(slot);
  slot = icon;
}

// --- UIconCache ----------------------------------------------------------------------------------

UIconCache* UIconCache::instance = nullptr;

UIconCache::UIconCache(ShellIcons when) {
  entries.setOwnership(kCmOwned);
  // A later cache leaves the pointer alone and works as a private one.
  if (!instance) instance = this;
  if (when == ShellIcons::kAtFirstUse)
    shellIconsPending = true;
  else
    fetchFolderIcons();
}

void UIconCache::fetchFolderIcons() {
  UControllerFacade* controller = UControllerFacade::get();
  const char* moduleFolder = controller ? controller->getModuleFolder() : nullptr;
  // Without a module folder both folder icons stay null, and getFolderIcon then returns null.
  if (!moduleFolder || !*moduleFolder) return;
  CmRef<FNPath> folder(new FNPath(moduleFolder, FPath::kFolder));
  closedFolder = getShellIcon(*folder, false, kSmall);
  openFolder = getShellIcon(*folder, true, kSmall);
}

void UIconCache::takeUpShellIcons() const {
  if (!shellIconsPending) return;
  auto* self = const_cast<UIconCache*>(this);
  // Cleared before the fetch: loadStandardIcons stores through setIcon and findEntry, which come
  // back here, and a flag still set would make the calls recurse without end.
  self->shellIconsPending = false;
  self->fetchFolderIcons();
  self->loadStandardIcons();
}

UBitmap* UIconCache::getFolderIcon(bool open) const {
  takeUpShellIcons();
  return open ? openFolder : closedFolder;
}

int32_t UIconCache::countEntries() const {
  takeUpShellIcons();
  return entries.count();
}

UIconCache::~UIconCache() {
  // Only the registered cache clears the pointer; no other cache is put in its place.
  if (instance == this) instance = nullptr;
  entries.removeAll();
  cmRelease(closedFolder);
  cmRelease(openFolder);
  cmRelease(defaultIcon);
}

UIconBitmap* UIconCache::getShellIcon(const FPath& path, bool open, int32_t sizeIndex) {
  std::string text = FNFileSystem::nativeText(path);
  // "C:" alone means the current folder on that drive, while "C:\" is its root, whose icon is the
  // drive's.
  if (text.size() == 2) text += '\\';
  uint32_t flags = iconSizeFlag(sizeIndex) | ui::SHGFI_ICON;
  // With this flag the shell goes by the name and the attributes passed in and does not access the
  // file, so a path that does not exist still gets an icon. Folders are looked up for real.
  if (!path.isFolder()) flags |= ui::SHGFI_USEFILEATTRIBUTES;
  if (open) flags |= ui::SHGFI_OPENICON;
  ui::ShFileInfo info;
  if (!ui::shGetFileInfo(text.c_str(), ui::FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags)) return nullptr;
  return iconBitmapFromShell(info);
}

UIconBitmap* UIconCache::getSpecialFolderIcon(int32_t csidl, int32_t sizeIndex) {
  ui::ItemIdList* list = nullptr;
  if (ui::shGetSpecialFolderLocation(csidl, &list) != 0 || !list) return nullptr;
  ui::ShFileInfo info;
  // SHGFI_PIDL makes the shell read the first argument as an item list, not as text, hence the
  // cast.
  const uintptr_t found = ui::shGetFileInfo(reinterpret_cast<const char*>(list), 0, &info, sizeof info,
                                            ui::SHGFI_PIDL | ui::SHGFI_ICON | iconSizeFlag(sizeIndex));
  // The list belongs to the caller and is freed whether or not an icon was found.
  ui::freeItemIdList(list);
  return found ? iconBitmapFromShell(info) : nullptr;
}

UIconEntry* UIconCache::findEntry(const CmObject& key) const {
  // Lookups and stores both pass through here, so a deferred fetch is finished before the list is
  // searched or added to, and a caller's icon replaces a standard one instead of being overwritten
  // later.
  takeUpShellIcons();
  for (CmILink* link = entries.getFirst(); link; link = link->getNext()) {
    auto* entry = static_cast<UIconEntry*>(link);
    const CmObject* stored = entry->getKey();
    // Keys of another kind never match: a file type is not a name.
    if (stored && std::strcmp(stored->getClassName(), key.getClassName()) == 0 && stored->isEqual(&key)) return entry;
  }
  return nullptr;
}

// Takes over ownedKey: a matching entry makes it superfluous and it is released, otherwise the new
// entry keeps it. A null icon is stored too, as an empty slot that lookups report as null.
void UIconCache::storeIcon(CmObject* ownedKey, UBitmap* icon, bool adopt, int32_t sizeIndex) {
  // UIconEntry::setIcon uses up one reference, so a caller who keeps its own needs another added.
  // Storing the same icon again without adopt goes up by one here and down by one there.
  if (icon && !adopt) icon->addRef();
  if (UIconEntry* entry = findEntry(*ownedKey)) {
    ownedKey->release();
    entry->setIcon(icon, sizeIndex);
    return;
  }
  auto* entry = new UIconEntry(ownedKey);
  entry->setIcon(icon, sizeIndex);
  entries.append(entry);
}

void UIconCache::setIcon(const FFileType& type, UBitmap* icon, bool adopt, int32_t sizeIndex) {
  storeIcon(new FFileType(type), icon, adopt, sizeIndex);
}

void UIconCache::setIcon(const char* name, UBitmap* icon, bool adopt, int32_t sizeIndex) {
  storeIcon(new CmString(name ? name : ""), icon, adopt, sizeIndex);
}

void UIconCache::setIcon(const FFileType& type, const char* skinBitmapName, int32_t sizeIndex) {
  // The new bitmap's first reference is handed to the cache, so nothing is left to release here.
  setIcon(type, new USkinBitmap(skinBitmapName), true, sizeIndex);
}

UBitmap* UIconCache::getIcon(const FFileType& type, int32_t sizeIndex) const {
  const UIconEntry* entry = findEntry(type);
  // An entry may hold just one of the two sizes; the other slot then gives null as well.
  return entry ? entry->getIcon(sizeIndex) : nullptr;
}

UBitmap* UIconCache::getIcon(const char* name, int32_t sizeIndex) const {
  const CmString key(name ? name : "");
  const UIconEntry* entry = findEntry(key);
  return entry ? entry->getIcon(sizeIndex) : nullptr;
}

UBitmap* UIconCache::getDriveIcon(int32_t driveType, int32_t sizeIndex) const {
  return getIcon(driveIconName(driveType), sizeIndex);
}

void UIconCache::loadStandardIcons() {
  // A deferred fetch loads them itself, after the folder icons, as a cache made at once does.
  if (shellIconsPending) return takeUpShellIcons();
  setIcon("Desktop", getSpecialFolderIcon(ui::CSIDL_DESKTOP, kSmall), true, kSmall);
  setIcon("My Computer", getSpecialFolderIcon(ui::CSIDL_DRIVES, kSmall), true, kSmall);
  setIcon("Recycle Bin", getSpecialFolderIcon(ui::CSIDL_BITBUCKET, kSmall), true, kSmall);
  FNFileSystem* fileSystem = FNFileSystem::instance();
  if (!fileSystem) return;
  CmLinkedList volumes;
  volumes.setOwnership(kCmOwned);
  fileSystem->listVolumes(volumes, FNFileSystem::kAllVolumes & ~FNFileSystem::kArchive);
  CmAutoDelete<CmIterator> it(volumes.newIterator());
  while (it.get() && !it->done()) {
    auto* root = static_cast<FPath*>(it->next());
    const int32_t kind = fileSystem->volumeKind(*root);
    // Other kinds are skipped because driveIconName would call them "Harddisk" and their icon
    // would replace the fixed disk's.
    if (kind != FNFileSystem::kFixed && kind != FNFileSystem::kRemovable && kind != FNFileSystem::kOptical &&
        kind != FNFileSystem::kNetwork)
      continue;
    // Volumes of one kind share a name, so with two fixed disks the one listed later supplies the
    // "Harddisk" icon.
    setIcon(driveIconName(kind), getShellIcon(*root, false, kSmall), true, kSmall);
  }
}

// Tries the sources in order: for a URL an icon stored under its name, then the native path of a
// file URL, then the default icon; for other paths the folder icons, the stored type, and last the
// shell. The result stays the cache's, so a caller who keeps it must add a reference.
UBitmap* UIconCache::getIconForPath(FPath& path, bool open, int32_t sizeIndex) {
  takeUpShellIcons();
  if (auto* url = dynamic_cast<FUrl*>(&path)) {
    if (UBitmap* named = getIcon(url->getName().text(), sizeIndex)) return named;
    if (url->getProtocol().compare("file", kCmCaseInsensitive) == 0) {
      CmRef<FNPath> native(url->createNativePath());
      if (native)
        if (UBitmap* local = getIconForPath(*native, open, sizeIndex)) return local;
    }
    return defaultIcon;
  }
  if (path.isFolder()) return open ? openFolder : closedFolder;
  // A type the registry does not know is keyed by its extension, so its files still share one.
  FFileType type(path.getFileType());
  CmStr extension;
  const bool hasExtension = path.getExtension(extension) && !extension.isEmpty();
  // For an unregistered "a.xyz" the type is given "xyz" as both extensions, and a later "b.xyz"
  // builds an equal key.
  if (!type.isValid() && hasExtension) {
    type.setDosExtension(extension.text());
    type.setUnixExtension(extension.text());
  }
  if (type.isValid())
    if (UBitmap* stored = getIcon(type, sizeIndex)) return stored;
  // Stored icons were tried before this, so one set for a program's type still wins. Null here
  // lets iconFor ask the shell about the single file.
  if (!dynamic_cast<FNPath*>(&path) || !hasExtension || iconBypassesCache(path)) return nullptr;
  UIconBitmap* shell = getShellIcon(path, open, sizeIndex);
  if (!shell) return nullptr;
  // The cache adopts the only reference; the pointer returned below is borrowed from it.
  setIcon(type, shell, true, sizeIndex);
  return shell;
}

// A native path that exists goes straight to the shell and gets an icon of its own. Other paths
// try the process-wide cache, and a native one it cannot serve ends at the shell, which can answer
// by name.
UBitmap* UIconCache::iconFor(FPath& path, int32_t sizeIndex) {
  auto* native = dynamic_cast<FNPath*>(&path);
  FNFileSystem* fileSystem = FNFileSystem::instance();
  if (native && fileSystem && fileSystem->exists(path)) return getShellIcon(path, false, sizeIndex);
  if (instance)
    if (UBitmap* cached = instance->getIconForPath(path, false, sizeIndex)) {
      // Shell icons arrive with a reference for the caller; the cached one is only borrowed, so
      // one is added to make both cases alike.
      cached->addRef();
      return cached;
    }
  return native ? getShellIcon(path, false, sizeIndex) : nullptr;
}

void UIconCache::setFolderIcons(UBitmap* closed, UBitmap* open) {
  // A fetch still pending would later assign its own icons over the ones set here.
  takeUpShellIcons();
  // References are added before the old ones are released, so passing in an icon already held
  // cannot destroy it midway.
  if (closed) closed->addRef();
  if (open) open->addRef();
  cmRelease(closedFolder);
  cmRelease(openFolder);
  closedFolder = closed;
  openFolder = open;
}

void UIconCache::setDefaultIcon(UBitmap* icon) {
  // Taking the new reference first matters here too, when the icon is already the default.
  takeUpShellIcons();
  if (icon) icon->addRef();
  cmRelease(defaultIcon);
  defaultIcon = icon;
}
