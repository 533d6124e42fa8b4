// VstFileStream: seekable byte stream with typed values in the stream's byte
// order, line reads and an optional 64 KiB read-ahead window.
#pragma once

#include <cstdint>

#include "support/VstPath.h"
#include "support/VstPlugObject.h"

// Splits file access into two layers: IVstFileStream is bound to one open file, and VstFileStream
// is the object callers hold, which obtains, owns and deletes it. VstFileStream adds typed values,
// lines and the read-ahead window on top of the native reads and writes. Most of its calls are
// virtual, so a stream without a native part can override the basic operations and inherit the
// typed ones.
class IVstProgress;

// A native stream bound to one open file; made by IVstFileSystem::createStream.
class IVstFileStream {
 public:
  // VstFileStream deletes its native stream through this base, so the destructor has to be
  // virtual.
  virtual ~IVstFileStream() = default;
  virtual bool isOpen() = 0;
  virtual bool setSize(int64_t size) = 0;
  virtual int64_t size() = 0;
  virtual int64_t tell() = 0;
  virtual void rewind() = 0;
  virtual int64_t seek(int64_t offset, int32_t origin) = 0;
  virtual void flush() = 0;
  virtual int64_t write(const void* data, int64_t count) = 0;
  // May deliver fewer bytes than asked; the windowed read counts a negative answer as nothing
  // read.
  virtual int64_t read(void* data, int64_t count) = 0;
  virtual bool importFrom(VstFileStream* source, IVstProgress* progress) = 0;
  virtual bool exportTo(VstFileStream* target, IVstProgress* progress) = 0;
};

// Used by one thread at a time. Positions are 64-bit; origins 0 start, 1 current, 2 end.
class VstFileStream : public VstPlugObject {
 public:
  // Typed int64_t because std::min in read needs both arguments to have the same type.
  static constexpr int64_t kWindowSize = 65536;

  explicit VstFileStream(const VstPath* path = nullptr);
  // native and window are owned raw pointers, so a copied stream would delete them twice.
  VstFileStream(const VstFileStream&) = delete;
  VstFileStream& operator=(const VstFileStream&) = delete;
  ~VstFileStream() override;

  virtual const VstPath* setPath(const VstPath* newPath);
  virtual bool open(int32_t mode);
  virtual void close();
  virtual int64_t tell();
  virtual void rewind();
  virtual int64_t seek(int64_t offset, int32_t origin);
  virtual void flush();
  virtual bool setSize(int64_t newSize);
  virtual int64_t size();
  // A nonzero flag reverses the bytes of each 2, 4 or 8 byte value; 0 keeps the machine's own
  // order. Values already written are not converted, so set it before the first typed call.
  virtual void setByteOrder(int16_t flag) { byteOrderFlag = flag; }
  virtual int16_t byteOrder() const { return byteOrderFlag; }
  virtual int64_t writeText(const char* text, bool withZero);
  virtual bool writeFully(const void* data, int64_t count);
  virtual int64_t writeItems(const void* data, int64_t itemSize, int64_t count);
  virtual bool writeDouble(double value);
  virtual bool writeFloat(float value);
  virtual bool writeInt32(int32_t value);
  virtual bool writeUInt32(uint32_t value);
  virtual bool writeInt16(int16_t value);
  virtual bool writeUInt16(uint16_t value);
  virtual bool writeLine(const char* text);
  virtual int32_t readLine(char* buffer, int32_t max);
  virtual bool readFully(void* data, int64_t count);
  virtual int64_t readItems(void* data, int64_t itemSize, int64_t count);
  virtual bool writeChar(char ch);
  virtual bool readChar(char* out);
  virtual bool writeUChar(uint8_t ch);
  virtual bool readUChar(uint8_t* out);
  virtual bool writeInt8(int8_t v) { return writeChar(static_cast<char>(v)); }
  virtual bool readInt8(int8_t* out) { return readChar(reinterpret_cast<char*>(out)); }
  virtual bool writeUInt8(uint8_t v) { return writeUChar(v); }
  virtual bool readUInt8(uint8_t* out) { return readUChar(out); }
  virtual bool readDouble(double* out);
  virtual bool readFloat(float* out);
  virtual bool readInt32(int32_t* out);
  virtual bool readUInt32(uint32_t* out);
  virtual bool readInt16(int16_t* out);
  virtual bool readUInt16(uint16_t* out);
  // False whenever no character was stored, so an empty line answers the same as the end of the
  // data.
  virtual bool readLineChecked(char* buffer, int32_t max) { return readLine(buffer, max) > 0; }
  virtual int64_t read(void* data, int64_t count);
  virtual int64_t write(const void* data, int64_t count);
  // Virtual because VstMemoryStream has no native stream; the typed calls ask here instead of
  // testing native.
  virtual bool isOpen() const { return native != nullptr; }
  // Readers switch it on right after opening; switching empties the window.
  virtual bool setReadAhead(bool on);
  // Ignored for files; VstMemoryStream overrides it to size its block.
  virtual void setGrowthStep(int64_t) {}
  virtual int64_t growthStep() const { return 16384; }

  bool importFrom(VstFileStream* source, IVstProgress* progress);
  bool exportTo(VstFileStream* target, IVstProgress* progress);

  const VstPath& getPath() const { return path; }

 protected:
  // Defined in the .cpp, so calls for a new width N belong there too.
  template <int N>
  bool writeSwapped(const void* value);
  template <int N>
  bool readSwapped(void* value);

  // Owned; null while closed.
  IVstFileStream* native = nullptr;
  // Owned; null means read-ahead is off and reads go straight to native.
  uint8_t* window = nullptr;
  // Unread bytes, 0 to kWindowSize, kept at the end of window. Native's position minus this is the
  // caller's position.
  int64_t windowCount = 0;
  int16_t byteOrderFlag = 0;
  VstPath path;
};
