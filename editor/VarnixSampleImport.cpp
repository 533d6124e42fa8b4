// Importing samples (and programs, banks, sample lists, REX loops) into a node: the files asked
// for, the mapping of audio files onto keys, the per-file loop that advances the key or velocity
// range; and the sample file of one zone: located, replaced, or handed to the host's editor.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/HostFileSelector.h"
#include "editor/VarnixEditor.h"
#include "editor/VarnixPlayerEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/EditorDialogs.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/core/CmLinkedList.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/vst/VstTypes.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstNoteHelpers.h"
#include "support/VstPath.h"

namespace {

struct TypeRow {
  const char* name;
  const char* code;
  const char* extension;
  const char* mime;
  const char* mime2;
};
// The types the import offers, in this order.
constexpr TypeRow kImportTypes[] = {
    {"Wave File", ".WAV", "wav", "audio/wav", "audio/x-wav"},
    {"AIFC File", "AIFC", "aif", "audio/aifc", "audio/x-aifc"},
    {"AIFF File", "AIFF", "aif", "audio/aiff", "audio/x-aiff"},
    {"Tamb4/Tamb9 File", "TEXT", "txt", "text/plain", nullptr},
    {"REX File", "REX ", "rex", "audio/x-rex", nullptr},
    {"REX2 File", "RX2 ", "rx2", "audio/x-rx2", nullptr},
    {"Zero-X Groove File", ".ZGR", "zgr", nullptr, nullptr},
    {"VarnixPlayer Effect Program", "AFxP", "fxp", "application/x-vnd.Quillmark-vst-effect-program", nullptr},
    {"VarnixPlayer Effect Bank", "AFxB", "fxb", "application/x-vnd.Quillmark-vst-effect-bank", nullptr},
};

std::string extensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Files other than audio, which are imported whole and not mapped.
bool isWholeFile(const std::string& path) {
  const std::string extension = extensionOf(path);
  for (const char* whole : {"txt", "rex", "rx2", "zgr", "fxp", "fxb"})
    if (extension == whole) return true;
  return false;
}

bool isProgramLike(const std::string& path) {
  const std::string extension = extensionOf(path);
  return extension == "fxp" || extension == "txt" || extension == "zgr";
}


}  // namespace

int32_t VarnixEditor::keyFromFileName(const char* fileName, int32_t mode, int32_t fallback) {
  if (!fileName || (mode != 1 && mode != 2)) return fallback;
  const uint16_t found = findNoteInText(fileName, mode == 2);
  return found < 128 ? found : fallback;
}

bool VarnixEditor::importSamplesInto(ProgramNode* node, int32_t key, bool clear) {
  if (!instrument || !node) return false;
  char title[256];
  std::snprintf(title, sizeof title, editor_texts::tr("Import Sample(s) into %s"), node->nameText());
  CmLinkedList types;
  types.setOwnership(kCmOwned);
  for (const TypeRow& row : kImportTypes)
    types.append(new FFileType(row.name, row.code, row.extension, row.extension, row.mime, row.mime2));
  CmLinkedList chosen;
  chosen.setOwnership(kCmOwned);
  HostFileSelector selector(instrument);
  if (selector.openFiles(title, chosen, &types) < 1) return true;
  std::vector<std::string> files;
  for (int32_t i = 0; i < chosen.count(); ++i) {
    auto* path = dynamic_cast<FNPath*>(chosen.at(i));
    char text[FNPath::kMaxPath] = {};
    if (path && path->getNativePath(text, sizeof text)) files.emplace_back(text);
  }
  if (files.empty()) return true;
  if (VsClipboard* clipboard = instrument->getClipboard()) clipboard->saveUndo(node);
  ImportMapping mapping;
  mapping.range = ZoneRange(key, key, 0, 127);
  bool overwrite;
  if (!isWholeFile(files.front())) {
    if (!askMapping(mapping)) return false;
    if (clear) {
      node->clear(true);
      instrumentChanged(kPartProgramChanged);
    }
    overwrite = true;
  } else {
    mapping.mode = 0;
    mapping.useRootKey = true;
    overwrite = editor_texts::hasContent(node) || extensionOf(files.front()) == "fxp" ? false : !clear;
  }
  importFiles(node, files, mapping, overwrite, false);
  return true;
}

bool VarnixEditor::askMapping(ImportMapping& mapping) {
  MappingDialog dialog(mapping.range.startKey, mapping.range.endKey, editor_texts::setting("import", "LastMappingMode", 0),
                       editor_texts::setting("import", "LastUseKeyRoot", 1) != 0);
  // A skin without the dialog maps with the last choice.
  if (!dialog.runOrPreset()) return false;
  mapping.mode = dialog.mappingMode();
  mapping.useRootKey = dialog.useRootKey();
  mapping.range.startKey = dialog.lowKey();
  mapping.range.endKey = dialog.highKey();
  editor_texts::storeSetting("import", "LastMappingMode", mapping.mode);
  editor_texts::storeSetting("import", "LastUseKeyRoot", mapping.useRootKey ? 1 : 0);
  return true;
}

