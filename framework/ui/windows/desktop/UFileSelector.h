// UFileSelector: asks the user for files or a folder through the layer's file dialogs (the
// framework's provider, else a helper program, else the headless script). It builds the filter
// list from the framework's file types, starts in the folder remembered for the preselected type,
// asks before a save replaces a file, keeps the dialog's position and, where the provider can
// embed one, shows an extra view below the dialog (`UAddedWindow`) that hears about the
// selection as it changes ("FileSelector" messages).
//
// UAddedWindow: the window around that extra view, one at a time in the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmStr.h"
#include "framework/ui/windows/UWindow.h"
#include "platform/ui/Dialogs.h"

class FFileType;
class FPath;
class FMessage;
class UView;

class UAddedWindow : public UWindow {
  CM_CLASS_NAME_OPERATIONS(UAddedWindow, UWindow)
  CmObject* clone() const override { return nullptr; }  // one per dialog, never copied

 public:
  static constexpr const char* kWindowClassName = "AddedWindow";

  // The view (retained) fills the window and follows all four of its edges.
  explicit UAddedWindow(UView* view);
  UAddedWindow(const UAddedWindow& other) = delete;
  UAddedWindow& operator=(const UAddedWindow& other) = delete;
  ~UAddedWindow() override;

  // The native window inside the dialog's window (a child of it, as wide as its client area), or
  // a window of its own when the dialog has none. False when the layer refuses it.
  bool createNativeWindow(plat::ui::Hwnd dialog);
  bool createNativeWindow() override { return createNativeWindow(plat::ui::Hwnd()); }
  // The view hears the message under this window's scheme; an answer of 1 ends it there.
  int32_t handleMessage(FMessage& message) override;
  void show() override;
  UScheme* getScheme() const override;
  UView* getView() const { return view; }

  // The added window alive now, or null.
  static UAddedWindow* getCurrent();
  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  UView* view = nullptr;  // retained
};

class UFileSelector : public CmObject {
  CM_DECLARE_CLASS_NAME(UFileSelector, CmObject)

 public:
  enum Mode : int32_t { kOpen = 0, kOpenSeveral = 1, kSave = 2, kChooseFolder = 3, kChooseOrCreateFolder = 4 };
  // The preselected filter of an open dialog that stands for all types together.
  static constexpr int32_t kAllTypesFilter = -1;

  UFileSelector();
  // An own, empty type list.
  UFileSelector(int32_t mode, const char* title, const FPath* initialPath);
  // An own list holding a copy of the type.
  UFileSelector(int32_t mode, const char* title, const FFileType& type, const FPath* initialPath);
  // The caller's list (retained), or an own empty list for null.
  UFileSelector(int32_t mode, const char* title, CmLinkedList* types, int32_t filterIndex, const FPath* initialPath);
  UFileSelector(const UFileSelector& other);
  UFileSelector& operator=(const UFileSelector& other) = delete;
  ~UFileSelector() override;

  void setOwner(UWindow* window) { owner = window; }
  // Retained; shown below the dialog's controls where the provider can embed it.
  void setExtraView(UView* view);
  // Null when out of range.
  FFileType* getFileType(int32_t index) const;
  FPath* getResult(int32_t index) const;
  int32_t getResultCount() const { return results.count(); }
  int32_t getFilterIndex() const { return filterIndex; }
  FFileType* getSelectedType() const { return selectedType; }
  int32_t getMode() const { return mode; }
  UAddedWindow* getAddedWindow() const { return addedWindow; }

  // Shows the dialog of the mode; answers the number of results.
  int32_t run();

  // The folder dialog's Create button, in `folder`: asks for a name, makes the folder and
  // answers it in `made`. Refused on an optical disc; a folder that cannot be made is reported in
  // a message box, and the dialog stays where it was.
  enum CreateOutcome : int32_t { kCreated, kNameCancelled, kAlreadyExists, kNotValid, kRefused };
  static CreateOutcome createFolderIn(const std::string& folder, std::string& made);
  static bool canCreateFolderIn(const std::string& folder);
  // "In directory:", a line break and the folder, cut to 48 characters and ".." past 50.
  static std::string createPrompt(const std::string& folder);

  // The filter entries an open or a save dialog of these types shows, and which entry the given
  // filter index preselects (the combined entry for kAllTypesFilter, when there is one).
  struct Filters {
    std::vector<plat::ui::FileFilter> entries;
    std::vector<int32_t> typeOfEntry;  // the type index of each entry, -1 for none
    int32_t combinedEntry = -1;        // the "All Types" entry, or -1
    int32_t preselected = 0;
  };
  static Filters openFilters(const CmLinkedList& types, int32_t filterIndex);
  static Filters saveFilters(const CmLinkedList& types, int32_t filterIndex);

 private:
  class Listener;
  friend class Listener;

  void init(int32_t mode, const char* title, CmLinkedList* types, int32_t filterIndex, const FPath* initialPath);
  plat::ui::FileDialogRequest makeRequest(plat::ui::FileDialogMode dialogMode, const char* defaultTitle,
                                          const FPath* start, bool nameWithoutExtension) const;
  void runOpen(const FPath* start);
  void runSave(const FPath* start);
  void runFolder(const FPath* start);
  void addResult(FPath* path);  // takes over the caller's reference
  // "FileSelector" with "Type" to the added window; nothing without one.
  void tell(const char* type, CmObject* path, FFileType* fileType = nullptr, bool withType = false);
  void embed(plat::ui::Hwnd dialog);
  void closeAddedWindow();
  plat::ui::Hwnd ownerHandle() const;
  static void storeLocation(const plat::ui::FileDialogResult& result);

  FFileType* selectedType = nullptr;
  int32_t filterIndex = 0;
  int32_t mode = kOpen;
  CmStr title;
  const FPath* initialPath = nullptr;  // not retained
  CmLinkedList* fileTypes = nullptr;   // retained
  CmLinkedList results;
  UWindow* owner = nullptr;
  UAddedWindow* addedWindow = nullptr;
  UView* extraView = nullptr;  // retained
};
