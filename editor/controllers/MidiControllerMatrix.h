// The MIDI controller matrix of the options page: one row per controller target (the eight quick
// controls), the target's name and the controller that drives it; a click on the controller
// opens a list of all 128 controllers. What the options controller does with it besides: MIDI
// learn into the selected row, the reset to the default assignments, and controller maps as
// presets. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/widgets/UMatrixDef.h"

class CmStr;
class MidiControllerMap;
class UMatrixView;
class UView;
class VsMidiTargetList;
class VstPresetEntry;

// The short name of controller 0..127 as the matrix shows it (a few end in a blank); null for
// other numbers.
const char* midiControllerName(int32_t controller);

// The cells of the matrix: column 0 the row's target, column 1 its controller.
class MidiControllerMatrixDef : public UMatrixDef {
 public:
  static constexpr int32_t kTargetColumn = 0;
  static constexpr int32_t kControllerColumn = 1;
  // The list of controllers under a cell.
  static constexpr uint32_t kChoiceListStyle = 0x4000012;
  static constexpr int32_t kChoiceListHeight = 100;
  static constexpr const char* kNotAssigned = "Not assigned";

  // The targets are owned; without a map the plug-in's map is shown.
  MidiControllerMatrixDef(MidiControllerMap* map, VsMidiTargetList* targets);
  MidiControllerMatrixDef(const MidiControllerMatrixDef&) = delete;
  MidiControllerMatrixDef& operator=(const MidiControllerMatrixDef&) = delete;
  ~MidiControllerMatrixDef() override;
  // It owns its targets: a copy would delete them twice.
  CmObject* clone() const override { return nullptr; }

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  // Column 1 of a row: the list of controllers at the cell; the pick is assigned to the row's
  // target ("Not assigned" removes it) and the view redrawn.
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;

  int32_t rowCount() const;
  // -1 outside the rows.
  int32_t targetOfRow(int32_t row) const;
  // What a cell shows: the target's name; "-" or "%d. %s" for its controller; empty outside.
  void cellText(int32_t row, int32_t column, CmStr& text) const;
  MidiControllerMap& getMap() const { return *map; }

 private:
  MidiControllerMap* map;
  VsMidiTargetList* targets;
};

// The matrix for a frame: "Target" (frame width)/2 - 15 wide and "Midi CC" (frame width)/2 + 15,
// one row per target of the list, which the view's cell source owns; over the plug-in's map.
UMatrixView* createMidiControllerMatrix(const URectCoords& frame, VsMidiTargetList* targets);

// MIDI learn: the controller goes to the target of the matrix's selected row, unless it is that
// target's controller already. True when the map changed.
bool learnMidiController(UView* matrixView, int32_t controller);

// The default assignments (controllers 16-19 and 80-83 to the quick controls), shown at once.
void resetMidiControllers(MidiControllerMap& map, UView* matrixView);

// The preset target's work on a controller map preset: operation 0 loads the entry's map
// (false when the entry holds none), 1 stores the map into the entry, 2 (before a removal)
// does nothing. The matrix, when there is one, shows a loaded map.
bool midiControllerPresetAction(int32_t operation, VstPresetEntry* entry, MidiControllerMap& map,
                                UView* matrixView);
