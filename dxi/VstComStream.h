// VstComStream: the support library's file stream over a COM IStream (not owned), so that the
// program and bank routines read and write a host's project stream.
#pragma once

#include "platform/com/ComStream.h"
#include "support/VstFileStream.h"

class VstComStream final : public VstFileStream {
 public:
  explicit VstComStream(IStream* stream) : stream(stream) {}

  bool open(int32_t) override { return stream != nullptr; }
  bool isOpen() const override { return stream != nullptr; }
  void close() override {}
  int64_t tell() override;
  void rewind() override;
  int64_t seek(int64_t offset, int32_t origin) override;
  int64_t size() override;
  int64_t read(void* data, int64_t count) override;
  int64_t write(const void* data, int64_t count) override;

 private:
  IStream* stream;
};
