// ProgramNode: the files a node takes in (one file or a list: REX loops, samples, program and
// bank files, sample lists) and the copy of a subtree's samples into a folder tree.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleCollection.h"
#include "engine/model/SampleImport.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

void ModelHost::selectImportedZone(Zone* zone) {
  if (zone != nullptr) zone->setSelected(true);
}

void makeSafePathComponent(char* name) {
  if (name == nullptr) return;
  makeLegalFileName(name);
  const size_t length = std::strlen(name);
  if (length == 0) {
    std::strcpy(name, "_");
    return;
  }
  if (std::strspn(name, ".") == length) std::memset(name, '_', length);
}

namespace {

bool isRexFile(const VstPath* path) {
  char name[VstPath::kBufferSize] = {};
  path->getFileName(name);
  const char* dot = std::strrchr(name[0] != 0 ? name : path->textPointer(), '.');
  return dot != nullptr && (strcasecmp(dot, ".rex") == 0 || strcasecmp(dot, ".rx2") == 0);
}

// Both files hold the same bytes.
bool sameBytes(const VstPath& a, const VstPath& b) {
  VstFileStream first(&a);
  VstFileStream second(&b);
  if (!first.open(kVstOpenRead) || !second.open(kVstOpenRead) || first.size() != second.size()) return false;
  constexpr int64_t kBlock = 65536;
  std::vector<uint8_t> one(kBlock);
  std::vector<uint8_t> other(kBlock);
  for (int64_t left = first.size(); left > 0; left -= kBlock) {
    const int64_t count = left < kBlock ? left : kBlock;
    if (!first.readFully(one.data(), count) || !second.readFully(other.data(), count) ||
        std::memcmp(one.data(), other.data(), static_cast<size_t>(count)) != 0)
      return false;
  }
  return true;
}

// Where the copy of source goes: target's name, else that name with a number (as makeUniqueName
// numbers them), the first of them that is free or already holds the same bytes, so a program
// saved again over its folder takes the copies it made before and a different file of the name
// is never overwritten. `present` tells that the file is there already.
bool placeCopy(const VstPath& source, VstPath& target, bool& present) {
  char name[VstPath::kBufferSize] = {};
  target.getFileName(name);
  const char* dot = std::strrchr(name, '.');
  const std::string base(name, dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name));
  const std::string extension = dot != nullptr ? dot : "";
  for (int32_t n = 0; n < 100000; ++n) {
    if (n > 0 && !target.setFileName((base + std::to_string(n) + extension).c_str())) return false;
    if (!target.exists()) {
      present = false;
      return true;
    }
    if (sameBytes(source, target)) {
      present = true;
      return true;
    }
  }
  return false;
}

}  // namespace

Zone* ProgramNode::importSample(const VstPath* path, const ZoneRange& placement, bool applyFileRanges,
                                int32_t& status, bool addToNode) {
  status = kNothingImported;
  if (path == nullptr || path->isEmpty() || sampleManager == nullptr) return nullptr;
  if (isRexFile(path)) {
    status = importRex(path, this, placement, addToNode) > 0 ? kSampleImported : kNothingImported;
    return nullptr;
  }
  if (Zone* zone = importAudioSample(path, placement, applyFileRanges)) {
    status = kSampleImported;
    return zone;
  }
  const bool taken = (instrument != nullptr && (instrument->importProgramFile(path, this, addToNode) ||
                                                instrument->importBankFile(path))) ||
                     importSampleList(path, this, addToNode, false) > 0;
  if (taken) status = kSampleImported;
  return nullptr;
}

