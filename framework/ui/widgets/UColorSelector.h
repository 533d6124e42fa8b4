// UColorSelector: a colour that a user edits in the framework's colour dialog or in the window
// layer's colour dialog; its dependents hear of every change (change code 1), also of "Apply"
// while the dialog is still open. UColorSelectorDialog: the framework's colour dialog, with the
// standard colours, a "Value" row and red, green and blue rows of value boxes and sliders, a
// preview and a colour text field. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/UModalDialog.h"

class UColorCell;
class UColorValue;
class UIntValue;
class UValue;
class UValueBox;
namespace plat::ui {
struct ColorDialogRequest;
struct ColorDialogResult;
}  // namespace plat::ui

class UColorSelector : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(UColorSelector, CmObject)

  static constexpr int32_t kCustomColorCount = 16;
  // Where the dialogs of the window layer's colour dialog open, in the settings.
  static constexpr const char* kSettingsGroup = "UColorSelector";
  static constexpr const char* kLocationKey = "Window Location";
  static constexpr int32_t kDefaultLocation = 300;

  explicit UColorSelector(bool useNativeDialog = false);
  UColorSelector(const UColor& color, bool useNativeDialog);
  UColorSelector(const UColorSelector& other) = default;

  void setColor(const UColor& color);
  const UColor& getColor() const { return color; }

  // The native dialog or the framework's; true when a colour was chosen.
  bool run();
  // The framework's dialog: true only when OK or Apply set the colour.
  bool runDialog();
  // The window layer's colour dialog, with the process-wide custom colours.
  bool runNativeDialog();

  // The custom colours the native dialog keeps between calls (colour references).
  static std::array<uint32_t, kCustomColorCount>& customColors();
  // What the window layer's colour dialog shows on a display: the framework's dialog at the
  // stored location, which is stored again when it closes.
  static plat::ui::ColorDialogResult runColorDialogProvider(const plat::ui::ColorDialogRequest& request);
  // At start-up: an empty settings group gets the first location.
  static void prepareSettings();
  // The stored location (300, 300 when none), moved inside the monitors.
  static UPointCoords dialogLocation();

 private:
  friend class UColorSelectorDialog;
  void noteApplied() { applied = true; }

  UColor color;
  int32_t useNativeDialog = 0;
  bool applied = false;
};

class UColorSelectorDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(UColorSelectorDialog, UModalDialog)

 public:
  enum Tag : int32_t {
    kOkTag = 0,
    kApplyTag = 1,
    kCancelTag = 2,
    kStandardTag = 3,
    kValueSliderTag = 4,
    kValueBoxTag = 5,
    kChannelTag = 6,
    kTextTag = 7,
  };
  static constexpr uint32_t kDialogStyle = 0xD2;
  static constexpr int32_t kWidth = 400, kHeight = 310;

  // The selector is not counted; null edits nothing.
  UColorSelectorDialog(const URectCoords& frame, UColorSelector* selector);
  ~UColorSelectorDialog() override;
  UColorSelectorDialog(const UColorSelectorDialog&) = delete;
  UColorSelectorDialog& operator=(const UColorSelectorDialog&) = delete;
  // It points at its selector and runs once: a copy would have nothing to edit.
  CmObject* clone() const override { return nullptr; }

  void update(CmObject* changedObject, int32_t code) override;

  // The colour the rows show now.
  UColor shownColor() const;
  const UColor& getBaseColor() const { return baseColor; }
  UIntValue* getStandardValue() const { return standard; }
  UIntValue* getLevelValue() const { return level; }
  UIntValue* getLevelSliderValue() const { return levelSlider; }
  UIntValue* getChannelValue(int32_t channel) const { return channels[channel]; }
  UColorValue* getColorValue() const { return colorValue; }
  UColorCell* getPreview() const { return preview; }
  // Opens at the screen point in place of the screen's centre.
  void placeAt(const UPointCoords& where);

 private:
  void build();
  // The rows, the preview and the base colour as when the colour is picked.
  void showColor(const UColor& color);
  void showPreview(const UColor& color);

  UColorSelector* selector;
  UColor baseColor;
  UIntValue* standard = nullptr;     // one reference each
  UIntValue* level = nullptr;
  UIntValue* levelSlider = nullptr;
  std::array<UIntValue*, 3> channels{};
  UColorValue* colorValue = nullptr;
  UValueBox* levelBox = nullptr;     // controls: the dialog's views hold them
  UColorCell* preview = nullptr;
};
