// The faces through which the instrument's keyboard, trackball and crossfade editor views tell
// their listener what the user did.
#pragma once

#include <cstdint>

#include "editor/views/CViewListener.h"

struct UPointCoords;
class CTrackBallView;
class XFadeEditorView;

class KeyboardListener : public CViewListener {
 public:
  virtual ~KeyboardListener() = default;
  // A key pressed or released on the keyboard view.
  virtual void playNote(int32_t key, int32_t velocity, bool on) { (void)key, (void)velocity, (void)on; }
  virtual void setRootKey(int32_t key) { (void)key; }
  virtual void showKeyMenu(const UPointCoords& where, int32_t key, int32_t velocity) {
    (void)where, (void)key, (void)velocity;
  }
  virtual void selectKeyZones(int32_t key, bool addToSelection, bool select) {
    (void)key, (void)addToSelection, (void)select;
  }
  // True when the turn was used.
  virtual bool wheel(const UPointCoords& where, float distance) {
    (void)where, (void)distance;
    return false;
  }
};

class TrackballListener : public CViewListener {
 public:
  virtual ~TrackballListener() = default;
  // The ball moved; the listener reads its position from the view.
  virtual void valueChanged(CTrackBallView* view) { (void)view; }
};

class XFadeEditorListener : public CViewListener {
 public:
  virtual ~XFadeEditorListener() = default;
  // The envelope changed (a point moved, a fade bent); the listener reads it from the view.
  virtual void valueChanged(XFadeEditorView* view) { (void)view; }
};
