// ZudeVivizoController: the controller of the auto-browse dialog ("Auto Browse"): which folder
// to scan ("pathString", kept in the settings group "zudevivizo"), the scan's texts, start and
// cancel. The scan runs on its own thread; its texts and its end reach the controller as posted
// messages, so the dialog's values change only on the user-interface thread. `run` shows it as the
// skin dialog "zudeVivizoUser" (the user picks the folder) or "zudeVivizoScan" (given folders,
// scanned at once), which closes itself when the scan has ended.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"

class UModalDialog;
class UPathController;
class ZudeVivizoDB;
class ZudeVivizoScan;

class ZudeVivizoController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(ZudeVivizoController, FController)

  static constexpr const char* kAllDrives = "All Drives";
  static constexpr const char* kSettingsGroup = "zudevivizo";
  static constexpr int32_t kStart = 1;
  static constexpr int32_t kCancel = -1;
  static constexpr int32_t kProgress = 100;
  static constexpr int32_t kDrives = 2;
  static constexpr const char* kUserTemplate = "zudeVivizoUser";
  static constexpr const char* kScanTemplate = "zudeVivizoScan";

  explicit ZudeVivizoController(ZudeVivizoDB& index);
  ~ZudeVivizoController() override;

  // "pathString" and "browse" are the folder selector's ("startFolder").
  UValue* findValue(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override;

  // Told on the user-interface thread, in the scan's order, of each given folder once the index
  // holds what the scan found there: the browser places and relists its auto-browse entry then.
  using FolderHandler = std::function<void(const std::string& folder)>;
  // Told on the user-interface thread when the scan has ended; true unless it was cancelled.
  using EndHandler = std::function<void(bool finished)>;
  void setFolderHandler(FolderHandler handler) { folderHandler = std::move(handler); }
  void setEndHandler(EndHandler handler) { endHandler = std::move(handler); }

  void addFolder(const std::string& path);
  // The dialog, modally, titled "Auto Browse"; "pathString" is stored afterwards. True unless
  // the scan was cancelled (or the skin has no such template).
  bool run();
  bool wasCancelled() const { return cancelled; }
  // The "zudeVivizoScan" dialog without a modal loop of its own, so that the host goes on calling
  // the editor's idle, which delivers the scan's messages; the given folders are scanned at once.
  // The controller holds itself until the scan has ended, then closes the dialog; without the
  // skin's template the scan runs without a window. False when no scan started.
  bool open();
  // Starts the scan of the archives the index lacks unless one runs (the addresses are then
  // looked at again when it ends). The count of archives whose scan started.
  static int32_t startContentUpdate(ZudeVivizoDB& index, const std::vector<std::string>& addresses);
  // The dialog while it is up (null without the skin's template).
  UModalDialog* getDialog() const { return dialog; }
  // The content update while it runs, else null.
  static ZudeVivizoController* getContentUpdate();
  // Cancels the content update and waits for its thread: before the index goes away.
  static void endContentUpdate();
  // Starts a scan of the given folders, or of what "pathString" names; false when nothing runs.
  bool startScan();
  bool isRunning() const { return running; }
  // Waits for the scan thread to end (its end message still has to be delivered).
  void waitForScanThread();
  void storeSettings();

 private:
  void finishScan();
  void setText(const char* name, const char* text);
  void fillDrives();
  void closeDialog();

  ZudeVivizoDB& index;
  FValueTable values;
  UPathController* startFolder;  // one reference
  std::vector<std::string> folders;
  std::unique_ptr<ZudeVivizoScan> scan;
  // The "drives" items after "All Drives": each volume's path.
  std::vector<std::string> volumes;
  UModalDialog* dialog = nullptr;  // while `run` runs
  FolderHandler folderHandler;
  EndHandler endHandler;
  bool running = false;
  bool cancelled = false;
  bool selfHeld = false;  // one reference of its own while an opened dialog's scan runs
};
