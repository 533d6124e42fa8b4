// ProgramBankFile: headers, size patching and the chunk hand-over of ".fxp" and ".fxb" files.
#include "plugin/ProgramBankFile.h"

#include <algorithm>
#include <cstring>

#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"
#include "support/VstSizedSection.h"

namespace {
// Writes and reads the framed files around an instrument's chunk. Paths lead to writeFile and
// readFile, which open a stream and pass it to writeContainer or readContainer; calls with an open
// stream go to those two directly. A Kind carries what separates a program from a bank, so both
// share one codec. The chunk passes through a callback, and the byte-buffer forms only wrap their
// buffer in one. Writer and reader must keep the same field order, since the fields carry no
// labels.
constexpr int16_t kBigEndian = 1;

// The two kinds differ only in their magic, the header's count and the block before the chunk
// size: the program's name or the bank's reserved zeros.
struct Kind {
  int32_t fxMagic;
  // Must not exceed kBankReservedSize, the size of the buffer readContainer reads the block into.
  int32_t blockSize;
  bool isBank;
};
constexpr Kind kProgram{ProgramBankFile::kProgramMagic, ProgramBankFile::kProgramNameSize, false};
constexpr Kind kBank{ProgramBankFile::kBankMagic, ProgramBankFile::kBankReservedSize, true};

// The field order gives the fixed header sizes: seven 32-bit fields are 28 bytes, then come the
// block and the 32-bit chunk size. A program header is 28 + 28 + 4 = 60 bytes, a bank header 28 +
// 128 + 4 = 160. Once a write fails, ok skips the later fields.
bool writeContainer(VstFileStream& stream, const Kind& kind, const ProgramBankFile::Identity& identity,
                    int32_t count, const char* block, const ProgramBankFile::ChunkWriter& writeChunk) {
  stream.setByteOrder(kBigEndian);
  bool ok = stream.writeInt32(ProgramBankFile::kChunkMagic);
  VstSizedSection byteSize(&stream);
  byteSize.beginWrite();
  ok = ok && stream.writeInt32(kind.fxMagic) && stream.writeInt32(ProgramBankFile::kFormatVersion);
  ok = ok && stream.writeInt32(identity.uniqueID) && stream.writeInt32(identity.version) && stream.writeInt32(count);
  ok = ok && stream.writeFully(block, kind.blockSize);
  VstSizedSection chunkSize(&stream);
  chunkSize.beginWrite();
  // The chunk writer runs whatever came before, so a failed header still leaves a closed file.
  const bool written = ok && writeChunk && writeChunk(stream);
  // The inner section closes before the outer one that spans it, and both close after a failure
  // too.
  chunkSize.endWrite();
  byteSize.endWrite();
  return ok && written;
}

bool readContainer(VstFileStream& stream, const Kind& kind, const ProgramBankFile::IdFilter& accepts,
                   const ProgramBankFile::ChunkReader& readChunk, ProgramBankFile::Header* header) {
  stream.setByteOrder(kBigEndian);
  ProgramBankFile::Header found;
  int32_t chunkMagic = 0;
  int32_t byteSize = 0;
  if (!stream.readInt32(&chunkMagic) || chunkMagic != ProgramBankFile::kChunkMagic) return false;
  if (!stream.readInt32(&byteSize) || !stream.readInt32(&found.fxMagic) || found.fxMagic != kind.fxMagic) return false;
  if (!stream.readInt32(&found.version) || !stream.readInt32(&found.fxID)) return false;
  // Without a filter each id passes. The check comes before the chunk, so a foreign file never
  // reaches the instrument's reader.
  if (accepts && !accepts(found.fxID)) return false;
  if (!stream.readInt32(&found.fxVersion) || !stream.readInt32(&found.count)) return false;
  if (kind.isBank && found.count < 0) return false;
  char block[ProgramBankFile::kBankReservedSize];
  if (!stream.readFully(block, kind.blockSize)) return false;
  if (!kind.isBank) {
    std::memcpy(found.programName, block, ProgramBankFile::kProgramNameSize);
    // The name field in the file need not end in a zero, so the last byte is forced to it and at
    // most 27 characters remain.
    found.programName[ProgramBankFile::kProgramNameSize - 1] = 0;
  }
  if (!stream.readInt32(&found.chunkSize)) return false;
  // Filled before the chunk is read, so the caller has the header even when the reader fails; an
  // earlier failure leaves it untouched.
  if (header != nullptr) *header = found;
  const int64_t remaining = std::max<int64_t>(stream.size() - stream.tell(), 0);
  // A size of 0 or less, or one past the end, becomes what is left of the file: with 1200 bytes
  // left, 5000 gives 1200, -1 gives 1200 and 800 stays 800.
  const int32_t bounded = found.chunkSize <= 0 || found.chunkSize > remaining ? static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX))
                                                                             : found.chunkSize;
  // A program without a chunk succeeds without calling its reader, while a bank with size 0 still
  // hands its reader the rest of the file.
  if (!kind.isBank && found.chunkSize <= 0) return true;
  return readChunk && readChunk(stream, bounded);
}

bool writeFile(const VstPath& path, const Kind& kind, const ProgramBankFile::Identity& identity, int32_t count,
               const char* block, const ProgramBankFile::ChunkWriter& writeChunk) {
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenWrite)) return false;
  bool ok = writeContainer(stream, kind, identity, count, block, writeChunk);
  // The open emptied the file; a stream that cannot be cut (a file inside a content file being
  // made) is right as long as it ends where the writing did.
  ok = (stream.setSize(stream.tell()) || stream.size() == stream.tell()) && ok;
  stream.close();
  return ok;
}

