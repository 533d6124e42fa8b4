// The Global commands (clearing, banks, documents, web pages, about boxes) and the Sample
// commands on one zone, with the two dialogs the instrument asks its editor for: the about box
// and the manual.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "editor/EditorContent.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/EditorDialogs.h"
#include "editor/controllers/VsEffectsController.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UListBox.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "plugin/VSTPluginInfo.h"
#include "plugin/WebLink.h"
#include "support/VstSystemHelpers.h"

namespace {

// The web commands open the plug-in info's link of the same title; there is none by default.
constexpr const char* kWebCommands[] = {"Upgrade",       "HomePage Quillmark", "HomePage Product",
                                        "Product Update", "Users Forum",        "HomePage IMSTA"};

// Empties the effect racks' pages of the named controllers (their slots, send levels and outputs).
void resetEffectsControllers(VarnixEditor& editor, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (auto* effects = static_cast<VsEffectsController*>(editor.findNamedController(name, "VsEffectsController")))
      effects->resetValues();
}

}  // namespace

bool VarnixEditor::openWebLink(const char* title) {
  const WebLink* link = title ? pluginInfo().findLink(title) : nullptr;
  return link && *link->getUrl() && openInBrowser(link->getUrl());
}

void VarnixEditor::resetChannel(int32_t part) {
  if (!instrument) return;
  if (SamplerEngine* engine = getEngine()) engine->resetPart(part);
  instrument->setPartVolume(part, 1.0f);
  instrument->setPartPan(part, 0.5f);
  instrument->setPartProgram(part, instrument->getPartProgram(part), true, false);
}

