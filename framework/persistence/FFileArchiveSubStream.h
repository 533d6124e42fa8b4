// FFileArchiveSubStream: the read window onto one archive entry. It keeps its
// archive and the container stream it reads alive, so a stream handed out
// stays safe to use even when the archive is closed meanwhile.
#pragma once

#include <cstdint>

#include "framework/persistence/FStreamProxy.h"

class FFileArchive;

class FFileArchiveSubStream : public FStreamProxy {
 public:
  CM_CLASS_NAME_OPERATIONS(FFileArchiveSubStream, FStreamProxy)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileArchiveSubStream::classInfo; }
  CmObject* clone() const override { return nullptr; }

  FFileArchiveSubStream() = default;
  // Takes over `container` when it is the window's own handle (closed through
  // the native file system at the end), else adds a reference to it.
  FFileArchiveSubStream(FFileArchive* archive, FStream* container, bool ownHandle, int64_t offset, int64_t size);
  ~FFileArchiveSubStream() override;
  FFileArchiveSubStream(const FFileArchiveSubStream&) = delete;
  FFileArchiveSubStream& operator=(const FFileArchiveSubStream&) = delete;

  // A closed container reads as failed instead of as an empty entry.
  bool isValid() override { return target && target->isValid(); }
  // Entries are read-only windows.
  int64_t write(const void* buffer, int64_t count) override {
    (void)buffer;
    (void)count;
    return -1;
  }

 private:
  FFileArchive* archive = nullptr;
  bool ownHandle = false;
};
