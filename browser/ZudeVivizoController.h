// ZudeVivizoController: the controller of the auto-browse dialog ("Auto Browse"): which folder
// to scan ("pathString", kept in the settings group "zudevivizo"), the scan's texts, start and
// cancel. The scan runs on its own thread; its texts and its end reach the controller as posted
// messages, so the dialog's values change only on the user-interface thread. `run` shows it as the
// skin dialog "zudeVivizoUser" (the user picks the folder) or "zudeVivizoScan" (given folders,
// scanned at once), which closes itself when the scan has ended.
#pragma once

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

  void addFolder(const std::string& path);
  // The dialog, modally, titled "Auto Browse"; "pathString" is stored afterwards. True unless
  // the scan was cancelled (or the skin has no such template).
  bool run();
  bool wasCancelled() const { return cancelled; }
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
  bool running = false;
  bool cancelled = false;
};
