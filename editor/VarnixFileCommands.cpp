// The editor's side of program (.fxp) and bank (.fxb) files: it asks for the names, keeps the last
// folders, reports errors, and hands paths and nodes to the instrument, which reads and writes them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/VarnixEditor.h"
#include "editor/VarnixPlayerEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/EditorDialogs.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleCollection.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/core/CmLinkedList.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"
#include "support/IVstFileSystem.h"
#include "support/VstPath.h"

namespace {

// The program and bank types of the dialogs.
FFileType programType() {
  return FFileType("VarnixPlayer Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Quillmark-vst-effect-program",
                   nullptr);
}
FFileType bankType() {
  return FFileType("VarnixPlayer Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr);
}

// A native path is preferred; a path that has none falls back on its own text, and one without
// either gives an empty string.
std::string nativeText(const FPath& path) {
  char buffer[FNPath::kMaxPath];
  if (const auto* native = dynamic_cast<const FNPath*>(&path); native && native->getNativePath(buffer, sizeof buffer))
    return buffer;
  CmStr text;
  return path.getPath(text) ? std::string(text.text()) : std::string();
}

// One run of the framework's file dialog, starting in a remembered folder and remembering the
// folder of what was chosen.
struct RememberedDialog {
  // The starting place is settled before the selector is made, since the selector is given a
  // pointer to start. setting is kept as a pointer and read again in run, so its text has to
  // outlive the dialog; the callers pass literals.
  RememberedDialog(int32_t mode, const char* title, const FFileType& type, const char* setting, const char* fileName)
      : setting(setting) {
    start.setKind(mode == UFileSelector::kChooseFolder ? FPath::kFolder : FPath::kFolder);
    const bool known = start.loadDefaultPath(setting);
    if (fileName && *fileName) {
      // The name is offered before a folder is remembered too; the dialog then opens where it likes.
      if (known)
        start.descend(fileName, FPath::kFile);
      else
        start = FNPath(fileName, FPath::kFile);
      startIsFile = true;
    }
    selector = new UFileSelector(mode, editor_texts::tr(title), type, known || startIsFile ? &start : nullptr);
  }
  ~RememberedDialog() { selector->release(); }
  RememberedDialog(const RememberedDialog&) = delete;
  RememberedDialog& operator=(const RememberedDialog&) = delete;

  // The chosen paths' native texts; none when cancelled.
  std::vector<std::string> run() {
    std::vector<std::string> chosen;
    const int32_t count = selector->run();
    for (int32_t i = 0; i < count; ++i)
      if (FPath* path = selector->getResult(i)) chosen.push_back(nativeText(*path));
    if (!chosen.empty()) {
      // The first path chosen stands for all of them. For a file its folder is stored, so
      // "/sets/Pad.fxp" stores "/sets"; a chosen folder is stored itself. Cancelling stores
      // nothing.
      FNPath folder(chosen.front().c_str(), selector->getMode() == UFileSelector::kChooseFolder ? FPath::kFolder : FPath::kFile);
      if (selector->getMode() != UFileSelector::kChooseFolder) folder.ascend();
      folder.storeDefaultPath(setting);
    }
    return chosen;
  }

  const char* setting;
  FNPath start;
  bool startIsFile = false;
  UFileSelector* selector = nullptr;
};

// A folder's own name; an address's host (a content file's root folder) names none.
std::string folderNameOf(const std::string& folder) {
  const size_t scheme = folder.find("://");
  if (scheme != std::string::npos && folder.find('/', scheme + 3) == std::string::npos) return {};
  return editor_texts::fileNameOf(folder);
}

}  // namespace

// The lookup compares pointers over the instrument's program slots, so a node that is in none of
// them, such as a folder inside a program, gives -1.
int32_t VarnixEditor::slotOf(const ProgramNode* node) const {
  if (!instrument || !node) return -1;
  for (int32_t slot = 0; slot < SamplerInstrument::kPrograms; ++slot)
    if (instrument->programAt(slot) == node) return slot;
  return -1;
}

// False comes back in one case of its own, when the user backs out of the import options; a
// cancelled file dialog counts as done and answers true. The options are asked for when the node
// already has content and the files are not to become folders, with the node's own slot preset.
bool VarnixEditor::loadProgramInto(ProgramNode* node, bool folderMode) {
  if (!instrument || !node) return true;
  const char* title = folderMode ? "Load Folder(s)..." : "Load Program(s)...";
  RememberedDialog dialog(UFileSelector::kOpenSeveral, title, programType(), "loadProgram", nullptr);
  const std::vector<std::string> files = dialog.run();
  if (files.empty()) return true;
  ImportChoice choice;
  choice.targetSlot = slotOf(node);
  if (!folderMode && editor_texts::hasContent(node) && !askImportOptions(choice)) return false;
  return loadProgramFiles(node, files, folderMode, choice);
}

// Loads the files one after another: in folder mode each into a new child, otherwise the first
// into the node or the slot chosen and further ones into empty slots after it. A file that fails
// is reported and the rest go on, so true does not say that the files loaded.
bool VarnixEditor::loadProgramFiles(ProgramNode* node, const std::vector<std::string>& files, bool folderMode,
                                    const ImportChoice& choice) {
  if (!instrument || !node) return true;
  bool merge = false;
  ProgramNode* destination = node;
  // choice counts only here: for an empty node or in folder mode its mode and slot are ignored,
  // and merge stays false.
  if (!folderMode && editor_texts::hasContent(node)) {
    merge = choice.mode == 1;
    if (ProgramNode* chosen = instrument->programAt(choice.targetSlot)) destination = chosen;
  }
  VsEditorBusyGuard busyGuard(this);
  UController* controller = UController::instance;
  const bool waiting = controller && controller->isWaitCursor();
  if (controller) controller->setWaitCursor(true);
  // Held back for the whole run and switched on again after the loop, which a cancel also reaches
  // through break. A return added inside the loop would leave it off, and the wait cursor on.
  VarnixPlayerEditor::setAskingForSearch(false);
  bool cancel = false;
  ProgressDialogReporter progress(editor_texts::tr(folderMode ? "Load Folder(s)..." : "Load Program(s)..."), &cancel, 0,
                                  false);
  progress.setRangeStart(0);
  progress.setRangeEnd(static_cast<int32_t>(files.size()) - 1);
  int32_t slot = slotOf(destination);
  for (size_t i = 0; i < files.size() && destination; ++i) {
    progress.setText(editor_texts::fileNameOf(files[i]).c_str());
    progress.setPosition(static_cast<int32_t>(i));
    // The user's cancel stops before the next file.
    progress.cancelled();
    if (cancel) break;
    ProgramNode* target = destination;
    if (folderMode && !merge) target = destination->createChild();
    if (!target) break;
    VstPath path(files[i].c_str());
    if (instrument->loadProgramFile(path, target, merge)) {
      target->sortZonesByKey();
    } else {
      editor_texts::notifyWithName("Cannot Open the VarnixPlayer Preset File:\n%s !",
                                   editor_texts::fileNameOf(files[i]));
      // A folder made for a file that did not load goes again.
      if (target != destination) destination->removeChild(target);
    }
    // Finds the place for the next file, whether or not this one loaded. If the first went to slot
    // 3, slot 4 has content and slot 5 is empty, the second goes to 5 and the search for the third
    // starts at 6. With no empty slot left destination stays null, which ends the loop.
    if (!folderMode && files.size() >= 2) {
      destination = nullptr;
      for (int32_t next = slot + 1; next < SamplerInstrument::kPrograms && !destination; ++next)
        if (!editor_texts::hasContent(instrument->programAt(next))) {
          destination = instrument->programAt(next);
          slot = next;
        }
    }
  }
  VarnixPlayerEditor::setAskingForSearch(true);
  if (controller) controller->setWaitCursor(waiting);
  return true;
}

namespace {
// The copy of a program's samples, shown in the save's progress window; the window's Abort
// stops it.
class CollectProgress final : public SampleCollectProgress {
 public:
  CollectProgress(ProgressReporter& reporter, const bool* cancelFlag) : reporter(reporter), flag(cancelFlag) {}
  void setRange(int32_t steps) override {
    reporter.setRangeStart(0);
    reporter.setRangeEnd(steps);
  }
  void setPosition(int32_t step) override { reporter.setPosition(step); }
  void setText(const char* text) override { reporter.setText(text); }
  bool isCanceled() override {
    // cancelled() is called for its effect on the flag, not for its answer, so reporter and flag
    // must belong together: saveProgram gives both the same bool. The two are borrowed and have to
    // outlive this object.
    reporter.cancelled();
    return flag && *flag;
  }

