// The alternative key sets: files of "KeyCommands" documents in one folder, cycled by the toggle
// command, stored, loaded and deleted by the key command editor.
#include "framework/workbench/GAlternateKeySets.h"

#include <new>

#include "framework/app/GCommandManager.h"
#include "framework/app/UTranslator.h"
#include "framework/core/CmStr.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/runtime/FAlertFromThread.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kName("Name");
UTranslatableText kRemoveQuestion("Do you want to remove this key command set?");
UTranslatableText kRemove("Remove");
UTranslatableText kCancel("Cancel");
UTranslatableText kLoaded("'%s' Key Commands Loaded");

// Counts into the list that setFiles() returns and is shared by all instances, whichever folder
// they use. Files can go away between two toggles, so loadNextSet checks it against a fresh
// listing before using it as an index.
int32_t position = 0;

FNPath folderPath(const std::string& text) { return FNPath(text.c_str(), FPath::kFolder); }

// A file counts as a set when its type is the plain XML type by any of its marks.
bool isSetFile(FPath& entry) {
  if (!entry.isFile()) return false;
  const FFileType& xml = FFileTypes::xmlFile();
  CmStr extension;
  // The extension is compared without regard to case; when it differs or is missing, the file's
  // type field can still qualify the entry.
  if (entry.getExtension(extension) && extension.compare(xml.getDosExtension(), kCmCaseInsensitive) == 0) return true;
  return entry.fileTypeField().matches(xml);
}

std::string nameOf(const std::string& file) {
  FNPath path(file.c_str(), FPath::kFile);
  CmStr name;
  path.getNameWithoutExtension(name, false);
  return name.text();
}

// Set during static initialization, only for the side effect of installing the hook. The hook
// makes a new user() object at each toggle; the cycling goes on between calls because the position
// is kept outside the object.
bool hookInstalled = [] {
  GCommandManager::setAlternateSetHook([] { return GAlternateKeySets::user().loadNextSet(GCommandManager::instance()); });
  return true;
}();

// The result of the copy is dropped: a user who already has the folder is no failed start.
bool supplyAtStart() {
  GAlternateKeySets::supplyUserSets();
  return true;
}
FInitializer supplyHook(&supplyAtStart, "GCommandEditController");
}  // namespace

GAlternateKeySets::GAlternateKeySets(std::string folderText) : folder(std::move(folderText)) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
}

GAlternateKeySets GAlternateKeySets::user() {
  FNPath base(nullptr, FNPath::kUserData, FPath::kFolder, nullptr, true);
  std::string text = FNFileSystem::nativeText(base);
  if (!text.empty() && text.back() != '/') text.push_back('/');
  return GAlternateKeySets(text + kFolderName);
}

int32_t GAlternateKeySets::cyclingPosition() { return position; }
void GAlternateKeySets::setCyclingPosition(int32_t value) { position = value; }

// Listing the sets is enough to create the folder, since setFiles() calls this. copyModuleSets
// gives up once the user's folder exists, so the start-up copy has to run before the first
// listing.
bool GAlternateKeySets::ensureFolder() const {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files || folder.empty()) return false;
  FNPath path = folderPath(folder);
  return files->folderExists(path) || files->createFolder(path);
}

std::vector<std::string> GAlternateKeySets::setFiles() const {
  std::vector<std::string> found;
  if (!ensureFolder()) return found;
  FNPath path = folderPath(folder);
  FNFileIterator listing(&path, 0);
  while (FPath* entry = listing.next())
    if (isSetFile(*entry)) found.push_back(FNFileSystem::nativeText(*entry));
  return found;
}

std::vector<std::string> GAlternateKeySets::setNames() const {
  std::vector<std::string> names;
  for (const std::string& file : setFiles()) names.push_back(nameOf(file));
  return names;
}

// The rule refers to the manager and does not copy it, so it must not be called after the manager
// is gone.
GAlternateKeySets::StoringRule GAlternateKeySets::wholeTable(GCommandManager& manager) {
  return [&manager](FAttributes& attributes) { return manager.storeAttributes(attributes); };
}

bool GAlternateKeySets::storeSet(const StoringRule& rule) {
  CmStr name;
  if (!UModalDialog::askText(kName.text(), kName.text(), "", name)) return false;
  return storeSetAs(name.text(), rule);
}

