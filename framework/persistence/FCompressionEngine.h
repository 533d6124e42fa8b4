// FCompressionEngine: a compression method offered as a component of the category
// "Compression Engine"; it hands out the compressor and decompressor objects that
// FCompressionStream drives. FCompressor and FDecompressor are those objects.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"

class FStream;

inline constexpr const char* kCompressionEngineCategory = "Compression Engine";

// Pushes bytes through to a target stream. Whoever creates one deletes it.
class FCompressor {
 public:
  virtual ~FCompressor() = default;
  // `level` from 0 (store) to 1 (smallest).
  virtual bool begin(FStream* target, float level) = 0;
  // False when the engine failed or the target took fewer bytes than it was given.
  virtual bool write(const void* buffer, uint32_t count) = 0;
  // Writes the last bytes; true when the compressed body is complete in the target.
  virtual bool finish() = 0;
};

// Pulls bytes out of a source stream. Whoever creates one deletes it.
class FDecompressor {
 public:
  virtual ~FDecompressor() = default;
  virtual bool begin(FStream* source) = 0;
  // The bytes delivered; 0 at the end and from the call in which corrupt data was met.
  virtual uint32_t read(void* buffer, uint32_t count) = 0;
  virtual bool end() = 0;
  virtual bool canSeek() { return false; }
  virtual int64_t seek(int64_t position, int32_t mode) {
    (void)position;
    (void)mode;
    return -1;
  }
  // True once the data turned out corrupt or ended before the compressed body did, so that a
  // cut or damaged body is not taken for a complete one.
  virtual bool hasFailed() const { return false; }
};

class FCompressionEngine : public CmObject {
 public:
  CM_DECLARE_CLASS(FCompressionEngine, CmObject)

  FCompressionEngine() = default;
  FCompressionEngine(const FCompressionEngine& other) = default;

  virtual FCompressor* createCompressor() { return nullptr; }
  virtual FDecompressor* createDecompressor() { return nullptr; }
  virtual void getClassID(FUID& id) const { id = FUID(); }
  // 1: a general-purpose engine, the kind the default engine is chosen from.
  virtual int32_t getKind() const { return 1; }
  // Engine-specific settings; the general engines ignore them.
  virtual int32_t setParameter(int32_t value) {
    (void)value;
    return 0;
  }
  virtual int32_t getParameter(int32_t which) {
    (void)which;
    return 0;
  }

  bool hasClassID(const FUID& id) const;
};
