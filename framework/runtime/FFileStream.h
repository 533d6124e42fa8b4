// FFileStream: the stream over one open native file. It keeps no buffer: each primitive is one
// transfer of the system (callers that read small pieces wrap it in FBufferedStream). The first
// error met since the last clear is kept, as a Windows error number, so that callers see the
// codes and texts they expect.
#pragma once

#include <cstdint>

#include "framework/core/FStream.h"
#include "framework/runtime/FFileType.h"

class CmStr;
class FNPath;
class IProgressNotify;

class FFileStream : public FStream {
 public:
  CM_CLASS_NAME_OPERATIONS(FFileStream, FStream)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileStream::classInfo; }
  // Two streams must never close one handle: copies are refused.
  CmObject* clone() const override { return nullptr; }

  // Without a handle and an owner until the file system fills them in.
  explicit FFileStream(int32_t openMode = 0);
  // Takes over the descriptor; the path is counted.
  FFileStream(int32_t openFlags, FNPath* path, int descriptor);
  ~FFileStream() override;
  FFileStream(const FFileStream&) = delete;
  FFileStream& operator=(const FFileStream&) = delete;

  // A progress moves by the count asked for, before the transfer. Failures answer the bytes
  // actually moved (0 when none) and keep the error.
  int64_t read(void* buffer, int64_t count) override;
  int64_t write(const void* buffer, int64_t count) override;
  // Modes 0, 1, 2; anything else is refused. The new position, or -1 with the error kept.
  int64_t seek(int64_t position, int32_t mode) override;
  int64_t tell() override;
  void rewind() override;
  void flush() override;
  bool isValid() override { return fd >= 0 && windowsError == 0; }
  void setProgress(IProgressNotify* notify) override { progress = notify; }

  // The stream's content type; the stream base of the core cannot hold it.
  void setFileType(const FFileType& type) { fileType = type; }
  const FFileType& getFileType() const { return fileType; }

  // --- Size --------------------------------------------------------------------------------------
  // Write-through writers (modes 0x20 and 0x02) take the end of the file through the file
  // pointer, moved there and back; others ask the file's status.
  int64_t getSize();
  bool isAtEnd();
  // Cuts or extends the file; the position stays where it was. False, error kept, on failure.
  bool setSize(int64_t size);
  int64_t size() const;

  // --- Errors ------------------------------------------------------------------------------------
  bool hasError() const { return windowsError != 0; }
  void clearError();
  // Keeps a nonzero number only when none is kept yet, so the first failure is what is seen.
  void setError(uint32_t windowsNumber, int systemErrno = 0);
  // The Windows number when `raw`, else the framework's file-system code for it.
  int32_t getError(bool raw) const;
  uint32_t getWindowsError() const { return windowsError; }
  int32_t getErrorCode() const;
  const char* getErrorText() const;
  void formatError(CmStr& text) const;

  // --- Handle and owner --------------------------------------------------------------------------
  bool isOpen() const { return fd >= 0; }
  int getHandle() const { return fd; }
  int getDescriptor() const { return fd; }
  // Bytes per sector when opened for unbuffered reading (mode 0x20 without write access), else 0.
  int32_t getSectorSize() const { return sectorSize; }
  int32_t getOpenFlags() const { return openFlags; }
  FNPath* getPath() const { return path; }
  // The file system that opened the stream; counted.
  CmObject* getOwner() const { return owner; }
  void setOwner(CmObject* fileSystem);
  // Closes the handle; later operations fail.
  bool close();

  // errno -> Windows error number -> framework code.
  static uint32_t windowsErrorFromErrno(int error);
  static int32_t codeFromWindowsError(uint32_t windowsNumber);
  static const char* textOfWindowsError(uint32_t windowsNumber);

 private:
  bool refuseWithoutHandle();
  void keepErrno(int error) { setError(windowsErrorFromErrno(error), error); }

  FNPath* path = nullptr;     // counted
  CmObject* owner = nullptr;  // counted
  IProgressNotify* progress = nullptr;
  FFileType fileType;
  int fd = -1;
  int32_t openFlags = 0;
  uint32_t windowsError = 0;
  int lastErrno = 0;
  int32_t sectorSize = 0;
};
