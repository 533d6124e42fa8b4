// SamplerInstrument: program and bank files (".fxp" and ".fxb" around the chunk), the default
// bank beside the library, and the import of a sample list.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleImport.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/ProgramBankFile.h"
#include "plugin/SamplerInstrument.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"

namespace {
ProgramBankFile::Identity identityOf(const AEffect& effect) {
  return ProgramBankFile::Identity{effect.uniqueID, effect.version, effect.numParams};
}
}  // namespace

bool SamplerInstrument::defaultBankPath(VstPath& out) {
  const char* library = static_cast<const char*>(getDirectory());
  if (!library || !library[0] || !out.storeText(library)) return false;
  return out.setFileName(ProgramBankFile::kDefaultBankName);
}

void SamplerInstrument::noteFileLoaded(const VstPath& path) {
  // The file just read named the place it was saved at; its samples are looked for from there.
  loadedFile = path;
  loadedFileSavedAt = lastFilePath;
  if (InstrumentEditorInterface* editor = getEditorInterface()) editor->fileLoaded(path.textPointer());
  lastFilePath = path;
}


bool SamplerInstrument::fileReadsWhole(const VstPath& path, bool bank) {
  ProgramBankFile::Header header;
  // A program file without a chunk hands none over: it loads nothing and succeeds.
  bool whole = true;
  const auto accepts = [this](int32_t id) { return acceptsProgramId(id); };
  // The header is filled before the chunk is handed over; a chunk cut short comes bounded by
  // the file's end and so shorter than its recorded size.
  const auto check = [&](VstFileStream& stream, int32_t size) {
    whole = (header.chunkSize <= 0 || size == header.chunkSize) && chunkIsWhole(stream, bank);
    return whole;
  };
  const bool read = bank ? ProgramBankFile::readBankFile(path, accepts, check, &header)
                         : ProgramBankFile::readProgramFile(path, accepts, check, &header);
  return read && whole;
}

bool SamplerInstrument::loadProgramFile(const VstPath& path, ProgramNode* node, bool merge) {
  // Checked whole first: a damaged file leaves the node as it was.
  if (!node || !fileReadsWhole(path, false)) return false;
  VsEditorBusyGuard freeze(getEditorInterface());
  if (sampleManager) sampleManager->getDefaultFolder() = path;
  SampleManager::RelativeNamesBeside beside(sampleManager, &path);
  const bool loaded = ProgramBankFile::readProgramFile(
      path, [this](int32_t id) { return acceptsProgramId(id); },
      [&](VstFileStream& stream, int32_t) { return readProgramChunk(stream, node, merge); });
  if (loaded) noteFileLoaded(path);
  return loaded;
}

bool SamplerInstrument::saveProgramFile(const VstPath& path, ProgramNode* node) {
  lastFilePath = path;
  return ProgramBankFile::writeProgramFile(path, identityOf(cEffect), node ? node->nameText() : nullptr,
                                           [&](VstFileStream& stream) { return writeProgramChunk(stream, node); });
}

bool SamplerInstrument::loadBankFile(const VstPath& path, ProgramNode* target) {
  // Checked whole first: a damaged bank leaves every program as it was.
  if (!fileReadsWhole(path, true)) return false;
  if (sampleManager) sampleManager->getDefaultFolder() = path;
  SampleManager::RelativeNamesBeside beside(sampleManager, &path);
  const bool loaded = ProgramBankFile::readBankFile(
      path, [this](int32_t id) { return acceptsProgramId(id); },
      [&](VstFileStream& stream, int32_t) { return readBankChunk(stream, target); });
  if (!loaded) return false;
  if (!target) {
    char name[kBankNameSize] = {};
    ProgramBankFile::bankNameFromPath(path, name, kBankNameSize);
    setBankName(name);
    updateDisplay();
  }
  noteFileLoaded(path);
  return true;
}

bool SamplerInstrument::saveBankFile(const VstPath& path, ProgramNode* const* list) {
  // The bank keeps the place it is saved at, as a program file does: moved, it finds its
  // samples again by the relative part.
  lastFilePath = path;
  return ProgramBankFile::writeBankFile(path, identityOf(cEffect),
                                        [&](VstFileStream& stream) { return writeBankChunk(stream, list); });
}

bool SamplerInstrument::loadDefaultBank() {
  VstPath path;
  if (!defaultBankPath(path)) return false;
  // Once the user chose the outputs, the default bank's stored configuration never replaces it.
  ignoreStoredOutputs = storedDefault("configuration", "OutputsUserChange", 0) == 1;
  bool loaded = false;
  if (path.exists()) {
    loaded = loadBankFile(path, nullptr);
    // The bank names its samples where they were when it was saved; a copied plug-in folder
    // finds them again below its own folder.
    if (loaded && sampleManager && sampleManager->countMissing(false) > 0) {
      VstPath folder(path);
      folder.toParentFolder();
      sampleManager->setSamplesMissing(!sampleManager->searchFolderTree(&folder, nullptr, 0, true, nullptr));
      bindAllParts();
    }
  }
  ignoreStoredOutputs = false;
  return loaded;
}

bool SamplerInstrument::saveDefaultBank() {
  VstPath path;
  return defaultBankPath(path) && saveBankFile(path, nullptr);
}

bool SamplerInstrument::importSample(const VstPath& path, ProgramNode* node, bool wholeKeyboard) {
  if (!node || !sampleManager) return false;
  Zone* zone = sampleManager->allocateZone(node);
  if (!zone) return false;
  if (!zone->loadSampleFile(&path, ZoneRange(), false, true)) {
    sampleManager->freeZone(zone);
    return false;
  }
  if (wholeKeyboard) {
    zone->startKey = 0;
    zone->endKey = 127;
  }
  zone->orderIndex = node->getZoneCount();
  node->addZone(zone);
  const bool opened = zone->openSample(false);
  programEdited(node, true);
  return opened;
}

bool SamplerInstrument::loadFile(const char* text) {
  VstPath path;
  if (!text || !text[0] || !path.storeText(text)) return false;
  const char* dot = std::strrchr(text, '.');
  ProgramNode* program = programAt(partEntries[currentPart].program);
  if (dot && strcasecmp(dot, ".fxb") == 0) return loadBankFile(path, nullptr);
  if (dot && strcasecmp(dot, ".fxp") == 0) return loadProgramFile(path, program, false);
  // A sample becomes the whole program, named after it.
  if (!program) return false;
  clearProgramMaps(program);
  program->clear(false);
  const bool done = importSample(path, program, true);
  if (done) program->setName(program->zoneAt(0)->name);
  bindAllParts();
  return done;
}

bool SamplerInstrument::importFile(const VstPath& path, ProgramNode* node, bool merge) {
  if (!node) return false;
  // The list's own folder becomes the manager's base for its entries' relative names.
  return importSampleList(&path, node, merge, false) > 0;
}
