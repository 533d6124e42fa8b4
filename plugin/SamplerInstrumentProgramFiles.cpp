// SamplerInstrument: what the program model's imports hand on to the instrument, and what the
// browser and the editor learn of a program or bank file without loading it: its kind and the
// category pair at offsets 40 and 42 of a program file's chunk content.
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "engine/model/ProgramCategoryLookup.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VstPackedStream.h"
#include "plugin/ProgramBankFile.h"
#include "plugin/SamplerInstrument.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstMemoryStream.h"

namespace {
// The container's format is the codec's; only the offsets read here in place are named here.
constexpr uint32_t kChunkMagic = static_cast<uint32_t>(ProgramBankFile::kChunkMagic);
constexpr uint32_t kProgramMagic = static_cast<uint32_t>(ProgramBankFile::kProgramMagic);
constexpr uint32_t kBankMagic = static_cast<uint32_t>(ProgramBankFile::kBankMagic);
constexpr int64_t kByteSizeAt = 4;
constexpr int64_t kIdAt = 16;
constexpr int64_t kChunkAt = ProgramBankFile::kProgramHeaderSize;
constexpr int64_t kChunkSizeAt = kChunkAt - 4;
constexpr int64_t kCategoryAt = 40;
// Far above any program file; a size field beyond it is damage, not a file to load whole.
constexpr int64_t kMaxProgramFile = int64_t{512} << 20;

uint32_t bigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void putBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// The first 20 bytes: magic, size, kind, version, plug-in id.
bool readKindAndId(const VstPath& path, uint32_t& kind, int32_t& id) {
  VstFileStream file(&path);
  uint8_t head[20] = {};
  if (!file.open(kVstOpenRead) || !file.readFully(head, sizeof head)) return false;
  kind = bigEndian32(head + 8);
  id = static_cast<int32_t>(bigEndian32(head + kIdAt));
  return bigEndian32(head) == kChunkMagic;
}

bool readWhole(const VstPath& path, std::vector<uint8_t>& bytes) {
  VstFileStream file(&path);
  if (!file.open(kVstOpenRead)) return false;
  const int64_t size = file.size();
  if (size < kChunkAt || size > kMaxProgramFile) return false;
  bytes.resize(static_cast<size_t>(size));
  return file.readFully(bytes.data(), size);
}

// The chunk content with the pair written at its offset 40, packed again as it was packed.
bool repackChunk(const uint8_t* chunk, int64_t chunkSize, const uint16_t pair[2], std::vector<uint8_t>& out) {
  std::vector<uint8_t> held(chunk, chunk + chunkSize);
  VstMemoryStream source(held.data(), chunkSize);
  source.setByteOrder(1);
  VstPackedStreamReader reader(&source);
  VstFileStream* content = reader.contentStream();
  if (!content || !reader.isComplete()) return false;
  const bool packed = content != &source;
  VstMemoryStream patched;
  patched.setByteOrder(1);
  content->rewind();
  uint8_t block[16384];
  for (int64_t got; (got = content->read(block, sizeof block)) > 0;)
    if (!patched.writeFully(block, got)) return false;
  if (patched.dataSize() < kCategoryAt + 4) return false;
  uint8_t* at = patched.data() + kCategoryAt;
  at[0] = static_cast<uint8_t>(pair[0] >> 8);
  at[1] = static_cast<uint8_t>(pair[0]);
  at[2] = static_cast<uint8_t>(pair[1] >> 8);
  at[3] = static_cast<uint8_t>(pair[1]);
  VstMemoryStream result;
  result.setByteOrder(1);
  if (packed) {
    const bool compressed = bigEndian32(chunk) == packed_stream::kCompressedTag;
    VstPackedStreamWriter writer(&result, &patched, compressed ? VstPackedStreamWriter::kCompressed : 0);
    if (!writer.finish()) return false;
  } else if (!result.writeFully(patched.data(), patched.dataSize())) {
    return false;
  }
  out.assign(result.data(), result.data() + result.dataSize());
  return true;
}
}  // namespace

bool SamplerInstrument::isProgramFile(const VstPath& path) {
  uint32_t kind = 0;
  int32_t id = 0;
  return readKindAndId(path, kind, id) && kind == kProgramMagic && acceptsProgramId(id);
}

bool SamplerInstrument::isBankFile(const VstPath& path) {
  uint32_t kind = 0;
  int32_t id = 0;
  return readKindAndId(path, kind, id) && kind == kBankMagic && acceptsProgramId(id);
}

bool SamplerInstrument::programFileCategory(const VstPath& path, uint16_t pair[2], bool write) {
  if (!pair) return false;
  if (!write) {
    int16_t category = 0;
    int16_t subCategory = 0;
    if (lookupProgramCategory(path, category, subCategory)) {
      pair[0] = static_cast<uint16_t>(category);
      pair[1] = static_cast<uint16_t>(subCategory);
      return true;
    }
  }
  return programFileCategoryOf(path, pair, write, [this](int32_t id) { return acceptsProgramId(id); });
}

bool SamplerInstrument::programFileCategoryOf(const VstPath& path, uint16_t pair[2], bool write,
                                              const std::function<bool(int32_t)>& acceptsId) {
  if (!pair) return false;
  std::vector<uint8_t> bytes;
  if (!readWhole(path, bytes) || bigEndian32(bytes.data()) != kChunkMagic ||
      bigEndian32(bytes.data() + 8) != kProgramMagic ||
      !acceptsId(static_cast<int32_t>(bigEndian32(bytes.data() + kIdAt))))
    return false;
  const int64_t chunkSize = static_cast<int32_t>(bigEndian32(bytes.data() + kChunkSizeAt));
  if (chunkSize <= 0 || kChunkAt + chunkSize > static_cast<int64_t>(bytes.size())) return false;
  const uint8_t* chunk = bytes.data() + kChunkAt;
  if (!write) {
    VstMemoryStream source(const_cast<uint8_t*>(chunk), chunkSize);
    source.setByteOrder(1);
    VstPackedStreamReader reader(&source);
    VstFileStream* content = reader.contentStream();
    if (!content || content->seek(kCategoryAt, 0) != kCategoryAt) return false;
    return content->readUInt16(&pair[0]) && content->readUInt16(&pair[1]);
  }
  std::vector<uint8_t> newChunk;
  if (!repackChunk(chunk, chunkSize, pair, newChunk)) return false;
  // Whatever followed the chunk stays after it; the two size fields follow the new chunk, and
  // the file is written anew, so a shorter chunk leaves no stale tail behind.
  std::vector<uint8_t> file(bytes.begin(), bytes.begin() + kChunkAt);
  file.insert(file.end(), newChunk.begin(), newChunk.end());
  file.insert(file.end(), bytes.begin() + kChunkAt + chunkSize, bytes.end());
  putBigEndian32(file.data() + kChunkSizeAt, static_cast<uint32_t>(newChunk.size()));
  putBigEndian32(file.data() + kByteSizeAt, static_cast<uint32_t>(file.size() - 8));
  VstFileStream out(&path);
  if (!out.open(kVstOpenWrite)) return false;
  const bool done = out.writeFully(file.data(), static_cast<int64_t>(file.size()));
  out.close();
  return done;
}

bool SamplerInstrument::importProgramFile(const VstPath* path, ProgramNode* node, bool add) {
  return path && isProgramFile(*path) && loadProgramFile(*path, node, add);
}

bool SamplerInstrument::importBankFile(const VstPath* path) {
  return path && isBankFile(*path) && loadBankFile(*path, nullptr);
}

void SamplerInstrument::selectImportedZone(Zone* zone) { setZoneSelected(zone, true, true); }
