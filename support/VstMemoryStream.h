// VstMemoryStream: a VstFileStream over a growable owned block or a fixed caller block.
#pragma once

#include "support/VstFileStream.h"

class VstMemoryStream : public VstFileStream {
 public:
  VstMemoryStream();
  // Over caller memory: never grows; writes stop at the block's end.
  VstMemoryStream(void* block, int64_t size);
  ~VstMemoryStream() override;

  int64_t tell() override { return position; }
  void rewind() override { position = 0; }
  int64_t seek(int64_t offset, int32_t origin) override;
  int64_t size() override { return dataBytes; }
  int64_t read(void* data, int64_t count) override;
  int64_t write(const void* data, int64_t count) override;
  bool isOpen() const override { return !failed; }
  void setGrowthStep(int64_t step) override { growth = step > 0 ? step : 16384; }
  int64_t growthStep() const override { return growth; }

  uint8_t* data() const { return block; }
  int64_t dataSize() const { return dataBytes; }
  void setDataSize(int64_t size) { dataBytes = size < 0 ? 0 : (size > capacityBytes ? capacityBytes : size); }
  int64_t capacity() const { return capacityBytes; }

 private:
  bool grow(int64_t needed);

  uint8_t* block = nullptr;
  int64_t capacityBytes = 0;
  int64_t dataBytes = 0;
  int64_t position = 0;
  int64_t growth = 16384;
  bool ownsBlock = true;
  bool failed = false;
};