bool VarnixEditor::importFiles(ProgramNode* node, const std::vector<std::string>& files, ImportMapping mapping,
                               bool overwrite, bool folderPerFile) {
  if (files.empty() || !node || !instrument) return false;
  VsEditorBusyGuard busyGuard(this);
  UController* controller = UController::instance;
  const bool waiting = controller && controller->isWaitCursor();
  if (controller) controller->setWaitCursor(true);
  const bool asking = VarnixPlayerEditor::isAskingForSearch();
  VarnixPlayerEditor::setAskingForSearch(false);
  const int32_t count = static_cast<int32_t>(files.size());
  bool cancel = false;
  std::unique_ptr<ProgressDialogReporter> progress;
  if (count > 1) {
    progress = std::make_unique<ProgressDialogReporter>(editor_texts::tr("Load Program(s)..."), &cancel, 0, false);
    progress->setRangeStart(0);
    progress->setRangeEnd(count - 1);
  }
  ZoneRange& range = mapping.range;
  if (mapping.mode == 6) {
    // Layers meet without sharing a velocity, so no velocity plays two of them.
    range.startVelocity = 0;
    range.endVelocity = velocityLayerBound(1, count) - 1;
  } else if (mapping.mode != 5) {
    // One key a file, from the low key on.
    range.endKey = range.startKey;
  }
  ProgramNode* destination = node;
  Zone* first = nullptr;
  for (int32_t i = 0; i < count && destination; ++i) {
    const std::string& file = files[i];
    if (progress) {
      progress->setText(file.c_str());
      progress->setPosition(i);
      // The user's cancel stops before the next file.
      progress->cancelled();
      if (cancel) break;
    }
    if (count > 1 && isProgramLike(file)) {
      ProgramNode* target = folderPerFile ? destination->createChild() : destination;
      if (!target) break;
      importFile(target, file, mapping, overwrite, true);
      progressTick();
      if (folderPerFile) continue;
      // The next top-level program; occupied ones only when overwriting.
      ProgramNode* top = destination->getTopProgram();
      ProgramNode* root = top ? top->getParent() : nullptr;
      destination = nullptr;
      for (int32_t next = root ? root->indexOfChild(top) + 1 : 0; root && next < root->getChildCount(); ++next) {
        ProgramNode* candidate = root->childAt(next);
        if (overwrite || !editor_texts::hasContent(candidate)) {
          destination = candidate;
          break;
        }
      }
      continue;
    }
    ProgramNode* target = folderPerFile ? destination->createChild() : destination;
    if (!target) break;
    if (mapping.mode == 1 || mapping.mode == 2) {
      const int32_t key = keyFromFileName(editor_texts::fileNameOf(file).c_str(), mapping.mode, range.startKey);
      range.startKey = range.endKey = key;
    }
    Zone* zone = importFile(target, file, mapping, overwrite, false);
    // Every new zone stays selected: the import's mapping works on the selection.
    if (zone) zone->setSelected(true);
    if (zone && !first) first = zone;
    if (i == count - 1) break;
    progressTick();
    overwrite = true;
    switch (mapping.mode) {
      case 0:
        range.transpose(1, 0);
        break;
      case 3:
        range.setKey(std::min(nextKeyInSeries(range.startKey, KeySeries::kWhiteKeys), 127));
        break;
      case 4:
        range.setKey(std::min(nextKeyInSeries(range.startKey, KeySeries::kBlackKeys), 127));
        break;
      case 6:
        range.startVelocity = range.endVelocity + 1;
        range.endVelocity = i + 1 == count - 1 ? 127 : velocityLayerBound(i + 2, count) - 1;
        break;
      default:
        break;
    }
  }
  if (first) {
    if (progress) progress->setText(editor_texts::tr("Update Program and Load Samples..."));
    first->setSelected(true);
    instrument->setCurrentZone(first);
  }
  instrument->programEdited(node, true);
  instrument->setCurrentProgram(node->getTopProgram());
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kCurrentZoneChanged);
  instrumentChanged(kCurrentPartChanged);
  progress.reset();
  if (controller) controller->flushPaintMessages();
  VarnixPlayerEditor::setAskingForSearch(asking);
  if (controller) controller->setWaitCursor(waiting);
  return true;
}

