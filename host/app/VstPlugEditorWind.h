// VstPlugEditorWind: the host's main window, a document window holding one native child of the
// class "VSTPluginWindow" into which the plug-in opens its own editor (its X window id is what
// effEditOpen receives, as in any Linux VST host). The window idles the editor, hands it keys
// and wheel turns, and ends the program when it closes. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/windows/UDocWindow.h"

class VstPlug;

class VstPlugEditorWind : public UDocWindow {
 public:
  CM_CLASS_NAME_OPERATIONS(VstPlugEditorWind, UDocWindow)
  CmObject* clone() const override { return nullptr; }  // one per plug-in
  // Registered under its own name (made by name it shows no plug-in); its record's parent is the
  // root class.
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }

  static constexpr const char* kChildClass = "VSTPluginWindow";
  static constexpr uint32_t kStyle = 218;
  // The vendor-specific call a wheel turn becomes: index 'qkRB', value 'Whee'.
  static constexpr int32_t kVendorIndex = 0x716B5242;
  static constexpr intptr_t kWheelValue = 0x57686565;
  // VST modifier bits of effEditKeyDown.
  enum VstModifier : int32_t { kVstShift = 1, kVstAlt = 2, kVstMeta = 4, kVstCtrl = 8 };

  VstPlugEditorWind(const URectCoords& frame, VstPlug* plug, const char* name);
  ~VstPlugEditorWind() override;

  // The child window class, registered by the first editor of a window layer and unregistered
  // at shut-down.
  static bool registerChildClass();
  static void unregisterChildClass();

  // Opens the plug-in's editor in a new window, or brings the one it has to the front. False
  // when the plug-in gives no editor rectangle.
  static bool openEditor(VstPlug& plug);
  // The plug-in is going: its editor closes and its window with it.
  static void closeEditor(VstPlug& plug);
  // In slave mode a close first minimizes: the mixer still uses the host.
  static void setSlaveMode(bool on);

  int32_t handleMessage(FMessage& message) override;
  bool keyDown(const UKeyCode& key) override;
  void idle(uint32_t ticks) override;
  bool canClose() override;
  void close() override;

  VstPlug* getPlug() const { return plug; }
  // The VST modifier bits of a framework key.
  static int32_t vstModifiers(const UKeyCode& key);

 private:
  VstPlug* plug = nullptr;  // not owned
};
