// FStream: the abstract byte stream with typed, byte-order-aware I/O and its COM-style face IByteStream.
//
// Sections: FStreamIO (four primitives plus typed values), IByteStream (COM face), FStream (object face,
// strings, lines, copies).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FSeekMode.h"

class IProgressNotify;

// The byte-stream interface {C3BF6EA2-3099-4752-9B6B-F9901EE33E9B}.
inline constexpr GUID IID_IByteStream = {0xC3BF6EA2, 0x3099, 0x4752, {0x9B, 0x6B, 0xF9, 0x90, 0x1E, 0xE3, 0x3E, 0x9B}};

// The I/O face: four primitives and typed values built on them. Multi-byte values are stored
// little-endian unless `byteOrder` is nonzero, then big-endian. Each typed operation calls the
// primitive once per value and answers false (value 0) on a short transfer.
class FStreamIO {
 public:
  // Result: bytes delivered (0 at the end, negative on failure where a stream reports it that way).
  virtual int64_t read(void* buffer, int64_t count) = 0;
  virtual int64_t write(const void* buffer, int64_t count) = 0;
  // `mode` is an FSeekMode (from the start, the current position or the end); the new position or -1.
  virtual int64_t seek(int64_t position, int32_t mode) = 0;
  virtual int64_t tell() = 0;

  bool writeInt8(int8_t value) { return put(&value, 1); }
  bool writeUInt8(uint8_t value) { return put(&value, 1); }
  bool writeInt16(int16_t value) { return putSwapped(&value, 2); }
  bool writeUInt16(uint16_t value) { return putSwapped(&value, 2); }
  bool writeInt32(int32_t value) { return putSwapped(&value, 4); }
  bool writeUInt32(uint32_t value) { return putSwapped(&value, 4); }
  bool writeInt64(int64_t value) { return putSwapped(&value, 8); }
  bool writeUInt64(uint64_t value) { return putSwapped(&value, 8); }
  bool writeFloat(float value) { return putSwapped(&value, 4); }
  bool writeDouble(double value) { return putSwapped(&value, 8); }
  bool writeBool(bool value) { return writeInt16(value ? 1 : 0); }

  bool readInt8(int8_t& value) { return get(&value, 1); }
  bool readUInt8(uint8_t& value) { return get(&value, 1); }
  bool readInt16(int16_t& value) { return getSwapped(&value, 2); }
  bool readUInt16(uint16_t& value) { return getSwapped(&value, 2); }
  bool readInt32(int32_t& value) { return getSwapped(&value, 4); }
  bool readUInt32(uint32_t& value) { return getSwapped(&value, 4); }
  bool readInt64(int64_t& value) { return getSwapped(&value, 8); }
  bool readUInt64(uint64_t& value) { return getSwapped(&value, 8); }
  bool readFloat(float& value) { return getSwapped(&value, 4); }
  bool readDouble(double& value) { return getSwapped(&value, 8); }
  bool readBool(bool& value);

  // Element by element with the single-value rule; stop at the first failure. count <= 0 succeeds.
  bool writeInt16Array(const int16_t* values, int32_t count) { return putArray(values, count, 2); }
  bool writeUInt16Array(const uint16_t* values, int32_t count) { return putArray(values, count, 2); }
  bool writeInt32Array(const int32_t* values, int32_t count) { return putArray(values, count, 4); }
  bool writeUInt32Array(const uint32_t* values, int32_t count) { return putArray(values, count, 4); }
  bool writeInt64Array(const int64_t* values, int32_t count) { return putArray(values, count, 8); }
  bool writeUInt64Array(const uint64_t* values, int32_t count) { return putArray(values, count, 8); }
  bool writeFloatArray(const float* values, int32_t count) { return putArray(values, count, 4); }
  bool writeDoubleArray(const double* values, int32_t count) { return putArray(values, count, 8); }
  bool readInt16Array(int16_t* values, int32_t count) { return getArray(values, count, 2); }
  bool readUInt16Array(uint16_t* values, int32_t count) { return getArray(values, count, 2); }
  bool readInt32Array(int32_t* values, int32_t count) { return getArray(values, count, 4); }
  bool readUInt32Array(uint32_t* values, int32_t count) { return getArray(values, count, 4); }
  bool readInt64Array(int64_t* values, int32_t count) { return getArray(values, count, 8); }
  bool readUInt64Array(uint64_t* values, int32_t count) { return getArray(values, count, 8); }
  bool readFloatArray(float* values, int32_t count) { return getArray(values, count, 4); }
  bool readDoubleArray(double* values, int32_t count) { return getArray(values, count, 8); }

