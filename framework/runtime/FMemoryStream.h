// FMemoryStream (one owned or lent memory block) and FBufferStream (through a borrowed CmBuffer).
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/core/IBinaryBlock.h"

class CmBuffer;

// The marker interface {0E7533ED-80DA-4E2B-9DC3-6529C304A5DF}: only the three base operations.
inline constexpr GUID IID_IMemoryStream = {0x0E7533ED, 0x80DA, 0x4E2B, {0x9D, 0xC3, 0x65, 0x29, 0xC3, 0x04, 0xA5, 0xDF}};

class IMemoryStream : public IUnknown {
 protected:
  ~IMemoryStream() = default;
};

// Owned memory grows in multiples of 4096 bytes; lent memory is never grown or freed, and a write
// past its end marks the stream failed for good. One thread at a time.
class FMemoryStream : public FStream, public IMemoryStream, public IBinaryBlock {
 public:
  CM_DECLARE_CLASS(FMemoryStream, FStream)

  static constexpr int64_t kGrowStep = 4096;

  FMemoryStream() = default;
  FMemoryStream(void* memory, int64_t size);  // lent: the caller keeps it alive and frees it
  FMemoryStream(const FMemoryStream& other);
  FMemoryStream& operator=(const FMemoryStream& other) { return assign(other); }
  ~FMemoryStream() override;

  FMemoryStream& assign(const FMemoryStream& other);
  void take(FMemoryStream& other);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  uint8_t* getBuffer() const { return data; }
  int64_t getSize() const { return size; }
  int64_t getCapacity() const { return capacity; }
  bool ownsMemory() const { return owns; }

  // The byte block attribute sets see: the data size. Assigning rewinds.
  const uint8_t* getBlockData() const override { return data; }
  int64_t getBlockSize() const override { return size; }
  bool assignBlock(const void* bytes, int64_t count) override;

  // n <= 0 empties the stream; otherwise the capacity grows to a multiple of 4096 when needed.
  // Lent memory that would have to grow sets the failed flag and keeps its size.
  void setSize(int64_t n);
  bool compact();
  bool truncate();

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override { return position; }
  void rewind() override { position = 0; }
  bool isValid() override { return !failed; }
  // The whole content in one write; this stream's position is left as it was after rewinding.
  bool copyTo(FStream& destination) override;

  // Archive form: int32 size, then the bytes.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // The binary attribute "Data", stored as a reference to this stream's bytes (not a copy): the
  // attribute set must be written or dropped before the stream changes.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  void freeOwned();

  uint8_t* data = nullptr;
  int64_t capacity = 0;
  int64_t size = 0;
  bool owns = true;
  bool failed = false;
  int64_t position = 0;
};

// Reads and writes through a CmBuffer owned by someone else: the buffer's used size is the
// position and its capacity the end of the data. A stream made by class name has no buffer and
// transfers nothing.
class FBufferStream : public FStream {
 public:
  CM_DECLARE_CLASS(FBufferStream, FStream)

  FBufferStream() = default;
  explicit FBufferStream(CmBuffer* borrowed) : buffer(borrowed) {}
  FBufferStream(const FBufferStream& other) = default;

  int64_t read(void* bytes, int64_t count) override;
  int64_t write(const void* bytes, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override;
  void rewind() override;

 private:
  CmBuffer* buffer = nullptr;
};
