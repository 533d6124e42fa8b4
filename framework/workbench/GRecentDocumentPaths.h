// GRecentDocumentPaths: the documents opened and saved most recently, newest first, at most one
// fewer than its limit. It fills the recent-documents menus (whose items reach it as
// "MenuSelect") and persists with the settings store as an auto-saver; paths that no longer exist
// are dropped whenever it is restored.
//
// GOpenDocumentOptions: the small modal dialog offered at start-up that opens one of the recent
// documents, another document, or starts a new one. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/windows/UModalDialog.h"

class FNPath;
class GApplication;
class UMenu;
class UStringList;

class GRecentDocumentPaths : public CmObject {
  CM_DECLARE_CLASS(GRecentDocumentPaths, CmObject)

 public:
  static constexpr int32_t kDefaultLimit = 10;
  // Longer texts are shown as their first and last kShownEnd characters around "...".
  static constexpr int32_t kLongestShown = 95;
  static constexpr int32_t kShownEnd = 46;
  static constexpr int32_t kLongestItemText = 511;

  explicit GRecentDocumentPaths(int32_t limit = kDefaultLimit);
  GRecentDocumentPaths(const GRecentDocumentPaths& other);
  GRecentDocumentPaths& operator=(const GRecentDocumentPaths&) = delete;

  void setLimit(int32_t limit);
  // Moves an equal path to the front, else puts a copy there; whether the list changed.
  bool addPath(const FNPath* path);
  FNPath* pathAt(int32_t index) const;
  int32_t count() const { return paths.count(); }
  CmLinkedList& getPaths() { return paths; }
  // Drops the paths whose file or folder is gone; whether any went.
  bool removeMissing();

  void setTarget(GApplication* application) { target = application; }
  GApplication* getTarget() const { return target; }

  // The menu emptied and filled with one item per path ("1 name" ...), enabled when not empty.
  void fillMenu(UMenu& menu);
  // A path's text as a menu shows it: cut in the middle when longer than kLongestShown
  // characters, never inside a character's byte sequence.
  static std::string shownText(const char* text);

  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // "Paths": one entry per path.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  // "MenuSelect" with "Tag" opens that path through the target; "MenuCanSelect" answers 1.
  int32_t handleMessage(FMessage& message) override;

 private:
  CmLinkedList paths;  // owned, newest first
  int32_t limit;
  GApplication* target = nullptr;  // not counted
};

class GOpenDocumentOptions : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(GOpenDocumentOptions, UModalDialog)
  CmObject* clone() const override { return nullptr; }  // one per showing

 public:
  enum Tag : int32_t { kOpenSelection = 1, kNewProject = 100, kOpenOther = 101, kQuit = -1 };
  static constexpr int32_t kWidth = 400;
  static constexpr int32_t kHeight = 200;
  static constexpr uint32_t kStyle = 0x3001;

  explicit GOpenDocumentOptions(GApplication& application);
  GOpenDocumentOptions(const GOpenDocumentOptions& other) = delete;
  ~GOpenDocumentOptions() override;

  // Shows the dialog modally unless one shows already; false when it was not shown.
  static bool show(GApplication& application);
  static bool isShown();

  void update(CmObject* changedObject, int32_t code) override;
  bool keyDown(const UKeyCode& key) override;
  void close() override;

  UStringList* getList() const { return list; }
  bool showsFullPaths() const { return fullPaths; }
  // Presses the button of the tag as a click would.
  void press(int32_t tag);

 private:
  GApplication* application;  // not counted
  UStringList* list = nullptr;  // a subview
  FMessage* prepared = nullptr;  // owned until posted
  bool fullPaths = false;
};
