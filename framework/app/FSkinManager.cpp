// FSkinManager and FSkinPack: finding skins beside the program and reading their headers.
#include "framework/app/FSkinManager.h"

#include <new>
#include <string>

#include "framework/app/UApplication.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/shell/Shell.h"

CM_DEFINE_CLASS(FSkinPack, CmObject)
CM_DEFINE_CLASS(FSkinManager, CmObject)

// A named namespace: the library builds as one unit, where other files' unnamed helpers are seen.
namespace skin_packs {

constexpr const char* kSkinEntry = "skin.xml";
// Above the module folder: its parent, grandparent and great-grandparent.
constexpr int kParentLevels = 3;

const char* translated(const char* key) { return ITranslator::get().translate(key); }

// A native path that cannot be converted gives the empty text, which callers have to expect. Paths
// of other kinds give their own path text.
std::string nativeTextOf(const FPath& path) {
  if (const auto* native = dynamic_cast<const FNPath*>(&path)) {
    char buffer[FNPath::kMaxPath];
    if (native->getNativePath(buffer, sizeof buffer)) return buffer;
    return {};
  }
  CmStr text;
  path.getPath(text);
  return text.text();
}

bool folderExists(const std::string& text) {
  FNFileSystem* fs = FNFileSystem::instance();
  FNPath probe(text.c_str(), FPath::kFolder);
  return fs != nullptr && fs->folderExists(probe);
}

bool isType(FPath& path, const FFileType& type) { return type.isValid() && path.getFileType().matches(type); }

// Drops trailing slashes and then the last component: "/opt/app/" gives "/opt", "/opt" gives "/".
// The root and a name without a slash give the empty text, which ends the upward search in
// findSkinsFolder.
std::string parentOf(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos || text == "/") return {};
  return slash == 0 ? std::string("/") : text.substr(0, slash);
}

