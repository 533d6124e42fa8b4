// UAlternateView: shows exactly one of its subviews, the one at the position its integer value
// gives (counted from the value's minimum), and hides and disables the others. It can take the
// shown subview's size and have its ancestors re-lay themselves out around it. Messages other than
// the wheel go to the shown subview. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/controls/UControl.h"

class FControllerInterface;

class UAlternateView : public UControl {
  CM_DECLARE_CLASS_NAME(UAlternateView, UControl)

 public:
  enum Flag : int32_t { kResizeToChild = 1, kResizeParents = 2, kAlwaysActive = 4 };

  UAlternateView(const URectCoords& frame, const char* name, UValue* value, int32_t flags);

  // What the "alternative" control class makes of a node: its frame, the value the controller
  // answers for its name, and the resize flags found anywhere in its style text.
  static UAlternateView* createForNode(const URectCoords& frame, const char* name, const char* style,
                                       FControllerInterface* controller);

  void update(CmObject* changedObject, int32_t code) override;
  void attached(UView* parent) override;
  bool addSubview(UView* view) override;
  int32_t handleMessage(FMessage& message) override;
  // The shown subview's value is the one others should find, not the selector.
  bool offersValue() override { return false; }

  bool getResizeToChild() const { return (alternateFlags & kResizeToChild) != 0; }
  bool getResizeParents() const { return (alternateFlags & kResizeParents) != 0; }
  bool isAlwaysActive() const { return (alternateFlags & kAlwaysActive) != 0; }

  // The view's frame grows or shrinks to enclose its subviews, keeping its border insets; the
  // frame changes only when it differs, without redraw.
  static void encloseSubviews(UView& view);

 private:
  void setFlagBit(int32_t bit, bool state) { alternateFlags = state ? (alternateFlags | bit) : (alternateFlags & ~bit); }
  void showSelected();
  void resizeAncestors();

  int32_t alternateFlags;
};
