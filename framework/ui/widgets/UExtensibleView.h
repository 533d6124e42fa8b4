// UExtensibleView: a base view that, while its bound value is above 0, shares its area with (or
// grows by) an extension view built from a template on one side, optionally behind a separator.
// It stores and restores the two rectangles while the extension shows. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UStyleWords.h"

class FAttributes;
class FControllerInterface;
class UValue;

class UExtensibleView : public UView {
  CM_DECLARE_CLASS_NAME(UExtensibleView, UView)

 public:
  enum Style : int32_t {
    kSeparator = 0x1,
    kInverse = 0x2,  // the extension stretches with the view (without a separator)
    kResize = 0x4,   // the view and its ancestors grow by the extension
    kTop = 0x8,
    kBottom = 0x10,
    kLeft = 0x20,
    kRight = 0x40,
    kFullSeparator = 0x80,
  };
  // The least a base view keeps beside an extension that shares the area.
  static constexpr int32_t kBaseRoom = 10;
  // The skin's "style" of an "extensible" element: one side (a choice), then the option words.
  static const UStyleWord kSideKeywords[4];
  static const UStyleWord kOptionKeywords[4];

  UExtensibleView();
  // The base view (the caller's reference) fills the view; the value (retained, observed) shows
  // the extension at once when it is not 0; the controller is retained.
  UExtensibleView(const URectCoords& frame, UValue* value, int32_t style, UView* baseView,
                  FControllerInterface* controller, const char* templateName);
  // Style, controller and template; no value, base or extension (they belong to the subviews).
  UExtensibleView(const UExtensibleView& other);
  ~UExtensibleView() override;

  UView* getBaseView() const { return baseView; }
  // The first subview that is neither the base view nor a separator, or null.
  UView* getExtensionView() const;
  UValue* getValue() const { return value; }
  int32_t getStyle() const { return style; }

  void showExtension();
  void hideExtension();

  void update(CmObject* changedObject, int32_t code) override;
  // "BaseViewRect" and "ExtendedViewRect"; nothing (true) while no extension shows.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  // Grows the view and every ancestor by the amounts at their right and bottom edges.
  void growWithAncestors(int32_t dx, int32_t dy);

  UValue* value = nullptr;  // retained, with this view as its dependent
  int32_t style = 0;
  UView* baseView = nullptr;  // a subview
  FControllerInterface* controller = nullptr;  // retained
  CmStr templateName;
};
