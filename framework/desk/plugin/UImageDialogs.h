// The image file dialogs: open (every readable image type, with a preview of the selected file
// where the dialog can embed one) and save (the types that can be written, BMP preselected); the
// "Image Options" dialog a handler's save options are shown in before saving; and the preview
// view the open dialog embeds. All of them are the file selector's dialogs underneath.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UStandardDialog.h"

class CmLinkedList;
class FPath;
class UScaledImage;
class UWindow;

class UImagePreviewView : public UView {
  CM_DECLARE_CLASS_NAME(UImagePreviewView, UView)

 public:
  static constexpr URectCoords kOpenDialogFrame{0, 0, 200, 150};

  // One scaled image inside, inset by twice the scheme's first spacing metric, without a bitmap.
  explicit UImagePreviewView(const URectCoords& frame);
  UImagePreviewView(const UImagePreviewView& other);

  UScaledImage* getImageView() const { return imageView; }
  // "FileSelector": a newly selected path that loads as an image replaces the preview; 1 for
  // every such message with a "Type", -1 without one.
  int32_t handleMessage(FMessage& message) override;

 private:
  UScaledImage* imageView = nullptr;  // a subview, held by the view tree
};

// The chosen path (one reference for the caller), or null when cancelled.
FPath* runOpenImageDialog(const char* title, bool withPreview);
// A native path as the start; any other path is ignored.
FPath* runSaveImageDialog(const char* title, const FPath* initialPath, UWindow* owner);
// The image types the dialogs offer: readable ones, or only those that can be saved; the
// catch-all is never among them. Into an owning list of FFileType copies.
void collectImageTypeList(CmLinkedList& out, bool savableOnly);

class UImageOptionsDialog : public UStandardDialog {
  CM_DECLARE_CLASS_NAME(UImageOptionsDialog, UStandardDialog)

 public:
  // The options view (the dialog takes a reference) with the OK button only.
  explicit UImageOptionsDialog(UView* options);
  UImageOptionsDialog(const UImageOptionsDialog& other) = default;

  // Only OK confirms; closing the dialog otherwise leaves it unconfirmed.
  bool isConfirmed() const { return !isCancelled(); }

  // Runs a handler's options modally; true when confirmed. An object that is no view has nothing
  // to show, and the save goes on.
  static bool run(CmObject* options);
};
