// EditorScheme: the plug-in library's scheme, which lets the skin draw three things of the
// framework's standard set: scroll bars from the skin's "scrollbar" bitmaps (unless the skin asks
// for native ones), progress bars from its "progressBar" image (its lower half full, its upper
// half empty), and the file lists' folder and disc-drive icons. Made at library start in the
// default scheme's place, with the default's colours, fonts and metrics. Also here: the skin
// control class "patterntext". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UScheme.h"

class UBitmap;
class USkinBitmap;
class UIDescriptionNode;
class FControllerInterface;

class EditorScheme : public UScheme {
 public:
  // The names of the skin images it uses.
  static constexpr const char* kFolderIcon = "folderIcon";
  static constexpr const char* kDiscDriveIcon = "discDriveIcon";
  static constexpr const char* kProgressBar = "progressBar";
  // The framework's own disc-drive icon, kept when the skin has none.
  static constexpr const char* kFrameworkDriveIcon = "CD-ROM";

  // The base's colours, fonts and metrics; listens to the skin's loads from now on.
  explicit EditorScheme(const UScheme& base);
  EditorScheme(const EditorScheme&) = delete;
  EditorScheme& operator=(const EditorScheme&) = delete;
  ~EditorScheme() override;
  CmObject* clone() const override { return nullptr; }  // one per library

  // Kind 4 (scroll bar): skin bitmaps when the skin has more than 11 of them and does not set
  // "Use Native Scrollbars"; everything else as the base.
  UView* createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value, const char* title) override;
  // The progress bar: from the skin's image when there is one, else the base's bar. A negative
  // fraction fills the rectangle with the window background (colour 17).
  void drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text) override;

  // The skin's images changed: its folder icon for both of the icon cache's folders, its disc
  // drive icon (else the cache's own "CD-ROM").
  void imagesChanged();
  // No reference added; null when there is none.
  UBitmap* getDiscDriveIcon() const { return discDrive; }
  UBitmap* getProgressImage() const;

  // Makes the library's scheme the default (and current) one, once; false when there is no
  // default scheme to start from.
  static bool install();
  static EditorScheme* getInstalled();

 private:
  // The skin manager tells it of each load.
  struct SkinListener : IDescriptionListener {
    explicit SkinListener(EditorScheme& owner) : owner(owner) {}
    void descriptionChanged() override { owner.imagesChanged(); }
    EditorScheme& owner;
  };

  USkinBitmap* folderIcon = nullptr;
  USkinBitmap* discDriveIcon = nullptr;
  USkinBitmap* progressBar = nullptr;
  UBitmap* discDrive = nullptr;
  SkinListener listener{*this};
};

// "patterntext": a text display of a pattern value made from the element's text and the builder's
// controller, in the element's style and justification.
UView* createPatternText(UIDescriptionNode& node, FControllerInterface* controller);
