// VarnixPlayerEditor: the player's construction and first set-up.
#include "editor/VarnixPlayerEditor.h"

#include <utility>

#include "editor/EditorContent.h"
#include "editor/commands/EditorDialogs.h"
#include "editor/controllers/VsEditorController.h"
#include "editor/controllers/VsOptionsEditorController.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UWindow.h"
#include "plugin/SamplerInstrument.h"

namespace {
// The process-wide switch the sample search after a load asks (off: it stays silent).
bool askForSearch = true;
}  // namespace

VarnixPlayerEditor::VarnixPlayerEditor(SamplerInstrument* instrument) : VarnixEditor(instrument) {
  // Kept as the player always did, though it overrides an earlier choice of the user.
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt("import", "DontAskForSearch", 1);
  askForSearch = false;
}

VarnixPlayerEditor::~VarnixPlayerEditor() {
  dropOptionsDialog();
  cmRelease(archiveInfo);
}

void VarnixPlayerEditor::showOptionsDialog() {
  if (optionsDialog && optionsDialog->isVisible()) {
    optionsDialog->toFront();
    return;
  }
  // A dialog the user closed goes before the next is built: its views let go of the
  // controllers' views (the effect racks' parameter views), which the new dialog makes again.
  dropOptionsDialog();
  optionsDialog = openSkinDialog("PlayerOptionsDialog", "Options", this);
}

void VarnixPlayerEditor::dropOptionsDialog() {
  UModalDialog* dialog = std::exchange(optionsDialog, nullptr);
  if (!dialog) return;
  if (dialog->isVisible()) dialog->close();
  dialog->release();
}

void VarnixPlayerEditor::setPage(int32_t page) {
  if (page == kMacroPage || page == kImportPage) VarnixEditor::setPage(page);
}

void VarnixPlayerEditor::closeEditor() {
  dropOptionsDialog();
  VarnixEditor::closeEditor();
}

URectCoords& VarnixPlayerEditor::getRect(URectCoords& rect) {
  rect = URectCoords{0, 0, kWidth, kHeight};
  return rect;
}

bool VarnixPlayerEditor::isAskingForSearch() { return askForSearch; }

void VarnixPlayerEditor::setAskingForSearch(bool on) { askForSearch = on; }

void VarnixPlayerEditor::initialize() {
  if (initialized) return;
  initialized = true;
  skinLoaded = loadSkin();
  if (EditorContent* content = EditorContent::get()) {
    archiveInfo = content->retainArchiveInfoCache();
    content->mountContentArchives();
  }
  registerValues();
  if (FDefaultPool* pool = FDefaultPool::instance()) {
    int32_t stored = 0;
    if (!pool->queryInt("Player", "showContentCategories", stored)) {
      int32_t byCategory = 1;
      ISkinLookup* lookup = ISkinLookup::get();
      if (!lookup || !lookup->findVariable("ShowContentByCategory", byCategory)) byCategory = 1;
      pool->setInt("Player", "showContentCategories", byCategory);
    }
  }
  values.addBoolValue(this, kTagShowOptions, "showOptions");
  values.addBoolValue(this, kTagAboutContent, "aboutContent");
  values.addBoolValue(this, kTagOutputsEdit, "outputsEdit");
  values.addBoolValue(this, kTagShowBrowser, "showBrowser");
  values.addBoolValue(this, kTagShowMacro, "showMacro");
  if (VsEditorController* global = createGlobalController()) {
    controllers.addController("global", global);
    global->release();
  }
  if (VsEditorController* options = createOptionsController()) {
    controllers.addController("options", options);
    options->release();
  }
}

VsEditorController* VarnixPlayerEditor::createOptionsController() { return new VsPlayerOptionsController(this); }
