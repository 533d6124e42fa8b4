// The Global commands (clearing, banks, documents, web pages, about boxes) and the Sample
// commands on one zone, with the two dialogs the instrument asks its editor for: the about box
// and the manual.
#include <cstdio>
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

// Empties the effect racks' pages of the named controllers (their slots, send levels and outputs).
void resetEffectsControllers(VarnixEditor& editor, std::initializer_list<const char*> names) {
  // The cast to VsEffectsController is unchecked, so each name passed in must belong to a
  // controller of that class. A name that finds nothing is skipped and the remaining ones are
  // still reset.
  for (const char* name : names)
    if (auto* effects = static_cast<VsEffectsController*>(editor.findNamedController(name, "VsEffectsController")))
      effects->resetValues();
}

}  // namespace

// Returns true only if a link with this title exists, its URL is not empty and the browser call
// succeeds. The chain stops at the first failure, so a null title or an empty URL never reaches
// openInBrowser.
bool VarnixEditor::openWebLink(const char* title) {
  const WebLink* link = title ? pluginInfo().findLink(title) : nullptr;
  return link && *link->getUrl() && openInBrowser(link->getUrl());
}

// Puts a part back to volume 1.0 and pan 0.5 but keeps its program: the number it has now is read
// and assigned again. Callers that want another program must set it before this call.
void VarnixEditor::resetChannel(int32_t part) {
  if (!instrument) return;
  // The engine may be absent; the instrument's own part values below are reset either way.
  if (SamplerEngine* engine = getEngine()) engine->resetPart(part);
  instrument->setPartVolume(part, 1.0f);
  instrument->setPartPan(part, 0.5f);
  instrument->setPartProgram(part, instrument->getPartProgram(part), true, false);
}

void VarnixEditor::clearCurrentProgram() {
  if (!instrument) return;
  ProgramNode* program = instrument->getCurrentProgram();
  // The current zone is dropped before the program is emptied, so the instrument does not go on
  // pointing at a zone that is being cleared. It is dropped even when there is no current program.
  instrument->setCurrentZone(nullptr);
  if (!program) return;
  // The engine lets go of its maps for this program while the program still has its contents;
  // clearing the program comes after.
  if (SamplerEngine* engine = getEngine()) engine->clearProgramMaps(program);
  program->clear(true);
  // The send racks keep their values here; clearAllPrograms is the one that also resets "sendFx".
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
    // Part n gets program n, so part 0 plays program 0 and part 5 plays program 5. This has to
    // come before resetChannel, which reads the part's program number back and assigns it again.
    instrument->setPartProgram(part, part, true, false);
    resetChannel(part);
  }
  if (EffectRack* rack = instrument->getMasterRack()) instrument->clearEffectRack(rack);
  instrumentChanged(kPartProgramChanged);
  // If part 0 is already current there is no switch to make, so the part change is announced
  // directly and listeners still hear of it.
  if (instrument->getCurrentPart() != 0)
    instrument->setCurrentPart(0);
  else
    instrumentChanged(kCurrentPartChanged);
  instrument->bindAllParts();
  instrument->setBankName("VarnixPlayer");
  instrument->updateDisplay();
}

// A result of false for another category or a null name means that nothing was run. The busy guard
// lives until the return, so it covers the whole command, including any dialog the handler opens.
bool VarnixEditor::doGlobalCommand(const char* category, const char* name) {
  if (!editor_texts::same(category, "Global") || !name) return false;
  VsEditorBusyGuard busyGuard(this);
  return runCommand(category, name);
}

void VarnixEditor::onClearAll(CommandCall& call) {
  (void)call;
  // Only the answer 1 clears; any other answer leaves the programs as they are.
  if (editor_texts::ask("Are you sure you want to clear all Programs?", "Clear All", "Cancel") == 1) clearAllPrograms();
}

void VarnixEditor::onClearCurrentProgram(CommandCall& call) {
  (void)call;
  if (editor_texts::ask("Are you sure you want to clear the current Program?", "Clear Current", "Cancel") == 1)
    clearCurrentProgram();
}

void VarnixEditor::onSaveBank(CommandCall& call) {
  (void)call;
  // The two flags have the same meaning as in onExportPrograms: all programs, with their samples.
  // Here they are fixed instead of coming from the argument.
  exportBank(kBankFile, true, true);
}

void VarnixEditor::onExportPrograms(CommandCall& call) {
  // The argument is a set of bits, each tested on its own: 0 passes false and false, both bits
  // together pass true and true.
  exportBank(kBankFolder, (call.argument & kExportAll) != 0, (call.argument & kExportWithSamples) != 0);
}

void VarnixEditor::onSaveDefaultBank(CommandCall& call) {
  (void)call;
  if (instrument) instrument->saveDefaultBank();
}