Zone* VarnixEditor::importFile(ProgramNode* node, const std::string& file, const ImportMapping& mapping, bool overwrite,
                               bool select) {
  if (!node || file.empty()) return nullptr;
  VstPath path(file.c_str());
  int32_t status = 0;
  // "Use the sample's root key" keeps the pitch the file was recorded at; the keys and velocities
  // it was recorded for give way to the mapping the user chose (they stand only without one).
  const bool placed = !mapping.range.isDefault();
  Zone* zone = node->importSample(&path, mapping.range, mapping.useRootKey && !placed, status, !overwrite);
  if (zone && placed && mapping.useRootKey) zone->readSampleInfo(false, true, nullptr);
  if (status == 0) {
    editor_texts::notifyWithName("Cannot Import this Sample (or Program):\n%s !", editor_texts::fileNameOf(file));
    return nullptr;
  }
  // The files follow one another in the program as they came, so a mapping over the program's
  // zones walks them in the order the user gave.
  if (zone && zone->parent) zone->parent->moveZoneToBack(zone);
  // The model places a file on the range's low key; stacked files and velocity layers span the
  // keys the mapping dialog gave.
  if (zone && (mapping.mode == 5 || mapping.mode == 6) && mapping.range.endKey > zone->startKey)
    zone->setEndKey(std::min<int32_t>(mapping.range.endKey, 127));
  if (select && zone) {
    zone->setSelected(true);
    instrument->setCurrentZone(zone);
  }
  instrument->programEdited(node, true);
  return zone;
}

bool VarnixEditor::locateOrReplaceSample(Zone* zone, bool locate, bool keepLoop, bool resetOffsets) {
  if (!zone || !instrument) return false;
  CmLinkedList types;
  types.setOwnership(kCmOwned);
  for (int32_t i = 0; i < 3; ++i) {
    const TypeRow& row = kImportTypes[i];
    types.append(new FFileType(row.name, row.code, row.extension, row.extension, row.mime, row.mime2));
  }
  // The zone's file and name; a zone without a file shows its name and nothing.
  const std::string old = zone->samplePath ? zone->samplePath->textPointer() : "";
  // Taking a file renames the zone: the user's name for it is the one it had.
  const std::string zoneName = zone->name[0] ? zone->name : "?";
  char title[VstPath::kBufferSize + 256];
  const char* format = locate ? "Locate \"%s\" (%s)" : "Replace \"%s\" (%s) with";
  if (!old.empty())
    std::snprintf(title, sizeof title, editor_texts::tr(format), editor_texts::fileNameOf(old).c_str(), zoneName.c_str());
  else
    std::snprintf(title, sizeof title, editor_texts::tr(format), zoneName.c_str(), "");
  HostFileSelector selector(instrument);
  FPath* chosen = selector.openFile(title, &types);
  if (!chosen) return false;
  char text[FNPath::kMaxPath] = {};
  auto* native = dynamic_cast<FNPath*>(chosen);
  const bool named = native && native->getNativePath(text, sizeof text);
  chosen->release();
  if (!named) return false;
  const VstPath path(text);
  // Taking the file renames the zone and points it at the file before the file is read, so a file
  // that is no sample is refused before the zone lets go of what it plays.
  bool readable = false;
  {
    AudioFile probe(&path);
    readable = probe.open(1);
    if (readable) probe.close();
  }
  if (readable && !locate) zone->releaseSample(false);
  if (!readable || !zone->loadSampleFile(&path, ZoneRange(), locate, keepLoop)) {
    char alert[2 * VstPath::kBufferSize + 64];
    std::snprintf(alert, sizeof alert, editor_texts::tr("Cannot Replace %s with this File:\n%s !"), zoneName.c_str(),
                  text);
    editor_texts::notifyText(alert);
    return false;
  }
  if (resetOffsets) zone->setPlayRange(0.0, 0.0, zone->startRange);
  zone->openSample(true);
  if (zone->parent) instrument->programEdited(zone->parent, false);
  // The other zones of the old file take the new one too.
  if (SampleManager* samples = instrument->getSampleManager(); samples && !old.empty()) {
    const VstPath before(old.c_str());
    if (!samples->relinkZones(&before, &path, zone)) samples->setSamplesMissing(true);
  }
  return true;
}

bool VarnixEditor::editInHost(Zone* zone) {
  if (!zone || !instrument) return false;
  std::string region;
  if (!zone->writeRegion(region, 0)) return false;
  std::string text = "<vst-xml version=\"1.0\">\r\n<originator>Varnix</originator>\r\n" + region + "</vst-xml>\r\n";
  // The zone's description escapes its names and paths itself.
  instrument->callHost(audioMasterEditFile, 0, 0, text.data());
  return true;
}
