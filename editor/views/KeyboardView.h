// KeyboardView: the editor's on-screen keyboard of the 128 notes, drawn from the skin's bitmaps
// "400"-"408" at one of three scales. It shows the keys held (by MIDI and by the mouse), the
// selected key with a marker tinted by its velocity, a line over the keys that carry zones and
// the key-switch marks; the mouse plays notes and drives selection gestures through a
// KeyboardListener; import items dragged from the browser drop onto its keys.
//
// Sections: the key states the editor drives (KeyboardViewBase); painting; the mouse; tooltips,
// drag and drop. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/EditorListeners.h"
#include "editor/views/CColorRGBA.h"
#include "editor/views/CView.h"
#include "editor/views/KeyGeometry.h"
#include "editor/views/NavigationState.h"
#include "framework/core/CmStr.h"

class CImage;
class KeyboardDropHandler;
class SamplerInstrument;

// What the editor drives on a keyboard, whichever draws it.
class KeyboardViewBase : public CValueView {
 public:
  KeyboardViewBase(const URectCoords& rect, KeyboardListener* listener)
      : CValueView(rect, nullptr, 0, nullptr), keyListener(listener) {}

  // Counts a press or a release: a key held by MIDI and the mouse stays held until both let go.
  virtual void setKeyPressed(int32_t key, bool on) = 0;
  virtual void clearPressedKeys() = 0;
  virtual int32_t getSelectedKey() const { return -1; }
  virtual void setSelectedKey(int32_t key) { (void)key; }
  virtual void setSelectedVelocity(int32_t velocity) { (void)velocity; }
  virtual void clearKeyCounts() {}
  // The number of zones on a key; keys outside 0-127 are ignored.
  virtual void setKeyCount(int32_t key, int32_t count) { (void)key, (void)count; }
  virtual void clearKeyMarks() {}
  // 1, 2 … a key-switch key, -1, -2 … a reset key; keys outside 0-127 are ignored.
  virtual void setKeyMark(int32_t key, int32_t mark) { (void)key, (void)mark; }
  virtual void getNavigationState(NavigationState& out) const { (void)out; }
  virtual void setNavigationState(const NavigationState& state) { (void)state; }

  void setKeyListener(KeyboardListener* listener) { keyListener = listener; }

 protected:
  KeyboardListener* keyListener = nullptr;  // not owned
};

class KeyboardView : public KeyboardViewBase {
 public:
  CM_CLASS_NAME_OPERATIONS(KeyboardView, CView)
  CmObject* clone() const override { return new KeyboardView(*this); }

  // The bitmaps "400"-"408": octave images, lower parts of held white keys, held black keys, in
  // sets of three by scale.
  static constexpr int32_t kFirstBitmap = 400;
  static constexpr int32_t kBitmaps = 9;
  static constexpr CColorRGBA kUsedKeyColor1{110, 170, 210, 255};
  static constexpr CColorRGBA kUsedKeyColor2{150, 110, 50, 255};
  // How long the velocity sweep holds each velocity, and a run each key.
  static constexpr uint32_t kSweepHoldMs = 150;
  static constexpr uint32_t kRunHoldMs = 500;

  // Both pointers are borrowed; the listener may be null (the mouse then only moves the selection).
  KeyboardView(const URectCoords& rect, KeyboardListener* listener, SamplerInstrument* instrument);
  // Shares the bitmaps, each with a reference of its own.
  KeyboardView(const KeyboardView& other);
  ~KeyboardView() override;

  // ---- KeyboardViewBase ----
  void setKeyPressed(int32_t key, bool on) override;
  void clearPressedKeys() override;
  int32_t getSelectedKey() const override { return selectedKey; }
  void setSelectedKey(int32_t key) override;
  void setSelectedVelocity(int32_t velocity) override { selectedVelocity = velocity; }
  void clearKeyCounts() override;
  void setKeyCount(int32_t key, int32_t count) override;
  void clearKeyMarks() override;
  void setKeyMark(int32_t key, int32_t mark) override;
  void getNavigationState(NavigationState& out) const override;
  // Stepped scales only; the bitmap set and the key sizes follow the scale.
  void setNavigationState(const NavigationState& state) override;

