// Finding samples whose files moved: the search in a folder the user picks, the search after a
// program or bank was loaded, and the idle reminder.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/VarnixEditor.h"
#include "editor/VarnixPlayerEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {
// The passes by mode: the names as they are, with the other extension, without one, as AIFF, as
// WAV.
constexpr const char* kPassTexts[] = {"Standard Search", "Search with exchanging extension", "Search without extension",
                                      "Search with Aiff extension", "Search with Wave extension"};

// Paths inside a mounted content file are addresses of the content file system.
bool insideContentFile(const char* path) { return path && strncasecmp(path, "archive://", 10) == 0; }
}  // namespace

// The result holds indices into kPassTexts, which are also the modes handed to searchFolderTree();
// mode 0 comes first and is kept on every path. While asking is on, the user's answer decides.
// Once DontAskForExtensionSwap is above 0, SearchWithExtensionSwap decides instead, and at 0 or
// unset it leaves mode 0 alone.
std::vector<int32_t> VarnixEditor::searchPasses() {
  std::vector<int32_t> passes{0, 1, 2, 3, 4};
  if (editor_texts::setting("search", "DontAskForExtensionSwap", 0) <= 0) {
    uint8_t check = 0;
    const int32_t answer = editor_texts::ask(
        "Do you want to search with Swapping File Extension?\n(Use it when your exchange samples between Mac and PC)",
        "Swapping Extension", "Standard Search", nullptr, &check);
    editor_texts::storeSetting("search", "DontAskForExtensionSwap", check ? 1 : 0);
    // Answers are button numbers from 1, so 2 is "Standard Search" and cuts {0, 1, 2, 3, 4} down
    // to {0}.
    if (answer == 2) passes.resize(1);
  } else if (editor_texts::setting("search", "SearchWithExtensionSwap", 0) <= 0) {
    passes.resize(1);
  }
  return passes;
}

// The zone serves only for the folder dialog's title; the search itself goes through the sample
// manager. False means there was no zone or no manager; a dismissed dialog and a search without a
// find both return true.
bool VarnixEditor::searchSamples(Zone* zone, bool ask) {
  SampleManager* manager = instrument ? instrument->getSampleManager() : nullptr;
  if (!zone || !manager) return false;
  VsEditorBusyGuard busyGuard(this);
  const char* zoneName = zone->name[0] ? zone->name : "?";
  char file[VstPath::kBufferSize] = {};
  if (zone->samplePath) zone->samplePath->getFileName(file);
  char title[VstPath::kBufferSize + 96];
  // With a sample path the title reads Search "kick.wav" (Zone 1) in, without one Search "Zone 1"
  // () in. A translation has to keep both %s, in this order.
  std::snprintf(title, sizeof title, editor_texts::tr("Search \"%s\" (%s) in"), zone->samplePath ? file : zoneName,
                zone->samplePath ? zoneName : "");
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kChooseFolder, title, nullptr));
  if (selector->run() < 1) return true;
  char folderText[FNPath::kMaxPath] = {};
  auto* chosen = dynamic_cast<FNPath*>(selector->getResult(0));
  if (!chosen || !chosen->getNativePath(folderText, sizeof folderText)) return true;
  VstPath folder(folderText);
  const std::string progressTitle =
      std::string("VarnixPlayer") + ": " + editor_texts::tr("Search in Directories and Load...");
  bool cancel = false;
  ProgressDialogReporter progress(progressTitle.c_str(), &cancel, 0, true);
  progress.setRangeStart(0);
  progress.setRangeEnd(100);
  progress.setStepCount(4);
  const std::vector<int32_t> passes = searchPasses();
  ReporterSearchProgress folders(progress, &cancel);
  bool found = false;
  // Exchanged or dropped extensions are tried only after the names as they are have failed, and
  // the first pass with a find ends the loop. The reporter was given the address of cancel, which
  // is how a cancel stops further passes.
  for (size_t step = 0; step < passes.size() && !found && !cancel; ++step) {
    const int32_t mode = passes[step];
    progress.setStep(static_cast<int32_t>(step));
    progress.setStepText(editor_texts::tr(kPassTexts[mode]));
    found = manager->searchFolderTree(&folder, nullptr, mode, ask, &folders);
    // A cancel lets the running pass finish.
    progress.cancelled();
  }
  // remindMissingSamples() tests this flag, so a search that ends without a find arms the reminder
  // again. The early returns above leave the flag as it was.
  manager->setSamplesMissing(!found);
  instrument->bindAllParts();
  instrumentChanged(kCurrentZoneChanged);
  return true;
}

