/*
 * Keeps a newest-first list of document paths and offers it as numbered menu items and in a modal
 * start-up dialog. Paths enter through addPath or through the two load methods, which leave out
 * paths that no longer exist. A chosen menu item comes back to the list as a message and is opened
 * through the target application. The dialog reads the application's shared list, turns a button
 * press into a "StartupAction" message and posts it ahead of its own closing message.
 */
#include "framework/workbench/GRecentDocumentPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "framework/app/UMenu.h"
#include "framework/app/UTranslator.h"
#include "framework/workbench/GApplication.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
CmObject* makeRecentList() { return new (std::nothrow) GRecentDocumentPaths(GRecentDocumentPaths::kDefaultLimit); }
}  // namespace
CM_CLASS_INFO_RECORD(GRecentDocumentPaths, CmObject, &makeRecentList, 0)

namespace {

const char* recentText(const char* key) { return ITranslator::get().translate(key); }

constexpr const char* kPathsList = "Paths";

// Without a file system instance the answer is false, so removeMissing would then empty the list.
bool exists(const FNPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  FNPath probe(path);
  return files && files->exists(probe);
}

std::string fullText(const FNPath& path) { return FNFileSystem::nativeText(path); }

// Where a UTF-8 sequence starts at or before `at`.
size_t sequenceStart(const std::string& text, size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // An offset equal to the text's size comes back unchanged. In "aé", bytes 61 C3 A9, offset 2
  // steps back to 1.
  return at;
}

// The byte offset after the first `count` characters, and of the start of the last `count`.
size_t afterCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// Stepping to at - 1 lands on the last byte of the preceding character, and sequenceStart goes
// from there to its lead byte: for "aé" and a count of 1, from 3 to 2 to 1.
size_t beforeLastCharacters(const std::string& text, size_t count) {
  size_t at = text.size();
  for (size_t seen = 0; at > 0 && seen < count; ++seen) at = sequenceStart(text, at - 1);
  return at;
}

size_t characterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Set at the end of the dialog's constructor and cleared by close as well as the destructor, so a
// new dialog can be shown before the closed one is destroyed.
bool dialogShown = false;

}  // namespace

// --- GRecentDocumentPaths ------------------------------------------------------------------------

GRecentDocumentPaths::GRecentDocumentPaths(int32_t limit) : limit(limit) { paths.setOwnership(kCmOwned); }

GRecentDocumentPaths::GRecentDocumentPaths(const GRecentDocumentPaths& other)
    : CmObject(other), limit(other.limit), target(other.target) {
  // A deep copy in the same order: the two lists own separate path objects. A path that can't be
  // allocated is left out.
  paths.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.paths.count(); ++i)
    if (auto* copy = new (std::nothrow) FNPath(*static_cast<FNPath*>(other.paths.at(i)))) paths.append(copy);
}

void GRecentDocumentPaths::setLimit(int32_t value) {
  // Leaves one path fewer than the limit: a limit of 10 keeps the nine newest, and a limit of 1 or
  // less empties the list.
  limit = value;
  while (paths.count() > 0 && paths.count() >= limit) paths.removeAt(paths.count() - 1);
}

bool GRecentDocumentPaths::addPath(const FNPath* path) {
  if (!path) return false;
  bool changed = false;
  for (int32_t i = 0; i < paths.count(); ++i) {
    auto* known = static_cast<FNPath*>(paths.at(i));
    if (!known->isEqual(path)) continue;
    if (i == 0) return false;
    // Moved, not copied: the list owns the one it had.
    auto* moved = new (std::nothrow) FNPath(*known);
    if (!moved) return false;
    // Removal releases the object `known` points to, so the copy has to exist by now. If it
    // couldn't be made, the order stays as it was.
    paths.removeAt(i);
    paths.insertAt(0, moved);
    return true;
  }
  // Makes room before the insertion: with a limit of 10 the list is cut to eight, and the new path
  // makes nine.
  while (paths.count() > 0 && paths.count() >= limit - 1) {
    paths.removeAt(paths.count() - 1);
    changed = true;
  }
  auto* copy = new (std::nothrow) FNPath(*path);
  if (!copy) return changed;
  paths.insertAt(0, copy);
  return true;
}

