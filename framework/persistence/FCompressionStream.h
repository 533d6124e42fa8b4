// FCompressionStream: a stream that compresses what is written to it into a target stream, or
// expands what is read from a target stream. It writes a bare compressed body with no framing
// of its own: the decompressor reads its source in large blocks and may consume bytes beyond the
// body, so a body inside a larger stream is read through an FStreamProxy window of the body's
// length, which the writer records itself.
//
// Also here: FExpandedStreamView, a seekable view of a possibly compressed stream.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/core/FUID.h"

class FCompressionEngine;
class FCompressor;
class FDecompressor;
class FMemoryStream;
class IProgressNotify;

class FCompressionStream : public FStream {
 public:
  CM_CLASS_NAME_OPERATIONS(FCompressionStream, FStream)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FCompressionStream::classInfo; }
  // A compressor or decompressor has one owner: copies are refused.
  CmObject* clone() const override { return nullptr; }

  FCompressionStream();
  // Counts target and engine; a null engine means the default engine.
  FCompressionStream(FStream* target, FCompressionEngine* engine);
  // The engine is made through the component registry; a component that is not an
  // FCompressionEngine leaves the stream without one.
  FCompressionStream(FStream* target, const FUID& engineClassID);
  FCompressionStream(const FCompressionStream&) = delete;
  FCompressionStream& operator=(const FCompressionStream&) = delete;
  // Finishes a compressor: only then is the compressed body complete in the target.
  ~FCompressionStream() override;

  // Once per stream, in one direction. `level` from 0 to 1.
  bool openForWriting(float level);
  // `expectedSize`: the uncompressed size when known, else -1.
  bool openForReading(int64_t expectedSize);
  // Writes the last compressed bytes now; true when the body is complete. Later writes fail.
  bool finish();

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  // Reading streams move forward by reading and discarding, backward by starting over.
  // Mode 2 is refused with -1: the end of a compressed body is not known in advance.
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return position; }
  void rewind() override;
  // False once the compressed data turned out corrupt or cut short, or writing failed.
  bool isValid() override;

  bool isReading() const { return decompressor != nullptr; }
  int64_t getExpectedSize() const { return expectedSize; }
  FStream* getTarget() const { return target; }
  FCompressionEngine* getEngine() const { return engine; }

  // The first registered general engine in the registry's order, with one reference for the
  // caller, or null.
  static FCompressionEngine* getDefaultEngine();
  static bool compressStream(FStream& source, FStream& destination, FCompressionEngine* engine, float level,
                             IProgressNotify* progress);
  // `blockSize` 0 or less means 65536.
  static bool decompressStream(FStream& source, FStream& destination, FCompressionEngine* engine,
                               IProgressNotify* progress, int32_t blockSize);
  // Compressed size over uncompressed size of the source's first 8192 bytes; 1.0 when it cannot
  // be measured.
  static float estimateRatio(FStream& source, FCompressionEngine* engine, float level);

 private:
  int64_t skipForward(int64_t count);

  FStream* target = nullptr;              // counted
  FCompressionEngine* engine = nullptr;   // counted
  FCompressor* compressor = nullptr;      // owned
  FDecompressor* decompressor = nullptr;  // owned
  int64_t expectedSize = -1;
  int64_t position = 0;
  int64_t readStart = 0;  // the target's position when reading began
  bool failed = false;
  bool finished = false;
};

// A seekable view of a stream: a compression stream whose expected size is above 0 is expanded
// into memory; any other stream is offered as it is.
class FExpandedStreamView {
 public:
  // The stream is not counted; the caller keeps it alive for the view's lifetime.
  explicit FExpandedStreamView(FStream* stream);
  ~FExpandedStreamView();
  FExpandedStreamView(const FExpandedStreamView&) = delete;
  FExpandedStreamView& operator=(const FExpandedStreamView&) = delete;

  FStream* getStream() const;
  bool isExpanded() const { return expanded != nullptr; }

 private:
  FStream* original;
  FMemoryStream* expanded = nullptr;  // owned
};
