// The framework settings a document application offers as preferences: how knobs and sliders
// follow the mouse, tooltips, the drag delay, the undo depth, automatic saving, the start-up
// action and the usage profile. The application picks them by a bit mask; one link function
// carries every one of them into its live setting, told apart by the value's tag.
#pragma once

#include <cstdint>

#include "framework/ui/views/values/UValueKinds.h"

// The undo depth's value: "oo" at its maximum, which stands for unlimited; text that does not
// start with a digit sets the maximum.
class GMaxUndoValue : public UIntValue {
  CM_DECLARE_CLASS_NAME(GMaxUndoValue, UIntValue)

 public:
  GMaxUndoValue(int32_t min = 1, int32_t max = 100000) : UIntValue(min, max) {}
  GMaxUndoValue(const GMaxUndoValue& other) = default;

  void toString(CmStr& text) const override;
  void editText(const char* text) override;
};

namespace app_prefs {

enum Flag : uint32_t {
  kKnobMode = 0x1,
  kShowTips = 0x2,
  kMaximumUndo = 0x4,
  kAutoSave = 0x8,
  kBackupFiles = 0x10,
  kStartupAction = 0x20,
  kDragDelay = 0x40,
  kSliderMode = 0x80,
  kUsageProfile = 0x100,
  kAll = 0x1FF,
};

enum LinkTag : int32_t {
  kShowTipsTag = 1000,
  kMaximumUndoTag = 1001,
  kAutoSaveTag = 1002,
  kAutoSaveIntervalTag = 1003,
  kBackupFilesTag = 1004,
  kStartupActionTag = 1005,
  kKnobModeTag = 1006,
  kDragDelayTag = 1007,
  kSliderModeTag = 1008,
  kUsageProfileTag = 1010,
  kSendUsageProfileTag = 1012,
};

// The settings value that names the address "Usage Profiling Info" opens; without one it
// shows no row.
constexpr const char* kInfoAddressKey = "Usage Profile Info Address";

}  // namespace app_prefs

// Registers the preferences the flags select; nothing without a preference manager.
void registerApplicationPreferences(uint32_t flags);
// Direction 0 reads the live setting into the value, 1 applies the value.
void linkApplicationPreference(UValue* value, int32_t direction);
