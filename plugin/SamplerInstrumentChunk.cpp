// SamplerInstrument: the plug-in chunk: the bank chunk with its header, its global record and
// the program records, and the program chunk. Every field is big-endian; the chunk travels in
// the program model's packed form. What the host hands back is hostile: every size, count and
// section is held to the data it gave.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/effects/EffectRack.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/VstPackedStream.h"
#include "engine/model/Zone.h"
#include "engine/voice/SamplerEngine.h"
#include "platform/system/Random15.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstMemoryStream.h"
#include "support/VstMessageBoxes.h"
#include "support/VstSizedSection.h"

namespace {
constexpr uint32_t kBankTag = recordTag("Varn");
constexpr uint32_t kGlobalTag = recordTag("VaGl");
constexpr uint32_t kPathTag = recordTag("Varp");
constexpr uint32_t kOldControllerTag = recordTag("VaCm");
// Counted from behind the tag and the size field: 8 + 1016 makes a header of 1024 bytes. The
// global size below counts the same way, 8 + 32760 = 32768.
constexpr int32_t kHeaderSizeAfterSize = 1016;
constexpr int32_t kGlobalSizeAfterSize = 32760;
constexpr int32_t kBankNameField = 48;
constexpr int32_t kPathLimit = 1024;
// What the host may write for getChunkFile: a 2048-byte record with the path and its zero.
constexpr int32_t kChunkFileRecord = 2048;

// The header's fixed values after the version, offsets 12 to 52.
constexpr int32_t kHeaderFixed[] = {0, kHeaderSizeAfterSize, 32760, 2040, -1, 4, 12, 35, 22, 1024, 64};

// How many bytes a stream still holds after its position.
int64_t remaining(VstFileStream& stream) { return stream.size() - stream.tell(); }

// A 'Varp' path block: the text size, then the text with its zero.
bool writePathBlock(RecordWriter& out, const VstPath& path) {
  // An empty path writes no block at all, which is why the reader has to probe for the tag.
  if (path.isEmpty()) return true;
  const char* text = path.textPointer();
  // The size counts the closing zero, so "ab" is stored as 3.
  const auto size = static_cast<int32_t>(std::strlen(text) + 1);
  out.i32(static_cast<int32_t>(kPathTag)).i32(size).bytes(text, size);
  return out.ok();
}

// Reads a path block when one follows; otherwise the stream stays where it was.
void readPathBlock(VstFileStream& in, VstPath& path) {
  // Reset before anything is read, so a missing or broken block does not leave the previous path
  // standing.
  path.storeText(nullptr);
  const int64_t at = in.tell();
  int32_t tag = 0;
  // Eight bytes are the tag and the size. Without the tag the position goes back, because whatever
  // comes next, such as the master rack, starts at this very byte.
  if (remaining(in) < 8 || !in.readInt32(&tag) || static_cast<uint32_t>(tag) != kPathTag) {
    in.seek(at, 0);
    return;
  }
  int32_t size = 0;
  if (!in.readInt32(&size) || size <= 0) return;
  // A size beyond the data leaves no usable position behind it, so the stream moves to its end and
  // the path stays reset.
  if (size > remaining(in)) {
    in.seek(0, 2);
    return;
  }
  // One byte more than the limit leaves room for the zero at text[kept]. A stored size of 1500
  // keeps 1024 bytes and skips the other 476, so the stream still ends up behind the block.
  char text[kPathLimit + 1] = {};
  const int32_t kept = std::min(size, kPathLimit);
  if (!in.readFully(text, kept)) return;
  text[kept] = 0;
  if (size > kept) in.seek(size - kept, 1);
  path.storeText(text);
}
}  // namespace

// ---- Host calls ------------------------------------------------------------------------------

