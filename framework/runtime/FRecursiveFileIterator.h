// FRecursiveFileIterator: walks whole folder trees, one folder at a time,
// never entering hidden folders, links or the kernel's own trees.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/runtime/FNFileIterator.h"

class FRecursiveFileIterator {
 public:
  // Takes over one reference of the folder; null walks every volume.
  explicit FRecursiveFileIterator(FNPath* folder);
  explicit FRecursiveFileIterator(int32_t volumeMask);
  explicit FRecursiveFileIterator(const CmContainer& folders);
  ~FRecursiveFileIterator();
  FRecursiveFileIterator(const FRecursiveFileIterator&) = delete;
  FRecursiveFileIterator& operator=(const FRecursiveFileIterator&) = delete;

  void restart();
  void addVolumes(int32_t mask);
  void addRoot(FNPath* folder);  // takes over one reference
  FPath* currentEntry();
  // The next entry of the walk, valid until the next call; null at the end.
  FPath* next();

 private:
  void refill();
  void releaseCurrent();

  FNFileIterator* current = nullptr;
  CmLinkedList pending;
  CmLinkedList roots;
  FNPath* listed = nullptr;
};