  // ---- The layer ----
  void paint(CPaintContext& context) override;
  void mousePressed(CPaintContext& context, const UPointCoords& where) override;
  // The listener's wheel; false without one.
  bool wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) override;

  // ---- UView: tooltips, drag and drop ----
  bool hasToolTipText() const override { return true; }
  // `where` in the view's own coordinates.
  void getToolTipText(CmStr& out, const UPointCoords& where) const override;
  // Import items of the instrument get a KeyboardDropHandler as the pack's feedback.
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  bool dragLeave(const UPointCoords& where, CmObject* data) override;
  // 2 when the import succeeded, else 0.
  int32_t drop(const UPointCoords& where, CmObject* data) override;

  // ---- State ----
  // Replaces bitmap `index` (0-8, the skin's "400" + index) with a reference of the view's own;
  // the current set and the key sizes are taken again.
  void setImage(int32_t index, CImage* image);
  CImage* getImage(int32_t index) const { return index >= 0 && index < kBitmaps ? images[index] : nullptr; }
  void setUsedKeyColors(const CColorRGBA& first, const CColorRGBA& second);
  void setGroupByCount(bool on) { groupByCount = on; }
  bool getGroupByCount() const { return groupByCount; }
  int32_t getPressedCount(int32_t key) const { return key >= 0 && key < 128 ? pressedCount[key] : 0; }
  int32_t getKeyCount(int32_t key) const { return key >= 0 && key < 128 ? keyCount[key] : 0; }
  int32_t getKeyMark(int32_t key) const { return key >= 0 && key < 128 ? keyMark[key] : 0; }
  int32_t getSelectedVelocity() const { return selectedVelocity; }
  const KeyGeometry& getGeometry() const { return geometry; }
  SamplerInstrument* getInstrument() const { return instrument; }
  double getWhiteKeyWidth() const { return whiteKeyWidth; }
  int32_t getWhiteKeyHeight() const { return whiteKeyHeight; }
  int32_t getBlackKeyWidth() const { return blackKeyWidth; }
  int32_t getBlackKeyHeight() const { return blackKeyHeight; }
  // The key and velocity under a point of the view's own coordinates.
  int32_t keyAt(const UPointCoords& local) const;
  int32_t velocityAt(const UPointCoords& local) const;

 private:
  // The set of three bitmaps for the scale, and the key sizes they give.
  void chooseImages();
  void paintOctaves(CPaintContext& context);
  void paintKeys(CPaintContext& context);
  void paintSelection(CPaintContext& context, int32_t key, int32_t x);
  void paintMark(CPaintContext& context, int32_t key, int32_t x);
  // Side and shift of the selection marker at this scale.
  int32_t markerSide() const;
  int32_t markerShift() const;
  // The mouse gestures; `local` is the pressed point in the view's coordinates.
  void sweepVelocities(CPaintContext& context, int32_t key);
  void runKeys(CPaintContext& context, int32_t key, int32_t velocity);
  void trackPlainPress(CPaintContext& context, const UPointCoords& local, int32_t key, int32_t velocity);
  // Holds a played key for a while, repainting meanwhile.
  void hold(uint32_t milliseconds);
  void play(int32_t key, int32_t velocity, bool on);
  void showSelection(int32_t key, int32_t velocity);
  UPointCoords toLocal(const UPointCoords& parent) const;
  void releaseImages();

  KeyGeometry geometry;
  SamplerInstrument* instrument = nullptr;  // not owned
  double whiteKeyWidth = 0.0;
  int32_t whiteKeyHeight = 0;
  int32_t blackKeyWidth = 0;
  int32_t blackKeyHeight = 0;
  CColorRGBA usedKeyColor1 = kUsedKeyColor1;
  CColorRGBA usedKeyColor2 = kUsedKeyColor2;
  CImage* images[kBitmaps] = {};
  CImage* octaveImage = nullptr;
  CImage* whiteImage = nullptr;
  CImage* blackImage = nullptr;
  int32_t pressedCount[128] = {};
  int32_t selectedKey = -1;
  int32_t selectedVelocity = 127;
  int8_t keyMark[128] = {};
  int32_t keyCount[128] = {};
  // The counts the last paint showed (-1: none painted yet).
  int32_t paintedCount[128];
  CmStr tooltip;
  bool groupByCount = true;
  // The feedback of the drag over the view, owned by its pack; null when none.
  KeyboardDropHandler* dropHandler = nullptr;
};
