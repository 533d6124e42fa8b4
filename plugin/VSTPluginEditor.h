// VSTPluginEditor: the instrument's editor as the host drives it. The host's editor calls arrive
// on the AEffEditor side and are forwarded to the framework editor side (UPluginEditor); size
// changes of the editor go back to the host.
#pragma once

#include <cstdint>

#include "editor/UPluginEditor.h"
#include "plugin/AEffEditor.h"

class AudioEffectX;

class VSTPluginEditor : public AEffEditor, public UPluginEditor {
 public:
  // The plug-in is borrowed; it owns this editor once attached with setEditor.
  explicit VSTPluginEditor(AudioEffectX* plugin);
  ~VSTPluginEditor() override;

  // Answers the view's current rectangle, also before open. The record stays valid as long as
  // the editor and is overwritten by the next call.
  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;
  bool onKeyDown(VstKeyCode& key) override;
  bool onKeyUp(VstKeyCode& key) override;
  bool setKnobMode(int32_t mode) override;
  bool onWheel(float distance) override;

  // Called by the editor when its size changes: the host's window follows when the host can
  // size it, else only a child frame window is resized.
  virtual void resizeEditor(const UViewRect& rect);

  // The last mode a host set, shared by every editor in the process.
  static int16_t getKnobMode();

  // The VST key record in the framework's form: the character's low byte, and the VST command
  // and control bits (4 and 8) exchanged.
  static UKeyCode translateKey(const VstKeyCode& key);

 private:
  AudioEffectX* plugin;
  ERect rect{};
};