int32_t SamplerInstrument::getChunk(void** data, bool isPreset) {
  if (!sampleManager || !data) return 0;
  char file[kChunkFileRecord] = {};
  if (getChunkFile(file) && file[0])
    lastFilePath.storeText(file);
  else
    lastFilePath.storeText(nullptr);
  // The host reads the returned memory after the call has ended, so the stream lives on in a
  // member and is released here, when the next chunk is asked for. A pointer from an earlier call
  // is invalid from this line on.
  delete chunkStream;
  chunkStream = new (std::nothrow) VstMemoryStream();
  bool done = chunkStream != nullptr;
  if (done) {
    chunkStream->setByteOrder(1);
    chunkStream->setGrowthStep(1048576);
    // A preset is the program that the current part plays; a bank without a list takes the
    // instrument's own programs.
    done = isPreset ? writeProgramChunk(*chunkStream, programAt(partEntries[currentPart].program))
                    : writeBankChunk(*chunkStream, nullptr);
    done = done && chunkStream->isOpen();
  }
  if (!done) {
    showErrorBox("Error during save preset: not enough memory.\nPlease free some memory and try again!", nullptr);
    delete chunkStream;
    chunkStream = nullptr;
    *data = nullptr;
    return 0;
  }
  *data = chunkStream->data();
  return static_cast<int32_t>(chunkStream->tell());
}

// Restores a bank or the current part's program from host memory and returns 1 or 0. Past the
// first check there is no early return, so the held blocks and the editor's busy state are
// released on failure too; keep it that way when adding steps.
int32_t SamplerInstrument::setChunk(void* data, int32_t size, bool isPreset) {
  if (!data || size <= 0 || !sampleManager) return 0;
  // The host may restore a chunk while its audio thread renders and its GUI thread runs the
  // editor: the blocks stay silent and the editor waits meanwhile.
  std::lock_guard<std::recursive_mutex> restoring(editing);
  holdBlocks(true);
  InstrumentEditorInterface* editor = getEditorInterface();
  // The earlier state is put back at the end, so an editor that was already busy stays busy.
  const bool wasBusy = editor && editor->isBusy();
  if (editor) editor->setBusy(true);
  // Emptied so that the test after reading can tell whether the file name or the chunk supplied a
  // bank name.
  if (!isPreset) bankName[0] = 0;
  char file[kChunkFileRecord] = {};
  if (getChunkFile(file) && file[0]) {
    lastFilePath.storeText(file);
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    const char* dot = std::strrchr(name, '.');
    // For a bank, an extension starting with f or F lends the file's name: "/a/Strings.fxb" gives
    // "Strings". A name stored in the chunk is read later and replaces it.
    if (!isPreset && dot && (dot[1] == 'f' || dot[1] == 'F')) {
      char bank[kBankNameSize] = {};
      std::snprintf(bank, sizeof bank, "%.*s", static_cast<int>(dot - name), name);
      setBankName(bank);
    }
  } else {
    lastFilePath.storeText(nullptr);
  }
  // A copy, because reading the chunk overwrites lastFilePath with the path stored inside it,
  // while the relative names and finishChunkRestore need the host's path.
  const VstPath chunkFile(lastFilePath);
  // The host's file of the chunk is where its relative sample names lie.
  SampleManager::RelativeNamesBeside beside(sampleManager, chunkFile.isEmpty() ? nullptr : &chunkFile);
  VstMemoryStream stream(data, size);
  stream.setByteOrder(1);
  bool done = false;
  if (!isPreset) {
    done = readBankChunk(stream, nullptr);
    if (!bankName[0]) setBankName("VarnixPlayer");
  } else {
    done = readProgramChunk(stream, programAt(partEntries[currentPart].program), false);
  }
  finishChunkRestore(chunkFile, isPreset);
  if (editor) editor->setBusy(wasBusy);
  holdBlocks(false);
  return done ? 1 : 0;
}

// ---- Writing ---------------------------------------------------------------------------------

void SamplerInstrument::fillFiller() { fillRecordFiller(filler, sizeof filler); }

