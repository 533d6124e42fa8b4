// The program record 'VaPa': a node with its zones and its whole subtree, as the plug-in chunk,
// the program files and node copies hold it.
#include <cstring>
#include <memory>
#include <new>

#include "engine/dsp/KeyCycleTable.h"
#include "engine/model/ModelHost.h"
#include "engine/model/ProgramList.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VoiceGroupRecord.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRecord.h"
#include "platform/system/Random15.h"
#include "support/VstFileStream.h"

namespace {

constexpr uint32_t kTag = recordTag("VaPa");
constexpr uint32_t kRackTag = recordTag("VsFx");
constexpr int32_t kMaxVoiceLimit = 128;

// A record this reader cannot hand to an owner: passed over by its size field.
bool skipSizedRecord(VstFileStream& stream) {
  RecordReader in(stream);
  uint32_t size = 0;
  if (!in.get(size)) return false;
  const int64_t end = stream.tell() + static_cast<int64_t>(size);
  if (end > stream.size()) {
    stream.seek(0, 2);
    return false;
  }
  stream.seek(end, 0);
  return true;
}

// Whether the int32 at the position is the tag in either byte order; the stream stays put.
bool atTag(VstFileStream& stream, uint32_t tag) {
  const int64_t at = stream.tell();
  uint32_t read = 0;
  const bool found = stream.readUInt32(&read) && (read == tag || read == swappedTag(tag));
  stream.seek(at, 0);
  return found;
}

// The program record's tag in either byte order, then its size. A record written in the other
// byte order turns the stream's, as the rest of the stream follows it. `tagged` says whether the
// tag stood there.
bool openRecord(VstFileStream& stream, uint32_t& size, bool& tagged) {
  RecordReader in(stream);
  uint32_t tag = 0;
  tagged = in.get(tag) && (tag == kTag || tag == swappedTag(kTag));
  if (!tagged) return false;
  if (tag != kTag) stream.setByteOrder(stream.byteOrder() != 0 ? 0 : 1);
  return in.get(size);
}

}  // namespace

Zone* ProgramNode::takeZone() {
  if (sampleManager != nullptr) return sampleManager->allocateZone(this);
  Zone* zone = new (std::nothrow) Zone();
  if (zone != nullptr) zone->parent = this;
  return zone;
}

void ProgramNode::giveBackZone(Zone* zone) {
  if (zone == nullptr) return;
  if (sampleManager != nullptr) {
    sampleManager->freeZone(zone);
  } else {
    zone->release();
  }
}

bool ProgramNode::writeRack(EffectRack* rack, VstFileStream& stream) {
  if (rack != nullptr && instrument != nullptr) return instrument->writeEffectRack(rack, stream);
  // Without the effects layer (a bare model) the place of the rack holds an empty record, so
  // the layout stays the same for every reader.
  RecordWriter out(stream);
  return out.i32(static_cast<int32_t>(kRackTag)).i32(0).ok();
}

bool ProgramNode::readRack(EffectRack* rack, VstFileStream& stream) {
  if (rack != nullptr && instrument != nullptr) return instrument->readEffectRack(rack, stream);
  if (!atTag(stream, kRackTag)) return false;
  stream.seek(4, 1);
  return skipSizedRecord(stream);
}

