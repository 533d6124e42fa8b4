// ParamEditController: the controller of one quick control's edit dialog ("quickParamEditDialog")
// while it is open: the sub-program the control is limited to, its absolute or relative mode,
// its knob/switch type (the quick controls editor's value), its response curve in the crossfade
// editor and the curve presets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/EditorListeners.h"
#include "editor/controllers/VsEditorController.h"
#include "support/VstPresetListController.h"

class CPresetController;
class ProgramNode;
class UMenu;
class VsUserParamSet;
class XFadeEditorView;
class XFadeEnvelope;

class ParamEditController : public VsEditorController, public IVstPresetListener, public XFadeEditorListener {
 public:
  CM_CLASS_NAME_OPERATIONS(ParamEditController, VsEditorController)
  CmObject* clone() const override { return nullptr; }  // one dialog's, never copied

  enum Tag : int32_t { kPatchUrl = 100, kPatchSelect = 101, kParamMode = 102, kCloseDialog = 103 };
  // The preset store's category of response curves.
  static constexpr int32_t kPresetCategory = 7;
  // "All" of the program at position n of the path list has the id kFirstPath + n.
  static constexpr int32_t kFirstPath = 1000;

  // The set and the top program belong to the instrument and outlive the dialog.
  ParamEditController(VarnixEditor* editor, VsUserParamSet* set, int32_t index, ProgramNode* top);
  ParamEditController(const ParamEditController&) = delete;
  ParamEditController& operator=(const ParamEditController&) = delete;
  ~ParamEditController() override;

  // Offered as "paramType"; not owned (the quick controls editor's value of this control).
  void setParamType(UValue* value) { paramType = value; }
  int32_t getIndex() const { return index; }
  XFadeEnvelope* getCurve() const;
  XFadeEditorView* getCurveView() const { return curveView; }
  CPresetController* getPresets() const { return presets; }
  // The paths of the programs offered, top program first, in the menu's order ("" for the top).
  const std::vector<std::string>& getPaths() const { return paths; }
  UMenu* getPatchMenu() const { return patchMenu; }

  UValue* findValue(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  // "XFadeEditor": the crossfade editor over the control's curve, its ends fixed.
  UView* createView(CmObject* node, void* extra) override;
  void update(CmObject* sender, int32_t code) override;
  bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) override;
  void valueChanged(XFadeEditorView* view) override;

 private:
  void addPrograms(UMenu& menu, ProgramNode* node, const std::string& path);
  void refreshPatch();
  void choosePatch(int32_t id);

  VsUserParamSet* set;
  int32_t index;
  ProgramNode* top;
  UValue* paramType = nullptr;
  CPresetController* presets = nullptr;  // owned
  UMenu* patchMenu = nullptr;            // one reference; the menu value holds another
  XFadeEditorView* curveView = nullptr;  // the dialog's; this controller is one of its dependents
  std::vector<ProgramNode*> programs;
  std::vector<std::string> paths;
};