// Writes header, global record and program records into one packed stream. A list must have
// kPrograms entries, of which null ones are left out; a null list means the instrument's own
// programs.
bool SamplerInstrument::writeBankChunk(VstFileStream& stream, ProgramNode* const* list) {
  VstPackedStreamWriter packed(&stream, VstPackedStreamWriter::kCompressed);
  VstFileStream* content = packed.contentStream();
  if (!content) return false;
  VstFileStream& out = *content;
  RecordWriter write(out);
  const int64_t start = out.tell();
  fillFiller();
  if (!write.i32(static_cast<int32_t>(kBankTag)).ok()) return false;
  // The section begins behind the tag, so its size field lies between tag and version, where
  // readBankHead expects it.
  VstSizedSection section(&out);
  section.beginWrite();
  int32_t count = 0;
  if (list) {
    // The count must equal the number of records written below, since the reader takes exactly
    // that many and has no end mark to stop at.
    for (int32_t i = 0; i < kPrograms; ++i) count += list[i] ? 1 : 0;
  } else {
    count = countPrograms(true);
  }
  write.i32(kChunkVersion);
  for (int32_t value : kHeaderFixed) write.i32(value);
  // The count lands at offset 56 and the 16 at offset 80; readBankHead picks up both by position,
  // so a field added or removed here shifts them.
  write.i32(count).i32(totalOutputs()).i32(0).i32(2048).i32(128).i32(512).i32(16).i32(128);
  write.i32(sampleManager ? sampleManager->zoneCount() : 0);
  // The rest of the header is filler, measured from the tag, so new fields eat into the filler and
  // do not move the global record.
  write.bytes(filler, kChunkHeaderSize - (out.tell() - start));
  if (!write.ok() || !writeGlobalRecord(out)) return false;
  for (int32_t i = 0; i < kPrograms; ++i) {
    // Without a list the leading programs are written: a count of 3 gives programs 0 to 2.
    ProgramNode* program = list ? list[i] : (i < count ? programs[i] : nullptr);
    if (program && !program->writeRecord(out)) return false;
  }
  section.endWrite();
  return packed.finish();
}

// Writes the settings in the exact order in which readGlobalRecord takes them; there are no field
// tags, so both must change together, along with the version. The used part varies with the path
// and the rack, and filler brings the record to its fixed length.
bool SamplerInstrument::writeGlobalRecord(VstFileStream& out) {
  RecordWriter write(out);
  const int64_t start = out.tell();
  if (!write.i32(static_cast<int32_t>(kGlobalTag)).ok()) return false;
  write.i32(kGlobalSizeAfterSize).i32(kChunkVersion).i32(128);
  for (const PartEntry& entry : partEntries) write.f32(entry.volume);
  for (const PartEntry& entry : partEntries) write.f32(entry.pan);
  for (const PartEntry& entry : partEntries) write.i32(entry.program);
  for (const PartEntry& entry : partEntries) write.i32(entry.bus);
  InstrumentEditorInterface* editor = getEditorInterface();
  int32_t word = 0;
  const Option bits[] = {kEditorOption, kKeyActivatesSample, kFullQualityExport, kReceiveMidiController,
                         kMoveOnlyWithShift, kNoteOffVeloToNoteOne};
  // Bit b stands for bits[b]: the first and fifth options alone give 1 + 16 = 17. The reader has
  // the same array, and the order must match.
  for (int32_t b = 0; b < 6; ++b) word |= hasOption(bits[b]) ? 1 << b : 0;
  if (engine && engine->ignoreProgramChange.load(std::memory_order_relaxed)) word |= 1 << 6;
  const int32_t buffers = sampleManager ? sampleManager->getStreamingVoices() : 160;
  write.i32(currentPart).i32(editor ? editor->chunkValue() : 0).i32(word).i32(buffers);
  write.f64(getParameter(1)).f64(masterGain).f64(sampleManager ? sampleManager->getPreloadSeconds() : 1.6);
  // The streaming voices are written a second time; this later value is the one the reader
  // applies.
  write.i32(buffers);
  write.f32(engine ? static_cast<float>(engine->qualityOption.get()) : 1.0f);
  write.i32(engine ? engine->quality : 1);
  write.f32(engine ? engine->smoothTime : 0.05f);
  write.i32(kParts);
  for (int32_t p = 0; p < kParts; ++p) {
    const SamplerPart* part = engine ? engine->getPart(p) : nullptr;
    // An absent part still takes its eight 16-bit zeros, because the reader counts on 16 bytes for
    // each entry.
    if (!part) {
      for (int32_t k = 0; k < 8; ++k) write.i16(0);
      continue;
    }
    write.i16(part->getChannel()).i16(engine->isSolo(p) ? 1 : 0).i16(part->getKeyLow()).i16(part->getKeyHigh());
    write.i16(part->getVelocityLow()).i16(part->getVelocityHigh()).i16(part->getTranspose());
    write.i16(static_cast<int16_t>(engine->velocityCurveTypes[p]));
  }
  write.i32(monoOutputs).i32(stereoOutputs).i32(surroundOutputs).f32(volumeSensitivity);
  // The field is zeroed and at most 47 characters are copied, so the stored name ends with a zero.
  char name[kBankNameField] = {};
  std::memcpy(name, bankName, strnlen(bankName, kBankNameField - 1));
  write.bytes(name, kBankNameField);
  fillFiller();
  // Name and filler together are 48 + 172 = 220 bytes, the same stretch the reader skips for
  // versions 4113 to 4117, which have no name.
  write.bytes(filler, 172);
  writePathBlock(write, lastFilePath);
  if (globalRack) write.step(globalRack->write(out));
  const int64_t used = out.tell() - start;
  if (!write.ok()) return false;
  if (used > kGlobalRecordSize) {
    // The path and the master rack are longer than the record holds: refused, never cut.
    showErrorBox("Error during save preset: the global settings do not fit into their record.", nullptr);
    return false;
  }
  write.bytes(filler, kGlobalRecordSize - used);
  return write.ok();
}