void VarnixEditor::clearCurrentProgram() {
  if (!instrument) return;
  ProgramNode* program = instrument->getCurrentProgram();
  instrument->setCurrentZone(nullptr);
  if (!program) return;
  if (SamplerEngine* engine = getEngine()) engine->clearProgramMaps(program);
  program->clear(true);
  resetEffectsControllers(*this, {"programFx", "insertFx"});
  resetChannel(instrument->getCurrentPart());
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::clearAllPrograms() {
  if (!instrument) return;
  resetEffectsControllers(*this, {"programFx", "insertFx", "sendFx"});
  instrument->setCurrentZone(nullptr);
  instrument->clearProgramsFrom(0);
  for (int32_t part = 0; part < kChannels; ++part) {
    instrument->setPartProgram(part, part, true, false);
    resetChannel(part);
  }
  if (EffectRack* rack = instrument->getMasterRack()) instrument->clearEffectRack(rack);
  instrumentChanged(kPartProgramChanged);
  if (instrument->getCurrentPart() != 0)
    instrument->setCurrentPart(0);
  else
    instrumentChanged(kCurrentPartChanged);
  instrument->bindAllParts();
  instrument->setBankName("VarnixPlayer");
  instrument->updateDisplay();
}

bool VarnixEditor::doGlobalCommand(const char* category, const char* name) {
  if (!editor_texts::same(category, "Global") || !name) return false;
  VsEditorBusyGuard busyGuard(this);
  if (editor_texts::same(name, "Clear All")) {
    if (editor_texts::ask("Are you sure you want to clear all Programs?", "Clear All", "Cancel") == 1) clearAllPrograms();
    return true;
  }
  if (editor_texts::same(name, "Clear Current Program")) {
    if (editor_texts::ask("Are you sure you want to clear the current Program?", "Clear Current", "Cancel") == 1)
      clearCurrentProgram();
    return true;
  }
  if (editor_texts::same(name, "Save Bank")) {
    exportBank(kBankFile, true, true);
    return true;
  }
  if (editor_texts::same(name, "Save All Programs with Samples") || editor_texts::same(name, "Save All Programs without Sample") ||
      editor_texts::same(name, "Save 16 CH Programs with Samples") || editor_texts::same(name, "Save 16 CH Programs without Sample")) {
    exportBank(kBankFolder, std::strncmp(name, "Save All", 8) == 0, std::strstr(name, "with Samples") != nullptr);
    return true;
  }
  if (editor_texts::same(name, "Save as Default Bank")) {
    if (instrument) instrument->saveDefaultBank();
    return true;
  }
  if (editor_texts::same(name, "Search in Directories")) {
    searchSamples(instrument ? instrument->currentZone() : nullptr, true);
    return true;
  }
  if (editor_texts::same(name, "Repair FXP")) {
    repairPrograms();
    return true;
  }
  if (editor_texts::same(name, "Save Content File") || editor_texts::same(name, "Save Content File (16 CH Programs)")) {
    saveContentFile(editor_texts::same(name, "Save Content File (16 CH Programs)"));
    return true;
  }
  if (editor_texts::same(name, "Set Data Folder")) return true;
  if (editor_texts::same(name, "Help")) {
    openManual();
    return true;
  }
  if (editor_texts::same(name, "History")) {
    openDocumentation("what_is_new_VarnixPlayer.pdf", nullptr);
    return true;
  }
  if (editor_texts::same(name, "About")) {
    showAbout();
    return true;
  }
  if (editor_texts::same(name, "About Content")) {
    showContentInformation();
    return true;
  }
  for (const char* web : kWebCommands) {
    if (!editor_texts::same(name, web)) continue;
    openWebLink(name);
    return true;
  }
  return false;
}

void VarnixEditor::openManual() { openDocumentation("VarnixPlayer_Manual.pdf", nullptr); }

namespace {

// The mounted content files, one row each, in a modal list dialog with its OK button.
void showContentList(EditorContent& content, int32_t files) {
  constexpr int32_t kWidth = 420, kHeight = 240;
  auto* rows = new UStringListValue;
  for (int32_t i = 0; i < files; ++i) {
    CmStr path;
    if (content.getContentFile(i, path)) rows->addItem(path.text());
  }
  auto* dialog = new UModalDialog(URectCoords{0, 0, kWidth, kHeight}, 0, editor_texts::tr("About Content..."));
  UScheme* scheme = dialog->getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t buttonRow = scheme->getMetric(UScheme::kButtonHeight) + 2 * m;
  auto* list = new UListBox(URectCoords{m, m, kWidth - m, kHeight - buttonRow}, 0, nullptr, rows);
  rows->release();  // the list box holds the rows
  list->setAttachment(UView::kAttachAll);
  dialog->addSubview(list);
  dialog->addButtons(1, -2);
  dialog->center();
  runModalDialog(*dialog);
  dialog->release();
}

}  // namespace

void VarnixEditor::showContentInformation() {
  EditorContent* content = EditorContent::get();
  const int32_t files = content ? content->countContentFiles() : 0;
  if (files > 0) {
    showContentList(*content, files);
  } else {
    editor_texts::notify("Content File(s) not found! Please select \"Locate Content\" in Options Dialog.");
  }
  if (UController* controller = UController::instance) controller->flushPaintMessages();
}

std::string VarnixEditor::versionText() {
  // The day this build compiled the file, "Mmm d yyyy" (the compiler pads a one-digit day).
  std::string built = __DATE__;
  if (built.size() > 5 && built[4] == ' ') built.erase(4, 1);
  char text[128];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d - Built on %s", 3, 3, 0, 450, built.c_str());
  return text;
}

bool VarnixEditor::doSampleCommand(Zone* zone, const char* category, const char* name) {
  if (!zone || !editor_texts::same(category, "Sample") || !name) return false;
  VsEditorBusyGuard busyGuard(this);
  ProgramNode* owner = zone->parent;
  VsClipboard* clipboard = instrument ? instrument->getClipboard() : nullptr;
  auto zoneChanged = [this] { instrumentChanged(kCurrentZoneChanged); };
  if (editor_texts::same(name, "Always in RAM")) {
    zone->setKeepInMemory((zone->stateFlags & Zone::kKeepInMemory) == 0);
    return true;
  }
  if (editor_texts::same(name, "Load")) {
    if (zone->sampleReady) {
      zone->releaseSample(true);
    } else if (zone->openSample(false) && instrument && owner) {
      instrument->programEdited(owner, false);
    }
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Unload")) {
    zone->releaseSample(true);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Locate") || editor_texts::same(name, "Replace")) {
    const bool locate = editor_texts::same(name, "Locate");
    locateOrReplaceSample(zone, locate, locate, false);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Search in Directories")) {
    searchSamples(zone, true);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Rename")) {
    CmStr text;
    if (editor_texts::askText("Rename To...", "Sample Name", zone->name, text)) {
      zone->setName(text.text());
      zoneChanged();
    }
    return true;
  }
  if (editor_texts::same(name, "Bring to Front") || editor_texts::same(name, "Send to Back")) {
    if (owner) {
      if (editor_texts::same(name, "Bring to Front"))
        owner->moveZoneToFront(zone);
      else
        owner->moveZoneToBack(zone);
    }
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "X-Fade Pitch") || editor_texts::same(name, "X-Fade Velocity")) {
    if (owner) {
      if (editor_texts::same(name, "X-Fade Pitch"))
        owner->toggleKeyCrossfade(zone);
      else
        owner->toggleVelocityCrossfade(zone);
    }
    instrumentChanged(kPartProgramChanged);
    return true;
  }
  if (editor_texts::same(name, "Exclude from Automation")) {
    // Automation reaches a zone through the program's parameter writes, which this bit skips.
    zone->muteFlags ^= Zone::kSkipProgramWrites;
    return true;
  }
  if (editor_texts::same(name, "Mute")) {
    zone->muteFlags ^= Zone::kMuted;
    if (instrument && owner) instrument->programEdited(owner, false);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Solo/Unmute All")) {
    if (owner) owner->soloZone(zone);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Center in Keyzone")) {
    if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController")))
      keyzones->centerOn(instrument ? instrument->getCurrentProgram() : nullptr, zone);
    return true;
  }
  if (editor_texts::same(name, "Edit in External")) return true;
  if (editor_texts::same(name, "Edit in Host")) {
    editInHost(zone);
    return true;
  }
  if (editor_texts::same(name, "Copy Parameters")) {
    if (clipboard) clipboard->copyParameters(zone);
    return true;
  }
  if (editor_texts::same(name, "Paste Parameters")) {
    if (clipboard) clipboard->pasteParameters(zone);
    zoneChanged();
    return true;
  }
  if (editor_texts::same(name, "Reset Parameters")) {
    if (editor_texts::ask("Are you sure you want to Reset Parameters?", "Reset Parameters", "Cancel") == 1) {
      if (clipboard) clipboard->resetParameters(zone);
      zoneChanged();
    }
    return true;
  }
  if (editor_texts::same(name, "Play")) {
    auditionZone(zone);
    return true;
  }
  return false;
}

