// The player edition's main popup menu and its own commands ("Player"), ahead of the router.
#include "editor/VarnixPlayerEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/EditorDialogs.h"
#include "engine/model/ProgramNode.h"
#include "framework/app/UMenu.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "plugin/VSTPluginInfo.h"
#include "plugin/WebLink.h"
#include "support/VstNoteHelpers.h"
#include "support/VstSystemHelpers.h"

// Builds and shows the player's popup menu and carries out what the player edition adds to the
// base editor. Command items name a category and a command; interpretCommand sends the "Player"
// ones to runCommand and passes the others to VarnixEditor. Web links from the plug-in info are
// plain items marked with kWebLinkTag, which menuItemSelected picks out before the base class sees
// them. In the same way update handles the tags of the player's page, dialog and about values and
// hands other changes down.
void VarnixPlayerEditor::fillGlobalMenu(UMenu& menu) {
  auto command = [&](UMenu& into, const char* category, const char* name, const char* title) {
    return addCommandItem(&into, category, name, title, -1);
  };
  command(menu, "Global", "Clear All", "Clear All...");
  command(menu, "Global", "Clear Current Program", "Clear Current Program...");
  menu.addSeparator();
  command(menu, "Player", "Load Bank", "Load Bank...");
  command(menu, "Global", "Save Bank", "Save Bank...");
  command(menu, "Global", "Save as Default Bank", "Save as Default Bank");
  menu.addSeparator();
  char importTitle[160];
  if (importKey >= 0) {
    char note[16] = {};
    formatNoteName(importKey, note);
    // The translated text is itself the format, so each translation must keep exactly one %s for
    // the note. A title longer than 159 bytes is cut.
    std::snprintf(importTitle, sizeof importTitle, editor_texts::tr("Load Program/Sample(s) (%s)(Merge)..."), note);
  } else {
    std::snprintf(importTitle, sizeof importTitle, "%s", editor_texts::tr("Load Program/Sample(s) (Merge)..."));
  }
  command(menu, "Program", "Import Sample", importTitle);
  command(menu, "Player", "Load Program", "Load Sample(s) (Replace)...");
  command(menu, "Program", "Save Folder", "Save Program...");
  menu.addSeparator();
  UMenuItem* reload = command(menu, "Program", "Reload Samples (from RAMSave)", "Reload Samples (from RAMSave)");
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  // Without an instrument or a current program the item is disabled. The state is taken once,
  // while the menu is being built.
  reload->setEnabled(program && program->countZonesInState(true, false) > 0);
  reload->setFlag(UMenuItem::kStateFixed, true);
  menu.addSeparator();
  command(menu, "Global", "Upgrade", "Upgrade to Varnix");
  UMenu* web = menu.addSubMenu(editor_texts::tr("Quillmark on the Web"));
  command(*web, "Global", "HomePage Quillmark", "Quillmark Home Page");
  // The product's own name is not translated.
  UMenuItem* website = command(*web, "Player", "Website", nullptr);
  website->setTitle("VarnixPlayer Website");
  command(*web, "Global", "HomePage Product", "Varnix Website");
  command(*web, "Global", "Product Update", "Product Updates");
  command(*web, "Global", "Users Forum", "Users Forum");
  const VSTPluginInfo& info = pluginInfo();
  // The submenu is created only when there are links, so an empty one never appears. Entries that
  // are not WebLink objects are skipped.
  if (info.links.count() > 0) {
    UMenu* links = menu.addSubMenu(info.menuTitle.text());
    for (int32_t i = 0; i < info.links.count(); ++i)
      if (auto* link = dynamic_cast<WebLink*>(info.links.at(i))) links->addItem(link->getTitle(), kWebLinkTag, this);
  }
  menu.addSeparator();
  command(menu, "Global", "Help", "Help...");
  command(menu, "Global", "History", "Version History...");
  menu.addSeparator();
  command(menu, "Global", "HomePage IMSTA", "IMSTA");
  menu.addSeparator();
  command(menu, "Player", "About Content", "About Content...");
  std::string about = std::string(editor_texts::tr("About ")) + "VarnixPlayer" + "...";
  command(menu, "Global", "About", nullptr)->setTitle(about.c_str());
}