// A null node counts as success and leaves the stream empty. Otherwise the program record comes
// first and the optional path block follows it.
bool SamplerInstrument::writeProgramChunk(VstFileStream& stream, ProgramNode* node) {
  if (!node) return true;
  VstPackedStreamWriter packed(&stream, VstPackedStreamWriter::kCompressed);
  VstFileStream* content = packed.contentStream();
  if (!content || !node->writeRecord(*content)) return false;
  RecordWriter write(*content);
  if (!writePathBlock(write, lastFilePath)) return false;
  return packed.finish();
}

// ---- Reading ---------------------------------------------------------------------------------

bool SamplerInstrument::readProgramRecordInto(VstFileStream& in, ProgramNode* node) {
  busy = true;
  const bool done = node->readRecord(in);
  busy = false;
  return done;
}

// Checks the bank header and leaves the stream at the global record. Both outputs are set before
// the size check, so they mean something only when the result is true.
bool SamplerInstrument::readBankHead(VstFileStream& in, int32_t& count, int32_t& value80) {
  RecordReader read(in);
  const int64_t start = in.tell();
  int32_t tag = 0;
  if (!read.get(tag) || !acceptsBankId(tag)) return false;
  int32_t sectionSize = 0;
  int32_t version = 0;
  if (!read.get(sectionSize) || !read.get(version) || version < kOldestChunkVersion) return false;
  // These 19 values cover offsets 12 to 87, so index i lies at offset 12 + 4 * i: index 11 is
  // offset 56, index 17 is offset 80.
  int32_t header[19] = {};
  for (int32_t& value : header) read.get(value);
  if (!read.ok()) return false;
  const int32_t headerSize = header[1];
  count = header[11];
  value80 = header[17];
  // The header holds at least the fields just read and lies within the data.
  if (headerSize < 84 || headerSize > in.size() - start - 8) return false;
  // Moving by the stored size, not by the fields read, lets a longer header pass.
  in.seek(start + 8 + headerSize, 0);
  return true;
}

// A dry run over the chunk: it walks the records by their sizes and applies none of the global
// settings, so a caller can test data before it replaces anything.
bool SamplerInstrument::chunkIsWhole(VstFileStream& stream, bool bank) {
  VstPackedStreamReader packed(&stream);
  VstFileStream* content = packed.contentStream();
  if (!content || !packed.isComplete()) return false;
  VstFileStream& in = *content;
  if (!bank) return ProgramNode::passWholeRecord(in);
  int32_t count = 0;
  int32_t value80 = 0;
  if (!readBankHead(in, count, value80) || !readGlobalRecord(in, true)) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!ProgramNode::passWholeRecord(in)) return false;
  return true;
}