void VarnixEditor::auditionZone(Zone* zone) {
  const int32_t key = static_cast<int32_t>(zone->startKey);
  const int32_t velocity = static_cast<int32_t>(zone->endVelocity);
  auditionKey = key;
  keyboardPressed(key, true);
  playNote(key, velocity, true);
  UController* controller = UController::instance;
  if (controller) controller->flushPaintMessages();
  // The note sounds for a second of the window layer's clock while the windows go on painting.
  const uint32_t start = plat::ui::tickCount();
  while (plat::ui::tickCount() - start < kAuditionMs) {
    if (controller) controller->flushPaintMessages();
    plat::ui::sleep(10);
  }
  playNote(key, velocity, false);
  keyboardPressed(key, false);
  auditionKey = -1;
}

std::string VarnixEditor::aboutVersionText(int32_t processingThreads) {
  std::string text = versionText();
  if (processingThreads > 1) {
    char optimized[64];
    std::snprintf(optimized, sizeof optimized, "Optimized for %d CPU(s)", processingThreads);
    text += std::string(20, ' ') + optimized;
  }
  return text;
}

void VarnixEditor::showAbout() {
  // The engine renders every part on the host's audio thread: one processing thread, so the
  // line names no CPU count.
  constexpr int32_t kProcessingThreads = 1;
  VarnixAboutDialog dialog(aboutVersionText(kProcessingThreads), std::string());
  dialog.show();
  if (UController* controller = UController::instance) controller->flushPaintMessages();
}
