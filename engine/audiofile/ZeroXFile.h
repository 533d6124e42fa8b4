// ZeroXFile: a Zero-X groove file, the slice positions and names of a sliced drum loop and the
// wave file they cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"

class FNPath;
class FStream;

class ZeroXFile : public CmObject {
 public:
  // Named and cloned like every framework object, but not made by name: the class table of
  // the library has no row for it.
  CM_DECLARE_CLASS_NAME(ZeroXFile, CmObject)

  static constexpr int32_t kHeaderSize = 51;
  static constexpr int32_t kExtrasSize = 44;

  struct Slice {
    int32_t position = 0;
    std::string name;
  };

  ZeroXFile() = default;
  // The copy shares both paths, with a reference of its own on each.
  ZeroXFile(const ZeroXFile& other);
  ZeroXFile& operator=(const ZeroXFile&) = delete;
  ~ZeroXFile() override;

  // Through the process's file system. False on the first structural fault, with what was read
  // so far kept.
  bool read(const FNPath& groovePath);
  // A new path for the caller, or null; with report the user is told why there is none.
  FNPath* findWaveFile(bool report) const;
  const FNPath* getWavePath() const { return wavePath; }
  const FNPath* getGroovePath() const { return groovePath; }
  const std::vector<Slice>& getSlices() const { return slices; }
  int32_t getExtraValue() const { return extraValue; }

 private:
  bool parse(FStream& stream, const FNPath& path);

  int32_t extraValue = -1;
  std::vector<Slice> slices;
  FNPath* groovePath = nullptr;
  FNPath* wavePath = nullptr;
};