// With a target, each record becomes a new child of that node and the bank's global settings are
// passed over. Without one, the records replace the instrument's programs, and the selection and
// part bindings are rebuilt afterwards.
bool SamplerInstrument::readBankChunk(VstFileStream& stream, ProgramNode* target) {
  VstPackedStreamReader packed(&stream);
  VstFileStream* content = packed.contentStream();
  if (!content || !packed.isComplete()) return false;
  VstFileStream& in = *content;
  int32_t count = 0;
  if (!readBankHead(in, count, headerValue80)) return false;
  // If the user refuses the stored output configuration, this returns false and no program is
  // read, though the other global settings have been applied by then.
  if (!readGlobalRecord(in, target != nullptr)) return false;
  if (sampleManager) {
    sampleManager->setSampleRate(AudioEffect::sampleRate);
    sampleManager->setBlockSize(AudioEffect::blockSize);
  }
  loading = true;
  bool done = true;
  if (count < 0) count = 0;
  if (target) {
    for (int32_t i = 0; i < count && done; ++i) {
      ProgramNode* child = target->createChild();
      done = child && readProgramRecordInto(in, child);
    }
  } else {
    const int32_t direct = std::min(count, kPrograms);
    for (int32_t i = 0; i < direct && done; ++i) {
      // The engine's maps for this program are cleared before its record is read, as reading
      // replaces what they were built from.
      if (engine) engine->clearProgramMaps(programs[i]);
      done = readProgramRecordInto(in, programs[i]);
      if (count > kPrograms) programEdited(programs[i], false);
    }
    if (done && count > kPrograms) {
      // Records beyond the 128 programs are read past, one at a time, into a scratch node.
      ProgramNode* scratch = new (std::nothrow) ProgramNode(sampleManager, nullptr, nullptr);
      // If the scratch node could not be made, the surplus records are left unread and the load
      // still succeeds, since nothing behind them is needed.
      for (int32_t i = kPrograms; scratch && i < count && done; ++i) done = readProgramRecordInto(in, scratch);
      cmRelease(scratch);
    }
    // Slots the bank did not fill are cleared and named from one: after a bank of 3 records, index
    // 3 becomes "Program 4".
    if (count <= kPrograms) {
      clearProgramsFrom(count);
      for (int32_t i = count; i < kPrograms; ++i) {
        char name[ProgramNode::kNameSize];
        std::snprintf(name, sizeof name, "Program %d", i + 1);
        programs[i]->setName(name);
      }
    }
  }
  loading = false;
  if (!target) {
    // The old selection may point at nodes that the load has replaced, so it is dropped before a
    // new program is chosen from the current part's entry.
    currentProgram = nullptr;
    currentZoneValue = nullptr;
    setCurrentProgram(programAt(partEntries[currentPart].program));
    if (InstrumentEditorInterface* editor = getEditorInterface()) editor->refresh();
    bindAllParts();
  }
  return done;
}