FNPath* GRecentDocumentPaths::pathAt(int32_t index) const {
  return index >= 0 && index < paths.count() ? static_cast<FNPath*>(paths.at(index)) : nullptr;
}

bool GRecentDocumentPaths::removeMissing() {
  bool removed = false;
  // Runs backwards, so that a removal doesn't shift the indices still to be visited.
  for (int32_t i = paths.count() - 1; i >= 0; --i) {
    if (exists(*static_cast<FNPath*>(paths.at(i)))) continue;
    paths.removeAt(i);
    removed = true;
  }
  return removed;
}

std::string GRecentDocumentPaths::shownText(const char* given) {
  std::string text = given ? given : "";
  if (characterCount(text) <= static_cast<size_t>(kLongestShown)) return text;
  // 46 + 3 + 46 gives 95 characters, the greatest length shown uncut. A text of 96 characters
  // loses the four in its middle.
  return text.substr(0, afterCharacters(text, kShownEnd)) + "..." + text.substr(beforeLastCharacters(text, kShownEnd));
}

void GRecentDocumentPaths::fillMenu(UMenu& menu) {
  menu.removeAllItems();
  for (int32_t i = 0; i < paths.count(); ++i) {
    std::string text = std::to_string(i + 1) + " " + shownText(fullText(*static_cast<FNPath*>(paths.at(i))).c_str());
    // This limit counts bytes. Valid UTF-8 stays below it, since 95 characters of at most four
    // bytes make 380, but long runs of stray continuation bytes, which characterCount skips, can
    // reach it.
    if (text.size() > static_cast<size_t>(kLongestItemText))
      text.resize(sequenceStart(text, static_cast<size_t>(kLongestItemText)));
    // The index doubles as the item's tag, which handleMessage passes to pathAt, so a menu has to
    // be refilled after the list changes. Under the default limit addPath keeps nine paths, which
    // gives the mnemonics '1' to '9'.
    if (UMenuItem* item = menu.addItem(text.c_str(), i, this)) item->setMnemonic(static_cast<uint16_t>('1' + i));
  }
  menu.setEnabled(menu.countItems() > 0);
}

bool GRecentDocumentPaths::loadFromArchive(FBinaryArchive& archive) {
  if (!paths.loadFromArchive(archive)) return false;
  // Has to be in force before removeMissing, whose removals rely on the list to release the paths.
  paths.setOwnership(kCmOwned);
  removeMissing();
  return true;
}

bool GRecentDocumentPaths::storeToArchive(FBinaryArchive& archive) const { return paths.storeToArchive(archive); }

bool GRecentDocumentPaths::storeAttributes(FAttributes& attributes) const {
  for (int32_t i = 0; i < paths.count(); ++i) attributes.appendStoredObjectToList(kPathsList, *paths.at(i));
  return true;
}

bool GRecentDocumentPaths::loadAttributes(FAttributes& attributes) {
  paths.removeAll();
  attributes.resetList(kPathsList);
  for (;;) {
    auto* path = new (std::nothrow) FNPath;
    if (!path) break;
    // A failed restore ends the reading, and the spare path made for it is released. An existing
    // path passes to the list; a missing one is released too.
    if (!attributes.restoreObjectFromList(kPathsList, *path)) {
      path->release();
      break;
    }
    if (exists(*path))
      paths.append(path);
    else
      path->release();
  }
  return true;
}

