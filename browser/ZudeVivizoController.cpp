// The auto-browse dialog's controller.
#include "browser/ZudeVivizoController.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "browser/ZudeVivizoDB.h"
#include "browser/ZudeVivizoScan.h"
#include "editor/commands/EditorDialogs.h"
#include "framework/core/CmArray.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/desk/windows/dialogs/UAlert.h"

namespace {
constexpr const char* kTextValues[] = {"titleString", "folderInfo", "fileInfo"};
// Locked while a scan runs.
constexpr const char* kLockedValues[] = {"drives", "start", "pathString", "browse"};
// The content update while it runs (counted), and whether it was asked for again meanwhile.
ZudeVivizoController* gContentUpdate = nullptr;
bool gContentAskedAgain = false;
}  // namespace

// The stored folder has to be in "pathString" before fillDrives() runs, since that reads it back
// to pick the matching volume. Without a stored folder the text is kAllDrives.
ZudeVivizoController::ZudeVivizoController(ZudeVivizoDB& database)
    : index(database), startFolder(new UPathController(true)) {
  for (const char* name : kTextValues) values.addStringValue(this, 0, name);
  values.addStringListValue(this, kDrives, "drives");
  values.addBoolValue(this, kStart, "start");
  values.addBoolValue(this, kCancel, "cancel");
  if (UValue* progress = values.addBoolValue(this, kProgress, "progress")) progress->setEnabled(false);
  const char* stored = nullptr;
  if (FDefaultPool* pool = FDefaultPool::instance())
    if (FDefaults* group = pool->getDefaults(kSettingsGroup, 0, true)) stored = group->getString("pathString");
  setText("pathString", stored ? stored : kAllDrives);
  fillDrives();
}

// Keeps the list and volumes in step: item 0 is kAllDrives and item n stands for volumes[n - 1],
// which update() relies on.
void ZudeVivizoController::fillDrives() {
  auto* drives = static_cast<UStringListValue*>(values.findValue("drives"));
  drives->removeAllItems();
  drives->addItem(kAllDrives);
  FNFileSystem* system = FNFileSystem::instance();
  CmArray found;
  found.setOwnership(kCmOwned);
  if (system) system->listVolumes(found, FNFileSystem::kAllVolumes & ~FNFileSystem::kArchive);
  for (int32_t i = 0; i < found.count(); ++i) {
    auto* root = dynamic_cast<FNPath*>(found.at(i));
    char native[FNPath::kMaxPath] = {};
    // A root without a native path is left out of both lists, so their positions still match.
    if (!root || !root->getNativePath(native, sizeof native)) continue;
    const int32_t kind = system->volumeKind(*root);
    CmStr label;
    std::string item = native;
    if (kind == FNFileSystem::kRemovable || kind == FNFileSystem::kOptical) {
      const char* kindText = system->volumeKindName(kind);
      item += std::string(" (") + (kindText ? kindText : "") + ")";
    } else if (system->getVolumeName(*root, label) && !label.isEmpty()) {
      // A path "/Volumes/Data" labelled "Data" is shown as "/Volumes/Data (Data)".
      item += std::string(" (") + label.text() + ")";
    }
    // Holds the bare path, as the item's text may carry a suffix that is no part of the folder to
    // scan.
    volumes.emplace_back(native);
    drives->addItem(item.c_str());
  }
  // The stored folder shows as its volume's item when it is one.
  const std::string chosen = static_cast<UStringValue*>(findValue("pathString"))->getString().text();
  // Stays at 0 when no volume equals the stored text; a match at volumes[2] selects item 3.
  int32_t selected = 0;
  for (size_t v = 0; v < volumes.size(); ++v)
    if (volumes[v] == chosen) selected = static_cast<int32_t>(v) + 1;
  // If this selection were reported to update(), item 0 would write kAllDrives over a stored
  // folder that is not itself a volume.
  drives->setValueEx(selected, false);
}