bool ProgramNode::writeRecord(VstFileStream& stream) {
  const int64_t start = stream.tell();
  RecordWriter out(stream);
  if (!out.i32(static_cast<int32_t>(kTag)).ok()) return false;
  const int64_t sizeAt = stream.tell();
  out.i32(0).i32(kRecordVersion).i32(0).i32(zoneCount).i32(childCount).i32(savedMode);
  out.flag(selected).flag(loadSamplesFlag).i16(kValueBlocks).i16(kVoiceGroupCount);
  out.u16(category).u16(subCategory).i32(getTopProgram() == this ? firstKeySwitch : 0);
  for (const auto& block : valueBlocks) {
    for (double value : block) out.f64(value);
  }
  for (const VoiceGroupRecord* list : voiceGroupLists) out.i32(list != nullptr ? list->limit : kDefaultVoiceLimit);
  // The bytes after the name's terminator are zeros: a file never carries stale memory.
  char fixedName[kNameSize] = {};
  std::memcpy(fixedName, name, strnlen(name, kNameSize - 1));
  out.bytes(fixedName, kNameSize).i32(static_cast<int32_t>(nodeFlags));
  const int64_t fillerEnd = start + kRecordHeaderSize;
  if (stream.tell() < fillerEnd) {
    uint8_t filler[kRecordHeaderSize];
    const auto count = static_cast<size_t>(fillerEnd - stream.tell());
    fillRecordFiller(filler, count);
    out.bytes(filler, static_cast<int64_t>(count));
  }
  for (int32_t i = 0; i < zoneCount && out.ok(); ++i) out.step(ZoneRecord::write(*zones[i], stream));
  for (int32_t i = 0; i < childCount && out.ok(); ++i) out.step(children[i]->writeRecord(stream));
  if (!out.ok()) return false;
  out.i16(0);
  for (const VoiceGroupRecord* list : voiceGroupLists) out.i32(list != nullptr ? list->getStealMode() : 0);
  if (const ProgramList* list = programList.current()) {
    out.i16(1).step(list->write(stream));
  } else {
    out.i16(0);
  }
  out.step(writeRack(getSendRack(true), stream));
  out.step(writeRack(getEffectRack(true, true), stream));
  if (quickControls != nullptr) {
    out.step(quickControls->write(stream));
  } else {
    out.step(VsUserParamSet().write(stream));
  }
  out.f32(volume);
  const int64_t end = stream.tell();
  stream.seek(sizeAt, 0);
  out.i32(static_cast<int32_t>(end - sizeAt - 4));
  stream.seek(end, 0);
  return out.ok();
}

bool ProgramNode::readRecord(VstFileStream& stream) { return readRecordAt(stream, 0); }

bool ProgramNode::passWholeRecord(VstFileStream& stream) {
  uint32_t size = 0;
  bool tagged = false;
  if (!openRecord(stream, size, tagged)) return false;
  const int64_t end = stream.tell() + static_cast<int64_t>(size);
  if (end > stream.size()) return false;
  stream.seek(end, 0);
  return true;
}

bool ProgramNode::readRecordAt(VstFileStream& stream, int32_t depth) {
  const int64_t start = stream.tell();
  resetToDefaults(false);
  uint32_t size = 0;
  bool tagged = false;
  if (!openRecord(stream, size, tagged)) {
    if (!tagged) stream.seek(start, 0);
    return false;
  }
  const int64_t sectionEnd = stream.tell() + static_cast<int64_t>(size);
  if (depth > kMaxRecordDepth) {
    // Deeper trees than any editor makes: a crafted record that would exhaust the stack.
    seekWithin(stream, sectionEnd);
    return false;
  }
  const bool read = readRecordBody(stream, depth, sectionEnd);
  if (!read) seekWithin(stream, sectionEnd);
  if (instrument != nullptr) instrument->programEdited(this, false);
  return read;
}