bool GAlternateKeySets::storeSetAs(const char* name, const StoringRule& rule) {
  // An empty rule is refused here because calling an empty std::function throws.
  if (!name || !*name || !rule) return false;
  FAttributes attributes;
  // The rule runs before the file is touched, so a rule that stores nothing leaves an existing set
  // of that name as it was.
  if (!rule(attributes) || attributes.countAttributes() == 0) return false;
  if (!ensureFolder()) return false;
  // The entered name becomes a file in the folder, never a path elsewhere.
  CmStr leaf(name);
  FNFileSystem::makeValidNameText(leaf, '_');
  FNPath path(leaf.text(), folderPath(folder), FPath::kFile);
  // The type is set first because the extension is taken from it. isSetFile goes by these marks,
  // so a file without them would not appear in the list.
  path.setFileType(FFileTypes::xmlFile());
  path.appendTypeExtension(true);
  // ensureFolder() has already returned false when there is no file system, so the pointer is not
  // null here.
  FNFileSystem* files = FNFileSystem::instance();
  FStream* stream = files->createStream(path, FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  bool written = false;
  {
    // The inner block ends the archive's life before the stream under it is closed.
    FXmlArchive archive(stream, FXmlArchive::kWriting);
    written = archive.writeDocument(kDocumentRoot, attributes);
  }
  // The close stands on the left of the && so that it also runs when the writing failed.
  return files->closeStream(stream) && written;
}

bool GAlternateKeySets::deleteSet(int32_t row) {
  // The folder is listed again, so the row must come from a list that is still current; a row
  // outside it is refused before the question appears.
  const std::vector<std::string> files = setFiles();
  if (row < 0 || row >= static_cast<int32_t>(files.size())) return false;
  // Only 1, the answer for the first button, removes the file; every other result leaves it.
  if (FAlertFromThread::show(FAlertFromThread::kQuestion, kRemoveQuestion.text(), kRemove.text(), kCancel.text(),
                             nullptr, nullptr) != 1) return false;
  FNPath path(files[static_cast<size_t>(row)].c_str(), FPath::kFile);
  return FNFileSystem::instance()->removeFile(path);
}

bool GAlternateKeySets::readSet(const std::string& file, GCommandManager& manager) const {
  FNFileSystem* files = FNFileSystem::instance();
  FNPath path(file.c_str(), FPath::kFile);
  FStream* stream = files ? files->openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr) : nullptr;
  if (!stream) return false;
  FAttributes attributes;
  bool read = false;
  {
    FXmlArchive archive(stream, FXmlArchive::kReading);
    read = archive.readDocument(kDocumentRoot, attributes);
  }
  files->closeStream(stream);
  // The manager is asked to load only after the whole document was read, so an unreadable file
  // leaves the key table alone.
  return read && manager.loadAttributes(attributes);
}

bool GAlternateKeySets::loadSet(int32_t row, GCommandManager& manager) {
  const std::vector<std::string> files = setFiles();
  if (row < 0 || row >= static_cast<int32_t>(files.size())) return false;
  return readSet(files[static_cast<size_t>(row)], manager);
}

bool GAlternateKeySets::loadNextSet(GCommandManager& manager) {
  const std::vector<std::string> files = setFiles();
  const int32_t count = static_cast<int32_t>(files.size());
  // Sets may have been deleted since the last toggle. With the position at 2 and one file left, it
  // goes back to 0 and that file is loaded; with no file left it is reset as well, but the answer
  // is false.
  if (position >= count) {
    if (position <= 0) return false;
    position = 0;
    if (count == 0) return false;
  }
  if (position < 0) return false;
  const std::string& file = files[static_cast<size_t>(position)];
  if (readSet(file, manager)) {
    // The set's name goes in where the text says, never through a format.
    std::string text = kLoaded.text();
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, nameOf(file));
    if (UDesktop::getDesktop()) UPopupWindow::showMessage(text.c_str(), kLoadedMessageMilliseconds);
    // With three sets the position runs 0, 1, 2 and back to 0. It moves only after a successful
    // load.
    position = position + 1 >= count ? 0 : position + 1;
  }
  return true;
}

bool GAlternateKeySets::copyModuleSets(const std::string& moduleFolder, const std::string& userFolder) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FNPath user = folderPath(userFolder);
  FNPath module = folderPath(moduleFolder);
  // A user folder that exists is left alone even when it is empty, so sets the user deleted do not
  // come back at the next start.
  if (files->folderExists(user) || !files->folderExists(module)) return false;
  if (!files->createFolder(user)) return false;
  files->copyFolder(module, user, -1);
  return true;
}

bool GAlternateKeySets::supplyUserSets() {
  FNPath base(nullptr, FNPath::kModule, FPath::kFolder, nullptr, false);
  std::string moduleText = FNFileSystem::nativeText(base);
  if (!moduleText.empty() && moduleText.back() != '/') moduleText.push_back('/');
  return copyModuleSets(moduleText + kFolderName, user().folderText());
}
