// SamplerInstrument: what follows a restored chunk (the editor's notifications and the search
// for the samples the restored zones could not open) and the sample search itself.
#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>

#include "engine/model/SampleManager.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SampleSearchProgress.h"
#include "plugin/SamplerInstrument.h"

namespace {
constexpr int32_t kSearchSteps = 8;

// The progress steps are numbered as they are taken.
class SearchSteps {
 public:
  explicit SearchSteps(SampleSearchProgress* progress) : progress(progress) {}
  void begin(const char* text) {
    if (!progress) return;
    progress->setText(text);
    progress->setPosition(step);
    ++step;
  }
  bool cancelled() const { return progress && progress->cancelled(); }

 private:
  SampleSearchProgress* progress;
  int32_t step = 0;
};
}  // namespace

void SamplerInstrument::finishChunkRestore(const VstPath& chunkPath, bool isPreset) {
  // The file the host keeps the bank in names it, over the name the chunk stored; the name
  // buffer takes as much of a long file name as fits.
  if (!isPreset && !chunkPath.isEmpty()) {
    const std::string text = chunkPath.textPointer();
    const std::string name = text.substr(text.find_last_of("/\\") + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (name[dot + 1] == 'f' || name[dot + 1] == 'F'))
      setBankName(name.substr(0, std::min<size_t>(dot, kBankNameSize - 1)).c_str());
  }
  notifyEditor(InstrumentEditorInterface::kPartProgramChanged);
  InstrumentEditorInterface* editor = getEditorInterface();
  // lastChunkPath still names the previous chunk's file while the search runs.
  int32_t changed = editor ? editor->searchAfterLoad(chunkPath.textPointer(), !isPreset) : -1;
  if (changed < 0) {
    // Nobody to ask: the places beside the chunk's file are searched at once.
    const int32_t missing = sampleManager ? sampleManager->countMissing(false) : 0;
    if (missing > 0) searchMissingSamples(chunkPath, false, nullptr);
    changed = missing > 0 && sampleManager->countMissing(false) < missing ? 1 : 0;
    if (changed) bindAllParts();
  }
  lastChunkPath = chunkPath;
  if (changed > 0) {
    notifyEditor(InstrumentEditorInterface::kPartProgramChanged);
    notifyEditor(InstrumentEditorInterface::kCurrentZoneChanged);
  }
}

void SamplerInstrument::searchMissingSamples() { searchMissingSamples(VstPath(), false, nullptr); }

bool SamplerInstrument::searchMissingSamples(const VstPath& path, bool all, SampleSearchProgress* progress) {
  return searchMissingSamplesFrom(path, lastChunkPath, false, all, progress);
}

bool SamplerInstrument::searchMissingSamplesAfterLoad(const VstPath& path, bool all, SampleSearchProgress* progress) {
  const bool loadedByName = !loadedFile.isEmpty() && path.equalsPath(&loadedFile);
  if (!loadedByName) return searchMissingSamples(path, all, progress);
  return searchMissingSamplesFrom(path, loadedFileSavedAt, true, all, progress);
}

bool SamplerInstrument::locateProgramSamples(const VstPath& file, const VstPath& savedAt) {
  if (!sampleManager || file.isEmpty()) return false;
  // Nothing inside a content file can have moved.
  if (strncasecmp(file.textPointer(), "archive://", 10) == 0) return !sampleManager->anyMissing(false);
  // The flag is the editor's reminder of the instrument's own programs, not of a program the
  // browser reads.
  const bool flagged = sampleManager->areSamplesMissing();
  const bool found = searchMissingSamplesFrom(file, savedAt, true, false, nullptr);
  sampleManager->setSamplesMissing(flagged);
  return found;
}

bool SamplerInstrument::searchMissingSamplesFrom(const VstPath& path, const VstPath& savedAt, bool besideFile, bool all,
                                                 SampleSearchProgress* progress) {
  if (!sampleManager) return false;
  SampleManager& manager = *sampleManager;
  if (!manager.anyMissing(all)) {
    manager.setSamplesMissing(false);
    return true;
  }
  SearchSteps steps(progress);
  const auto finish = [&](bool found) {
    manager.setSamplesMissing(!found);
    return found;
  };
  const auto inTree = [&](const std::string& folder, int32_t variant) {
    const VstPath at(folder.c_str());
    return !steps.cancelled() && manager.searchFolderTree(&at, nullptr, variant, all, progress);
  };
  const auto inIndex = [&]() {
    steps.begin("Search in ZudeVivizo Result");
    return finish(!steps.cancelled() && manager.searchIndex(0, all, progress));
  };
  const std::string text = path.textPointer() ? path.textPointer() : "";
  if (text.empty()) {
    if (progress) progress->setStepCount(1);
    return inIndex();
  }
  if (progress) progress->setStepCount(kSearchSteps);

  if (!savedAt.isEmpty() && savedAt.differsFrom(&path)) {
    char line[VstPath::kBufferSize + 32];
    std::snprintf(line, sizeof line, "Search in Relative Part: %s", text.c_str());
    steps.begin(line);
    if (manager.relocateByRelativePart(&path, &savedAt, nullptr, 0, all, progress)) return finish(true);
  }
  // A program moved together with its samples finds them by name beside it.
  if (besideFile && manager.searchFolder(&path, 0, all, progress)) return finish(true);
  // Paths written on another system keep their separator; the folders are made with it.
  const size_t last = text.find_last_of("/\\");
  if (last == std::string::npos) return finish(false);
  const char separator = text[last];
  const std::string folder = text.substr(0, last);
  const std::string name = text.substr(last + 1);
  const std::string stem = name.substr(0, name.rfind('.'));
  steps.begin("Search in Folder with the FXP Name");
  if (inTree(folder + separator + stem + separator, 0)) return finish(true);

  const std::string base = text.find('.') != std::string::npos ? folder : text;
  const auto samplesBelow = [&](const std::string& where) {
    return where + separator + "Samples" + separator + "filename";
  };
  steps.begin("Search in Folder named \"Samples\"");
  if (inTree(samplesBelow(base), 0)) return finish(true);
  steps.begin("Search in Folder named \"Samples\"");
  if (inTree(samplesBelow(base), 1)) return finish(true);
  const size_t up = base.find_last_of("/\\");
  if (up == std::string::npos) return finish(false);
  steps.begin("Search in Folder named \"../Samples\"");
  if (inTree(samplesBelow(base.substr(0, up)), 0)) return finish(true);
  steps.begin("Search in Folder named \"../Samples\"");
  if (inTree(samplesBelow(base.substr(0, up)), 1)) return finish(true);
  return inIndex();
}
