// Program (fxp) and bank (fxb) files: big-endian 32-bit fields behind a 'CcnK' header whose
// byte size is filled in once the content is written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FSeekMode.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FMemoryStream.h"
#include "host/VstPlugHost.h"

namespace {
constexpr int32_t kChunkMagic = vstFourCC('C', 'c', 'n', 'K');
// The kind decides what follows the header: the two Ck kinds carry plain values, one float per
// parameter or one nested record per program, while the two Ch kinds carry a single block whose
// content only the plug-in understands.
constexpr int32_t kProgramKind = vstFourCC('F', 'x', 'C', 'k');
constexpr int32_t kProgramChunkKind = vstFourCC('F', 'P', 'C', 'h');
constexpr int32_t kBankKind = vstFourCC('F', 'x', 'B', 'k');
constexpr int32_t kBankChunkKind = vstFourCC('F', 'B', 'C', 'h');
constexpr int32_t kNameBytes = 28;

// Shifts an unsigned copy, so negative values keep their bit pattern, and the result does not
// depend on the machine's byte order: 56 goes out as 00 00 00 38. A short write gives false.
bool putBE(FStream& stream, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  return stream.write(bytes, 4) == 4;
}

// Moves the float's bits unchanged into an integer, with no numeric conversion: 1.0f becomes 3F 80
// 00 00.
bool putFloatBE(FStream& stream, float value) {
  int32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return putBE(stream, bits);
}

bool getBE(FStream& stream, int32_t& value) {
  uint8_t bytes[4];
  if (stream.read(bytes, 4) != 4) return false;
  // Each byte is widened to unsigned before its shift, because a first byte of 0x80 or more
  // shifted by 24 would not fit a signed int. On a short read the caller's value stays as it was.
  value = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                               (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3]);
  return true;
}

bool getFloatBE(FStream& stream, float& value) {
  int32_t bits = 0;
  if (!getBE(stream, bits)) return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

// Measures by seeking to the end and then back, so the caller's position is unchanged. The stream
// must be seekable.
int64_t bytesLeft(FStream& stream) {
  const int64_t here = stream.tell();
  const int64_t end = stream.seek(0, kSeekFromEnd);
  stream.seek(here, kSeekFromStart);
  return end > here ? end - here : 0;
}

// Tests the distance first, so a count from a damaged file fails with the position unmoved instead
// of seeking beyond the end. Zero or less succeeds without moving.
bool skip(FStream& stream, int64_t count) {
  if (count <= 0) return true;
  if (count > bytesLeft(stream)) return false;
  stream.seek(count, kSeekFromCurrent);
  return true;
}

// Writes 'CcnK' and a size placeholder; finish() fills the size in.
struct SizedRecord {
  explicit SizedRecord(FStream& stream) : stream(stream) {
    putBE(stream, kChunkMagic);
    sizeAt = stream.tell();
    putBE(stream, 0);
  }
  bool finish() {
    const int64_t end = stream.tell();
    stream.seek(sizeAt, kSeekFromStart);
    // The size counts what follows the size field itself. A program with two parameters has 20
    // bytes of fields, 28 of name and 8 of floats: with the size at offset 4 the end is 64, and 64
    // - 4 - 4 gives 56.
    const bool ok = putBE(stream, static_cast<int32_t>(end - sizeAt - 4));
    // Goes back to the end so that the next record of a bank follows this one instead of
    // overwriting its content.
    stream.seek(end, kSeekFromStart);
    return ok;
  }
  FStream& stream;
  int64_t sizeAt = 0;
};

bool putChunk(FStream& stream, const void* data, intptr_t size) {
  // No data is written as a length of zero, which getChunk reads back as an empty chunk and a
  // success.
  if (!data || size < 1) return putBE(stream, 0);
  return putBE(stream, static_cast<int32_t>(size)) && stream.write(data, size) == size;
}

// A chunk size the stream cannot hold reads as a failure before anything is allocated.
bool getChunk(FStream& stream, std::vector<uint8_t>& out) {
  int32_t size = 0;
  if (!getBE(stream, size)) return false;
  out.clear();
  if (size <= 0) return true;
  if (size > bytesLeft(stream)) return false;
  out.resize(static_cast<size_t>(size));
  return stream.read(out.data(), size) == size;
}

// Copies the whole memory stream to the file, or the whole file into the stream. Gives -1 when the
// file cannot be opened, 0 when fewer bytes were written than the stream holds, otherwise 1.
int32_t withFile(const char* path, const char* mode, FMemoryStream& memory, bool writing) {
  FILE* file = std::fopen(path, mode);
  if (!file) return -1;
  bool ok = true;
  if (writing) {
    ok = std::fwrite(memory.getBuffer(), 1, static_cast<size_t>(memory.getSize()), file) ==
         static_cast<size_t>(memory.getSize());
  } else {
    uint8_t piece[65536];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof(piece), file)) > 0) memory.write(piece, static_cast<int64_t>(got));
    // Rewinds, since the parsers start reading at the current position, which is the end after the
    // copy.
    memory.seek(0, kSeekFromStart);
  }
  std::fclose(file);
  return ok ? 1 : 0;
}
}  // namespace

