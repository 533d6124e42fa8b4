// The preset items of a zone's setups: VsZizoruzerPreset, the trigger conditions with their
// play-if logic ("Zizoruzer"), and VsModulationPreset, the modulation rows with their controller
// assignments, curves and crossfade envelopes ("Modulation"). They carry the numbers as the zone
// holds them; rows, conditions and curves are addressed by position and by "idx" as stored files
// have them. The creators of the store's categories for them and for the quick-control sets and
// curves are the editor's (installEditorPresetItems).
#pragma once

#include <cstdint>
#include <memory>

#include "support/VstPresetItem.h"

class XFadeEnvelope;

class VsZizoruzerPreset : public VstPresetItem {
 public:
  static constexpr const char* kClassName = "VsZizoruzerPreset";
  static constexpr int32_t kConditions = 3;
  static constexpr int32_t kPlayIfs = 4;
  static constexpr int32_t kBools = 3;

  struct Condition {
    int32_t cond = 0;
    int32_t min = 0;
    int32_t max = 127;
  };

  const char* tagName() const override { return kClassName; }
  // "Condition" sets the condition of its position (0..2; others are ignored); "PlayIf", "Bool"
  // and "Logic" set their fields wherever they stand. False for other names.
  bool readElement(const VstXmlElement& element) override;
  bool writeElements(VstXmlElementWriter& writer) const override;

  Condition conditions[kConditions];
  int32_t playIf[kPlayIfs] = {1, 0, 0, 0};
  int32_t bools[kBools] = {0, 0, 0};
  int32_t logic = 0;
};

class VsModulationPreset : public VstPresetItem {
 public:
  static constexpr const char* kClassName = "VsModulationPreset";
  static constexpr int32_t kRows = 12;
  static constexpr int32_t kControllers = 4;
  static constexpr int32_t kRowCurves = 8;
  static constexpr int32_t kEnvelopes = 13;

  struct Row {
    int32_t src = 0;
    float srcVal = 0.0f;
    int32_t mod = 0;
    float modVal = 0.0f;
    int32_t dst = 0;
    float rangeLo = 0.0f;
    float rangeHi = 1.0f;
  };
  struct Curve {
    float range = 1.0f;
    float offset = 0.5f;
    int32_t func = 0;
  };

  VsModulationPreset();
  // The envelopes are copied point by point.
  VsModulationPreset(const VsModulationPreset& other);
  VsModulationPreset& operator=(const VsModulationPreset& other);
  ~VsModulationPreset() override;

  const char* tagName() const override { return kClassName; }
  // "Entry" sets the row of its position (below 12; others are ignored); "Controller" c0..c3;
  // "ControllerROF" and "ROF" the curve of their "idx" (limited to 0..3 and 0..7); "XFade" the
  // envelope of its "idx" (limited to 0..12), made with four points when absent. False for other
  // names.
  bool readElement(const VstXmlElement& element) override;
  // The envelopes that exist, and only those, as "XFade" elements.
  bool writeElements(VstXmlElementWriter& writer) const override;

  // Envelope i (0..12) or null when absent; `create` makes a four-point one.
  XFadeEnvelope* envelope(int32_t index, bool create);
  const XFadeEnvelope* envelope(int32_t index) const;

  Row rows[kRows];
  int32_t controllers[kControllers] = {0, 0, 0, 0};
  Curve controllerCurves[kControllers];
  Curve rowCurves[kRowCurves];

 private:
  std::unique_ptr<XFadeEnvelope> envelopes[kEnvelopes];
};

// The creators of the store's categories 1 "Modulation", 3 "Zizoruzer", 6 "QuickControls" (a
// VsUserParamSet) and 7 "QuickControlCurves" (a two-point XFadeEnvelope): a new item for its
// element name, null for any other name.
VstPresetItem* createModulationPresetItem(const char* elementName);
VstPresetItem* createZizoruzerPresetItem(const char* elementName);
VstPresetItem* createQuickControlsPresetItem(const char* elementName);
VstPresetItem* createQuickControlCurvePresetItem(const char* elementName);
// Hands the four creators to the plug-in's category registration; the editor's library does so
// when it is loaded.
void installEditorPresetItems();