bool readFile(const VstPath& path, const Kind& kind, const ProgramBankFile::IdFilter& accepts,
              const ProgramBankFile::ChunkReader& readChunk, ProgramBankFile::Header* header) {
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenRead)) return false;
  stream.setReadAhead(true);
  const bool ok = readContainer(stream, kind, accepts, readChunk, header);
  stream.close();
  return ok;
}

void programNameBlock(const char* name, char (&block)[ProgramBankFile::kProgramNameSize]) {
  // Zeroing first pads short names, so no stray stack bytes reach the file, and copying at most 27
  // characters keeps the last zero.
  std::memset(block, 0, sizeof block);
  if (name != nullptr) std::strncpy(block, name, ProgramBankFile::kProgramNameSize - 1);
}

// Captures the pointer, not the bytes, so the buffer must outlive the returned writer. A size of 0
// or less writes nothing and succeeds, even with a null chunk.
ProgramBankFile::ChunkWriter bytesWriter(const void* chunk, int32_t chunkSize) {
  return [chunk, chunkSize](VstFileStream& stream) {
    return chunkSize <= 0 || (chunk != nullptr && stream.writeFully(chunk, chunkSize));
  };
}

// Empties the buffer at once, so a file refused at its header leaves no old bytes in it. The
// returned reader holds a reference, so the vector must outlive it.
ProgramBankFile::ChunkReader bytesReader(std::vector<uint8_t>& chunk) {
  chunk.clear();
  return [&chunk](VstFileStream& stream, int32_t chunkSize) {
    // readContainer has already kept the size within the file, so a huge header value cannot make
    // this allocate more than the file holds.
    chunk.resize(static_cast<size_t>(std::max(chunkSize, 0)));
    return chunk.empty() || stream.readFully(chunk.data(), static_cast<int64_t>(chunk.size()));
  };
}
}  // namespace

bool ProgramBankFile::writeProgram(VstFileStream& stream, const Identity& identity, const char* programName,
                                   const ChunkWriter& writeChunk) {
  char block[kProgramNameSize];
  programNameBlock(programName, block);
  return writeContainer(stream, kProgram, identity, identity.numParams, block, writeChunk);
}

bool ProgramBankFile::writeBank(VstFileStream& stream, const Identity& identity, const ChunkWriter& writeChunk) {
  static const char kZeros[kBankReservedSize] = {};
  return writeContainer(stream, kBank, identity, 1, kZeros, writeChunk);
}

bool ProgramBankFile::readProgram(VstFileStream& stream, const IdFilter& accepts, const ChunkReader& readChunk,
                                  Header* header) {
  return readContainer(stream, kProgram, accepts, readChunk, header);
}

bool ProgramBankFile::readBank(VstFileStream& stream, const IdFilter& accepts, const ChunkReader& readChunk,
                               Header* header) {
  return readContainer(stream, kBank, accepts, readChunk, header);
}

bool ProgramBankFile::writeProgramFile(const VstPath& path, const Identity& identity, const char* programName,
                                       const ChunkWriter& writeChunk) {
  char block[kProgramNameSize];
  programNameBlock(programName, block);
  return writeFile(path, kProgram, identity, identity.numParams, block, writeChunk);
}

bool ProgramBankFile::writeBankFile(const VstPath& path, const Identity& identity, const ChunkWriter& writeChunk) {
  static const char kZeros[kBankReservedSize] = {};
  return writeFile(path, kBank, identity, 1, kZeros, writeChunk);
}

bool ProgramBankFile::readProgramFile(const VstPath& path, const IdFilter& accepts, const ChunkReader& readChunk,
                                      Header* header) {
  return readFile(path, kProgram, accepts, readChunk, header);
}

bool ProgramBankFile::readBankFile(const VstPath& path, const IdFilter& accepts, const ChunkReader& readChunk,
                                   Header* header) {
  return readFile(path, kBank, accepts, readChunk, header);
}

bool ProgramBankFile::writeProgramFile(const VstPath& path, const Identity& identity, const char* programName,
                                       const void* chunk, int32_t chunkSize) {
  return writeProgramFile(path, identity, programName, bytesWriter(chunk, chunkSize));
}

bool ProgramBankFile::writeBankFile(const VstPath& path, const Identity& identity, const void* chunk,
                                    int32_t chunkSize) {
  return writeBankFile(path, identity, bytesWriter(chunk, chunkSize));
}

bool ProgramBankFile::readProgramFile(const VstPath& path, const IdFilter& accepts, std::vector<uint8_t>& chunk,
                                      Header* header) {
  return readProgramFile(path, accepts, bytesReader(chunk), header);
}

bool ProgramBankFile::readBankFile(const VstPath& path, const IdFilter& accepts, std::vector<uint8_t>& chunk,
                                   Header* header) {
  return readBankFile(path, accepts, bytesReader(chunk), header);
}

void ProgramBankFile::bankNameFromPath(const VstPath& path, char* name, int32_t size) {
  if (name == nullptr || size <= 0) return;
  char fileName[1024] = {};
  path.getFileName(fileName);
  if (char* dot = std::strrchr(fileName, '.')) *dot = 0;
  // Leaves room for the ending zero: a size of 10 keeps 9 characters, while 64 or more keeps 63.
  const int32_t keep = std::min<int32_t>(size - 1, kBankNameLimit);
  const size_t length = strnlen(fileName, static_cast<size_t>(keep));
  std::memcpy(name, fileName, length);
  name[length] = 0;
}