// Reads the global record, or with skip just checks its tag and size and moves past it. Success
// leaves the stream at the record's end.
bool SamplerInstrument::readGlobalRecord(VstFileStream& in, bool skip) {
  RecordReader read(in);
  const int64_t start = in.tell();
  int32_t tag = 0;
  int32_t size = 0;
  if (!read.get(tag) || static_cast<uint32_t>(tag) != kGlobalTag || !read.get(size)) return false;
  if (size < 0 || size > remaining(in)) return false;
  // The end comes from the stored size, so filler and fields not understood here do not matter:
  // the last seek lands on the first program record.
  const int64_t end = start + 8 + size;
  if (skip) {
    in.seek(end, 0);
    return true;
  }
  int32_t version = 0;
  int32_t limit = 0;
  if (!read.get(version) || version < kOldestChunkVersion || !read.get(limit) || limit > 128) return false;

  // This first block is read into locals and checked as a whole, so data that ends within it is
  // refused before a single setting has changed.
  float volumes[kParts] = {};
  float pans[kParts] = {};
  int32_t programIndexes[kParts] = {};
  int32_t buses[kParts] = {};
  for (float& v : volumes) read.get(v);
  for (float& v : pans) read.get(v);
  for (int32_t& v : programIndexes) read.get(v);
  for (int32_t& v : buses) read.get(v);
  int32_t part = 0;
  int32_t editorValue = 0;
  int32_t word = 0;
  int32_t firstBuffers = 0;
  getAll(read, part, editorValue, word, firstBuffers);
  double tune = 0.5;
  double gain = 1.0;
  double preload = 0.1;
  int32_t buffers = 160;
  float quality = 1.0f;
  int32_t resampling = 1;
  float smoothing = 0.05f;
  getAll(read, tune, gain, preload, buffers, quality, resampling, smoothing);
  if (!read.ok()) return false;

  // At least 1, because the bus below is taken modulo this total.
  const int32_t total = std::max(totalOutputs(), 1);
  for (int32_t p = 0; p < kParts; ++p) {
    PartEntry& entry = partEntries[p];
    // Up to version 4112 the stored volume and pan are ignored in favour of 1.0 and 0.5.
    const bool old = version <= 4112;
    entry.volume = old || !std::isfinite(volumes[p]) ? 1.0f : volumes[p];
    entry.pan = old || !std::isfinite(pans[p]) ? 0.5f : pans[p];
    entry.program = std::clamp(programIndexes[p], 0, kPrograms - 1);
    // A bus beyond the outputs wraps round: bus 10 with 9 outputs becomes 1. Negative values all
    // become -1.
    entry.bus = buses[p] < 0 ? -1 : buses[p] % total;
  }
  currentPart = part >= 0 && part < kParts ? part : 0;
  InstrumentEditorInterface* editor = getEditorInterface();
  if (editor) {
    editor->setChunkValue(editorValue);
    editor->setChunkOptions((word & 1) != 0, (word & 16) != 0);
  }
  const Option bits[] = {kEditorOption, kKeyActivatesSample, kFullQualityExport, kReceiveMidiController,
                         kMoveOnlyWithShift, kNoteOffVeloToNoteOne};
  for (int32_t b = 0; b < 6; ++b) setOption(bits[b], (word & (1 << b)) != 0);
  if (engine) {
    engine->setNoteOffUsesNoteOnVelocity((word & 32) != 0);
    // The stored tune runs from 0 to 1 with 0.5 as centre: 0.5 gives a pitch of 0, 0.8 gives 0.1.
    // Values out of range or not finite also give 0.
    engine->masterPitch = tune < 0.00001 || tune > 1.0 || !std::isfinite(tune) ? 0.0 : (tune - 0.5) / 3.0;
    engine->setQuality(quality == 0.0f || !std::isfinite(quality) ? 1.0 : quality);
    engine->setResamplingQuality(resampling);
    // Zero or a non-finite value means the default of 0.05 s; others are held to 0.005 to 0.2 s,
    // so 0.001 becomes 0.005 and is passed on as 5 ms.
    const double seconds = smoothing == 0.0f || !std::isfinite(smoothing) ? 0.05 : std::clamp<double>(smoothing, 0.005, 0.2);
    engine->setSmoothVolume(seconds * 1000.0);
  }
  masterGain = gain < 0.00001 || gain > 2.0 || !std::isfinite(gain) ? 1.0 : gain;
  // A preload out of range falls back to 0.1 and is not clamped: 70 seconds gives 0.1, not 60.
  if (preload < 0.1 || preload > 60.0 || !std::isfinite(preload)) preload = 0.1;
  buffers = std::clamp(buffers, 16, 512);
  // Either change holds every stream for a while; a bank that keeps them leaves them be.
  if (sampleManager && preload != sampleManager->getPreloadSeconds()) sampleManager->setPreloadSeconds(preload);
  if (sampleManager && buffers != sampleManager->getStreamingVoices()) sampleManager->setStreamingVoices(buffers);
  if (editor) editor->setPreload(preload, buffers);
  // Versions before 4113 store no sensitivity, so the value of the previous bank must not survive.
  volumeSensitivity = 0.0f;

  bool refused = false;
  if (version >= 4113) {
    int32_t entries = 0;
    read.get(entries);
    // An entry is eight 16-bit values, 16 bytes, so this bounds the loop by the data at hand.
    if (entries < 0 || entries > remaining(in) / 16) return false;
    for (int32_t e = 0; e < entries; ++e) {
      int16_t v[8] = {};
      for (int16_t& x : v) read.get(x);
      if (!read.ok()) return false;
      // Entries beyond the parts are read and dropped, which keeps the stream in step for the
      // output counts behind them.
      if (e >= kParts || !engine) continue;
      engine->setPartChannel(e, v[0]);
      if (v[1] > 0) engine->toggleSolo(e, false);
      engine->setPartKeyRange(e, v[2], v[3]);
      engine->setPartVelocityRange(e, v[4], v[5]);
      engine->setPartTranspose(e, v[6]);
      engine->setVelocityCurve(e, v[7], nullptr);
    }
    int32_t counts[3] = {};
    for (int32_t& c : counts) read.get(c);
    float sensitivity = 0.0f;
    read.get(sensitivity);
    if (!read.ok()) return false;
    const bool differ = counts[0] != monoOutputs || counts[1] != stereoOutputs || counts[2] != surroundOutputs;
    // A refusal is noted and not returned at once, so that the rest is still read and the stream
    // reaches the record's end.
    if (!ignoreStoredOutputs && differ && editor && editor->askOutputConfiguration(counts[0], counts[1], counts[2]) == 1)
      refused = true;
    volumeSensitivity = sensitivity < 0.0f || sensitivity > 1.0f || !std::isfinite(sensitivity) ? 0.0f : sensitivity;
    if (version >= 4118) {
      char name[kBankNameField + 1] = {};
      if (!read.fixedText(name, sizeof name, kBankNameField)) return false;
      name[kBankNameField - 1] = 0;
      setBankName(name);
      // Versions 4118 and 4119 have 16 bytes more between the name and the path block than later
      // ones.
      read.skip(version <= 4119 ? 188 : 172);
    } else {
      read.skip(220);
    }
  } else {
    const bool differ = monoOutputs != 4 || stereoOutputs != 4 || surroundOutputs != 1;
    // Version 4112 stores no output counts; its layout is taken as 4 mono, 4 stereo and 1
    // surround.
    if (version == 4112 && !ignoreStoredOutputs && differ && editor && editor->askOutputConfiguration(4, 4, 1) == 1)
      refused = true;
    read.skip(496);
    int32_t value = 0;
    if (read.get(value) && static_cast<uint32_t>(value) == kOldControllerTag) {
      // The old controller block is passed over by its own length; a negative length is refused.
      int32_t skipped = 0;
      if (read.get(skipped) && (skipped < 0 || !read.skip(skipped))) return false;
    }
  }
  if (!read.ok()) return false;
  readPathBlock(in, lastFilePath);
  // The rack's record must end inside this one; a damaged rack leaves the rack empty.
  if (version >= 4113 && globalRack && in.tell() < end) globalRack->read(in);
  in.seek(end, 0);
  return !refused;
}