  // 0: little-endian; nonzero: big-endian. Owners set it directly before typed I/O.
  int16_t byteOrder = 0;

 protected:
  FStreamIO() = default;
  FStreamIO(const FStreamIO&) = default;
  FStreamIO& operator=(const FStreamIO&) = default;
  ~FStreamIO() = default;

 private:
  bool put(const void* value, int width) { return write(value, width) == width; }
  bool get(void* value, int width);
  bool putSwapped(const void* value, int width);
  bool getSwapped(void* value, int width);
  bool putArray(const void* values, int32_t count, int width);
  bool getArray(void* values, int32_t count, int width);
};

// The COM-style byte stream: results 0 done, 1 not done. Its four operations (read, write, seek,
// tell, in this order) carry the com prefix so they never hide the streams' own primitives.
class IByteStream : public IUnknown {
 public:
  virtual HRESULT comRead(void* buffer, int32_t size, int32_t* outCount) = 0;
  virtual HRESULT comWrite(const void* buffer, int32_t size, int32_t* outCount) = 0;
  virtual HRESULT comSeek(int64_t position, int32_t mode, int64_t* outPosition) = 0;
  virtual HRESULT comTell(int64_t* outPosition) = 0;

 protected:
  ~IByteStream() = default;
};

// The abstract stream. Concrete streams implement the four primitives, `rewind` and `clone`.
// A stream is used by one thread at a time. The content file type of the stream lives with the
// file-type class of the runtime layer and is not held here.
class FStream : public CmObject, public FStreamIO, public virtual IByteStream {
 public:
  CM_DECLARE_ABSTRACT_CLASS(FStream, CmObject)

  FStream() = default;
  FStream(const FStream& other) : IByteStream(), CmObject(other), FStreamIO(other) {}
  ~FStream() override = default;

  // One counted object whichever face is used.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  virtual void rewind() = 0;
  virtual void flush() {}
  virtual bool isValid() { return true; }
  // Rewinds (when not at 0) and copies the whole content; false on the first short write.
  virtual bool copyTo(FStream& destination);
  // One line: stops after LF, NUL, `size` bytes or the end; CR LF is dropped, a lone LF kept.
  // Answers the length of the C string left in the buffer.
  virtual int64_t readLine(char* buffer, int64_t size);
  virtual int64_t writeText(const char* text, bool withTerminator);
  virtual void setProgress(IProgressNotify* progress) { (void)progress; }

  // int32 length counting the NUL (0 for null), then the bytes with the NUL.
  bool writeString(const char* text);
  // A new NUL-terminated buffer (release with delete[]) or null: when the length cannot be read,
  // is not positive, exceeds `maxSize`, or the stream ends before the bytes do. Memory grows with
  // the bytes actually delivered, so a corrupt length cannot force a large allocation.
  char* readString(int32_t maxSize = INT32_MAX);
  static int32_t stringSize(const char* text);

  // Move `count` bytes in 1024-byte blocks; answer true. A short source stops the copy early.
  bool copyBytesFrom(FStream& source, uint32_t count);
  bool copyBytesTo(FStream& destination, uint32_t count);
  bool isEqualContent(FStream& other);

  // Bytes from the position to the end when the stream can tell, else -1. Readers use it to
  // refuse lengths and counts larger than what is left.
  int64_t bytesLeft();

  // COM face over the primitives.
  HRESULT comRead(void* buffer, int32_t size, int32_t* outCount) override;
  HRESULT comWrite(const void* buffer, int32_t size, int32_t* outCount) override;
  HRESULT comSeek(int64_t position, int32_t mode, int64_t* outPosition) override;
  HRESULT comTell(int64_t* outPosition) override;

  IByteStream* asByteStream() { return this; }
};
