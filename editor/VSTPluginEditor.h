// VSTPluginEditor: the bridge between the host's editor calls (the AEffEditor side), the framework
// editor window (the UPluginEditor side) and the instrument, which reaches the editor through
// its InstrumentEditorInterface. Everything here has empty defaults; VarnixEditor fills them.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/EditorListeners.h"
#include "framework/ui/graphics/URect.h"
#include "framework/desk/plugin/UPluginEditor.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/FValueTable.h"
#include "plugin/AEffEditor.h"
#include "plugin/InstrumentEditorInterface.h"

class AudioEffectX;
class KeyboardView;

class VSTPluginEditor : public AEffEditor,
                        public UPluginEditor,
                        public InstrumentEditorInterface,
                        public FControllerInterface,
                        public KeyboardListener {
 public:
  CM_CLASS_NAME_OPERATIONS(VSTPluginEditor, UPluginEditor)

  // The plug-in is borrowed; it owns this editor once attached with setEditor. Asks the host
  // whether it runs the instrument as a sound device ("QuillmarkRewireSlaveMode"): any reply but
  // 0 gives mode 3.
  explicit VSTPluginEditor(AudioEffectX* plugin);
  ~VSTPluginEditor() override;
  VSTPluginEditor(const VSTPluginEditor&) = delete;
  VSTPluginEditor& operator=(const VSTPluginEditor&) = delete;

  // ---- AEffEditor (the UPluginEditor operations of the same name are the same functions) ----
  using UPluginEditor::getRect;
  // The framework editor's rectangle cut to 16 bits, also before open. The record stays valid as
  // long as the editor and is overwritten by the next call.
  bool getRect(ERect** rect) override;
  // False while a window is open (nothing changes); else keeps the parent and opens the window.
  bool open(void* parentWindow) override;
  // Nothing without a window.
  void close() override;
  void idle() override;
  bool onKeyDown(VstKeyCode& key) override;
  bool onKeyUp(VstKeyCode& key) override;
  bool setKnobMode(int32_t mode) override;
  bool onWheel(float distance) override;
  using UPluginEditor::onKeyDown;
  using UPluginEditor::onKeyUp;

  // The window's own opening and closing, behind open and close.
  virtual bool openEditor(void* parentWindow);
  virtual void closeEditor();

  // Called by the editor when its size changes: the host's window follows when the host can
  // size it, else only the editor's child window is resized.
  virtual void resizeEditor(const URectCoords& rect);

  // The last mode a host set, shared by every editor in the process.
  static int16_t getKnobMode();
  // The VST key record in the framework's form: the character's low byte, and the VST command
  // and control bits (4 and 8) exchanged.
  static UKeyCode translateKey(const VstKeyCode& key);

  // ---- InstrumentEditorInterface: the answers that hold on any thread ----
  void setMode(int32_t newMode) override { mode.store(newMode, std::memory_order_relaxed); }
  int32_t getMode() override { return mode.load(std::memory_order_relaxed); }

  // ---- FControllerInterface: the counted object is the editor ----
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  // The CmObject face and the controller face share one message handler.
  int32_t handleMessage(FMessage& message) override { return UPluginEditor::handleMessage(message); }
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }

 protected:
  AudioEffectX* plugin;
  ERect editorRect{};
  KeyboardView* keyboardView = nullptr;
  std::atomic<int32_t> mode{0};
};