// Reads one program record and the path behind it into the node. A null node is accepted as done,
// matching writeProgramChunk.
bool SamplerInstrument::readProgramChunk(VstFileStream& stream, ProgramNode* node, bool merge) {
  VstPackedStreamReader packed(&stream);
  VstFileStream* content = packed.contentStream();
  if (!node) return true;
  if (!content || !packed.isComplete()) return false;
  VstFileStream& in = *content;
  busy = loading = merging = true;
  bool done = false;
  // Merging matters only when the node already holds zones or children; an empty one is read into
  // directly.
  if (merge && (node->getZoneCount() > 0 || node->getChildCount() > 0)) {
    ProgramNode* scratch = new (std::nothrow) ProgramNode(sampleManager, nullptr, nullptr);
    // The record goes into a scratch node first, so a damaged one leaves the existing program as
    // it was.
    done = scratch && scratch->readRecord(in);
    if (done) node->mergeFrom(scratch, 0, false);
    cmRelease(scratch);
  } else {
    if (engine) engine->clearProgramMaps(node->getTopProgram());
    done = node->readRecord(in);
  }
  merging = false;
  readPathBlock(in, lastFilePath);
  busy = loading = false;
  // Called after the flags are down and also after a failed read, since the node may have been
  // changed in part.
  programEdited(node, true);
  // Only a node directly below the root is a program slot; for nodes deeper in the tree the
  // selected zone is left alone.
  if (node->getParent() == root) {
    makeZoneCurrent(firstZone(node));
    if (InstrumentEditorInterface* editor = getEditorInterface()) editor->refresh();
    updateEffectUse();
  }
  return done;
}
