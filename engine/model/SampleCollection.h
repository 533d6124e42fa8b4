// What copying a program's samples into a folder tree needs beside the node: the map of files
// copied so far (a sample shared by several zones is copied once) and the progress it reports to.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/IVstFileSystem.h"

class CopiedFileMap {
 public:
  void add(const char* source, const char* copy) { pairs.emplace_back(source, copy); }
  // The copy made of source, or null.
  const char* find(const char* source) const {
    for (const auto& pair : pairs)
      if (pair.first == source) return pair.second.c_str();
    return nullptr;
  }
  size_t size() const { return pairs.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> pairs;
};

// The progress window of a collection; the file copy reports its bytes through the base.
class SampleCollectProgress : public IVstProgress {
 public:
  virtual void reset() {}
  virtual void setRange(int32_t steps) { (void)steps; }
  virtual void setPosition(int32_t step) { (void)step; }
  virtual void setText(const char* text) { (void)text; }
  void setBytesDone(int64_t bytes) override { (void)bytes; }
};

// The name as a single path component: makeLegalFileName's replacements, and a name that is
// empty or only dots ("..", ".") becomes underscores, so it can never name a folder above.
void makeSafePathComponent(char* name);
