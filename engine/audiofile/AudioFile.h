// AudioFile: a sample file's format, instrument and loop record, its format
// handler, and frame reads and writes with conversion to float.
#pragma once

#include <cstdint>

#include "support/VstFileStream.h"
#include "support/VstPath.h"
#include "support/VstPlugObject.h"

// The sample's instrument and loop record. Loop ends are exclusive.
struct SampleInfo {
  int8_t rootKey = 36;
  int8_t fineTune = 0;
  uint8_t lowKey = 36;
  uint8_t highKey = 36;
  uint8_t lowVelocity = 0;
  uint8_t highVelocity = 127;
  int16_t gain = 0;
  int32_t sustainMode = 0;  // 0 none, 1 forward, 2 alternating
  int32_t sustainStart = 0;
  int32_t sustainEnd = 0;
  int32_t releaseMode = 0;
  int32_t releaseStart = 0;
  int32_t releaseEnd = 0;
  bool infoPresent = false;
  bool writeLoops = false;

  void reset() { *this = SampleInfo(); }
  int32_t activeLoops() const { return (sustainMode != 0) + (releaseMode != 0); }
  // Loop points at or beyond the length move to its last frame.
  void clampLoops(int64_t length);
};

class AudioFile;

// A file layout's header reader and writer; reads and writes frames through `stream`.
class AudioFormat {
 public:
  explicit AudioFormat(AudioFile* owner) : owner(owner) {}
  virtual ~AudioFormat();
  virtual bool open(int32_t mode);
  virtual bool create();
  virtual bool close();
  virtual bool readHeader() = 0;
  virtual bool writeHeader() = 0;
  virtual bool finishHeader() = 0;

  VstFileStream* getStream() const { return stream; }

 protected:
  // The file's size, the bound for every size read from a header.
  int64_t fileSize() const { return stream ? stream->size() : 0; }

  AudioFile* owner;
  VstFileStream* stream = nullptr;
  bool headerRead = false;
};

class AudioFile : public VstPlugObject {
 public:
  enum Kind : int32_t { kAiff = 0, kWav = 2, kAiffRex = 3, kUnknown = 6 };
  enum Encoding : int32_t { kUnsigned = 0, kSigned = 1, kFloat = 2 };

  // Probes the file at once (see detectFormat).
  explicit AudioFile(const VstPath* path);
  ~AudioFile() override;

  virtual bool open(int32_t mode);
  virtual bool create();
  virtual bool close();
  // Counts are frames unless named bytes; every read answers -1 when nothing can be read.
  virtual int64_t readBytes(int64_t bytes, void* buffer);
  virtual int64_t readFrames(int64_t frames, void* buffer);
  // 16-bit and 32-bit samples in machine order; 24-bit as floats (converted in place).
  virtual int64_t writeFrames(int64_t frames, void* buffer);
  virtual int64_t seekFrame(int64_t frame);
  virtual int64_t tellBytes();
  // `buffer` holds frames x channels floats; answers the frames really read.
  virtual int64_t readFloatFrames(int64_t frames, float* buffer);
  virtual int64_t readChannelFloat(int64_t frames, float* buffer, int16_t channel);
  virtual int32_t getFileKind() const { return fileKind; }
  virtual int32_t getReserved() const { return reserved; }
  virtual int32_t getSampleEncoding() const { return format ? encoding : 1; }
  virtual int64_t getDataOffset() const { return format ? dataOffset : 0; }
  virtual int16_t getFrameSize() const { return format ? frameSize : 2; }
  virtual void setFrameSize(int16_t v) { frameSize = v; }
  virtual int16_t getByteOrder() const { return format ? byteOrder : 0; }
  virtual int16_t getChannels() const { return format ? channels : 0; }
  virtual void setChannels(int16_t v) { channels = v; }
  virtual float getSampleRate() const { return format ? sampleRate : 0.0f; }
  virtual void setSampleRate(float v) { sampleRate = v; }
  virtual int64_t getLength() const { return format ? length : 0; }
  virtual void setLength(int64_t v) { length = v; }
  virtual int16_t getBits() const { return format ? bits : 0; }
  virtual void setBits(int16_t v) { bits = v; }
  virtual VstPath* getPath() { return &path; }
  virtual AudioFormat* getFormat() const { return format; }
  virtual void setFormat(AudioFormat* handler);
  virtual SampleInfo* getSampleInfo() { return &info; }
  virtual bool detectFormat();

  // Plain accessors for the handlers.
  void setDataOffset(int64_t v) { dataOffset = v; }
  void setByteOrder(int16_t v) { byteOrder = v; }
  void setSampleEncoding(int32_t v) { encoding = v; }
  void setReserved(int32_t v) { reserved = v; }
  bool isOpen() const { return open_; }

 private:
  bool tryHandler(AudioFormat* handler);
  bool readable() const;

  VstPath path;
  SampleInfo info;
  int32_t fileKind = kUnknown;
  int64_t length = 0;
  int64_t dataOffset = 0;
  int16_t byteOrder = 0;
  float sampleRate = 44100.0f;
  int16_t bits = 16;
  int16_t frameSize = 2;
  int32_t encoding = kSigned;
  int32_t reserved = 0;
  int16_t channels = 1;
  bool open_ = false;
  bool writing = false;
  AudioFormat* format = nullptr;
};
