// The packed form of the plug-in chunk and the program chunks: a four-character tag, then the
// content either zlib-compressed ('OpaZ') or stored ('Opaq'), through the framework's
// "Zlib Compressor" engine; and VstStreamWrapper, which lets framework services read and write
// an instrument stream.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"

class FCompressionEngine;
class VstFileStream;
class VstMemoryStream;

// An FStream whose reads, writes and seeks go to a VstFileStream it does not own.
class VstStreamWrapper : public FStream {
 public:
  CM_DECLARE_CLASS_NAME(VstStreamWrapper, FStream)

  explicit VstStreamWrapper(VstFileStream* stream = nullptr) : wrapped(stream) {}
  VstStreamWrapper(const VstStreamWrapper& other) : FStream(other), wrapped(other.wrapped) {}

  void rewind() override;
  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override;

  VstFileStream* getWrapped() const { return wrapped; }

 private:
  VstFileStream* wrapped;
};

namespace packed_stream {
inline constexpr uint32_t kCompressedTag = 0x4F70615A;  // 'OpaZ'
inline constexpr uint32_t kStoredTag = 0x4F706171;      // 'Opaq'
// No saved chunk comes near this; a declared or running size beyond it is taken as damage
// (or a crafted stream that would inflate without end), and the content is dropped.
inline constexpr int64_t kMaxContentSize = int64_t{256} << 20;
}  // namespace packed_stream

class VstPackedStreamWriter {
 public:
  static constexpr int32_t kCompressed = 1;

  // Writes the tag into the holding stream at its position: 'OpaZ' for mode 1, else 'Opaq'.
  // The content stream is a new memory stream with the holding stream's byte order.
  VstPackedStreamWriter(VstFileStream* holding, int32_t mode);
  // The same with a content stream the caller owns.
  VstPackedStreamWriter(VstFileStream* holding, VstFileStream* content, int32_t mode);
  // Finishes when the caller did not.
  ~VstPackedStreamWriter();
  VstPackedStreamWriter(const VstPackedStreamWriter&) = delete;
  VstPackedStreamWriter& operator=(const VstPackedStreamWriter&) = delete;

  VstFileStream* contentStream() const { return content; }
  // Writes the content after the tag, compressed at quality 0.5 (zlib level 4) or unchanged.
  // Whether the content went out whole; a missing engine leaves it out.
  bool finish();

 private:
  VstFileStream* holding;
  VstFileStream* content;
  int32_t mode;
  bool ownsContent;
  bool finished = false;
};

class VstPackedStreamReader {
 public:
  // Reads the tag at the source's position; without one the source is left where it was and
  // read as plain content.
  // More content than maxContent is dropped whole (see kMaxContentSize).
  explicit VstPackedStreamReader(VstFileStream* source, int64_t maxContent = packed_stream::kMaxContentSize);
  ~VstPackedStreamReader();
  VstPackedStreamReader(const VstPackedStreamReader&) = delete;
  VstPackedStreamReader& operator=(const VstPackedStreamReader&) = delete;

  // The decoded content from its start, or the source itself when it had no tag.
  VstFileStream* contentStream() const;
  // False when the compressed body was damaged, cut short or too large: the decoded stream
  // then holds what came before the damage (nothing for an oversized body).
  bool isComplete() const { return complete; }

 private:
  VstFileStream* source;
  VstMemoryStream* decoded = nullptr;
  int64_t maxContent;
  bool complete = true;
};

// The framework's "Zlib Compressor" engine with one reference for the caller, or null.
FCompressionEngine* createZlibEngine();
