// The editor's small dialogs and floating panels over skin templates: the import options
// ("simpleImportDialog"), the key mapping of imported samples ("mappingDialog") and the about box
// ("about", else the skin's "bmAbout" with the version line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/views/values/FValueTable.h"

class SamplerInstrument;
class ProgramNode;
class UBaseView;
class UModalDialog;
class UScrollDisplay;
class UView;
class UWindow;

// Runs the skin's template modally with the controller under the window title, in a dialog of the
// window style; false when the skin has none.
bool runSkinDialog(const char* templateName, const char* title, FControllerInterface* controller,
                   uint32_t style = 0);
// The template's view built with the controller in a modal dialog of its size, centred, whose
// window messages go to `owner` (when given), one reference for the caller; null when the skin has
// no such template. A dialog that closes on a click its views leave is the about box's.
UModalDialog* makeTemplateDialog(const char* templateName, const char* title, FControllerInterface* controller,
                                 FController* owner, bool closesOnClick = false, uint32_t style = 0);
// Runs it as every modal dialog runs: through the alert presenter when one is installed.
void runModalDialog(UModalDialog& dialog);
// Opens the skin's template with the controller in a dialog under the window title beside the
// editor and returns at once with one reference for the caller, who closes and releases it; null
// when the skin has none.
UModalDialog* openSkinDialog(const char* templateName, const char* title, FControllerInterface* controller);
// Opens the skin's template with the controller in a floating panel (the framework's panel
// window, which the plug-in's panel key hook serves, so key commands work while it has the keys)
// under the window title, on the screen beside `beside` (to its right, else to its left, else
// centred), and returns at once with one reference to the panel's root view for the caller; null
// when the skin has none.
UBaseView* openSkinPanel(const char* templateName, const char* title, FControllerInterface* controller,
                         const UWindow* beside);
// The panel's window, while it is on the screen; else null.
UWindow* shownPanelWindow(const UBaseView* panel);
// Closes the panel's window when it is open and lets the caller's reference go.
void closeSkinPanel(UBaseView*& panel);

// A dialog controller whose values the template binds by name; "ok" (tag 0) and "cancel" (tag 1)
// close it.
class EditorDialogController : public FController {
 public:
  enum : int32_t { kOk = 0, kCancel = 1 };
  // The title is the template's name unless one is given (not copied).
  explicit EditorDialogController(const char* templateName, const char* title = nullptr)
      : templateName(templateName), title(title ? title : templateName) {}

  // Builds the template and runs it modally; true when "ok" closed it. False at once when the
  // skin has no such template.
  bool run();
  // For a dialog whose preset answer stands when the skin has no template for it: true when "ok"
  // closed it or there was no template to show; false when cancelled or closed otherwise.
  bool runOrPreset();
  bool wasCancelled() const { return cancelled; }
  UValue* findValue(const char* name) override { return values.findValue(name); }
  void update(CmObject* sender, int32_t code) override;
  FValueTable& getValues() { return values; }

 protected:
  // A change of one of the dialog's own values (not "ok" or "cancel").
  virtual void valueChanged(int32_t tag) { (void)tag; }
  // The template's views are made and the dialog is about to run.
  virtual void dialogBuilt(UView& content) { (void)content; }

  FValueTable values;
  const char* templateName;
  const char* title;
  UModalDialog* dialog = nullptr;
  // A click that the dialog's views leave closes it.
  bool closesOnClick = false;
  bool cancelled = false;
  bool accepted = false;
};

class VstImportDialog : public EditorDialogController {
 public:
  enum Tag : int32_t {
    kTarget = 2, kMerge = 3, kInsertAtTarget = 4, kUseEmpty = 5, kCreateFolders = 6, kCreateDirectories = 7,
    kShareSamples = 8, kCreateFxp = 9,
  };
  static constexpr const char* kSettingsGroup = "VstImportDialog";

  VstImportDialog(SamplerInstrument* instrument, const char* templateName);
  // The switches go back to the settings unless "cancel" closed the dialog.
  ~VstImportDialog() override;
  const char* getClassName() const override { return "UDialogController"; }

  // 1 merge, 2 insert at the target, 3 use empty programs, 0 none of them.
  int32_t importMode();
  void setTarget(ProgramNode* node);
  void setTargetSlot(int32_t slot);
  int32_t getTargetSlot();
  void setUseEmpty();
  void setInsertAtTarget();

 protected:
  void valueChanged(int32_t tag) override;

 private:
  SamplerInstrument* instrument;
  bool switching = false;
};

class MappingDialog : public EditorDialogController {
 public:
  enum Tag : int32_t {
    kNoteStart = 2, kOctaveStart = 3, kNoteEnd = 4, kOctaveEnd = 5, kUseRootKey = 6, kFirstMode = 7, kLastMode = 13,
  };
  enum Mode : int32_t { kChromatic = 0, kNoteName, kNoteNumber, kWhiteKeys, kBlackKeys, kStack, kVelocity };

  // lowKey < 0: 36.
  MappingDialog(int32_t lowKey, int32_t highKey, int32_t mode, bool useRootKey);
  const char* getClassName() const override { return "UDialogController"; }

  int32_t mappingMode();
  bool useRootKey();
  int32_t lowKey();
  int32_t highKey();

 protected:
  void valueChanged(int32_t tag) override;

 private:
  void showRange(int32_t low, int32_t high);
  int32_t activeMode = 0;
  bool switching = false;
};

// The about box: "version", "thanks" and "scroll" for the skin's "about" template; without it the
// skin's "bmAbout" picture with the version line across its bottom. The template shows "thanks"
// in a ticker, which scrolls (on the window layer's timer) while "scroll" is 1.
class VarnixAboutDialog : public EditorDialogController {
 public:
  enum Tag : int32_t { kVersion = 2, kThanks = 3, kScroll = 4 };

  VarnixAboutDialog(const std::string& version, const std::string& additional);
  // Runs it; the texts of the line shown without a template (for the callers that check them).
  void show();
  const std::string& getVersion() const { return version; }

 protected:
  void dialogBuilt(UView& content) override;
  void valueChanged(int32_t tag) override;

 private:
  void followScroll();

  std::string version;
  // The template's tickers of "thanks" while the dialog runs (its views).
  std::vector<UScrollDisplay*> tickers;
};