// Returns -1 without a manager or a path, 1 when fewer samples are missing than before, and 0
// otherwise; fileLoaded() refreshes the editor only on 1.
int32_t VarnixEditor::searchAfterLoad(const char* path, bool isBank) {
  (void)isBank;
  SampleManager* manager = instrument ? instrument->getSampleManager() : nullptr;
  if (!manager || !path) return -1;
  VsEditorBusyGuard busyGuard(this);
  const int32_t missing = manager->countMissing(false);
  if (missing == 0) return 0;
  char text[256];
  if (insideContentFile(path)) {
    // Nothing inside a content file can have moved: nobody is asked to search for it.
    std::snprintf(text, sizeof text,
                  editor_texts::tr("Some Audio File(s) could not be found (%d samples).\nContent File seems to be broken!"),
                  missing);
    editor_texts::notifyText(text);
    return 0;
  }
  if (editor_texts::setting("import", "DontAskForSearch", 0) <= 0) {
    std::snprintf(text, sizeof text,
                  editor_texts::tr("Some Audio File(s) could not be found (%d samples).\nDo you want to search them automatically?"),
                  missing);
    uint8_t check = 0;
    const int32_t answer = editor_texts::askText3(text, "Automatically", "Manually", "Cancel", &check);
    // Stored before the answer is looked at, so a ticked box counts with any button. From then on
    // a load skips the question and goes straight to the automatic search.
    editor_texts::storeSetting("import", "DontAskForSearch", check ? 1 : 0);
    if (answer == 2) {
      interpretCommand("Global", "Search in Directories");
      return manager->countMissing(false) < missing ? 1 : 0;
    }
    if (answer != 1) return 0;
  }
  {
    ProgressDialogReporter progress(editor_texts::tr("Search in Directories and Load..."), nullptr, 0, false);
    progress.setRangeStart(0);
    // The range counts from 0: three missing samples give 0 to 2.
    progress.setRangeEnd(missing - 1);
    ReporterSearchProgress shown(progress, nullptr);
    instrument->searchMissingSamplesAfterLoad(VstPath(path), false, &shown);
  }
  // A partial find is enough: 5 missing before and 3 after counts as changed, and the parts are
  // bound again.
  const bool changed = manager->countMissing(false) < missing;
  if (changed) instrument->bindAllParts();
  return changed ? 1 : 0;
}

void VarnixEditor::fileLoaded(const char* path) {
  // The default bank at the plug-in's start searches its own folder, and a host's restore goes
  // through the chunk's search.
  if (loadSearchHeld || !path || !*path || !threadBound.load(std::memory_order_acquire) || !onEditorThread()) return;
  if (searchAfterLoad(path, instrument && instrument->isBankFile(VstPath(path))) > 0) {
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kCurrentZoneChanged);
  }
}

bool VarnixEditor::remindMissingSamples() {
  SampleManager* manager = instrument ? instrument->getSampleManager() : nullptr;
  if (!manager || !VarnixPlayerEditor::isAskingForSearch() || !manager->areSamplesMissing()) return false;
  // Cleared before the dialog opens, so another idle call made while it is up returns at the test
  // above instead of asking twice.
  manager->setSamplesMissing(false);
  const int32_t missing = manager->countMissing(false);
  if (missing <= 0) return false;
  char text[256];
  std::snprintf(text, sizeof text,
                editor_texts::tr("Some Audio File(s) could not be found (%d samples).\nDo you want to search them?"), missing);
  // Without a current zone searchSamples() returns at once. The result here is true all the same:
  // it tells that the question was shown, not that anything was found.
  if (editor_texts::askText3(text, "Search", "Cancel", nullptr) == 1) searchSamples(instrument->currentZone(), true);
  return true;
}
