/*
 * Lets the user pick an image file to open or save, shows a preview while browsing, and asks for
 * image options before a save. Both file dialogs build a list of image types, hand it to a file
 * selector and return the first chosen path with a reference the caller must release, or null. The
 * preview is an extra view in the open selector and learns of each new selection through a
 * message. The options dialog is installed as the image options runner during static
 * initialisation, so no caller has to register it.
 */
#include "framework/desk/plugin/UImageDialogs.h"

#include <string_view>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/desktop/UFileSelector.h"

namespace {

// saveImage asks the options dialog from the start.
[[maybe_unused]] const bool optionsRunnerInstalled = (setImageOptionsRunner(&UImageOptionsDialog::run), true);

// The selector's first result with a reference of the caller's, or null.
FPath* firstResult(UFileSelector& selector) {
  // A count below 1 means nothing was chosen. The extra reference is needed because the callers'
  // selector is released as they return, while the path must outlive it.
  if (selector.run() < 1) return nullptr;
  FPath* chosen = selector.getResult(0);
  if (chosen) chosen->addRef();
  return chosen;
}

}  // namespace

// --- The preview ---------------------------------------------------------------------------------

UImagePreviewView::UImagePreviewView(const URectCoords& frame) : UView(frame) {
  setAttachment(kAttachAll);
  UScheme* scheme = getScheme();
  // Twice the scheme's margin on each side, or none without a scheme: a margin of 8 in a view of
  // 200 by 150 places the image at (16, 16, 184, 134).
  const int32_t inset = 2 * (scheme ? scheme->getMetric(UScheme::kMargin) : 0);
  imageView = new UScaledImage(URectCoords{inset, inset, frame.width() - inset, frame.height() - inset}, nullptr, 0);
  imageView->setAttachment(kAttachAll);
  addSubview(imageView);
}

UImagePreviewView::UImagePreviewView(const UImagePreviewView& other) : UView(other) {
  // The copied tree holds a copy of the image view at the same place among the subviews.
  const std::vector<UView*> mine = getSubviews();
  // The other view's pointer names a child of the other view, so the counterpart is found by
  // index: an image at position 0 there is position 0 here.
  const std::vector<UView*> theirs = other.getSubviews();
  for (size_t i = 0; i < theirs.size() && i < mine.size(); ++i)
    if (theirs[i] == other.imageView) imageView = dynamic_cast<UScaledImage*>(mine[i]);
}

int32_t UImagePreviewView::handleMessage(FMessage& message) {
  // Foreign messages go to the base class. A selector message without a type answers -1; one with
  // a type answers 1, even when it changes nothing.
  if (!message.isMessage("FileSelector")) return UView::handleMessage(message);
  const char* type = message.getString("Type");
  if (!type) return -1;
  auto* path = dynamic_cast<FPath*>(message.getObject("SelectedPath"));
  if (path && imageView && std::string_view(type) == "NewSelectedPath") {
    // A folder or a file that is no image loads no pixels, and the last preview stays.
    CmRef<UDIBitmap> loaded(new UDIBitmap(*path, 24));
    if (loaded->getPixels()) {
      loaded->setConstantAlpha(255);
      imageView->setBitmap(loaded.get());
    }
  }
  return 1;
}

// --- The file dialogs ----------------------------------------------------------------------------

void collectImageTypeList(CmLinkedList& out, bool savableOnly) {
  // The list owns its entries, so it is given heap copies; the vector's own elements end with this
  // function.
  out.setOwnership(kCmOwned);
  std::vector<FFileType> types;
  collectImageTypes(types, savableOnly);
  for (const FFileType& type : types) out.append(new FFileType(type));
}

FPath* runOpenImageDialog(const char* title, bool withPreview) {
  CmRef<CmLinkedList> types(new CmLinkedList);
  collectImageTypeList(*types, false);
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kOpen, title, types.get(), UFileSelector::kAllTypesFilter, nullptr));
  if (withPreview) {
    CmRef<UImagePreviewView> preview(new UImagePreviewView(UImagePreviewView::kOpenDialogFrame));
    selector->setExtraView(preview.get());
  }
  return firstResult(*selector);
}

FPath* runSaveImageDialog(const char* title, const FPath* initialPath, UWindow* owner) {
  CmRef<CmLinkedList> types(new CmLinkedList);
  collectImageTypeList(*types, true);
  // The preselected type is the first that matches the bitmap type, so a match in third place
  // gives 2; without a match the first type is used.
  int32_t bitmapIndex = 0;
  const FFileType& bitmapType = UBitmapFileHandler::bitmapFileType();
  for (int32_t i = 0; i < types->count(); ++i)
    if (static_cast<FFileType*>(types->at(i))->matches(bitmapType)) {
      bitmapIndex = i;
      break;
    }
  // Only a path of the kind FNPath can be the starting point; any other kind, like null, starts
  // the selector without one.
  const FPath* start = initialPath && initialPath->isKindOf("FNPath") ? initialPath : nullptr;
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kSave, title, types.get(), bitmapIndex, start));
  selector->setOwner(owner);
  return firstResult(*selector);
}

// --- The options dialog --------------------------------------------------------------------------

UImageOptionsDialog::UImageOptionsDialog(UView* options)
    : UStandardDialog(options ? (options->addRef(), options) : nullptr, 0, false,
                      ITranslator::get().translate("Image Options")) {}

bool UImageOptionsDialog::run(CmObject* options) {
  auto* view = dynamic_cast<UView*>(options);
  // Options that are null or no view leave nothing to ask, which counts as consent.
  if (!view) return true;
  // The constructor takes a further reference to the view for the dialog, so the caller's own is
  // not used up.
  const CmRef<UImageOptionsDialog> dialog(new UImageOptionsDialog(view));
  dialog->runModal();
  return dialog->isConfirmed();
}
