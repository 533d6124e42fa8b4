// FFileStream: the stream over one open native file.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileType.h"

class FNPath;

class FFileStream : public FStream {
 public:
  CM_CLASS_NAME_OPERATIONS(FFileStream, FStream)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileStream::classInfo; }
  // An open file handle is not duplicated by copying.
  CmObject* clone() const override { return nullptr; }

  FFileStream(int32_t openFlags, FNPath* path, int descriptor);
  ~FFileStream() override;
  FFileStream(const FFileStream&) = delete;
  FFileStream& operator=(const FFileStream&) = delete;

  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override;
  void rewind() override { seek(0, 0); }
  void flush() override;
  bool isValid() override { return fd >= 0 && windowsError == 0; }

  // The stream's content type; the stream base of the core cannot hold it.
  void setFileType(const FFileType& type) { fileType = type; }
  const FFileType& getFileType() const { return fileType; }

  // Errors are kept as Windows error numbers, so callers see the codes and texts they expect.
  void setError(uint32_t windowsNumber, int systemErrno = 0);
  uint32_t getWindowsError() const { return windowsError; }
  int32_t getErrorCode() const;
  const char* getErrorText() const;

  int64_t size() const;
  int32_t getOpenFlags() const { return openFlags; }
  FNPath* getPath() const { return path; }
  int getDescriptor() const { return fd; }
  // Closes the handle; later operations fail.
  bool close();

  // errno -> Windows error number -> framework code.
  static uint32_t windowsErrorFromErrno(int error);
  static int32_t codeFromWindowsError(uint32_t windowsNumber);
  static const char* textOfWindowsError(uint32_t windowsNumber);

 private:
  FNPath* path;  // one counted reference
  FFileType fileType;
  int fd;
  int32_t openFlags;
  uint32_t windowsError = 0;
  int lastErrno = 0;
  uint32_t sectorSize = 0;
};