// The order matters. The scan's reporter uses this object, so the scan has to end first; only then
// can no new message follow the ones cancelled here. storeSettings() reads "pathString" from
// startFolder and so comes before its release.
ZudeVivizoController::~ZudeVivizoController() {
  if (scan) {
    scan->requestCancel();
    scan->wait();
  }
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  storeSettings();
  startFolder->release();
}

// The two path values live in startFolder and the others in values, so callers need not know which
// holds a name.
UValue* ZudeVivizoController::findValue(const char* name) {
  if (name && (std::strcmp(name, "pathString") == 0 || std::strcmp(name, "browse") == 0))
    return startFolder->findValue(name);
  return values.findValue(name);
}

FControllerInterface* ZudeVivizoController::findController(const char* name) {
  if (name && std::strcmp(name, "startFolder") == 0) return startFolder;
  return FController::findController(name);
}

void ZudeVivizoController::storeSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool ? pool->getDefaults(kSettingsGroup, 0, true) : nullptr;
  auto* path = static_cast<UStringValue*>(findValue("pathString"));
  if (group && path) group->setString("pathString", path->getString().text());
}

// Null text becomes an empty string, and a name without a value is ignored.
void ZudeVivizoController::setText(const char* name, const char* text) {
  if (auto* value = static_cast<UStringValue*>(findValue(name))) value->setText(text ? text : "");
}

// Folders added here take precedence: startScan() reads "pathString" only when there are none.
void ZudeVivizoController::addFolder(const std::string& path) { folders.push_back(path); }