// The menu is built anew for each call, so the note in the import title and the enabled states
// match the present moment. Without a controller it opens at 0, 0.
bool VarnixPlayerEditor::showGlobalMenu() {
  CmRef<UMenu> menu(new UMenu(UMenu::kPopupMenu));
  fillGlobalMenu(*menu);
  UPointCoords where{0, 0};
  if (UController* controller = UController::instance) where = controller->getMousePosition();
  // menuOpen is true just while popup runs, so it must be cleared directly after that call.
  menuOpen = true;
  menu->popup(where.x, where.y);
  menuOpen = false;
  return true;
}

bool VarnixPlayerEditor::interpretCommand(const char* category, const char* name) {
  if (!editor_texts::same(category, "Player")) return VarnixEditor::interpretCommand(category, name);
  // The player's category is taken whole: a name no row carries out does nothing.
  runCommand(category, name);
  return true;
}

void VarnixPlayerEditor::onLoadReplacing(CommandCall& call) {
  (void)call;
  // The qualified call goes straight to the base router; a "Program" command would end there
  // through the override as well.
  VarnixEditor::interpretCommand("Program", "Import Sample (Clear)");
}

void VarnixPlayerEditor::onLoadBank(CommandCall& call) {
  (void)call;
  loadBank();
}

void VarnixPlayerEditor::onLearn(CommandCall& call) {
  (void)call;
  values.toggleByTag(kTagLearn);
}

void VarnixPlayerEditor::loadBank() {
  FNPath start(FPath::kFolder);
  // When no path is found under "loadProgram" the selector gets null as its start, not the
  // unfilled folder path.
  const bool known = start.loadDefaultPath("loadProgram");
  FFileType type("VarnixPlayer Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr);
  CmRef<UFileSelector> selector(
      new UFileSelector(UFileSelector::kOpen, editor_texts::tr("Load Bank..."), type, known ? &start : nullptr));
  // A result below 1 ends the call with nothing loaded; only after this test is result 0 asked
  // for.
  if (selector->run() < 1) return;
  FPath* chosen = selector->getResult(0);
  char text[FNPath::kMaxPath] = {};
  auto* native = dynamic_cast<FNPath*>(chosen);
  // The cast gives null both for a missing result and for another kind of path, so one test covers
  // the two, and a failed conversion also stops before openFile.
  if (!native || !native->getNativePath(text, sizeof text)) return;
  openFile(text, true, true);
}

bool VarnixPlayerEditor::menuItemSelected(CmObject* item) {
  auto* entry = dynamic_cast<UMenuItem*>(item);
  // Anything that is not a tagged link, a null item included, goes to the base class unchanged.
  if (!entry || entry->getTag() != kWebLinkTag) return VarnixEditor::menuItemSelected(item);
  // The item carries only the link's title, so the title is what identifies the link here.
  openWebLink(entry->getTitle().text());
  return true;
}

void VarnixPlayerEditor::update(CmObject* sender, int32_t code) {
  // The class is checked by name before the static_cast; a null sender or another kind of object
  // leaves value null and tag at -1.
  auto* value = sender && sender->isKindOf("UValue") ? static_cast<UValue*>(sender) : nullptr;
  const int32_t tag = value ? value->getTag() : -1;
  if (tag == kTagShowBrowser || tag == kTagShowMacro) {
    // Only a value that is switched on changes the page; the one going back to 0 is ignored.
    if (value->getValue()) setPage(tag == kTagShowBrowser ? kImportPage : kMacroPage);
    return;
  }
  if (tag == kTagShowOptions || tag == kTagOutputsEdit) {
    if (value->getValue()) {
      if (tag == kTagShowOptions)
        showOptionsDialog();
      else
        runSkinDialog("PlayerOutputsDialog", "Outputs", this);
    }
    // Runs for a change to 0 too, not only after a dialog has closed.
    if (UController* controller = UController::instance) controller->flushPaintMessages();
    return;
  }
  if (tag == kTagAboutContent) {
    if (value->getValue()) {
      interpretCommand("Player", "About Content");
      // Back to 0 once the command has run, so that the next click is a change again. Should this
      // reach update a second time, the test above finds 0 and the command is not repeated.
      value->setValueEx(0, false);
    }
    return;
  }
  VarnixEditor::update(sender, code);
}