int32_t GRecentDocumentPaths::handleMessage(FMessage& message) {
  if (message.isMessage("MenuCanSelect")) return 1;
  if (!message.isMessage("MenuSelect")) return 0;
  if (target) {
    if (FNPath* path = pathAt(static_cast<int32_t>(message.getInt("Tag")))) {
      // Opens a copy, because addPath replaces the stored object when it moves a path to the
      // front. If opening the document leads there, `path` would point to a released object.
      const FNPath copy(*path);
      target->openDocument(&copy, false);
    }
  }
  return 1;
}

// --- GOpenDocumentOptions --------------------------------------------------------------------------

GOpenDocumentOptions::GOpenDocumentOptions(GApplication& owner)
    : UModalDialog(URectCoords{0, 0, kWidth, kHeight}, kStyle, nullptr), application(&owner) {
  {
    std::string title = recentText("%s Open Document Options");
    const size_t at = title.find("%s");
    if (at != std::string::npos) title.replace(at, 2, owner.getName() ? owner.getName() : "");
    setTitle(title.c_str());
  }
  setHelpTopic("open options");
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t h = scheme->getMetric(UScheme::kButtonHeight);
  const char* openSelection = recentText("Open Selection");
  const char* openOther = recentText("Open Other...");
  const char* newProject = recentText("New Project");
  // The buttons share one width: the widest of these three texts plus 20, but no less than the
  // scheme's button width.
  int32_t w = scheme->getMetric(UScheme::kButtonWidth);
  for (const char* text : {openSelection, openOther, newProject})
    w = std::max(w, measureTextWidth(scheme->getFont(0), text) + 20);

  GRecentDocumentPaths& recent = GApplication::getRecentDocuments();
  // A single repeated file name switches the whole list to full paths, as equal rows could not be
  // told apart.
  std::set<std::string> names;
  for (int32_t i = 0; i < recent.count(); ++i) {
    const char* name = recent.pathAt(i)->getName().text();
    if (!names.insert(name ? name : "").second) fullPaths = true;
  }
  list = new UStringList(URectCoords{m, m, kWidth - 2 * m - w, kHeight - 2 * m - h}, 0x6DC0012);
  list->setAttachment(kAttachAll);
  // Rows keep the order of the recent list, because press uses the selected row as an index into
  // it.
  for (int32_t i = 0; i < recent.count(); ++i) {
    FNPath* path = recent.pathAt(i);
    list->addString(fullPaths ? fullText(*path).c_str() : path->getName().text());
  }
  if (recent.count() > 0) list->setSelectedIndex(0);
  addSubview(list);

  auto button = [&](const char* title, int32_t tag, const URectCoords& frame, int32_t attachment) {
    return addTextButton(frame, title, tag, static_cast<uint32_t>(attachment));
  };
  // With a margin of 10 and a width of 100 the buttons start at 290, one margin to the right of
  // the list, which ends at 280.
  const int32_t x = kWidth - w - m;
  UControl* selection = button(openSelection, kOpenSelection, URectCoords{x, m, x + w, m + h}, kAttachTop | kAttachRight);
  button(openOther, kOpenOther, URectCoords{x, 2 * m + h, x + w, 2 * m + 2 * h}, kAttachTop | kAttachRight);
  UControl* fresh =
      button(newProject, kNewProject, URectCoords{x, 3 * m + 2 * h, x + w, 3 * m + 3 * h}, kAttachTop | kAttachRight);
  const bool mode1 = owner.getWindowMode() == UController::kApplicationMode;
  button(recentText(mode1 ? "Quit" : "Cancel"), kQuit, URectCoords{x, kHeight - m - h, x + w, kHeight - m},
         kAttachBottom | kAttachRight);
  if (recent.count() == 0) {
    if (selection) selection->setEnabled(false);
    setDefaultButton(fresh);
  } else {
    setDefaultButton(selection);
  }
  const int32_t rowHeight = scheme->getMetric(7);
  // At the least width the list is still 120 wide, the buttons and three margins taking the rest.
  // The greatest height has room for eleven rows.
  setSizeLimits(URectCoords{w + 3 * m + 120, 150, fullPaths ? 800 : 500,
                            rowHeight * (GRecentDocumentPaths::kDefaultLimit + 1) + h + 3 * m});
  setFocusView(list);
  dialogShown = true;
}

