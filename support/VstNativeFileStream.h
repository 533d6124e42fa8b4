// VstNativeFileStream: the disk implementation of IVstFileStream over a POSIX descriptor.
#pragma once

#include "support/VstFileStream.h"

class VstNativeFileStream : public IVstFileStream {
 public:
  // Opens the owner's path with the open-mode bits; null when it cannot be opened.
  static VstNativeFileStream* create(VstFileStream* owner, int32_t mode);
  ~VstNativeFileStream() override;

  bool isOpen() override { return true; }
  bool setSize(int64_t size) override;
  int64_t size() override;
  int64_t tell() override;
  void rewind() override;
  int64_t seek(int64_t offset, int32_t origin) override;
  void flush() override {}
  int64_t write(const void* data, int64_t count) override;
  int64_t read(void* data, int64_t count) override;
  bool importFrom(VstFileStream*, IVstProgress*) override { return false; }
  bool exportTo(VstFileStream*, IVstProgress*) override { return false; }

  int32_t lastError() const { return error; }

 private:
  explicit VstNativeFileStream(VstFileStream* owner) : owner(owner) {}
  bool open(int32_t mode);

  VstFileStream* owner;
  int descriptor = -1;
  int32_t error = 0;
};