std::string joined(const std::string& folder, const char* name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace skin_packs

// --- FSkinPack -------------------------------------------------------------------------------

FSkinPack::FSkinPack(const FPath* from) {
  if (from == nullptr) return;
  // The pack keeps a native copy of its own in either case. Another kind of path is rebuilt from
  // its text and keeps its file or folder kind.
  if (const auto* native = dynamic_cast<const FNPath*>(from)) {
    path = new FNPath(*native);
  } else {
    path = new FNPath(skin_packs::nativeTextOf(*from).c_str(), from->getKind());
  }
}

FSkinPack::FSkinPack(const FSkinPack& other)
    : CmObject(other),
      path(other.path ? new FNPath(*other.path) : nullptr),
      skinName(other.skinName),
      author(other.author),
      contact(other.contact),
      comment(other.comment),
      preview(other.preview) {
  // Copies share the preview bitmap, so each holds a reference that its destructor gives back. The
  // path, in contrast, is duplicated.
  if (preview) preview->addRef();
}

FSkinPack::~FSkinPack() {
  cmRelease(path);
  cmRelease(preview);
}

// The path alone identifies a pack; header texts and preview play no part. That is why addSkin,
// containsSkin and setCurrentSkin can search with a pack made from just a path. Two packs without
// a path are equal.
bool FSkinPack::isEqual(const CmObject* other) const {
  if (other == this) return true;
  if (other == nullptr || !other->isKindOf("FSkinPack")) return false;
  const auto* pack = static_cast<const FSkinPack*>(other);
  if (path == nullptr || pack->path == nullptr) return path == pack->path;
  return path->isEqual(pack->path);
}

void FSkinPack::readInfo(UIDescription& description) {
  std::string text;
  // A header value that is missing empties its field, so nothing remains from an earlier reading.
  skinName = description.getHeaderValue("Skin-Name", text) ? text.c_str() : "";
  author = description.getHeaderValue("Author", text) ? text.c_str() : "";
  contact = description.getHeaderValue("Contact", text) ? text.c_str() : "";
  comment = description.getHeaderValue("Comment", text) ? text.c_str() : "";
  UBitmap* bitmap = description.getPreviewBitmap();
  // The new bitmap is referenced before the old one is released: they may be the same object, and
  // the other order could destroy it. The reference also keeps the bitmap when the caller releases
  // the description.
  if (bitmap) bitmap->addRef();
  cmRelease(preview);
  preview = bitmap;
}

void FSkinPack::getMenuTitle(CmStr& out) const {
  out = skinName;
  out.append(" - ");
  if (path) out.appendString(path->getName());
}

// --- FSkinManager ----------------------------------------------------------------------------

FSkinManager::FSkinManager() : packs(0, 10) { packs.setOwnership(kCmOwned); }

// Copies share nothing: a copy starts empty, with the same folder and name settings.
FSkinManager::FSkinManager(const FSkinManager& other)
    : CmObject(other), packs(0, 10), moduleFolder(other.moduleFolder), applicationName(other.applicationName) {
  packs.setOwnership(kCmOwned);
}

FSkinManager::~FSkinManager() {
  // handleMessage posts load messages to this object, so any still waiting must be withdrawn
  // before it is gone.
  if (FMessenger::instance) FMessenger::instance->cancel(this, static_cast<FMessage*>(nullptr));
  // `current` only borrows a pack that the list owns, so it is cleared before the list lets its
  // packs go.
  current = nullptr;
  packs.removeAll();
}

FSkinPack* FSkinManager::getPack(int32_t index) const {
  return index >= 0 && index < packs.count() ? static_cast<FSkinPack*>(packs.at(index)) : nullptr;
}

// A name set on the manager wins over the application's. With neither, the result is empty and
// readSkinInfo accepts skins for any application.
CmStr FSkinManager::currentApplicationName() const {
  if (!applicationName.isEmpty()) return applicationName;
  return UApplication::instance ? CmStr(UApplication::instance->getName()) : CmStr();
}

// Parses only the header section, copies its values into the pack and tells whether the skin suits
// this application. If opening or parsing fails the pack is left as it was, but a skin for another
// application still fills it, so the return value must be checked. Once the source is open, every
// way out releases it.
bool FSkinManager::readSkinInfo(FSkinPack& pack, bool showErrors) const {
  if (pack.getPath() == nullptr) return false;
  FNPath path(*pack.getPath());
  std::string entryName;
  FFileSystem* source = UIWizard::openSkinSource(path, entryName);
  if (source == nullptr) return false;
  FPath entry(entryName.c_str(), FPath::kFile);
  FStream* stream = source->openStream(entry, FFileSystem::kRead, nullptr);
  if (stream == nullptr) {
    source->release();
    return false;
  }
  UIDescriptionReader reader(stream, source);
  reader.setSectionMask(UIDescriptionReader::kHeader);
  const bool parsed = reader.parse(nullptr);
  // Closed before the result is examined, so success and failure share one close.
  source->closeStream(stream);
  if (!parsed) {
    if (showErrors) {
      CmStr line;
      reader.getErrorLine(line);
      CmStr message(skin_packs::translated("Skin validation failed: "));
      message.append(reader.getErrorText());
      message.append("\n");
      message.appendString(line);
      FAlertFromThread::show(FAlertFromThread::kNotice, message.text(), nullptr, nullptr, nullptr, nullptr);
    }
    source->release();
    return false;
  }
  UIDescription* description = reader.takeDescription(false);
  if (description == nullptr) {
    source->release();
    return false;
  }
  description->setSource(source, &path);
  source->release();

  bool valid = true;
  std::string application;
  if (description->getHeaderValue("Application", application)) {
    const CmStr name = currentApplicationName();
    // The header may name several applications, since the name is searched inside it without
    // regard to case: "Studio, Player" accepts "player". A skin without this header is valid for
    // all.
    valid = name.isEmpty() || CmStr(application.c_str()).find(name.text(), -1, kCmCaseInsensitive) >= 0;
  }
  pack.readInfo(*description);
  description->release();
  if (showErrors && !valid) {
    const std::string leaf = path.getName().text();
    const std::string format = skin_packs::translated("'%s' is no valid skin file for this application!");
    std::string message;
    // The file name is put in by hand rather than through a format function, so other percent
    // signs in a translation stay plain text. A translation without "%s" is shown as it is.
    const size_t at = format.find("%s");
    message = at == std::string::npos ? format : format.substr(0, at) + leaf + format.substr(at + 2);
    FAlertFromThread::show(FAlertFromThread::kNotice, message.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  return valid;
}

bool FSkinManager::isSkinCandidate(FPath& path) const {
  // A folder qualifies when it holds an entry "skin.xml" that is not itself a folder. Other paths
  // are judged by file type alone; their content is first read in addSkin.
  if (path.isFolder()) {
    const std::string text = skin_packs::nativeTextOf(path);
    FNFileSystem* fs = FNFileSystem::instance();
    FNPath skin(skin_packs::joined(text, skin_packs::kSkinEntry).c_str(), FPath::kFile);
    return !text.empty() && fs != nullptr && fs->exists(skin) &&
           !skin_packs::folderExists(skin_packs::nativeTextOf(skin));
  }
  return skin_packs::isType(path, FFileTypes::xmlFile()) || skin_packs::isType(path, FFileTypes::resourceFile());
}

// True means the skin is in the list, whether it was added now or before. Looking for an equal
// pack first spares parsing a known skin again.
bool FSkinManager::addSkin(const FPath& path) {
  auto* pack = new (std::nothrow) FSkinPack(&path);
  if (pack == nullptr) return false;
  if (packs.containsEqual(pack)) {
    pack->release();
    return true;
  }
  // After a successful append the list holds the only reference. On any failure the pack is still
  // ours and is released here.
  if (!readSkinInfo(*pack, false) || !packs.append(pack)) {
    pack->release();
    return false;
  }
  return true;
}

// Works on a temporary pack, so the list and the current skin stay untouched.
bool FSkinManager::validateSkin(const FPath& path, bool showErrors) {
  FSkinPack pack(&path);
  return readSkinInfo(pack, showErrors);
}

bool FSkinManager::containsSkin(const FPath& path) const {
  FSkinPack probe(&path);
  return packs.containsEqual(&probe);
}

// The description is already parsed by the caller, and its application is not compared here.
// `current` changes only to a pack that is in the list, so its index can always be looked up; if
// memory or the append fails, the previous choice stays.
void FSkinManager::setCurrentSkin(const FPath& path, UIDescription& description) {
  auto* pack = new (std::nothrow) FSkinPack(&path);
  if (pack == nullptr) return;
  pack->readInfo(description);
  // A pack already listed for this path is kept with the header texts it had, and the new one is
  // dropped.
  if (CmObject* existing = packs.findEqual(pack)) {
    current = static_cast<FSkinPack*>(existing);
    pack->release();
    return;
  }
  if (!packs.append(pack)) {
    pack->release();
    return;
  }
  current = pack;
}

bool FSkinManager::findSkinsFolder(FNPath& out) const {
  // With no folder set, the address of a function compiled into the program tells the platform
  // layer which module's folder is wanted.
  std::string module = moduleFolder.isEmpty()
                           ? plat::shell::moduleFolder(reinterpret_cast<const void*>(&FNPath::rootText))
                           : std::string(moduleFolder.text());
  if (module.empty()) return false;
  std::string candidate = skin_packs::joined(module, "Skins");
  std::string folder = module;
  // Beside the module the folder is "Skins", higher up it is "skins", which differ on a
  // case-sensitive file system. From "/a/b/c/d" the tries are "/a/b/c/d/Skins", "/a/b/c/skins",
  // "/a/b/skins" and "/a/skins"; at level 3 the search gives up.
  for (int level = 0; !skin_packs::folderExists(candidate); ++level) {
    if (level == skin_packs::kParentLevels) return false;
    folder = skin_packs::parentOf(folder);
    if (folder.empty()) return false;
    candidate = skin_packs::joined(folder, "skins");
  }
  out = FNPath(candidate.c_str(), FPath::kFolder);
  return true;
}

int32_t FSkinManager::scanSkins(const char* wantedName) {
  // Set before the search, so the wanted name is on record even when no skins folder or matching
  // entry exists.
  defaultSkinPath.setName(wantedName ? wantedName : "");
  FNPath folder(FPath::kFolder);
  if (!findSkinsFolder(folder)) return 0;
  FNFileIterator entries(&folder, 0);
  for (FPath* entry = entries.current(); entry; entry = entries.next()) {
    if (!isSkinCandidate(*entry)) continue;
    const CmStr name(entry->getName().text());
    FNPath skin(skin_packs::nativeTextOf(*entry).c_str(), FPath::kFile);
    // A folder is represented by the "skin.xml" inside it, but the wanted name is compared with
    // the folder's own name: "Dark" selects "Dark/skin.xml".
    if (entry->isFolder())
      skin = FNPath(skin_packs::joined(skin_packs::nativeTextOf(*entry), skin_packs::kSkinEntry).c_str(), FPath::kFile);
    if (wantedName && name.compare(wantedName) == 0) defaultSkinPath = skin;
    // The result is ignored on purpose of the loop: an unreadable or foreign skin stays out of the
    // list and the scan goes on. The default path can therefore name a skin that was not listed.
    addSkin(skin);
  }
  // The list is not emptied first, so the count includes packs from earlier scans and from
  // setCurrentSkin.
  return packs.count();
}

UStringListValue* FSkinManager::buildSkinList() const {
  auto* list = new (std::nothrow) UStringListValue();
  if (list == nullptr) return nullptr;
  // Row i is pack i, with none left out; the menu tags and getPack depend on that.
  for (int32_t i = 0; i < packs.count(); ++i) {
    CmStr title;
    getPack(i)->getMenuTitle(title);
    list->addItem(title.text());
  }
  if (current) list->setValue(packs.indexOf(current));
  return list;
}

UMenu* FSkinManager::createSkinsMenu(CmObject* target) const {
  UStringListValue* list = buildSkinList();
  if (list == nullptr) return nullptr;
  auto* menu = new (std::nothrow) UMenu(skin_packs::translated("Skins"));
  if (menu != nullptr) {
    // With no current skin, -1 matches no row and nothing is checked.
    const int32_t chosen = current ? packs.indexOf(current) : -1;
    for (int32_t i = 0; i < list->countItems(); ++i) {
      UMenuItem* item = menu->addItem(list->getItemText(i), i, target);
      if (item && i == chosen) item->setChecked(true);
    }
  }
  list->release();
  return menu;
}

// Loads a chosen skin in two steps. "MenuSelect" only posts a load message to this same object,
// and the skin changes when that message is delivered, after the menu's own handling has returned.
int32_t FSkinManager::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect") && message.hasAttribute("Tag")) {
    // The tag is the pack index given in createSkinsMenu. One that no longer fits the list gives
    // null, and the message still counts as handled.
    const FSkinPack* pack = getPack(static_cast<int32_t>(message.getInt("Tag")));
    if (pack && FMessenger::instance) {
      auto* load = new (std::nothrow) FMessage(kLoadSkinMessage);
      if (load) {
        // The message carries its own copy of the path, so it stays usable if the pack goes away
        // before delivery.
        if (pack->getPath()) load->setObject("path", new FNPath(*pack->getPath()), true);
        FMessenger::instance->post(this, load, false);
      }
    }
    return 1;
  }
  if (message.isMessage(kLoadSkinMessage)) {
    auto* path = dynamic_cast<FNPath*>(message.getObject("path"));
    if (path && UApplication::instance) {
      const std::string text = skin_packs::nativeTextOf(*path);
      UApplication::instance->loadSkin(text.c_str(), true);
    }
    return 0;
  }
  return CmObject::handleMessage(message);
}
