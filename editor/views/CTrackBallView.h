// CTrackBallView: the small pad on which a ball moves over a background and reports two
// positions in 0..1, a primary pair and a secondary one (right button, or left with Ctrl or
// Meta, or Shift on the wheel), to its listener. The ball follows a third of the mouse's travel
// (a fifth with Shift) and springs back horizontally when the mouse or wheel lets go.
#pragma once

#include <cstdint>

#include "editor/EditorListeners.h"
#include "editor/views/CView.h"

// The pitch bend a horizontal position 0..1 stands for, as the 14-bit pair of seven-bit halves the
// engine reads: a = min(⌊posX · 16384⌋, 16383), low a & 0x7F, high a >> 7.
struct TrackballBend {
  int32_t low = 0;
  int32_t high = 0;
};
TrackballBend trackballPitchBend(double posX);
// The second input a vertical position 0..1 stands for: ⌊(1 − posY) · 127⌋ in 0..127.
int32_t trackballSecondInput(double posY);

class CTrackBallView : public CValueView {
 public:
  CmObject* clone() const override { return new CTrackBallView(*this); }

  // The ball's size without an image.
  static constexpr int32_t kDefaultBallSize = 10;
  // The mouse state words that lock one axis: left with Alt holds Y, with Shift and Alt X.
  static constexpr int32_t kHoldVertical = 33;
  static constexpr int32_t kHoldHorizontal = 41;
  // Left with Ctrl and nothing else: back to the centre.
  static constexpr int32_t kResetState = 17;

  // The images get references of the view's own.
  CTrackBallView(const URectCoords& rect, TrackballListener* listener, int32_t tag, CImage* ballImage,
                 CImage* background);
  CTrackBallView(const CTrackBallView& other);
  ~CTrackBallView() override;

  void paint(CPaintContext& context) override;
  void mousePressed(CPaintContext& context, const UPointCoords& where) override;
  bool wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) override;

  double getPosX() const { return posX; }
  double getPosY() const { return posY; }
  double getPosX2() const { return posX2; }
  double getPosY2() const { return posY2; }
  void setPosX(double value) { posX = value; }
  void setPosY(double value) { posY = value; }
  void setPosY2(double value) { posY2 = value; }
  bool isSecondaryActive() const { return secondaryActive; }
  double getDeltaX() const { return deltaX; }
  double getDeltaY() const { return deltaY; }
  void setAbsolutePosition(bool on) { absolutePosition = on; }
  void setSpringBackX(bool on) { springBackX = on; }

 private:
  void tell();
  // The ball's rectangle in the parent's coordinates.
  URectCoords ballRect() const;

  double posX = 0.5;
  double posY = 0.5;
  double posX2 = 0.5;
  double posY2 = 0.5;
  bool secondaryActive = false;
  double deltaX = 0.0;
  double deltaY = 0.0;
  CImage* ballImage = nullptr;
  bool absolutePosition = false;
  bool springBackX = false;
  int32_t halfWidth = 0;
};
