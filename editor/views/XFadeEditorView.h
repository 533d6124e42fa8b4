// XFadeEditorView: one XFadeEnvelope drawn as a line over a 4 × 4 grid, whose points the user
// drags (fine with Shift, one axis with Ctrl or Alt) and whose two fades the user bends by
// dragging between their points (Ctrl-click straightens a fade). Every change goes to the
// listener; the envelope belongs to the creator. It draws through an offscreen of its own size
// while it is attached. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/EditorListeners.h"
#include "editor/views/CView.h"

class COffscreenPaintContext;
class XFadeEnvelope;

class XFadeEditorView : public CValueView {
 public:
  CM_CLASS_NAME_OPERATIONS(XFadeEditorView, CValueView)
  CmObject* clone() const override { return nullptr; }  // bound to one envelope, never copied

  // The creator's flags.
  enum Flags : int32_t {
    kReadOnly = 1,   // no editing, no value label, wider handles
    kFixedEnds = 2,  // the first and last points keep their positions; only their levels change
    kNoPositionLabels = 4,
  };
  static constexpr int32_t kHandleRadius = 5;
  static constexpr int32_t kLabelStripHeight = 13;
  static constexpr CColorRGBA kLineColor{90, 200, 234, 255};
  static constexpr CColorRGBA kGridColor{15, 70, 80, 255};
  static constexpr CColorRGBA kSelectedColor{255, 0, 0, 255};
  static constexpr CColorRGBA kFillColor{0, 0, 0, 255};

  XFadeEditorView(const URectCoords& rect, XFadeEditorListener* listener, int32_t tag, XFadeEnvelope* envelope,
                  int32_t flags);
  ~XFadeEditorView() override;

  XFadeEnvelope* getEnvelope() const { return envelope; }
  // Another envelope to show (not owned; null shows none); the view repaints.
  void setEnvelope(XFadeEnvelope* newEnvelope);
  int32_t getFlags() const { return flags; }
  int32_t getDraggedPoint() const { return draggedPoint; }
  // 0 (fade-in) or 2 (fade-out) while a fade is bent, else -1.
  int32_t getHoveredFade() const { return hoveredFade; }
  int32_t getHighlightedPoint() const { return highlightedPoint; }
  // The value label shown now ("%d - %d" for a dragged point: its level in 0..127 and its
  // position; the bent fade's curvature × 10), empty when none.
  void valueLabel(char* out, int32_t size) const;
  // Point i's handle in the view's local coordinates (valid after a paint or a press).
  const URectCoords& handleRect(int32_t index) const { return handles[index]; }
  // Where point i lies, in the parent's coordinates.
  UPointCoords pointPosition(int32_t index) const;

  // ---- The view layer ----
  void paint(CPaintContext& context) override;
  void mousePressed(CPaintContext& context, const UPointCoords& where) override;
  bool attachedTo(CView* parent) override;
  bool detachedFrom(CView* parent) override;

 private:
  int32_t points() const;
  URectCoords innerRect() const;
  UPointCoords localPoint(int32_t index) const;
  void updateHandles();
  void tell();
  void ensureOffscreen();

  void paintGrid(CPaintContext& context, const URectCoords& inner);
  void paintEnvelope(CPaintContext& context, const URectCoords& inner);
  // The fade between points `first` and `first + 1`, column by column from its curve.
  void paintFade(CPaintContext& context, const URectCoords& inner, int32_t first);
  void paintHandles(CPaintContext& context);
  void paintValueLabel(CPaintContext& context);
  void paintPositionLabels(CPaintContext& context);

  void bendFade(CPaintContext& context, const UPointCoords& where, int32_t fade);
  void dragPoint(CPaintContext& context, const UPointCoords& where, int32_t index);

  URectCoords handles[4];
  CColorRGBA lineColor = kLineColor;
  CColorRGBA gridColor = kGridColor;
  CColorRGBA selectedColor = kSelectedColor;
  CColorRGBA fillColor = kFillColor;
  int32_t fontId = 10;
  XFadeEnvelope* envelope = nullptr;
  COffscreenPaintContext* offscreen = nullptr;
  int32_t flags = 0;
  int32_t handleRadius = kHandleRadius;
  int32_t hoveredFade = -1;
  int32_t draggedPoint = -1;
  int32_t highlightedPoint = 0;
  int32_t labelHeight = kLabelStripHeight;
};