bool VstPlug::writeProgram(FStream& stream) {
  if (!effect) return false;
  SizedRecord record(stream);
  putBE(stream, hasChunks() ? kProgramChunkKind : kProgramKind);
  putBE(stream, 1);
  putBE(stream, effect->uniqueID);
  putBE(stream, effect->version);
  putBE(stream, effect->numParams);
  std::string programName;
  getProgramName(programName);
  char nameBytes[kNameBytes] = {};
  // Copies at most 27 characters into a zeroed array, so the field is always 28 bytes wide and
  // ends in a zero.
  std::strncpy(nameBytes, programName.c_str(), kNameBytes - 1);
  stream.write(nameBytes, kNameBytes);
  if (hasChunks()) {
    void* data = nullptr;
    // Index 1 asks for the current program's chunk; writeBank passes 0 for the whole bank.
    const intptr_t size = dispatch(effGetChunk, 1, 0, &data);
    putChunk(stream, data, size);
  } else {
    // Writes as many floats as the count in the header promised. A plug-in without a getter still
    // gets its zeros, which keeps the record's length right.
    for (int32_t i = 0; i < effect->numParams; ++i)
      putFloatBE(stream, effect->getParameter ? effect->getParameter(effect, i) : 0.0f);
  }
  return record.finish();
}

bool VstPlug::writeBank(FStream& stream) {
  if (!effect) return false;
  SizedRecord record(stream);
  putBE(stream, hasChunks() ? kBankChunkKind : kBankKind);
  putBE(stream, 1);
  putBE(stream, effect->uniqueID);
  putBE(stream, effect->version);
  putBE(stream, effect->numPrograms);
  const uint8_t reserved[128] = {};
  stream.write(reserved, sizeof(reserved));
  if (hasChunks()) {
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    putChunk(stream, data, size);
  } else {
    // writeProgram stores whichever program is current, so the loop has to select each in turn;
    // the one selected before is put back at the end.
    const auto current = static_cast<int32_t>(dispatch(effGetProgram));
    for (int32_t i = 0; i < effect->numPrograms; ++i) {
      setProgram(i);
      writeProgram(stream);
    }
    setProgram(current);
  }
  return record.finish();
}

// The plug-in's own answer comes first: positive accepts, negative refuses. Zero leaves it to the
// header: the ID must match, and a bank must also be no newer and no larger than the plug-in. With
// a zero answer, file version 3 against plug-in version 2 refuses a bank but still accepts a
// program.
bool VstPlug::acceptsPatch(int32_t opcode, int32_t fileID, int32_t fileVersion, int32_t count, bool bank) {
  VstPatchChunkInfo info{};
  info.version = 1;
  info.pluginUniqueID = fileID;
  info.pluginVersion = fileVersion;
  info.numElements = count;
  const intptr_t answer = dispatch(opcode, 0, 0, &info);
  if (answer > 0) return true;
  if (answer < 0 || fileID != effect->uniqueID) return false;
  return !bank || (fileVersion <= effect->version && count <= effect->numPrograms);
}

int32_t VstPlug::readProgram(FStream& stream) {
  int32_t magic = 0, size = 0, kind = 0, format = 0, fileID = 0, fileVersion = 0, count = 0;
  if (!effect || !getBE(stream, magic) || magic != kChunkMagic || !getBE(stream, size) || !getBE(stream, kind))
    return 0;
  const bool chunked = kind == kProgramChunkKind;
  if (kind != kProgramKind && !(chunked && hasChunks())) return 0;
  if (!getBE(stream, format) || !getBE(stream, fileID) || !getBE(stream, fileVersion) || !getBE(stream, count))
    return 0;
  const bool taken = acceptsPatch(effBeginLoadProgram, fileID, fileVersion, count, false);
  if (!chunked && !taken) {
    // Moves past the name and the floats so that a following record can be read: a count of 2
    // skips 8 + 28 = 36 bytes. The product is taken in 64 bits so that a large count cannot
    // overflow.
    skip(stream, static_cast<int64_t>(count) * 4 + kNameBytes);
    return 0;
  }
  if (taken) dispatch(effBeginSetProgram);
  // The extra zero byte terminates the name even when the file fills all 28.
  char nameBytes[kNameBytes + 1] = {};
  if (stream.read(nameBytes, kNameBytes) != kNameBytes) return 0;
  if (taken) setProgramName(static_cast<int32_t>(dispatch(effGetProgram)), nameBytes);
  if (chunked) {
    std::vector<uint8_t> chunk;
    if (!getChunk(stream, chunk)) return 0;
    if (taken && !chunk.empty())
      dispatch(effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data());
  } else {
    // Only accepted records get here, as a refused one without a chunk has already returned, so
    // the values are set without testing again.
    for (int32_t i = 0; i < count; ++i) {
      float value = 0.0f;
      if (!getFloatBE(stream, value)) return 0;
      // The file may name more parameters than the plug-in has: those are read past.
      if (i < effect->numParams && effect->setParameter) effect->setParameter(effect, i, value);
    }
  }
  if (taken) dispatch(effEndSetProgram);
  return 1;
}

