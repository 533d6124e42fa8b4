// The zlib compression engine: deflate and inflate over streams, and its registration.
#include "framework/persistence/FZlibCompressor.h"

#include <zlib.h>

#include <cstdlib>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FComponentRegistry.h"

namespace {

// Compresses and expands data between memory and a stream with zlib, passing the compressed side
// through a fixed block inside each object. A compressor goes through begin, any number of writes
// and then finish, which flushes what zlib still holds; a decompressor goes through begin, reads
// and end. In both, the active flag records that zlib state exists and must be freed, and it
// guards against calls out of order. The streams are kept as plain pointers without a reference,
// so they must outlive the work. The engine that creates these objects is registered once, on
// first request.
constexpr uInt kBlockSize = 65536;

voidpf allocateItems(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void freeItems(voidpf, voidpf address) { std::free(address); }

void prepare(z_stream& zs, void* context) {
  zs = z_stream{};
  zs.zalloc = &allocateItems;
  zs.zfree = &freeItems;
  zs.opaque = context;
}

class ZlibCompressor final : public FCompressor {
 public:
  ~ZlibCompressor() override {
    // Frees zlib's memory after an abandoned run; nothing more is sent to the target.
    if (active) deflateEnd(&zs);
  }

  bool begin(FStream* t, float level) override {
    if (active || !t) return false;
    target = t;
    prepare(zs, this);
    zs.next_out = block;
    zs.avail_out = kBlockSize;
    // Truncated toward zero: 1.0 gives 9 (smallest), 0.5 gives 4, 0 stores.
    const int zlibLevel = static_cast<int>(level * 9.0);
    // A level above the range is refused here: 1.2 becomes 10, zlib rejects it and begin answers
    // false.
    active = deflateInit_(&zs, zlibLevel, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
    return active;
  }

  bool write(const void* buffer, uint32_t count) override {
    if (count == 0) return true;
    if (!active || !buffer) return false;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    zs.avail_in = count;
    while (zs.avail_in > 0) {
      if (deflate(&zs, Z_NO_FLUSH) != Z_OK) return false;
      // A full block is sent at once, so the next deflate call has output room and can make
      // progress. Small writes may send nothing yet, because zlib holds data back until later
      // writes or finish.
      if (zs.avail_out == 0 && !sendBlock(kBlockSize)) return false;
    }
    return true;
  }

  bool finish() override {
    if (!active) return false;
    bool complete = false;
    zs.next_in = nullptr;
    zs.avail_in = 0;
    for (;;) {
      const int result = deflate(&zs, Z_FINISH);
      // Z_OK means that output is still pending, so the block is sent and deflate is called again.
      // At Z_STREAM_END only the filled part goes out: with 65436 bytes of room left, 100 bytes
      // are sent.
      if (result == Z_OK) {
        if (!sendBlock(kBlockSize - zs.avail_out)) break;
      } else {
        complete = result == Z_STREAM_END && sendBlock(kBlockSize - zs.avail_out);
        break;
      }
    }
    deflateEnd(&zs);
    active = false;
    return complete;
  }

 private:
  // A target that takes less would leave a hole in the body: the caller must hear of it.
  bool sendBlock(uInt count) {
    const bool whole = count == 0 || target->write(block, count) == static_cast<int64_t>(count);
    zs.next_out = block;
    zs.avail_out = kBlockSize;
    return whole;
  }

  z_stream zs{};
  FStream* target = nullptr;
  bool active = false;
  Bytef block[kBlockSize];
};

class ZlibDecompressor final : public FDecompressor {
 public:
  ~ZlibDecompressor() override {
    if (active) inflateEnd(&zs);
  }

  bool begin(FStream* s) override {
    if (active || !s) return false;
    source = s;
    prepare(zs, this);
    failed = ended = false;
    const int64_t got = source->read(block, kBlockSize);
    // An empty or unreadable source fails before any zlib state exists, so there is nothing to
    // free.
    if (got <= 0) return false;
    zs.next_in = block;
    zs.avail_in = static_cast<uInt>(got);
    active = inflateInit_(&zs, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
    return active;
  }

  uint32_t read(void* buffer, uint32_t count) override {
    if (!active || failed || ended || !buffer || count == 0) return 0;
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = count;
    while (zs.avail_out > 0) {
      const int result = inflate(&zs, Z_NO_FLUSH);
      // A preset dictionary is never written by the compressor: a body asking for one is corrupt.
      if (result < 0 || result == Z_NEED_DICT) {
        failed = true;
        return 0;
      }
      if (result == Z_STREAM_END) {
        // Marks the regular end, so later reads answer 0 without hasFailed being set. The source
        // is read a block at a time and may already stand beyond the end of the body.
        ended = true;
        break;
      }
      // Unused input stays in the block for the next call; the source is read again only once all
      // of it is consumed.
      if (zs.avail_in == 0) {
        const int64_t got = source->read(block, kBlockSize);
        if (got <= 0) {
          // The source ended inside the body.
          failed = true;
          break;
        }
        zs.next_in = block;
        zs.avail_in = static_cast<uInt>(got);
      }
    }
    // Can be short: if 300 bytes remain and 1000 are asked for, 700 stay free and 300 is returned.
    // A source that ends early also gives a short count, so the caller needs hasFailed to tell the
    // two apart.
    return count - zs.avail_out;
  }

  bool end() override {
    if (!active) return false;
    // The failed flag is left as it is, so hasFailed still answers for this body until the next
    // begin.
    active = false;
    return inflateEnd(&zs) == Z_OK;
  }

  bool hasFailed() const override { return failed; }

 private:
  z_stream zs{};
  FStream* source = nullptr;
  bool active = false;
  bool failed = false;
  bool ended = false;
  Bytef block[kBlockSize];
};

CmObject* createEngine(CmObject*, FComponentDescription*) { return new (std::nothrow) FZlibEngine; }

[[maybe_unused]] FPreInitializer zlibRegistration(&registerZlibCompressor, "PZlibCompressor", 0);

}  // namespace

FUID zlibCompressorClassID() { return FUID(0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE); }

FCompressor* FZlibEngine::createCompressor() { return new (std::nothrow) ZlibCompressor; }
FDecompressor* FZlibEngine::createDecompressor() { return new (std::nothrow) ZlibDecompressor; }

bool registerZlibCompressor() {
  // The first caller registers; every later one, from the start-up hook or the library start,
  // answers the same result.
  static const bool registered = [] {
    const FUID id = zlibCompressorClassID();
    return FComponentRegistry::instance()->registerComponent(kCompressionEngineCategory, kZlibCompressorName,
                                                             FComponentDescription::kManyInstances, &createEngine,
                                                             &id);
  }();
  return registered;
}
