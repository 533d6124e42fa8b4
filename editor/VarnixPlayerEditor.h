// VarnixPlayerEditor: the edition of the editor that the plug-in makes: fixed 769 x 460 pages (the
// macro page and the Browser page, switched by "Browse" and "Macro" and the Page commands), the
// player's "global" and "options" controllers, and no context menus.
#pragma once

#include <cstdint>

#include "editor/VarnixEditor.h"

class CmObject;
class UModalDialog;

class VarnixPlayerEditor : public VarnixEditor {
 public:
  CM_CLASS_NAME_OPERATIONS(VarnixPlayerEditor, VarnixEditor)

  static constexpr int32_t kWidth = kPageWidth;
  static constexpr int32_t kHeight = kPageHeight;

  // Also stops the editor from asking for a sample search: "import" / "DontAskForSearch" = 1.
  explicit VarnixPlayerEditor(SamplerInstrument* instrument);
  ~VarnixPlayerEditor() override;

  URectCoords& getRect(URectCoords& rect) override;
  using VarnixEditor::getRect;
  void initialize() override;

  // ---- The main popup menu and the player's own commands ----
  // Items of the plug-in info's web links carry this tag.
  static constexpr int32_t kWebLinkTag = 100;
  void fillGlobalMenu(UMenu& menu);
  bool showGlobalMenu() override;
  bool interpretCommand(const char* category, const char* name) override;
  bool menuItemSelected(CmObject* item) override;
  void update(CmObject* sender, int32_t code) override;
  void loadBank();
  // The player's own command handlers (its rows of the command tables): "Load Program" loads
  // samples replacing the program's, "Load Bank", "Learn" toggles MIDI learn.
  void onLoadReplacing(CommandCall& call);
  void onLoadBank(CommandCall& call);
  void onLearn(CommandCall& call);

  // The player's variants of the two controllers that initialize adds after the others.
  VsEditorController* createGlobalController();
  VsEditorController* createOptionsController();

  // The process-wide switch of the sample search after a load: off from the first player's
  // construction until a program load turns it on again.
  static bool isAskingForSearch();
  static void setAskingForSearch(bool on);

  // "Options...": the options dialog opens beside the page and the call returns, so a host that
  // idles the editor goes on doing so (the editor's idles serve the dialog); while it is open a
  // second "Options..." brings it to the front. Null when none is open.
  void showOptionsDialog();
  UModalDialog* getOptionsDialog() const { return optionsDialog; }
  // The player's pages: the macro page and the Browser page; the Page commands for the others
  // leave the page as it is.
  void setPage(int32_t page) override;
  // The editor's window goes: the options dialog closes first.
  void closeEditor() override;

 private:
  void dropOptionsDialog();

  CmObject* archiveInfo = nullptr;
  UModalDialog* optionsDialog = nullptr;  // one reference, while it is open or until the next show
};
