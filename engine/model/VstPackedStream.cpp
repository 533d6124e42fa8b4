// Packed chunk streams over the framework's compression engines.
#include "engine/model/VstPackedStream.h"

#include <memory>
#include <new>

#include "framework/core/CmObject.h"
#include "framework/persistence/FCompressionEngine.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FZlibCompressor.h"
#include "framework/runtime/FComponentRegistry.h"
#include "support/VstFileStream.h"
#include "support/VstMemoryStream.h"

namespace {

// Packs a content stream behind a four-byte tag and unpacks it again, either through zlib or as a
// plain copy. The writer puts the tag out at construction and the body in finish(), so nothing
// else may be written to the holding stream in between. The reader does all its work in its
// constructor and then offers the decoded memory stream, or the source itself when no tag was
// found. VstStreamWrapper is what lets the framework's compressor work on the instrument's
// streams.
constexpr int64_t kBlockSize = 65536;
constexpr float kQuality = 0.5f;
// Above this many remaining bytes the reader sets the decoded stream's growth step from the
// source's size; 100000 compressed bytes give a step of 200000.
constexpr int64_t kLargeSource = 16384;

// Engines are reference counted, so the smart pointer gives its reference back with release()
// instead of deleting.
struct EngineRelease {
  void operator()(FCompressionEngine* engine) const {
    if (engine != nullptr) engine->release();
  }
};
using EngineRef = std::unique_ptr<FCompressionEngine, EngineRelease>;

}  // namespace

FCompressionEngine* createZlibEngine() {
  // Registration has to come first, because the registry is then asked for the compressor by
  // category and name.
  registerZlibCompressor();
  CmObject* object = FComponentRegistry::instance()->createInstanceOfKind("FCompressionEngine", nullptr,
                                                                          kCompressionEngineCategory, kZlibCompressorName);
  return static_cast<FCompressionEngine*>(object);
}

// ---- VstStreamWrapper ----

void VstStreamWrapper::rewind() {
  if (wrapped != nullptr) wrapped->rewind();
}

// Without a wrapped stream, reads, writes, seeks and tell report -1, and rewind does nothing.
int64_t VstStreamWrapper::read(void* buffer, int64_t count) { return wrapped != nullptr ? wrapped->read(buffer, count) : -1; }

int64_t VstStreamWrapper::write(const void* buffer, int64_t count) {
  return wrapped != nullptr ? wrapped->write(buffer, count) : -1;
}

int64_t VstStreamWrapper::seek(int64_t position, int32_t mode) { return wrapped != nullptr ? wrapped->seek(position, mode) : -1; }

int64_t VstStreamWrapper::tell() { return wrapped != nullptr ? wrapped->tell() : -1; }

// ---- Writer ----

VstPackedStreamWriter::VstPackedStreamWriter(VstFileStream* holdingStream, int32_t packMode)
    : holding(holdingStream), content(new (std::nothrow) VstMemoryStream()), mode(packMode), ownsContent(true) {
  if (content != nullptr && holding != nullptr) {
    content->setByteOrder(holding->byteOrder());
    if (holding->growthStep() > 0) content->setGrowthStep(holding->growthStep());
  }
  if (holding != nullptr) holding->writeUInt32(mode == kCompressed ? packed_stream::kCompressedTag : packed_stream::kStoredTag);
}

VstPackedStreamWriter::VstPackedStreamWriter(VstFileStream* holdingStream, VstFileStream* contentStream, int32_t packMode)
    : holding(holdingStream), content(contentStream), mode(packMode), ownsContent(false) {
  if (holding != nullptr) holding->writeUInt32(mode == kCompressed ? packed_stream::kCompressedTag : packed_stream::kStoredTag);
}

// The result of finish() is lost here, so a caller that needs it must call finish() itself. The
// holding stream and a caller's own content stream must outlive an unfinished writer.
VstPackedStreamWriter::~VstPackedStreamWriter() { finish(); }

bool VstPackedStreamWriter::finish() {
  // The body goes out once: a second call returns false even if the first succeeded, and
  // contentStream() is null from then on.
  if (finished) return false;
  finished = true;
  bool done = false;
  if (holding != nullptr && content != nullptr) {
    // The whole content is sent from its start, wherever the caller's last write or seek left the
    // position.
    content->rewind();
    VstStreamWrapper source(content);
    VstStreamWrapper target(holding);
    if (mode == kCompressed) {
      EngineRef engine(createZlibEngine());
      done = engine != nullptr && FCompressionStream::compressStream(source, target, engine.get(), kQuality, nullptr);
    } else {
      done = source.copyTo(target);
    }
  }
  if (ownsContent && content != nullptr) content->release();
  content = nullptr;
  return done;
}

// ---- Reader ----

VstPackedStreamReader::VstPackedStreamReader(VstFileStream* sourceStream, int64_t limit)
    : source(sourceStream), maxContent(limit) {
  if (source == nullptr) return;
  const int64_t start = source->tell();
  uint32_t tag = 0;
  if (!source->readUInt32(&tag) || (tag != packed_stream::kCompressedTag && tag != packed_stream::kStoredTag)) {
    // The four bytes may be the start of plain content, so they are given back. The size limit is
    // not applied to such a source.
    source->seek(start, 0);
    return;
  }
  decoded = new (std::nothrow) VstMemoryStream();
  if (decoded == nullptr) {
    complete = false;
    return;
  }
  decoded->setByteOrder(source->byteOrder());
  const int64_t remaining = source->size() - source->tell();
  VstStreamWrapper from(source);
  if (tag == packed_stream::kStoredTag) {
    if (remaining > kLargeSource) decoded->setGrowthStep(remaining);
    uint8_t block[4096];
    for (;;) {
      // The stored form carries no length: the body runs to the end of the source, so nothing else
      // can follow it there.
      const int64_t got = source->read(block, sizeof block);
      if (got <= 0) break;
      // The limit is tested before the block is written, and content of exactly maxContent bytes
      // is still accepted.
      if (decoded->size() + got > maxContent || decoded->write(block, got) != got) {
        decoded->setDataSize(0);
        complete = false;
        break;
      }
    }
  } else {
    if (remaining > kLargeSource) decoded->setGrowthStep(remaining * 2);
    EngineRef engine(createZlibEngine());
    // Stays false unless the engine, the opened stream and the block buffer are all there.
    complete = false;
    if (engine != nullptr) {
      FCompressionStream inflater(&from, engine.get());
      if (inflater.openForReading(-1)) {
        std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockSize]);
        complete = block != nullptr;
        while (complete) {
          const int64_t got = inflater.read(block.get(), kBlockSize);
          if (got <= 0) break;
          if (decoded->size() + got > maxContent) {
            // A zlib bomb or a damaged stream: nothing of it is kept.
            decoded->setDataSize(0);
            complete = false;
            break;
          }
          if (decoded->write(block.get(), got) != got) complete = false;
        }
        // A read of zero or less ends the loop both at the proper end and on an error; isValid()
        // tells the two apart.
        complete = complete && inflater.isValid();
      }
    }
  }
  decoded->rewind();
}

VstPackedStreamReader::~VstPackedStreamReader() {
  if (decoded != nullptr) decoded->release();
}

// The reader keeps ownership of the decoded stream, so the pointer must not be used after the
// reader is gone.
VstFileStream* VstPackedStreamReader::contentStream() const {
  return decoded != nullptr ? static_cast<VstFileStream*>(decoded) : source;
}
