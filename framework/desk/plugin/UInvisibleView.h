// UInvisibleView: a view skins use to take up a rectangle that is never shown. It answers to the
// class name "UView", stays hidden whatever shows it, and hides from the wheel so that the view
// behind it gets the wheel.
#pragma once

#include "framework/ui/views/tree/UView.h"

class FControllerInterface;
class UIDescriptionNode;

class UInvisibleView : public UView {
 public:
  // The frame with no name, not visible.
  explicit UInvisibleView(const URectCoords& frame);
  UInvisibleView(const UInvisibleView& other) = default;

  CmObject* clone() const override;
  // -1 to "WantsWheel"; everything else as a view.
  int32_t handleMessage(FMessage& message) override;
  void show() override {}
  void hide() override {}

  // What a skin's "control" element of the class "UInvisibleView" builds: the node's rectangle
  // (one reference for the caller). Registered by the start-up initializer "UPluginEditor".
  static UView* createFromNode(UIDescriptionNode& node, FControllerInterface* controller);
};
