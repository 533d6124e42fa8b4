// CView: the base of the instrument's own views over the framework's view tree. A view keeps
// its rectangle in its parent's coordinates and gets everything in those: drawing through a
// paint context, presses (which it may track itself until the release), wheel turns, keys in
// the plug-in key record and dropped files as plain paths. Below a CFrame a view marks itself
// dirty and the frame's idle pass repaints it; outside any frame it invalidates itself.
// CValueView adds the value, range, wheel step, background image and listener that the value
// views share. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/views/CViewListener.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/vst/VstTypes.h"

class CFrame;
class CImage;
class CPaintContext;

class CView : public UView {
 public:
  CM_CLASS_NAME_OPERATIONS(CView, UView)
  CmObject* clone() const override { return new CView(*this); }

  // The plug-in key record's modifier bits.
  enum KeyModifier : uint8_t { kKeyShift = 1, kKeyAlt = 2, kKeyMeta = 4, kKeyControl = 8 };
  // The kind filesDropped gets for files from the desktop.
  static constexpr int32_t kDroppedFiles = 0;

  explicit CView(const URectCoords& rect);
  CView(const CView& other);
  ~CView() override;

  // --- The layer's own operations ---
  // The base only marks the view clean.
  virtual void paint(CPaintContext& context);
  virtual void mousePressed(CPaintContext& context, const UPointCoords& where);
  virtual int32_t notifyView(CView* sender, const char* message);
  // Above 0: handled.
  virtual int32_t keyPressed(const VstKeyCode& key);
  // `paths` holds `count` whole paths, each in its own buffer.
  virtual bool filesDropped(const char** paths, int32_t count, int32_t kind, const UPointCoords& where);
  virtual bool wheelTurned(CPaintContext& context, const UPointCoords& where, float distance);
  // Outside a frame a dirty view invalidates itself.
  virtual void markDirty(bool state = true);
  virtual void enableMouse(bool state);
  virtual bool isMouseEnabled() const;
  // Inside the rectangle; `buttons` is the mouse state word, -1 for a press.
  virtual bool acceptsPoint(const UPointCoords& where, int32_t buttons);
  virtual void setSizeRect(const URectCoords& rect);
  virtual void getSizeRect(URectCoords& out) const;
  virtual bool attachedTo(CView* parent);
  virtual bool detachedFrom(CView* parent);

  bool isDirty() const { return dirty; }
  const URectCoords& getViewRect() const { return sizeRect; }
  using UView::getSizeRect;
  // The frame this view is registered with, null when none.
  CFrame* getFrameView() const { return frameView; }

  // The framework key as the plug-in key record (Ctrl and Meta trade places; the character is
  // sign-extended).
  static VstKeyCode toKeyRecord(const UKeyCode& key);

  // --- UView ---
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  int32_t drop(const UPointCoords& where, CmObject* data) override;
  bool setFrame(const URectCoords& frame, bool redraw) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  // "Wheel" with "Distance" reaches wheelTurned.
  int32_t handleMessage(FMessage& message) override;

 protected:
  // A point of this view's local coordinates in its parent's.
  UPointCoords toParent(UPointCoords local) const;

  URectCoords sizeRect;
  bool dirty = false;

 private:
  friend class CFrame;
  CFrame* frameView = nullptr;
};

class CValueView : public CView {
 public:
  CmObject* clone() const override { return new CValueView(*this); }

  // The listener is the creator's (not owned); the background image gets a reference of the view's own.
  CValueView(const URectCoords& rect, CViewListener* listener, int32_t tag, CImage* background);
  CValueView(const CValueView& other);
  ~CValueView() override;

  virtual void processEvents();
  virtual void setValue(float newValue);
  virtual float getValue() const;
  // Above the maximum becomes the maximum, else below the minimum the minimum.
  virtual void clampValue();

  void setBackground(CImage* image);
  int32_t getTag() const { return tag; }
  CViewListener* getListener() const { return listener; }
  void setListener(CViewListener* newListener) { listener = newListener; }
  void setRange(float newMinimum, float newMaximum) {
    minimum = newMinimum;
    maximum = newMaximum;
  }
  float getWheelStep() const { return wheelStep; }
  void setWheelStep(float step) { wheelStep = step; }

 protected:
  CViewListener* listener = nullptr;
  int32_t tag = 0;
  float value = 0.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float wheelStep = 0.1f;
  CImage* background = nullptr;
  UPointCoords backgroundOffset;
};
