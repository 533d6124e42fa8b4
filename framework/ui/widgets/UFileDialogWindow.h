// UFileDialogWindow: the framework's own file dialog, the window layer's first file dialog
// provider on a display (a helper program set in the layer or the environment is preferred). A
// modal dialog of framework views: the folder shown with an Up button, the folder's list (folders
// first; name, size and date), the file name (open and save: a name or path typed there, a
// folder's too, goes to it), the file type from the request's filters, "Show hidden", OK and
// Cancel, and in the folder mode a Create button where the listener allows one. It tells its
// listener of every folder, selection and type change, and keeps the listener's view height free
// below its controls for the view the listener embeds there. Hidden (dot) entries are listed only
// when asked for; a folder that cannot be read shows why in the status line. User-interface
// thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/ui/Dialogs.h"

class UCheckBox;
class ULabel;
class UMatrixView;
class UOptionMenu;
class UStringListValue;
class UTextEdit;

// One entry of the listed folder.
struct UFileDialogEntry {
  std::string name;
  bool folder = false;
  bool known = true;  // false for a link that leads nowhere: no size or date
  int64_t size = 0;
  time_t modified = 0;
};

class UFileDialogWindow : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UFileDialogWindow, UModalDialog)
  // It answers one request: a copy would answer it twice.
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr int32_t kWidth = 560;
  static constexpr int32_t kHeight = 360;
  // Where the fields start: labels before, the embedded view of the caller below, aligned.
  static constexpr int32_t kFieldLeft = 105;
  // The columns' numbers.
  enum Column : int32_t { kNameColumn = 0, kSizeColumn = 1, kDateColumn = 2 };

  UFileDialogWindow(const plat::ui::FileDialogRequest& request, plat::ui::FileDialogListener* listener);
  UFileDialogWindow(const UFileDialogWindow&) = delete;
  UFileDialogWindow& operator=(const UFileDialogWindow&) = delete;
  ~UFileDialogWindow() override;

  // The window layer's provider: none when a helper program is preferred.
  static std::optional<plat::ui::FileDialogResult> provide(const plat::ui::FileDialogRequest& request,
                                                           plat::ui::FileDialogListener* listener);
  // The dialog that runs now, or null.
  static UFileDialogWindow* getCurrent();

  // Lists the folder (its nearest existing parent when it is gone) and tells the listener.
  void showFolder(const std::string& folder);
  void goUp();
  // OK: enters a selected folder, or answers and closes. False when it stayed open.
  bool accept();
  void cancel();
  // The Create button's work: asks the listener for a new folder and selects it.
  void createFolder();
  // Chooses a filter entry, as the type choice does.
  void chooseFilter(int32_t index);
  // Lists the hidden entries too, or not, as the "Show hidden" box does.
  void setShowHidden(bool show);
  bool isShowingHidden() const { return showHidden; }

  const std::string& getFolder() const { return folder; }
  const std::vector<UFileDialogEntry>& getEntries() const { return entries; }
  const std::string& getErrorText() const { return errorText; }
  // The row of an entry of that name, or -1.
  int32_t rowOf(const std::string& name) const;
  UMatrixView* getList() const { return list; }
  UTextEdit* getNameField() const { return nameField; }
  UControl* getOkButton() const { return okButton; }
  UControl* getUpButton() const { return upButton; }
  UControl* getCreateButton() const { return createButton; }
  UOptionMenu* getTypeChoice() const { return typeChoice; }
  UCheckBox* getHiddenBox() const { return hiddenBox; }
  // The client height kept free at the bottom for the listener's view.
  int32_t getEmbeddedHeight() const { return embeddedHeight; }
  const plat::ui::FileDialogResult& getResult() const { return result; }

  void update(CmObject* changedObject, int32_t code) override;
  bool open() override;

  // The texts a size and a date show in their columns.
  static std::string sizeText(int64_t bytes);
  static std::string dateText(time_t when);
  // Whether a name matches a filter's patterns ("*.wav;*.aif"); "*.*" and "*" match every name.
  static bool matchesPatterns(const std::string& name, const std::string& patterns);
  // The folder's entries (the hidden ones too when asked), folders first, then by name; false
  // with the reason when it cannot be read.
  static bool readFolder(const std::string& folder, std::vector<UFileDialogEntry>& out, std::string& error,
                         bool hidden = false);

 private:
  class ListDef;
  friend class ListDef;

  void build();
  void selectionMoved();
  std::vector<std::string> selectedPaths(bool filesOnly) const;
  std::string pathOf(const std::string& name) const;
  void finish(std::vector<std::string> paths);
  bool confirmReplace(const std::string& path);
  // The name field's text as a path (absolute, from the home folder with "~", else in the shown
  // folder); empty when nothing is typed.
  std::string typedPath() const;
  // A typed folder is shown, the field emptied; a path whose folder does not exist is reported.
  // True when the path is neither: it names a file, or one to be made there.
  bool takeTypedPath(const std::string& path);

  plat::ui::FileDialogRequest request;
  plat::ui::FileDialogListener* listener;
  plat::ui::FileDialogResult result;
  std::string folder;
  std::vector<UFileDialogEntry> entries;
  std::string errorText;
  std::vector<std::string> lastSelection;
  int32_t filterIndex = 0;
  int32_t embeddedHeight = 0;
  bool shownTold = false;
  bool showHidden = false;
  UMatrixView* list = nullptr;
  ULabel* folderLabel = nullptr;
  ULabel* statusLabel = nullptr;
  UTextEdit* nameField = nullptr;
  UOptionMenu* typeChoice = nullptr;
  UCheckBox* hiddenBox = nullptr;
  UStringListValue* typeValue = nullptr;  // retained
  UControl* okButton = nullptr;
  UControl* cancelButton = nullptr;
  UControl* upButton = nullptr;
  UControl* createButton = nullptr;
};