GOpenDocumentOptions::~GOpenDocumentOptions() {
  cmRelease(prepared);
  dialogShown = false;
}

bool GOpenDocumentOptions::isShown() { return dialogShown; }

bool GOpenDocumentOptions::show(GApplication& application) {
  if (dialogShown) return false;
  auto* dialog = new (std::nothrow) GOpenDocumentOptions(application);
  if (!dialog) return false;
  // The alert presenter runs it as it runs every modal dialog (tests answer it with their own).
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter())
    presenter->runModal(dialog);
  else
    dialog->runModal();
  dialog->release();
  return true;
}

// Type 0 asks for a new project, Type 1 with a "Path" for the selected document and Type 1 without
// one for another document. Quitting prepares no message, and an unknown tag leaves the dialog
// open.
void GOpenDocumentOptions::press(int32_t tag) {
  const bool mode1 = application->getWindowMode() == UController::kApplicationMode;
  cmRelease(prepared);
  prepared = nullptr;
  switch (tag) {
    case kOpenSelection: {
      FNPath* path = list ? GApplication::getRecentDocuments().pathAt(list->getSelectedIndex()) : nullptr;
      // Nothing chosen: the dialog stays.
      if (!path) return;
      prepared = new (std::nothrow) FMessage("StartupAction");
      if (prepared) {
        prepared->setInt("Type", 1);
        if (auto* copy = new (std::nothrow) FNPath(*path)) prepared->setObject("Path", copy, true);
      }
      break;
    }
    case kNewProject:
      prepared = new (std::nothrow) FMessage("StartupAction");
      if (prepared) prepared->setInt("Type", 0);
      break;
    case kOpenOther:
      prepared = new (std::nothrow) FMessage("StartupAction");
      if (prepared) prepared->setInt("Type", 1);
      break;
    case kQuit:
      if (mode1 && application->getController()) application->getController()->quit();
      break;
    default:
      return;
  }
  // The choice goes ahead of the closing's own message: in mode 1 that one shows the dialog
  // again while no document is open, which the choice is about to change.
  FMessage* message = std::exchange(prepared, nullptr);
  FMessenger* messenger = FMessenger::instance;
  // Posting hands the message over, so the pointer is cleared to keep the code after close from
  // sending and releasing it again.
  if (message && messenger) {
    messenger->post(static_cast<CmObject*>(application), message, false);
    message = nullptr;
  }
  close();
  // Reached when no messenger exists: the application then gets the choice directly.
  if (message) {
    FMessenger::send(application, *message);
    message->release();
  }
  if (messenger) messenger->dispatchPending();
}

void GOpenDocumentOptions::update(CmObject* changedObject, int32_t code) {
  (void)code;
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return;
  press(value->getTag());
}

bool GOpenDocumentOptions::keyDown(const UKeyCode& key) {
  if (application->getWindowMode() == UController::kApplicationMode && (key.modifiers & UKeyCode::kCtrl) &&
      (key.character == 'q' || key.character == 'Q')) {
    if (application->getController()) application->getController()->quit();
    close();
    return true;
  }
  return UModalDialog::keyDown(key);
}

void GOpenDocumentOptions::close() {
  // A dialog already closed posts no second message. The flag drops before the post, so that show
  // can succeed again by the time the message is handled.
  if (!closed) {
    dialogShown = false;
    if (FMessenger* messenger = FMessenger::instance) {
      if (auto* next = new (std::nothrow) FMessage("StartupAction")) {
        next->setInt("Type", 2);
        messenger->post(static_cast<CmObject*>(application), next, false);
      }
    }
  }
  UModalDialog::close();
}