Zone* ProgramNode::importSamples(const char* const* names, int32_t count, ZoneRange& placement, bool applyFileRanges,
                                 bool addToNode) {
  if (names == nullptr || count < 1) return nullptr;
  Zone* last = nullptr;
  bool imported = false;
  for (int32_t i = 0; i < count; ++i) {
    if (names[i] == nullptr) continue;
    VstPath path;
    int32_t status = kNothingImported;
    last = path.storeText(names[i]) ? importSample(&path, placement, applyFileRanges, status, addToNode) : nullptr;
    if (status != kNothingImported) {
      imported = true;
      if (!placement.isDefault()) placement.transpose(1, 0);
    }
    if (last != nullptr) {
      if (i == 0) {
        deselectAll();
        if (instrument != nullptr) instrument->setCurrentZone(last);
      }
      if (instrument != nullptr) {
        instrument->selectImportedZone(last);
      } else {
        last->setSelected(true);
      }
    }
    addToNode = true;
  }
  if (imported) {
    sortZonesByKey();
    if (instrument != nullptr) {
      instrument->programEdited(this, true);
      instrument->refreshEditor();
    }
  }
  return last;
}

bool ProgramNode::collectSamples(const VstPath* folder, CopiedFileMap* copiedFiles, SampleCollectProgress* progress) {
  if (folder == nullptr || folder->isEmpty()) return false;
  for (int32_t i = 0; i < childCount; ++i) {
    char childName[kNameSize] = {};
    std::memcpy(childName, children[i]->name, sizeof childName);
    childName[kNameSize - 1] = 0;
    makeSafePathComponent(childName);
    VstPath sub(*folder);
    if (!sub.createSubFolder(childName) || !children[i]->collectSamples(&sub, copiedFiles, progress)) return false;
  }
  char text[VstPath::kBufferSize + 3 * kNameSize] = {};
  if (progress != nullptr) {
    progress->reset();
    progress->setRange(zoneCount);
    progress->setPosition(0);
    std::snprintf(text, sizeof text, "Current Folder (%d/%d): %s (%d Samples)",
                  parent != nullptr ? parent->indexOfChild(this) + 1 : 1, parent != nullptr ? parent->childCount : 0,
                  name, zoneCount);
    progress->setText(text);
  }
  for (int32_t i = 0; i < zoneCount; ++i) {
    if (progress != nullptr && progress->isCanceled()) return false;
    Zone* zone = zones[i];
    if (zone->samplePath == nullptr || zone->samplePath->isEmpty()) continue;
    const VstPath source(*zone->samplePath);
    char fileName[VstPath::kBufferSize] = {};
    source.getFileName(fileName);
    if (fileName[0] == 0) std::snprintf(fileName, sizeof fileName, "%s", source.textPointer());
    makeSafePathComponent(fileName);
    VstPath target(*folder);
    const char* earlier = copiedFiles != nullptr ? copiedFiles->find(source.textPointer()) : nullptr;
    bool copyNeeded = earlier == nullptr;
    if (earlier != nullptr) {
      target.storeText(earlier);
    } else {
      // Two samples of one name from different folders must not end up as one file.
      bool present = false;
      if (!target.appendName(fileName) || !placeCopy(source, target, present)) return false;
      if (present) {
        copyNeeded = false;
        if (copiedFiles != nullptr) copiedFiles->add(source.textPointer(), target.textPointer());
      }
    }
    if (progress != nullptr) {
      std::snprintf(text, sizeof text, "Current Sample: %s (%s)", zone->name, fileName);
      progress->setText(text);
    }
    // A zone whose copy failed keeps its own sample rather than point at a missing file.
    if (copyNeeded) {
      if (!getVstFileSystem()->copyFile(&source, &target, 0, progress)) {
        // What a failed or cancelled copy wrote is no sample: the name was free before.
        std::remove(target.textPointer());
        return false;
      }
      if (copiedFiles != nullptr) copiedFiles->add(source.textPointer(), target.textPointer());
    }
    const bool purged = zone->isSampleUnloaded();
    zone->changeSamplePath(&target);
    zone->stateFlags = (zone->stateFlags & ~(Zone::kSampleUnloaded | Zone::kSampleWanted)) |
                       (purged ? Zone::kSampleUnloaded : 0) | Zone::kSampleWanted;
    if (progress != nullptr) progress->setPosition(i);
  }
  return true;
}