// Runs one scan at a time. It settles the folders, hooks up the reporter, locks the inputs and
// then starts the scan; finishScan() undoes the locking once "threadFinished" is delivered.
bool ZudeVivizoController::startScan() {
  if (running) return false;
  std::vector<std::string> chosen = folders;
  if (chosen.empty()) {
    const std::string text = static_cast<UStringValue*>(findValue("pathString"))->getString().text();
    if (text == kAllDrives) {
      // Every volume lies below the root, which the scan walks whole.
      chosen.push_back("/");
    } else {
      struct stat info;
      // Only a folder from "pathString" is checked here; those given through addFolder() may be
      // archive addresses, which stat() cannot resolve.
      if (stat(text.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        char message[4200];
        std::snprintf(message, sizeof message, "The Folder %s\n does not exist.", text.c_str());
        UAlert::notify(message, "OK");
        return false;
      }
      chosen.push_back(text);
    }
  }
  if (chosen.size() == 1 && chosen[0].rfind("archive://", 0) != 0)
    setText("titleString", ("Scanning folder: " + chosen[0]).c_str());
  // With running false, finishScan() has already waited for any earlier scan, so the one replaced
  // here is no longer at work.
  scan = std::make_unique<ZudeVivizoScan>(index);
  for (const std::string& folder : chosen) scan->addFolder(folder);
  // The scan thread only posts; the values are set when the messages are delivered here.
  scan->setReporter([this](const char* value, const std::string& text) {
    const bool folderDone = value && std::strcmp(value, "folderScanned") == 0;
    // A null value marks the scan's end, "folderScanned" reports a finished folder, and any other
    // name is a text value to show. handleMessage() tells the three apart by message name.
    auto* message = new (std::nothrow) FMessage(folderDone ? "folderScanned" : value ? "scanText" : "threadFinished");
    if (!message || !FMessenger::instance) {
      if (message) message->release();
      return;
    }
    if (value) {
      message->setString("value", value);
      message->setString("text", text.c_str());
    }
    FMessenger::instance->post(static_cast<CmObject*>(this), message, false);
  });
  for (const char* name : kLockedValues)
    if (UValue* value = findValue(name)) value->setEnabled(false);
  if (UValue* progress = values.findValue("progress")) progress->setEnabled(true);
  // Set before the start, because finishScan() ignores an end that arrives while this is false.
  running = true;
  ZudeVivizoScan* started = scan.get();
  return started->start();
}

// Only waits; unlocking the values and calling endHandler stay with finishScan().
void ZudeVivizoController::waitForScanThread() {
  if (scan) scan->wait();
}

// Reached from the "threadFinished" message, from run() and from endContentUpdate(). The running
// flag lets only the first call for a scan do the work, so a late message does nothing.
void ZudeVivizoController::finishScan() {
  if (!running) return;
  // The end message is posted by the scan thread itself and can be delivered before that thread is
  // done.
  if (scan) scan->wait();
  for (const char* name : kLockedValues)
    if (UValue* value = findValue(name)) value->setEnabled(true);
  setText("folderInfo", "");
  setText("fileInfo", "");
  if (UValue* progress = values.findValue("progress")) progress->setEnabled(false);
  running = false;
  closeDialog();
  if (endHandler) endHandler(!cancelled);
  // Under run() the controller does not hold itself, and run() releases the dialog.
  if (!selfHeld) return;
  // An opened dialog ends here: the caller holds this controller for the length of the call.
  selfHeld = false;
  if (dialog) std::exchange(dialog, nullptr)->release();
  // The global is cleared before the index is updated again, as startContentUpdate() would
  // otherwise just note one more request and start nothing.
  if (gContentUpdate == this) {
    gContentUpdate = nullptr;
    release();
    if (std::exchange(gContentAskedAgain, false))
      updateContentIndex(index);
  }
  // Gives back the reference taken in open(). It may be the last but for the caller's, so no
  // member is used after it.
  release();
}

// The non-modal way to scan: it returns while the scan runs, and the controller keeps itself alive
// until finishScan(). If no dialog can be built, the scan runs without one.
bool ZudeVivizoController::open() {
  if (running || selfHeld) return false;
  cancelled = false;
  UModalDialog* built = makeTemplateDialog(kScanTemplate, "Auto Browse", this, this);
  if (!startScan()) {
    if (built) built->release();
    return false;
  }
  addRef();
  selfHeld = true;
  if (built) {
    dialog = built;
    built->open();
  }
  return true;
}

// Returns the number of addresses when an update starts, so three addresses give 3, and 0
// otherwise. During a running update the new addresses are not kept; the request is only noted,
// and finishScan() then calls updateContentIndex().
int32_t ZudeVivizoController::startContentUpdate(ZudeVivizoDB& index, const std::vector<std::string>& addresses) {
  if (addresses.empty()) return 0;
  if (gContentUpdate) {
    gContentAskedAgain = true;
    return 0;
  }
  auto* update = new (std::nothrow) ZudeVivizoController(index);
  if (!update) return 0;
  for (const std::string& address : addresses) update->addFolder(address);
  gContentUpdate = update;  // takes the new reference
  // The scan's end may come at once; the update is held until this call has looked at it.
  CmRef<ZudeVivizoController> hold = CmRef<ZudeVivizoController>::share(update);
  if (!update->open()) {
    // finishScan() may already have cleared the global and dropped its reference, which must not
    // be released twice.
    if (gContentUpdate == update) {
      gContentUpdate = nullptr;
      update->release();
    }
    return 0;
  }
  return static_cast<int32_t>(addresses.size());
}

// The pointer is borrowed: no reference is added, and it is null when no update runs.
ZudeVivizoController* ZudeVivizoController::getContentUpdate() { return gContentUpdate; }

// Forgets a noted request first, or finishScan() would start the next update at once. The local
// reference keeps the controller alive while finishScan() drops the global's and its own.
void ZudeVivizoController::endContentUpdate() {
  gContentAskedAgain = false;
  if (!gContentUpdate) return;
  CmRef<ZudeVivizoController> hold = CmRef<ZudeVivizoController>::share(gContentUpdate);
  hold->cancelled = true;
  if (hold->scan) hold->scan->requestCancel();
  hold->finishScan();
}

// Closes without releasing; the reference is dropped by finishScan() for an opened dialog and by
// run() for a modal one.
void ZudeVivizoController::closeDialog() {
  if (dialog) dialog->close();
}

// Blocks until the dialog closes. The result is false when no dialog could be built or a scan was
// cancelled; closing without having started a scan gives true.
bool ZudeVivizoController::run() {
  const char* templateName = folders.empty() ? kUserTemplate : kScanTemplate;
  if (folders.size() == 1 && folders[0].rfind("archive://", 0) != 0)
    setText("titleString", ("Scanning folder: " + folders[0]).c_str());
  cancelled = false;
  UModalDialog* built = makeTemplateDialog(templateName, "Auto Browse", this, this);
  if (!built) return false;
  dialog = built;
  // Given folders are scanned as soon as the dialog is up.
  if (!folders.empty() && FMessenger::instance)
    if (auto* start = new (std::nothrow) FMessage("scanFolder"))
      FMessenger::instance->post(static_cast<CmObject*>(this), start, false);
  runModalDialog(*built);
  // Cleared before the release, so that closeDialog() inside the finishScan() below finds no
  // dialog.
  dialog = nullptr;
  built->release();
  // A dialog closed before its scan began starts none.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  // The dialog closed in mid-scan, which counts as cancelling. The pending messages, perhaps
  // "threadFinished" among them, were just removed, so the end is handled directly.
  if (running) {
    scan->requestCancel();
    cancelled = true;
    scan->wait();
    finishScan();
  }
  storeSettings();
  return !cancelled;
}

int32_t ZudeVivizoController::handleMessage(FMessage& message) {
  if (message.isMessage("scanText")) {
    const char* value = message.getString("value");
    // Only the three display texts may be set by a message, which keeps "pathString" out of its
    // reach.
    if (value && (std::strcmp(value, "titleString") == 0 || std::strcmp(value, "folderInfo") == 0 ||
                  std::strcmp(value, "fileInfo") == 0))
      setText(value, message.getString("text"));
    return 1;
  }
  if (message.isMessage("folderScanned")) {
    const char* folder = message.getString("text");
    if (folderHandler && folder) folderHandler(folder);
    return 1;
  }
  if (message.isMessage("threadFinished")) {
    // An opened dialog lets go of its controller when its scan ends.
    CmRef<ZudeVivizoController> hold = CmRef<ZudeVivizoController>::share(this);
    finishScan();
    return 1;
  }
  if (message.isMessage("MsgCloseRequest")) return running ? -1 : 1;
  if (message.isMessage("scanFolder") || message.isMessage("restore")) {
    startScan();
    return 1;
  }
  return FController::handleMessage(message);
}

void ZudeVivizoController::update(CmObject* changedObject, int32_t code) {
  FController::update(changedObject, code);
  auto* value = static_cast<UValue*>(changedObject);
  if (value && value->getTag() == kDrives && value == values.findValue("drives")) {
    // A volume picked is the folder to scan.
    const int32_t item = value->getValue();
    // Item 2 gives volumes[1]; item 0 or one past the list gives kAllDrives.
    setText("pathString", item <= 0 || item > static_cast<int32_t>(volumes.size())
                              ? kAllDrives
                              : volumes[static_cast<size_t>(item) - 1].c_str());
    return;
  }
  // Resetting a button to 0 below can bring another call here, which ends at this test.
  if (!value || value->getValue() == 0) return;
  if (value->getTag() == kStart) {
    value->setValue(0);
    startScan();
  } else if (value->getTag() == kCancel) {
    value->setValue(0);
    // The dialog stays up until the scan has really stopped and finishScan() closes it; without a
    // scan it closes right away.
    if (running && scan) {
      cancelled = true;
      scan->requestCancel();
    } else {
      closeDialog();
    }
  }
}
