// AEffEditor: the editor operations the VST base layer forwards to. The
// plug-in editor implements them; the base layer owns the attached editor.
// The virtual operations keep the order of the published editor interface.
#pragma once

#include <cstdint>

#include "platform/vst/VstTypes.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
  virtual ~AEffEditor() = default;

  virtual AudioEffect* getEffect() { return effect; }
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  virtual bool open(void* parentWindow) {
    systemWindow = parentWindow;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstKeyCode&) { return false; }
  virtual bool onKeyUp(VstKeyCode&) { return false; }
  virtual bool setKnobMode(int32_t) { return false; }
  virtual bool onWheel(float) { return false; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
