// VSTPluginEditor: the instrument's editor as the host drives it. The host's editor calls arrive
// on the AEffEditor side and are forwarded to the framework editor (a UPluginEditor the
// instrument's editor library makes); size changes of the editor go back to the host.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "plugin/AEffEditor.h"

class AudioEffectX;
class UPluginEditor;

class VSTPluginEditor : public AEffEditor {
 public:
  // The plug-in is borrowed; it owns this editor once attached with setEditor. The framework
  // editor's reference is taken over; null forwards to the framework's base editor.
  explicit VSTPluginEditor(AudioEffectX* plugin, UPluginEditor* editor = nullptr);
  ~VSTPluginEditor() override;
  VSTPluginEditor(const VSTPluginEditor&) = delete;
  VSTPluginEditor& operator=(const VSTPluginEditor&) = delete;

  // Answers the framework editor's rectangle cut to 16 bits, also before open. The record stays
  // valid as long as the editor and is overwritten by the next call.
  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;
  bool onKeyDown(VstKeyCode& key) override;
  bool onKeyUp(VstKeyCode& key) override;
  bool setKnobMode(int32_t mode) override;
  bool onWheel(float distance) override;

  UPluginEditor* getFrameworkEditor() const { return editor; }

  // Called by the editor when its size changes: the host's window follows when the host can
  // size it, else only the editor's child window is resized.
  virtual void resizeEditor(const URectCoords& rect);

  // The last mode a host set, shared by every editor in the process.
  static int16_t getKnobMode();

  // The VST key record in the framework's form: the character's low byte, and the VST command
  // and control bits (4 and 8) exchanged.
  static UKeyCode translateKey(const VstKeyCode& key);

 private:
  AudioEffectX* plugin;
  UPluginEditor* editor;
  ERect rect{};
};