void VarnixEditor::onSearchDirectories(CommandCall& call) {
  (void)call;
  // Without an instrument the search starts from a null zone; onSampleSearch makes the same call
  // with the command's own zone.
  searchSamples(instrument ? instrument->currentZone() : nullptr, true);
}

void VarnixEditor::onRepairPrograms(CommandCall& call) {
  (void)call;
  repairPrograms();
}

// Argument 1 exports the 16 channels' programs only.
void VarnixEditor::onSaveContentFile(CommandCall& call) { saveContentFile(call.argument != 0); }

void VarnixEditor::onHelp(CommandCall& call) {
  (void)call;
  openManual();
}

void VarnixEditor::onHistory(CommandCall& call) {
  (void)call;
  openDocumentation("what_is_new_VarnixPlayer.pdf", nullptr);
}

void VarnixEditor::onAbout(CommandCall& call) {
  (void)call;
  showAbout();
}

void VarnixEditor::onAboutContent(CommandCall& call) {
  (void)call;
  showContentInformation();
}

// The web commands open the plug-in info's link of the command's title; there is none by default.
void VarnixEditor::onWebLink(CommandCall& call) { openWebLink(call.name); }

void VarnixEditor::openManual() { openDocumentation("VarnixPlayer_Manual.pdf", nullptr); }

namespace {

// The mounted content files, one row each, in a modal list dialog with its OK button.
void showContentList(EditorContent& content, int32_t files) {
  constexpr int32_t kWidth = 420, kHeight = 240;
  auto* rows = new UStringListValue;
  for (int32_t i = 0; i < files; ++i) {
    CmStr path;
    // A file whose path cannot be read gets no row, so the list can be shorter than the count
    // passed in.
    if (content.getContentFile(i, path)) rows->addItem(path.text());
  }
  auto* dialog = new UModalDialog(URectCoords{0, 0, kWidth, kHeight}, 0, editor_texts::tr("About Content..."));
  UScheme* scheme = dialog->getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  // The bottom strip is one button plus a margin above and below it. With a margin of 10 and a
  // button height of 20 it takes 40, so the list runs from y 10 to y 200 in the 240 high dialog.
  const int32_t buttonRow = scheme->getMetric(UScheme::kButtonHeight) + 2 * m;
  auto* list = new UListBox(URectCoords{m, m, kWidth - m, kHeight - buttonRow}, 0, nullptr, rows);
  rows->release();  // the list box holds the rows
  list->setAttachment(UView::kAttachAll);
  dialog->addSubview(list);
  dialog->addButtons(1, -2);
  dialog->center();
  runModalDialog(*dialog);
  // The reference from new is held until the modal run is over and given up only here, so nothing
  // may use the dialog after this line.
  dialog->release();
}

}  // namespace

void VarnixEditor::showContentInformation() {
  EditorContent* content = EditorContent::get();
  // No content object and an object with no files both give 0, and both lead to the "not found"
  // message.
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
  // Index 4 is the first character of the day. For day 5 it is the padding blank and is removed,
  // leaving a single space after the month; for day 15 it is the digit 1 and the text stays as it
  // is.
  if (built.size() > 5 && built[4] == ' ') built.erase(4, 1);
  char text[128];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d - Built on %s", 3, 3, 0, 450, built.c_str());
  return text;
}

// The sample handlers use call.zone without testing it, so the null check here is what they rely
// on. Code that runs a sample command another way must supply a zone as well.
bool VarnixEditor::doSampleCommand(Zone* zone, const char* category, const char* name) {
  if (!zone || !editor_texts::same(category, "Sample") || !name) return false;
  VsEditorBusyGuard busyGuard(this);
  CommandCall call;
  call.zone = zone;
  return runCommand(category, name, call);
}

void VarnixEditor::onSampleKeepInMemory(CommandCall& call) {
  // The new state is the opposite of the flag: a clear bit compares equal to 0 and passes true, a
  // set bit passes false.
  call.zone->setKeepInMemory((call.zone->stateFlags & Zone::kKeepInMemory) == 0);
}

