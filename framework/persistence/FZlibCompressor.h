// The "Zlib Compressor" engine: deflate and inflate of the system's zlib, writing and reading
// zlib streams (two header bytes, deflate data, Adler-32). Registered once per process as a
// built-in component of the category "Compression Engine".
#pragma once

#include <cstdint>

#include "framework/persistence/FCompressionEngine.h"

inline constexpr const char* kZlibCompressorName = "Zlib Compressor";
// {443752F1-5680-439C-AC5C-B48A13A8D6DE}
FUID zlibCompressorClassID();

// Answers the class name of its base: callers test engines by that name.
class FZlibEngine : public FCompressionEngine {
 public:
  FZlibEngine() = default;
  FZlibEngine(const FZlibEngine& other) = default;
  CmObject* clone() const override { return ::cm::cloneOf(this); }

  FCompressor* createCompressor() override;
  FDecompressor* createDecompressor() override;
  void getClassID(FUID& id) const override { id = zlibCompressorClassID(); }
  int32_t getKind() const override { return 1; }
};

// Enters the engine in the process-wide component registry, once; later calls answer the first
// call's result.
bool registerZlibCompressor();
