// VstFileIterator: walks the files and sub-folders of one folder, or the volume roots.
#pragma once

#include <cstdint>

#include "support/VstPath.h"

class VstFileIterator : public VstPlugObject {
 public:
  enum Kinds : int32_t { kFolders = 1, kFiles = 4 };

  // An empty path walks the volume roots instead of a folder.
  VstFileIterator(const VstPath* folder, int32_t kinds);
  VstFileIterator(const VstFileIterator&) = delete;
  VstFileIterator& operator=(const VstFileIterator&) = delete;
  ~VstFileIterator() override;

  // The next entry as folder text + separator + name, a folder's with a final separator.
  // Hidden entries are never reported. False when the walk is over.
  virtual bool next(VstPath* out);
  // Starts the walk afresh; true when the folder can be searched (always in volume mode).
  virtual bool start();

 private:
  void closeSearch();

  VstPath path;
  void* search = nullptr;  // the open folder stream
  char pattern[VstPath::kBufferSize] = {};
  bool driveMode = false;
  int32_t driveCounter = 0;
  int32_t kinds = 0;
};
