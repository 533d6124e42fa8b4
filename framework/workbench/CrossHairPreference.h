// The "Cross Hair Cursor" preference: its page (the skin template "CrossHairCursorPreference")
// binds "enabled", "maskWidth", "maskColor", "lineColor" and "lineStyle" to the cross-hair
// cursor's process-wide settings; the command ("Preferences", "Tools - Use Cross Hair Cursor")
// switches it. The settings live in the group "UCrossHairCursor". User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/workbench/GPreference.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"

class UColorValue;

// 1..3 shown as the band's width in pixels: 1, 3, 5.
class MaskWidthValue : public UIntValue {
 public:
  MaskWidthValue() : UIntValue(1, 3) {}
  MaskWidthValue(const MaskWidthValue& other) = default;
  void toString(CmStr& text) const override;
  void editText(const char* text) override;
};

class CrossHairPreference : public GPreference, public FControllerInterface {
 public:
  static constexpr const char* kCommandCategory = "Preferences";
  static constexpr const char* kCommandName = "Tools - Use Cross Hair Cursor";
  static constexpr const char* kTemplateName = "CrossHairCursorPreference";

  CrossHairPreference();
  CrossHairPreference(const CrossHairPreference& other);
  CrossHairPreference& operator=(const CrossHairPreference&) = delete;
  ~CrossHairPreference() override;

  // --- The preference --------------------------------------------------------------------------
  void resetToDefault() override;
  void apply() override;
  // Null when the skin has no template of the page.
  UView* createView(const URectCoords& frame) override;
  using FControllerInterface::createView;
  // The settings group.
  void store() override;
  void load() override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  int32_t handleMessage(FMessage& message) override;

  // --- The page's controller -------------------------------------------------------------------
  void retain() override { addRef(); }
  uint32_t release() override { return GPreference::release(); }
  CmObject* getObject() override { return this; }
  // Made on first request.
  UValue* findValue(const char* name) override;
  // Each existing value from the settings.
  void valuesFromSettings();

 private:
  UIntValue* enabled = nullptr;     // one reference each
  MaskWidthValue* maskWidth = nullptr;
  UColorValue* maskColor = nullptr;
  UColorValue* lineColor = nullptr;
  UIntValue* lineStyle = nullptr;
};

// Registers the command and adds the preference to the preference manager under the folder
// path (null-terminated); false without a manager.
bool registerCrossHairPreference(const char* const* folderPath);
