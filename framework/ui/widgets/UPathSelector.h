// Choosing files and folders. UPathSelectorView is a label, a text field showing a path and a
// "Browse..." button that opens the file selector, keeping a shared FNPath in step with the field;
// UPathController is the same logic for views a skin binds to its "pathString" and "browse"
// values; UPathListController keeps a list of folders behind "addPath", "removePath" and
// "pathList". A path that must exist and does not is replaced by the previous path's text. Texts
// are set only when they differ, so a rejected text and the path never bounce between each other.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"

class FFileType;
class UTextButton;
class UTextEdit;
class UValue;
class UWindow;

class UPathSelectorView : public UView {
  CM_DECLARE_CLASS_NAME(UPathSelectorView, UView)

 public:
  enum Flag : int32_t {
    kLabelAbove = 0x1,
    kBorderedField = 0x2,  // the field's display style 0x89 instead of 0x81
    kMustExist = 0x4,
    kSelectorOption = 0x8,
    kKindMask = 0xF0,
    kFileKind = 0x10,  // any other kind is a folder
  };
  // The browse button's tag towards the view.
  static constexpr int32_t kBrowseTag = 101;

  UPathSelectorView() = default;
  // Null path, label, button title or value leave that part out (a new empty string value and
  // path are made).
  UPathSelectorView(const URectCoords& frame, int32_t flags, FNPath* path, const char* label, const char* buttonTitle,
                    UValue* value);
  // Takes its own references on the path and the value; no subviews.
  UPathSelectorView(const UPathSelectorView& other);
  ~UPathSelectorView() override;

  FNPath* getPath() const { return path; }
  // Null keeps the current path.
  void setPath(FNPath* newPath);
  bool hasPath() const;
  void addFileType(const FFileType& type);
  void setEnabled(bool enabled) override;
  virtual bool isEnabled() const;
  // The value's text becomes the path's native text; dependents hear of the change.
  void refreshText();
  // The value's text becomes the path (when it must exist and does not, the text goes back).
  void applyText();
  void sizeToFit(int32_t rightMargin, int32_t bottomMargin) override;
  void update(CmObject* changedObject, int32_t code) override;

  bool isFileKind() const { return (selectorFlags & kKindMask) == kFileKind; }
  UValue* getValue() const { return value; }
  UTextButton* getBrowseButton() const { return browseButton; }
  UTextEdit* getField() const { return field; }
  CmLinkedList* getFileTypes() const { return fileTypes; }
  // The file selector's kind for Browse... with these flags.
  static int32_t selectorKind(int32_t flags);

 private:
  void browse();

  int32_t selectorFlags = 0;
  FNPath* path = nullptr;        // one counted reference
  UValue* value = nullptr;       // one counted reference; this view is a dependent
  UTextButton* browseButton = nullptr;
  UTextEdit* field = nullptr;
  CmLinkedList* fileTypes = nullptr;
};

class UPathController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(UPathController, FController)
  CmObject* clone() const override { return nullptr; }

  static constexpr int32_t kPathStringTag = 100;
  static constexpr int32_t kBrowseTag = 101;
  enum CheckFlag : int32_t { kMustExist = 0x1 };

  // Over a folder path (or a new empty folder path).
  explicit UPathController(FNPath* path);
  // Without a path: a new empty one of that kind.
  explicit UPathController(bool isFolder);
  ~UPathController() override;

  UValue* findValue(const char* name) override { return values.findValue(name); }
  FNPath* getPath() const { return path; }
  void setPath(FNPath* newPath);
  void refreshText();
  void applyText();
  bool isValidPath(FPath& candidate) const;
  void setCheckFlags(int32_t flags) { checkFlags = flags; }
  void update(CmObject* changedObject, int32_t code) override;

 private:
  void makeValues();
  UWindow* ownerWindow();

  FNPath* path = nullptr;
  bool isFolder = true;
  int32_t checkFlags = 0;
  UValue* pathString = nullptr;  // in the table
  FValueTable values;
};

class UPathListController : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(UPathListController, FController)
  CmObject* clone() const override { return nullptr; }

  enum Tag : int32_t { kAddPathTag = 0, kRemovePathTag = 1, kPathListTag = 2 };

  UPathListController();
  ~UPathListController() override;

  UValue* findValue(const char* name) override { return values.findValue(name); }
  // The list's elements answer as FPath; the same list is ignored.
  void setPathList(CmContainer* list);
  bool containsPath(const FPath& candidate) const;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  void addPath();
  void removePath();

  CmContainer* pathList = nullptr;  // one counted reference
  FValueTable values;
};