int32_t VstPlug::readBank(FStream& stream) {
  int32_t magic = 0, size = 0, kind = 0, format = 0, fileID = 0, fileVersion = 0, count = 0;
  if (!effect || !getBE(stream, magic) || magic != kChunkMagic || !getBE(stream, size)) return 0;
  // The record's size counts from here, before the kind is read; the seek at the end relies on
  // this.
  const int64_t after = stream.tell();
  if (!getBE(stream, kind)) return 0;
  const bool chunked = kind == kBankChunkKind && hasChunks();
  if (kind == kBankKind || chunked) {
    if (!getBE(stream, format) || !getBE(stream, fileID) || !getBE(stream, fileVersion) || !getBE(stream, count))
      return 0;
    const bool taken = acceptsPatch(effBeginLoadBank, fileID, fileVersion, count, true);
    if (!skip(stream, 128)) return 0;
    if (chunked) {
      std::vector<uint8_t> chunk;
      if (!getChunk(stream, chunk)) return 0;
      if (taken && !chunk.empty()) dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
      return 1;
    }
    if (taken) {
      const auto current = static_cast<int32_t>(dispatch(effGetProgram));
      for (int32_t i = 0; i < count; ++i) {
        setProgram(i);
        // Stops at the first program that cannot be read; those loaded before it stay, and the
        // earlier selection is still restored.
        if (!readProgram(stream)) break;
      }
      setProgram(current);
      return 1;
    }
  }
  // An unknown kind or a refused parameter bank is stepped over whole: with the content starting
  // at 8 and a size of 56, reading resumes at 64.
  if (size > 0) stream.seek(after + size, kSeekFromStart);
  return 0;
}

// ---- File commands

namespace {
// The chunk-file answer holds the path while the file is written or read.
template <class Run>
int32_t withChunkFile(VstPlugHost& host, const char* path, Run&& run) {
  host.setChunkFile(path);
  const int32_t result = run();
  host.setChunkFile(nullptr);
  return result;
}

// The content is built in memory first. Opening with "wb" empties an existing file, so this
// happens only once the plug-in's data has been written out successfully.
int32_t saveFile(VstPlugHost& host, const char* path, bool (VstPlug::*write)(FStream&), VstPlug& plug) {
  return withChunkFile(host, path, [&] {
    FMemoryStream memory;
    return (plug.*write)(memory) ? withFile(path, "wb", memory, true) : 0;
  });
}

int32_t loadFile(VstPlugHost& host, const char* path, int32_t (VstPlug::*read)(FStream&), VstPlug& plug) {
  return withChunkFile(host, path, [&] {
    FMemoryStream memory;
    const int32_t opened = withFile(path, "rb", memory, false);
    // A file that could not be opened passes its -1 on, which callers can tell from the 0 of
    // content that was not accepted.
    return opened > 0 ? (plug.*read)(memory) : opened;
  });
}
}  // namespace

int32_t VstPlugHost::saveProgram(VstPlug& plug, const char* path) { return saveFile(*this, path, &VstPlug::writeProgram, plug); }

int32_t VstPlugHost::saveBank(VstPlug& plug, const char* path) {
  // A plug-in without programs has no bank to save; returning here leaves an existing file
  // untouched.
  if (!plug.getEffect() || plug.getEffect()->numPrograms < 1) return 0;
  return saveFile(*this, path, &VstPlug::writeBank, plug);
}

int32_t VstPlugHost::loadProgram(VstPlug& plug, const char* path) { return loadFile(*this, path, &VstPlug::readProgram, plug); }

int32_t VstPlugHost::loadBank(VstPlug& plug, const char* path) { return loadFile(*this, path, &VstPlug::readBank, plug); }

// The plug-in's whole state between runs: a bank file of the host's own, so no chunk-file answer
// (the plug-in would take the file's name for its bank's). Written beside and renamed over the
// last one, so that a run that ends while writing leaves the state of the run before.
int32_t VstPlugHost::saveState(VstPlug& plug, const char* path) {
  if (!path || !*path) return -1;
  FMemoryStream memory;
  if (!plug.writeBank(memory)) return 0;
  const std::string fresh = std::string(path) + ".new";
  const int32_t written = withFile(fresh.c_str(), "wb", memory, true);
  if (written != 1 || std::rename(fresh.c_str(), path) != 0) {
    std::remove(fresh.c_str());
    // Only a file that could not be opened gives -1; a short write or a failed rename gives 0. In
    // both cases the state saved before is still under its own name.
    return written < 0 ? -1 : 0;
  }
  return 1;
}

int32_t VstPlugHost::loadState(VstPlug& plug, const char* path) {
  if (!path || !*path) return -1;
  FMemoryStream memory;
  const int32_t opened = withFile(path, "rb", memory, false);
  return opened > 0 ? plug.readBank(memory) : opened;
}