 private:
  ProgressReporter& reporter;
  const bool* flag;
};

// The folder of a program file's samples: beside the file, named after it without extension.
std::string sampleFolderOf(const std::string& file) {
  std::string name = editor_texts::fileNameOf(file);
  // Just the last extension goes: "/sets/Pad.v2.fxp" gives "/sets/Pad.v2" as long as
  // makeSafePathComponent leaves the name alone. A dot in first place does not count, so ".fxp"
  // stays whole. The name is copied to a buffer because that call changes its text in place.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  char safe[VstPath::kBufferSize] = {};
  std::snprintf(safe, sizeof safe, "%s", name.c_str());
  makeSafePathComponent(safe);
  const size_t slash = file.find_last_of('/');
  return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + safe;
}
}  // namespace

// A plain save writes the node itself, the folder modes a clone of it. True also covers a
// cancelled dialog and a failed save, which the user is told of here; false means there was no
// instrument or node.
bool VarnixEditor::saveProgram(ProgramNode* node, int32_t mode) {
  if (!instrument || !node) return false;
  const bool topLevel = node->getParent() && node->getParent()->isRootNode();
  const char* format = mode == kFolderWithSamples ? (topLevel ? "Save Program \"%s\" with Samples" : "Save Folder \"%s\" with Samples")
                       : mode == kFolderWithoutSamples
                           ? (topLevel ? "Save Program \"%s\" without Sample" : "Save Folder \"%s\" without Sample")
                           : (topLevel ? "Save Program \"%s\"" : "Save Folder \"%s\"");
  char title[256];
  std::snprintf(title, sizeof title, editor_texts::tr(format), node->nameText());
  RememberedDialog dialog(UFileSelector::kSave, title, programType(), "Save Program Path", node->nameText());
  const std::vector<std::string> chosen = dialog.run();
  if (chosen.empty()) return true;
  VsEditorBusyGuard busyGuard(this);
  const std::string& file = chosen.front();
  // The folder modes write a copy, so the program in memory keeps its own sample paths whatever
  // the copy of its samples does.
  ProgramNode* copy = mode == kPlainSave ? nullptr : node->clone();
  // clone can answer null. The node is then saved in its place, and if samples were asked for,
  // their copying counts as failed.
  ProgramNode* saved = copy ? copy : node;
  if (mode == kFolderWithSamples) {
    const std::string folder = sampleFolderOf(file);
    bool cancel = false;
    bool collected = false;
    if (copy) {
      ProgressDialogReporter progress(title, &cancel, 0, false);
      CollectProgress shown(progress, &cancel);
      const VstPath samples((folder + "/").c_str());
      collected = getVstFileSystem()->createDirectory(&samples) && copy->collectSamples(&samples, nullptr, &shown);
    }
    if (!collected) {
      // The program file still names the samples where they are.
      saved = node;
      // An abort gets no notice, since the user asked for it, but the program file is still
      // written, naming the samples where they are.
      if (!cancel)
        editor_texts::notifyWithName(
            "Cannot copy the Samples into the Folder:\n%s !\nThe Program is saved with its Samples where they are.",
            folder);
    }
  }
  if (!instrument->saveProgramFile(VstPath(file.c_str()), saved))
    editor_texts::notifyWithName("Cannot Save the VarnixPlayer Preset File:\n%s !", editor_texts::fileNameOf(file));
  if (copy) copy->release();
  return true;
}

// Works in two stages: each wanted program is cloned and, in folder mode, written as its own
// program file; then the bank is written from the clones. A target takes the place of the user's
// choice, and no dialog is shown. True means the bank file was written; cancelling, finding
// nothing and failing give false.
bool VarnixEditor::exportBank(int32_t mode, bool allPrograms, bool withSamples, const char* target,
                             const ExportedProgram& told) {
  if (!instrument) return false;
  const char* title = target ? (allPrograms ? "Save VarnixPlayer Content File..."
                                            : "Save VarnixPlayer Content File (only 16 CH Programs)...")
                      : !allPrograms ? (withSamples ? "Save 16 CH Programs with Samples..." : "Save 16 CH Programs without Sample...")
                      : withSamples      ? "Save All Programs with Samples..."
                      : mode == kBankFile ? "Save Bank..."
                                          : "Save All Programs without Sample...";
  std::vector<std::string> chosen;
  if (target) {
    chosen.push_back(target);
  } else {
    RememberedDialog dialog(mode == kBankFile ? UFileSelector::kSave : UFileSelector::kChooseFolder, title, bankType(),
                            "exportBank", nullptr);
    chosen = dialog.run();
  }
  if (chosen.empty()) return false;
  VsEditorBusyGuard busyGuard(this);
  UController* controller = UController::instance;
  const bool waiting = controller && controller->isWaitCursor();
  if (controller) controller->setWaitCursor(true);
  bool cancel = false;
  ProgressDialogReporter progress(editor_texts::tr(title), &cancel, 0, false);
  int32_t last = -1;
  // The highest slot with content, searched from the top, ends both the copying loop and the
  // progress range. With no content at all 1 is used; the loop then finds nothing in slots 0 and
  // 1, and any stays false.
  for (int32_t slot = SamplerInstrument::kPrograms - 1; slot >= 0 && last < 0; --slot)
    if (editor_texts::hasContent(instrument->programAt(slot))) last = slot;
  if (last < 0) last = 1;
  std::string folder = chosen.front();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The copies the bank is written from, by slot; each one released at the end.
  std::vector<ProgramNode*> copies(SamplerInstrument::kPrograms + 1, nullptr);
  bool any = false;
  progress.setRangeStart(0);
  progress.setRangeEnd(last);
  for (int32_t slot = 0; slot <= last; ++slot) {
    progress.setPosition(slot);
    progress.cancelled();
    if (cancel) break;
    ProgramNode* program = instrument->programAt(slot);
    if (!editor_texts::hasContent(program) || (!allPrograms && !playedByAChannel(slot))) continue;
    ProgramNode* copy = program->clone();
    if (!copy) continue;
    if (mode == kBankFolder) {
      char name[VstPath::kBufferSize] = {};
      std::snprintf(name, sizeof name, "%s", program->nameText()[0] ? program->nameText() : "Program");
      makeSafePathComponent(name);
      if (withSamples) {
        // The program's own sub-folder, made here; a content file keeps them below "Samples".
        VstPath samples(folder.c_str());
        const bool made = (!target || samples.createSubFolder("Samples")) && samples.createSubFolder(name);
        // Samples inside another content file cannot be copied out of it (the user agreed to that);
        // their zones keep pointing into that file, so the program is exported all the same.
        CopiedFileMap kept;
        if (target)
          forEachForeignSample(copy, [&](Zone& zone, const char*) {
            kept.add(zone.samplePath->textPointer(), zone.samplePath->textPointer());
          });
        // A program whose samples cannot be gathered is left out of the bank too: its clone is
        // released, its entry in copies stays null and the loop goes on with the next slot.
        if (!made || !copy->collectSamples(&samples, &kept, nullptr)) {
          copy->release();
          continue;
        }
      }
      const std::string file = folder + "/" + name + ".fxp";
      // told may be empty. It is called before the write, with the path and the clone about to be
      // saved, so it also hears of a file whose save then fails.
      if (told) told(file, copy);
      if (!instrument->saveProgramFile(VstPath(file.c_str()), copy)) {
        editor_texts::notifyWithName("Cannot Save the VarnixPlayer Preset File:\n%s !", file);
        copy->release();
        continue;
      }
    }
    // From here the vector owns the clone. Each continue between the cloning and this line has
    // released its own, so the loop at the end releases every clone kept exactly once.
    copies[slot] = copy;
    any = true;
  }
  bool written = false;
  if (cancel) {
    // Cancelled: no bank is written.
  } else if (!any) {
    editor_texts::notify("There was nothing to archive!");
  } else {
    progress.setText(editor_texts::tr("Exporting Bank... please wait"));
    std::string bank = chosen.front();
    // The folder "/sets/Live" gets the bank "/sets/Live/Live.fxb", beside the program files; a
    // folder without a name of its own gets "all.fxb".
    if (mode == kBankFolder) {
      const std::string folderName = folderNameOf(folder);
      bank = folder + "/" + (folderName.empty() ? std::string("all") : folderName) + ".fxb";
    }
    written = instrument->saveBankFile(VstPath(bank.c_str()), copies.data());
    if (!written) editor_texts::notifyWithName("Cannot Save the VarnixPlayer Preset File:\n%s !", bank);
  }
  for (ProgramNode* copy : copies)
    if (copy) copy->release();
  if (controller) controller->setWaitCursor(waiting);
  return written;
}

// Needs the answer 1, the Continue button, before the file dialog appears. A file that cannot be
// read or written is reported and the next one is tried. Cancelling takes effect between files, so
// those already rewritten stay rewritten.
void VarnixEditor::repairPrograms() {
  if (!instrument) return;
  if (editor_texts::ask("Repair will overwrite the selected FXP files and encode them to the current format of "
                        "Varnix!\nThis means that they will not be loadable in previous version of Varnix (<3.1)\nDo "
                        "you want to continue?",
                        "Continue", "Cancel") != 1)
    return;
  RememberedDialog dialog(UFileSelector::kOpenSeveral, "Repair FXP files", programType(), "loadProgram", nullptr);
  const std::vector<std::string> files = dialog.run();
  if (files.empty()) return;
  VsEditorBusyGuard busyGuard(this);
  bool cancel = false;
  ProgressDialogReporter progress(editor_texts::tr("Repair FXP files"), &cancel, 0, false);
  progress.setRangeStart(0);
  progress.setRangeEnd(static_cast<int32_t>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    progress.setText(files[i].c_str());
    progress.setPosition(static_cast<int32_t>(i));
    progress.cancelled();
    if (cancel) break;
    const RepairResult result = repairProgramFile(files[i].c_str());
    if (result == RepairResult::kUnreadable)
      editor_texts::notifyWithName("Cannot Open the VarnixPlayer Preset File:\n%s !",
                                   editor_texts::fileNameOf(files[i]));
    else if (result == RepairResult::kUnwritten)
      editor_texts::notifyWithName("Cannot Save the VarnixPlayer Preset File:\n%s !",
                                   editor_texts::fileNameOf(files[i]));
  }
}

namespace {

std::string trimmed(const char* text) {
  std::string out = text ? text : "";
  const size_t first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // At least one character other than a blank is left here, so the second search cannot fail. In "
  // Pad " first is 2 and the last is 4, and 4 - 2 + 1 gives the three letters.
  return out.substr(first, out.find_last_not_of(" \t\r\n") - first + 1);
}

// What older editions left in a program: blanks around program and sample names, and "\ " where
// a sample path went on after a separator.
void tidyProgram(ProgramNode& node) {
  node.setName(trimmed(node.nameText()).c_str());
  for (int32_t i = 0; i < node.getZoneCount(); ++i) {
    Zone* zone = node.zoneAt(i);
    const std::string name = trimmed(zone->name);
    std::snprintf(zone->name, sizeof zone->name, "%s", name.c_str());
    if (!zone->samplePath) continue;
    char text[VstPath::kBufferSize] = {};
    zone->samplePath->getTextOrEmpty(text);
    std::string path = text;
    for (size_t at = path.find("\\ "); at != std::string::npos; at = path.find("\\ ", at + 1)) path.erase(at + 1, 1);
    if (path != text) {
      const VstPath tidied(path.c_str());
      zone->changeSamplePath(&tidied);
    }
  }
  for (int32_t i = 0; i < node.getChildCount(); ++i) tidyProgram(*node.childAt(i));
}

}  // namespace

// Loads the file into a node of its own, tidies it, looks for its samples and writes it back over
// the file. Tidying has to come before reloadSamples and the search, so that both work with the
// corrected paths. Each result passes the release at the end, except for the early return, where
// no node exists yet.
VarnixEditor::RepairResult VarnixEditor::repairProgramFile(const char* file) {
  if (!instrument || !file || !*file) return RepairResult::kUnreadable;
  SampleManager* manager = instrument->getSampleManager();
  auto* node = new ProgramNode(manager, nullptr, nullptr);
  const VstPath path(file);
  loadSearchHeld = true;
  const bool loaded = instrument->loadProgramFile(path, node, false);
  loadSearchHeld = false;
  RepairResult result = RepairResult::kUnreadable;
  if (loaded) {
    tidyProgram(*node);
    // The node lies outside the instrument's programs: the search looks at its zones alone, and
    // only at those whose files did not open.
    node->reloadSamples(false, false);
    // Set back to null after the search, because the node is released at the end and the manager
    // must not be left pointing at it.
    if (manager) manager->setScanRoot(node);
    searchAfterLoad(file, false);
    if (manager) manager->setScanRoot(nullptr);
    // Written beside the original and renamed over it, so a failing write leaves the original
    // whole.
    std::string temporary = std::string(file) + ".repair";
    // Steps past names already in use: "Pad.fxp.repair", then "Pad.fxp.repair2", "Pad.fxp.repair3"
    // and so on.
    for (int32_t n = 2; access(temporary.c_str(), F_OK) == 0 && n < 1000; ++n)
      temporary = std::string(file) + ".repair" + std::to_string(n);
    result = RepairResult::kRepaired;
    // The rename is tried only after a successful save. If either fails, the temporary file is
    // removed and the result is kUnwritten.
    if (!instrument->saveProgramFile(VstPath(temporary.c_str()), node) || std::rename(temporary.c_str(), file) != 0) {
      std::remove(temporary.c_str());
      result = RepairResult::kUnwritten;
    }
  }
  node->release();
  return result;
}

bool VarnixEditor::playedByAChannel(int32_t slot) const {
  if (!instrument) return false;
  for (int32_t part = 0; part < kChannels; ++part)
    if (instrument->getPartProgram(part) == slot) return true;
  return false;
}

bool VarnixEditor::openFile(const char* path, bool reportErrors, bool clear) {
  if (!instrument || !path || !*path) return false;
  VstPath file(path);
  bool loaded = false;
  // A file the instrument cannot read whole is found out before anything is cleared.
  const bool isProgram = instrument->isProgramFile(file);
  const bool isBank = !isProgram && instrument->isBankFile(file);
  const bool readable = (isProgram || isBank) && instrument->fileReadsWhole(file, isBank);
  if (readable && isProgram) {
    if (clear) clearCurrentProgram();
    if (UController* controller = UController::instance) controller->onIdle(false);
    loaded = instrument->loadProgramFile(file, instrument->getCurrentProgram(), false);
    // Announced whether or not the load succeeded, since the program may have been cleared by
    // then.
    instrumentChanged(kPartProgramChanged);
    if (ProgramNode* program = instrument->getCurrentProgram()) instrument->programEdited(program, true);
  } else if (readable) {
    // A bank takes the place of all programs, so clear is not looked at here; it concerns program
    // files.
    clearAllPrograms();
    if (UController* controller = UController::instance) controller->onIdle(false);
    loaded = instrument->loadBankFile(file, nullptr);
  }
  if (auto* keyzones = static_cast<VsKeyZonesController*>(findNamedController("keyzones", "VsKeyZonesController")))
    keyzones->redraw();
  // An unreadable file arrives here too, with loaded still false and no program cleared.
  if (!loaded && reportErrors)
    editor_texts::notifyWithName("Cannot Open the VarnixPlayer Preset File:\n%s !", editor_texts::fileNameOf(path));
  // As after the program loader: samples the load's search did not find are reminded of.
  if (loaded) VarnixPlayerEditor::setAskingForSearch(true);
  return loaded;
}

// Fills choice when it answers true; when the user cancels, choice keeps what it had. targetSlot
// goes in as the preset and comes out as the slot chosen, and loadProgramFiles takes mode 1 as
// merging.
bool VarnixEditor::askImportOptions(ImportChoice& choice) {
  VstImportDialog dialog(instrument, "simpleImportDialog");
  dialog.setTargetSlot(choice.targetSlot);
  // A skin without the dialog imports into the node as the dialog would preset it.
  if (!dialog.runOrPreset()) return false;
  choice.mode = dialog.importMode();
  choice.targetSlot = dialog.getTargetSlot();
  return true;
}
