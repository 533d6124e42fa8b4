// SamplerInstrument: program and bank files (".fxp" and ".fxb" around the chunk), the default
// bank beside the library, and the import of a sample list.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "plugin/PlayerEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstSizedSection.h"

namespace {
constexpr int32_t kChunkMagic = static_cast<int32_t>(recordTag("CcnK"));
constexpr int32_t kProgramMagic = static_cast<int32_t>(recordTag("FPCh"));
constexpr int32_t kBankMagic = static_cast<int32_t>(recordTag("FBCh"));
constexpr int32_t kProgramNameField = 28;
constexpr int32_t kBankReserved = 128;
constexpr const char* kDefaultBankName = "varnixdef.fxb";

// The editor's busy flag for the time of one load, restored whatever the result.
class EditorFreeze {
 public:
  explicit EditorFreeze(PlayerEditorInterface* editor) : editor(editor), was(editor && editor->isBusy()) {
    if (editor) editor->setBusy(true);
  }
  ~EditorFreeze() {
    if (editor) editor->setBusy(was);
  }
  EditorFreeze(const EditorFreeze&) = delete;
  EditorFreeze& operator=(const EditorFreeze&) = delete;

 private:
  PlayerEditorInterface* editor;
  bool was;
};

// The header up to the chunk size; the byte size and the chunk size are sized sections.
struct FileHeader {
  int32_t fxMagic = 0;
  int32_t id = 0;
  int32_t count = 0;
};

bool readHeader(VstFileStream& file, int32_t expectedMagic, FileHeader& header) {
  RecordReader read(file);
  int32_t magic = 0;
  int32_t byteSize = 0;
  int32_t version = 0;
  int32_t fxVersion = 0;
  getAll(read, magic, byteSize, header.fxMagic, version, header.id, fxVersion, header.count);
  return read.ok() && magic == kChunkMagic && header.fxMagic == expectedMagic;
}
}  // namespace

bool SamplerInstrument::defaultBankPath(VstPath& out) {
  const char* library = static_cast<const char*>(getDirectory());
  if (!library || !library[0] || !out.storeText(library)) return false;
  return out.setFileName(kDefaultBankName);
}

bool SamplerInstrument::loadProgramFile(const VstPath& path, ProgramNode* node, bool merge) {
  if (!node) return false;
  EditorFreeze freeze(getEditorInterface());
  if (sampleManager) sampleManager->getDefaultFolder() = path;
  VstFileStream file(&path);
  if (!file.open(kVstOpenRead)) return false;
  file.setByteOrder(1);
  FileHeader header;
  if (!readHeader(file, kProgramMagic, header) || !acceptsProgramId(header.id)) return false;
  RecordReader read(file);
  char name[kProgramNameField] = {};
  int32_t chunkSize = 0;
  read.fixedText(name, sizeof name, kProgramNameField);
  if (!read.get(chunkSize)) return false;
  if (chunkSize > 0 && !readProgramChunk(file, node, merge)) return false;
  file.close();
  if (PlayerEditorInterface* editor = getEditorInterface()) editor->fileLoaded(path.textPointer());
  lastFilePath = path;
  return true;
}

bool SamplerInstrument::saveProgramFile(const VstPath& path, ProgramNode* node) {
  VstFileStream file(&path);
  if (!file.open(kVstOpenWrite)) return false;
  file.setByteOrder(1);
  lastFilePath = path;
  RecordWriter write(file);
  VstSizedSection whole(&file);
  write.i32(kChunkMagic);
  whole.beginWrite();
  write.i32(kProgramMagic).i32(1).i32(cEffect.uniqueID).i32(cEffect.version).i32(cEffect.numParams);
  char name[kProgramNameField] = {};
  if (node) std::strncpy(name, node->nameText(), kProgramNameField - 1);
  write.bytes(name, kProgramNameField);
  VstSizedSection chunk(&file);
  chunk.beginWrite();
  const bool done = writeProgramChunk(file, node);
  chunk.endWrite();
  whole.endWrite();
  file.close();
  return done && write.ok();
}

bool SamplerInstrument::loadBankFile(const VstPath& path, ProgramNode* target) {
  if (sampleManager) sampleManager->getDefaultFolder() = path;
  VstFileStream file(&path);
  if (!file.open(kVstOpenRead)) return false;
  file.setByteOrder(1);
  FileHeader header;
  if (!readHeader(file, kBankMagic, header) || !acceptsProgramId(header.id) || header.count < 0) return false;
  RecordReader read(file);
  int32_t chunkSize = 0;
  read.skip(kBankReserved);
  if (!read.get(chunkSize) || !readBankChunk(file, target)) return false;
  file.close();
  if (!target) {
    char name[1024] = {};
    path.getFileName(name);
    if (char* dot = std::strrchr(name, '.')) *dot = 0;
    name[kBankNameSize - 1] = 0;
    setBankName(name);
    updateDisplay();
  }
  if (PlayerEditorInterface* editor = getEditorInterface()) editor->fileLoaded(path.textPointer());
  lastFilePath = path;
  return true;
}

bool SamplerInstrument::saveBankFile(const VstPath& path, ProgramNode* const* list) {
  VstFileStream file(&path);
  if (!file.open(kVstOpenWrite)) return false;
  file.setByteOrder(1);
  RecordWriter write(file);
  VstSizedSection whole(&file);
  write.i32(kChunkMagic);
  whole.beginWrite();
  write.i32(kBankMagic).i32(1).i32(cEffect.uniqueID).i32(cEffect.version).i32(1);
  const char reserved[kBankReserved] = {};
  write.bytes(reserved, kBankReserved);
  VstSizedSection chunk(&file);
  chunk.beginWrite();
  const bool done = writeBankChunk(file, list);
  chunk.endWrite();
  whole.endWrite();
  file.close();
  return done && write.ok();
}

bool SamplerInstrument::loadDefaultBank() {
  VstPath path;
  if (!defaultBankPath(path)) return false;
  // The defaults store's "OutputsUserChange" decides this once the store exists; until then a
  // user's own output configuration is never replaced by the default bank's.
  ignoreStoredOutputs = true;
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
  // Until the filtering renderers are in, a zone made from a bare sample plays unfiltered.
  zone->setParameter(13, 1.0f);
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
  (void)path;
  (void)node;
  (void)merge;
  // The sample list reader belongs to the program model's import of "vst samples" lists.
  return false;
}
