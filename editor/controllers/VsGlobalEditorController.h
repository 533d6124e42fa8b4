// VsGlobalEditorController: the program table of the 16 channels (one row per engine part: its
// program, MIDI channel, solo, volume, pan, output, key or velocity range, transpose and velocity
// curve) with the page-wide switches and resets, built from row templates whose value names hold
// a "%d" for the row's channel.
//
// Sections: values, rows, menus and the program tip (VsGlobalEditorController.cpp); what a
// changed value or change code does (VsGlobalEditorControllerUpdate.cpp).
#pragma once

#include <cstdint>

#include "editor/controllers/VsEditorController.h"

class FMessage;
class UMenu;
class UValue;
class UView;

class VsGlobalEditorController : public VsEditorController {
 public:
  CM_CLASS_NAME_OPERATIONS(VsGlobalEditorController, VsEditorController)
  CmObject* clone() const override { return new VsGlobalEditorController(*this); }

  static constexpr int32_t kRows = 16;
  static constexpr int32_t kPrograms = 128;

  // Tags; a row's value is its first tag + the channel index 0..15.
  enum Tag : int32_t {
    kClearAll = 0,
    kClearSelect = 1,
    kRangeMode = 2,
    kResetProgram = 3,
    kResetMidiChannel = 4,
    kVolumeMode = 5,
    kResetPan = 6,
    kResetTranspose = 7,
    kResetCurve = 8,
    kPatchSelect = 100,
    kMidiChannel = 116,
    kPatchName = 132,
    kPatchMenu = 148,
    kOutput = 164,
    kChannelVolume = 180,
    kChannelPan = 196,
    kChannelLoRange = 212,
    kChannelHiRange = 228,
    kChannelTranspose = 244,
    kPatchSolo = 260,
    kVeloCurve = 276,
  };

  // Registers itself as a dependent of the editor, so it hears the editor's change codes.
  explicit VsGlobalEditorController(VarnixEditor* editor = nullptr);
  // Shares the program menu with the original, holding its own reference.
  VsGlobalEditorController(const VsGlobalEditorController& other);
  ~VsGlobalEditorController() override;

  // "%d" stands for the row being built; "editor:" names a value of the editor's own.
  UValue* findValue(const char* name) override;
  // "programsView" (16 rows of "global:programRow") and "macroProgramsView" (8 rows, each
  // holding two "global:macroProgramRow" side by side: channels r and r + 8).
  UView* createView(CmObject* node, void* extra) override;
  void update(CmObject* changedObject, int32_t code) override;

  UMenu* getProgramMenu() const { return programMenu; }
  int32_t getRowIndex() const { return rowIndex; }

  // Reads the instrument and the engine into the row's values without acting on them.
  void syncRow(int32_t channel);
  void syncAllRows();
  void rebuildProgramMenu();
  void refreshProgramTip();

 protected:
  UValue* rowValue(int32_t firstTag, int32_t channel) { return findValueByTag(firstTag + channel); }
  // The tag's handling on a changed value; false for a tag this class does not know.
  bool valueChanged(UValue& value);

 private:
  void addRowValues(int32_t channel);
  void buildRows(UView& list, const char* templateName, bool pairs);
  void changeRange(int32_t channel, bool high, UValue& value);
  void changeSolo(int32_t part, bool on);
  void pageSwitch(int32_t tag, UValue& value);
  void setRangeDisplayMode(int32_t mode);
  static int32_t modifierKeys();

  int32_t rowIndex = 0;
  UMenu* programMenu = nullptr;    // owned; the PatchMenu values hold it too
  UMenu* outputMenu = nullptr;     // owned; shared by the Output values
  UMenu* curveMenu = nullptr;      // owned; shared by the VeloCurve values
};

// The player's program table: per row also a program-load button that opens the content popup
// and two category menus. Its class and copies are those of the table it extends.
class VsPlayerGlobalController : public VsGlobalEditorController {
 public:
  enum PlayerTag : int32_t {
    kLoadPatch = 1000,
    kProgCategory = 1016,
    kProgSubCategory = 1032,
  };

  explicit VsPlayerGlobalController(VarnixEditor* editor);
  ~VsPlayerGlobalController() override;

  void update(CmObject* changedObject, int32_t code) override;
  // "Switch Mouse Down" from a row's "LoadPatch" switch.
  int32_t handleMessage(FMessage& message) override;
  // What the row's channel does with a node picked in the content popup: a command runs, a
  // content file loads its whole bank (after asking), any other node loads its file.
  void loadChosen(int32_t row, CmObject* node);

 private:
  void fillSubCategories(int32_t row);

  UMenu* categoryMenus[kRows] = {};     // owned, one per row
  UMenu* subCategoryMenus[kRows] = {};  // owned, one per row
};