bool ProgramNode::readRecordBody(VstFileStream& stream, int32_t depth, int64_t sectionEnd) {
  RecordReader in(stream);
  const int64_t tagAt = stream.tell() - 8;
  int32_t version = 0;
  if (!in.get(version) || version < kOldestRecordVersion) return false;
  in.skip(4);
  int32_t zoneRecords = 0, childRecords = 0, mode = 0, flag = 0;
  in.get(zoneRecords);
  in.get(childRecords);
  if (in.get(mode)) savedMode = mode % 4;
  if (in.get(flag)) selected = flag != 0;
  if (in.get(flag)) loadSamplesFlag = flag != 0;
  int32_t blocks = 0, groups = 0;
  if (version >= 4108) {
    int16_t b = 0, g = 0;
    in.get(b);
    in.get(g);
    blocks = b;
    groups = g;
  } else {
    in.skip(4);
    groups = instrument != nullptr ? instrument->storedVoiceGroupCount() : kVoiceGroupCount;
    blocks = groups == kVoiceGroupCount ? kValueBlocks : 1;
  }
  in.get(category);
  in.get(subCategory);
  in.get(firstKeySwitch);
  for (int32_t b = 0; b < blocks && in.ok(); ++b) {
    double values[4] = {};
    for (double& value : values) in.get(value);
    if (in.ok() && b < kValueBlocks) std::memcpy(valueBlocks[b], values, sizeof values);
  }
  for (int32_t g = 0; g < groups && in.ok(); ++g) {
    int32_t limit = 0;
    if (!in.get(limit) || g >= kVoiceGroupCount || voiceGroupLists[g] == nullptr) continue;
    // Older versions allowed more voices per group than the engine's pool can give one group.
    voiceGroupLists[g]->limit = limit > kMaxVoiceLimit ? kMaxVoiceLimit : (limit < 0 ? 0 : limit);
  }
  char text[kNameSize] = {};
  if (in.fixedText(text, sizeof text, kNameSize)) setName(text[0] != 0 ? text : "Default");
  in.get(nodeFlags);
  if (!in.ok()) return false;
  if (tagAt + kRecordHeaderSize > stream.size()) return false;
  stream.seek(tagAt + kRecordHeaderSize, 0);

  if (zoneRecords > 0) {
    Zone* scratch = takeZone();
    if (scratch == nullptr) return false;
    bool zonesRead = true;
    for (int32_t i = 0; i < zoneRecords && zonesRead; ++i) {
      Zone* zone = zoneCount < kMaxZones ? takeZone() : nullptr;
      if (zone == nullptr) {
        zonesRead = ZoneRecord::read(*scratch, stream, false);
        continue;
      }
      zonesRead = ZoneRecord::read(*zone, stream, false);
      zone->orderIndex = zoneCount;
      // A zone read part way keeps what it read, as the node it belongs to does.
      if (addZone(zone) == 0) giveBackZone(zone);
    }
    giveBackZone(scratch);
    if (!zonesRead) return false;
  }

  if (childRecords > 0) {
    std::unique_ptr<ProgramNode, void (*)(ProgramNode*)> spare(
        new (std::nothrow) ProgramNode(sampleManager, nullptr, nullptr), [](ProgramNode* node) {
          if (node != nullptr) {
            node->clear(false);
            node->release();
          }
        });
    for (int32_t i = 0; i < childRecords; ++i) {
      ProgramNode* child = createChild();
      ProgramNode* target = child != nullptr ? child : spare.get();
      if (target == nullptr || !target->readRecordAt(stream, depth + 1)) return false;
      // The records beyond the node's room are read and dropped.
      if (target == spare.get()) spare->clear(false);
    }
  }

  if (version >= 4110 && version <= 4112) {
    const bool hasTable = parent == nullptr || getTopProgram() == this ||
                          (parent->parent == nullptr && (instrument == nullptr || !instrument->isCopyingProgram()));
    if (hasTable) {
      const int64_t at = stream.tell();
      int16_t marker = 0;
      if (stream.readInt16(&marker)) {
        if (marker == 1) {
          // The key-cycle table moved out of the program; its record is passed over.
          KeyCycleTable table;
          if (!table.readBinary(stream)) stream.seek(at, 0);
        } else if (marker != 0) {
          stream.seek(at, 0);
        }
      }
    }
  }
  if (version >= 4113) {
    int16_t reserved = 0;
    if (stream.readInt16(&reserved)) {
      for (int32_t g = 0; g < groups && in.ok(); ++g) {
        int32_t mode = 0;
        if (in.get(mode) && g < kVoiceGroupCount && voiceGroupLists[g] != nullptr) voiceGroupLists[g]->setStealMode(mode);
      }
      const int64_t at = stream.tell();
      int16_t marker = 0;
      if (in.get(marker) && marker == 1) {
        ProgramList* list = getProgramList(true);
        if (list != nullptr) {
          if (!list->read(stream)) {
            programList.publish(nullptr);
          }
        } else {
          // No program lists here: the record (int32 4, then a sized section) is passed over.
          in.skip(4);
          if (in.ok() && !skipSizedRecord(stream)) in.fail();
        }
      } else if (in.ok() && marker != 0) {
        stream.seek(at, 0);
      }
      if (in.ok()) readRack(getSendRack(true), stream);
      if (in.ok()) readRack(getEffectRack(true, true), stream);
      if (in.ok() && version >= 4115) {
        VsUserParamSet* set = getQuickControls(true);
        if (set != nullptr && set->read(stream)) set->resolvePatches(getTopProgram());
      }
      if (version >= 4119) in.get(volume);
    }
  }
  // A recorded end beyond the data: the record was cut, whatever its parts made of it.
  if (!in.ok() || sectionEnd > stream.size()) return false;
  if (version >= 4116) seekWithin(stream, sectionEnd);
  return true;
}
