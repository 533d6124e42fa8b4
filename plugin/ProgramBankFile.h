// ProgramBankFile: the container of program files (".fxp") and bank files (".fxb") around an
// opaque chunk: big-endian headers with the plug-in's id, the program's name, and the sizes
// patched once the chunk is written.
//
// The codec knows nothing of what the chunk holds: the instrument hands it a writer or reader
// of its chunk (or the chunk's bytes) and answers which file ids it accepts. Files are cut at
// the written length, so overwriting a longer file leaves no trailing bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/vst/VstTypes.h"

class VstFileStream;
class VstPath;

class ProgramBankFile {
 public:
  static constexpr int32_t kChunkMagic = vstFourCC('C', 'c', 'n', 'K');
  static constexpr int32_t kProgramMagic = vstFourCC('F', 'P', 'C', 'h');
  static constexpr int32_t kBankMagic = vstFourCC('F', 'B', 'C', 'h');
  static constexpr int32_t kFormatVersion = 1;
  static constexpr int32_t kProgramNameSize = 28;
  static constexpr int32_t kBankReservedSize = 128;
  static constexpr int32_t kProgramHeaderSize = 60;
  static constexpr int32_t kBankHeaderSize = 160;
  // A bank named after its file keeps at most this many characters.
  static constexpr int32_t kBankNameLimit = 63;
  static constexpr const char* kDefaultBankName = "varnixdef.fxb";

  // What the writer puts in the header: the AEffect's uniqueID, version and numParams.
  struct Identity {
    int32_t uniqueID = 0;
    int32_t version = 1;
    int32_t numParams = 0;
  };

  // What the reader found in the header.
  struct Header {
    int32_t fxMagic = 0;
    int32_t version = 0;
    int32_t fxID = 0;
    int32_t fxVersion = 0;
    // numParams of a program file, numPrograms of a bank file.
    int32_t count = 0;
    char programName[kProgramNameSize] = {};
    int32_t chunkSize = 0;
  };

  // Writes the chunk at the stream's position; its result is the file operation's result.
  using ChunkWriter = std::function<bool(VstFileStream& stream)>;
  // Reads the chunk at the stream's position. The size is the header's, kept within the file;
  // a bank's reader may read as far as its own records say.
  using ChunkReader = std::function<bool(VstFileStream& stream, int32_t chunkSize)>;
  using IdFilter = std::function<bool(int32_t fxID)>;

  // ---- Files (path) ----
  static bool writeProgramFile(const VstPath& path, const Identity& identity, const char* programName,
                               const ChunkWriter& writeChunk);
  static bool writeBankFile(const VstPath& path, const Identity& identity, const ChunkWriter& writeChunk);
  // A program chunk of size 0 or less is read as nothing and counts as success.
  static bool readProgramFile(const VstPath& path, const IdFilter& accepts, const ChunkReader& readChunk,
                              Header* header = nullptr);
  static bool readBankFile(const VstPath& path, const IdFilter& accepts, const ChunkReader& readChunk,
                           Header* header = nullptr);

  // The same with the chunk as bytes.
  static bool writeProgramFile(const VstPath& path, const Identity& identity, const char* programName,
                               const void* chunk, int32_t chunkSize);
  static bool writeBankFile(const VstPath& path, const Identity& identity, const void* chunk, int32_t chunkSize);
  static bool readProgramFile(const VstPath& path, const IdFilter& accepts, std::vector<uint8_t>& chunk,
                              Header* header = nullptr);
  static bool readBankFile(const VstPath& path, const IdFilter& accepts, std::vector<uint8_t>& chunk,
                           Header* header = nullptr);

  // ---- Streams (already open; the byte order is set here) ----
  static bool writeProgram(VstFileStream& stream, const Identity& identity, const char* programName,
                           const ChunkWriter& writeChunk);
  static bool writeBank(VstFileStream& stream, const Identity& identity, const ChunkWriter& writeChunk);
  static bool readProgram(VstFileStream& stream, const IdFilter& accepts, const ChunkReader& readChunk,
                          Header* header = nullptr);
  static bool readBank(VstFileStream& stream, const IdFilter& accepts, const ChunkReader& readChunk,
                       Header* header = nullptr);

  // The file's name without its extension (the text before the last '.'), cut to 63 characters.
  static void bankNameFromPath(const VstPath& path, char* name, int32_t size);
};
