/*
 * Puts a skin-aware scheme in the default scheme's place when the library's initializers run, and
 * registers the "patterntext" control beside it. Each skin load reaches imagesChanged() through
 * the listener, which refreshes the icons, while controls and value bars consult the skin when
 * they are made or drawn. Where the skin offers nothing usable, the base scheme's drawing and
 * controls take over.
 */
#include "editor/EditorScheme.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/windows/controls/UBitmapScrollBar.h"
#include "framework/ui/windows/controls/UIconCache.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/values/UPatternValue.h"

namespace {

// A plain pointer without a reference of its own; the destructor clears it when the installed
// scheme goes.
EditorScheme* installedScheme = nullptr;

}  // namespace

EditorScheme::EditorScheme(const UScheme& base) : UScheme(base) {
  folderIcon = new USkinBitmap(kFolderIcon);
  discDriveIcon = new USkinBitmap(kDiscDriveIcon);
  progressBar = new USkinBitmap(kProgressBar);
  // After the images, so that they are resolved again before the listener reads them.
  ISkinLookup::addDescriptionListener(&listener);
}

EditorScheme::~EditorScheme() {
  // Unhooked first, so that no skin load can call imagesChanged() on images already released.
  ISkinLookup::removeDescriptionListener(&listener);
  if (installedScheme == this) installedScheme = nullptr;
  // Released separately even when it is the same bitmap as discDriveIcon, because imagesChanged()
  // took a reference of its own.
  cmRelease(discDrive);
  cmRelease(progressBar);
  cmRelease(discDriveIcon);
  cmRelease(folderIcon);
}

UBitmap* EditorScheme::getProgressImage() const { return progressBar && progressBar->isValid() ? progressBar : nullptr; }

UView* EditorScheme::createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value,
                                   const char* title) {
  if (kind == kScrollBar) {
    if (UView* skinned = UBitmapScrollBar::createSkinned(frame, style, value)) return skinned;
  }
  return UScheme::createControl(kind, frame, style, value, title);
}

void EditorScheme::drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text) {
  UBitmap* image = getProgressImage();
  if (!image) {
    UScheme::drawValueBar(device, rect, fraction, text);
    return;
  }
  // Reached only with a skin image; without one the base scheme has already been given the
  // negative fraction.
  if (fraction < 0.0f) {
    device.setBrush(UBrush(getColor(kWindowBack)));
    device.fillRect(rect);
    return;
  }
  const float shown = std::min(fraction, 1.0f);
  const int32_t w = image->getWidth();
  const int32_t h = image->getHeight();
  // The bar and the image are split at the same fraction, each in its own width. With a bar from
  // 10 to 210, an image 100 wide and 0.25, split is 60 and sourceSplit is 25: image columns 0 to
  // 25 stretch over 10 to 60, the rest over 60 to 210.
  const int32_t split = rect.left + static_cast<int32_t>(std::floor(shown * static_cast<float>(rect.width())));
  const int32_t sourceSplit = static_cast<int32_t>(std::floor(shown * static_cast<float>(w)));
  // The full part from the image's lower half, the rest from its upper half.
  const URectCoords full{rect.left, rect.top, split, rect.bottom};
  const URectCoords empty{split, rect.top, rect.right, rect.bottom};
  // At fraction 0 the full part has no width, and at 1 or above the empty part has none; such a
  // part is skipped.
  if (!full.isEmpty()) device.drawBitmap(image, URectCoords{0, h / 2, sourceSplit, h}, full, UBitmap::kModeNormal);
  if (!empty.isEmpty()) device.drawBitmap(image, URectCoords{sourceSplit, 0, w, h / 2}, empty, UBitmap::kModeNormal);
  if (text) {
    UFont font(getFont(kDataFont));
    font.setColor(getColor(kListSelectText));
    font.setMode(0);
    device.setFont(font);
    device.drawTextInRect(text, rect, 0, 0);
  }
}

// Runs at install and again on each skin load, so it must cope with images that come, change or
// vanish. An invalid folder icon leaves the cache's folders as they are.
void EditorScheme::imagesChanged() {
  UIconCache* icons = UIconCache::getInstance();
  if (icons && folderIcon && folderIcon->isValid()) icons->setFolderIcons(folderIcon, folderIcon);
  UBitmap* drive = nullptr;
  if (discDriveIcon && discDriveIcon->isValid()) {
    drive = discDriveIcon;
  } else if (icons) {
    drive = icons->getIcon(kFrameworkDriveIcon, UIconCache::kSmall);
  }
  if (drive == discDrive) return;
  // The new icon is counted before the old one is dropped, and a null drive simply clears the
  // field.
  if (drive) drive->addRef();
  cmRelease(discDrive);
  discDrive = drive;
}

bool EditorScheme::install() {
  if (installedScheme) return true;
  UScheme* base = UScheme::getDefault();
  if (!base) return false;
  auto* scheme = new (std::nothrow) EditorScheme(*base);
  if (!scheme) return false;
  // Both roles are noted before the default is replaced. Only those the base itself held pass to
  // the new scheme, so a current or dialog scheme set separately stays in place.
  const bool wasCurrent = UScheme::getCurrent() == base;
  const bool wasDialog = UScheme::getDialog() == base;
  UScheme::setDefault(scheme);
  if (wasCurrent) UScheme::setCurrent(scheme);
  // The editor's dialogs draw in the skin's colours too, which the skin gives the default.
  if (wasDialog) UScheme::setDialog(scheme);
  // Gives up the creation reference; from here the scheme lives by the references of the roles it
  // was set to.
  scheme->release();
  installedScheme = scheme;
  // Fetches the icons at once instead of waiting for the next skin load.
  scheme->imagesChanged();
  return true;
}

EditorScheme* EditorScheme::getInstalled() { return installedScheme; }

// ---- "patterntext" ------------------------------------------------------------------------------

UView* createPatternText(UIDescriptionNode& node, FControllerInterface* controller) {
  auto* control = dynamic_cast<UIControlNode*>(&node);
  if (!control) return nullptr;
  std::string text;
  // "title" is read only when the element has no "text"; with neither, the pattern is empty.
  if (!control->getAttribute("text", text)) control->getAttribute("title", text);
  int32_t style = 0;
  if (!control->getIntAttribute("style", style)) style = 0;
  auto* value = new (std::nothrow) UPatternValue(text.c_str(), controller);
  if (!value) return nullptr;
  auto* display = new (std::nothrow) UTextDisplay(control->getRect(), style, value, control->getName().c_str());
  int32_t justification = 0;
  // Without a justification attribute the display keeps its own default alignment.
  if (display && control->getJustification(justification)) display->setAlignment(static_cast<uint8_t>(justification));
  // The display holds its own reference.
  value->release();
  return display;
}

namespace {

// Each plug-in application of the process runs the initializers; the first entry is the one used.
bool registerVarnixControls() {
  if (!UControlClass::isRegistered("patterntext")) UControlClass::registerClass("patterntext", &createPatternText);
  // The result is ignored: with no default scheme to copy, the start goes on and the control class
  // stays registered.
  EditorScheme::install();
  return true;
}
FInitializer varnixControls(&registerVarnixControls, "VarnixControls");

}  // namespace