void VarnixEditor::onSampleLoad(CommandCall& call) {
  Zone* zone = call.zone;
  // Loading works as a toggle: a sample that is ready is released, otherwise it is opened. The
  // program is reported as edited only if opening succeeds and the zone has a parent, while the
  // zone change is announced in every case.
  if (zone->sampleReady) {
    zone->releaseSample(true);
  } else if (zone->openSample(false) && instrument && zone->parent) {
    instrument->programEdited(zone->parent, false);
  }
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleUnload(CommandCall& call) {
  call.zone->releaseSample(true);
  instrumentChanged(kCurrentZoneChanged);
}

// Argument 1 locates the zone's sample (keeping its loops), 0 replaces it.
void VarnixEditor::onSampleLocate(CommandCall& call) {
  const bool locate = call.argument != 0;
  locateOrReplaceSample(call.zone, locate, locate, false);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleSearch(CommandCall& call) {
  searchSamples(call.zone, true);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleRename(CommandCall& call) {
  CmStr text;
  // Cancelling returns before the name is touched, and no change is announced.
  if (!editor_texts::askText("Rename To...", "Sample Name", call.zone->name, text)) return;
  call.zone->setName(text.text());
  instrumentChanged(kCurrentZoneChanged);
}

// Argument 1 brings the zone to the front of its folder, 0 sends it to the back.
void VarnixEditor::onSampleMove(CommandCall& call) {
  // A zone without a parent has no order to change, but the notice below is still sent.
  if (ProgramNode* owner = call.zone->parent) {
    if (call.argument != 0)
      owner->moveZoneToFront(call.zone);
    else
      owner->moveZoneToBack(call.zone);
  }
  instrumentChanged(kCurrentZoneChanged);
}

// Argument 1 fades over the keys, 0 over the velocities.
void VarnixEditor::onSampleCrossfade(CommandCall& call) {
  if (ProgramNode* owner = call.zone->parent) {
    if (call.argument != 0)
      owner->toggleKeyCrossfade(call.zone);
    else
      owner->toggleVelocityCrossfade(call.zone);
  }
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onSampleExcludeFromAutomation(CommandCall& call) {
  // Automation reaches a zone through the program's parameter writes, which this bit skips.
  call.zone->muteFlags ^= Zone::kSkipProgramWrites;
}

void VarnixEditor::onSampleMute(CommandCall& call) {
  call.zone->muteFlags ^= Zone::kMuted;
  // The edit is reported on the program that owns the zone, so a zone without a parent skips this
  // step.
  if (instrument && call.zone->parent) instrument->programEdited(call.zone->parent, false);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleSolo(CommandCall& call) {
  if (ProgramNode* owner = call.zone->parent) owner->soloZone(call.zone);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleCenter(CommandCall& call) {
  if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController")))
    keyzones->centerOn(instrument ? instrument->getCurrentProgram() : nullptr, call.zone);
}

void VarnixEditor::onSampleEditInHost(CommandCall& call) { editInHost(call.zone); }

void VarnixEditor::onSampleCopyParameters(CommandCall& call) {
  if (VsClipboard* clipboard = commandClipboard()) clipboard->copyParameters(call.zone);
}

void VarnixEditor::onSamplePasteParameters(CommandCall& call) {
  if (VsClipboard* clipboard = commandClipboard()) clipboard->pasteParameters(call.zone);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSampleResetParameters(CommandCall& call) {
  // The question comes before the clipboard is fetched, so a refusal changes nothing and sends no
  // notice.
  if (!editor_texts::confirmResetParameters()) return;
  if (VsClipboard* clipboard = commandClipboard()) clipboard->resetParameters(call.zone);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onSamplePlay(CommandCall& call) { auditionZone(call.zone); }

// Plays the zone's lowest key at its highest velocity: a zone on keys 36 to 47 with velocities up
// to 100 sounds key 36 at velocity 100. The call does not return until the note has ended.
void VarnixEditor::auditionZone(Zone* zone) {
  const int32_t key = static_cast<int32_t>(zone->startKey);
  const int32_t velocity = static_cast<int32_t>(zone->endVelocity);
  // Holds the sounding key for as long as the audition lasts and goes back to -1 at the end.
  auditionKey = key;
  keyboardPressed(key, true);
  playNote(key, velocity, true);
  UController* controller = UController::instance;
  if (controller) controller->flushPaintMessages();
  // The note sounds for a second of the window layer's clock while the windows go on painting.
  const uint32_t start = plat::ui::tickCount();
  // The subtraction is unsigned, so it stays right when the tick counter wraps: a start of
  // 0xFFFFFFF0 and a tick of 0x10 give 32. The short sleep keeps the loop from spinning, and the
  // wait may overrun by about one step.
  while (plat::ui::tickCount() - start < kAuditionMs) {
    if (controller) controller->flushPaintMessages();
    plat::ui::sleep(10);
  }
  // The key and velocity were copied at the start, so the release matches the note that was struck
  // even if the zone's ranges change meanwhile.
  playNote(key, velocity, false);
  keyboardPressed(key, false);
  auditionKey = -1;
}

std::string VarnixEditor::aboutVersionText(int32_t processingThreads) {
  std::string text = versionText();
  // One thread returns the plain version text; 4 would append twenty spaces and "Optimized for 4
  // CPU(s)".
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
