// AiffFormat: the AIFF and AIFC handler (COMM, SSND, MARK, INST, APPL; big-endian),
// with the REX slice record of rendered loops.
#pragma once

#include <vector>

#include "engine/audiofile/AudioFile.h"

struct RexSlice {
  int32_t start = 0;
  int32_t length = 0;
  int32_t ppqPosition = 0;
};

struct RexSliceRecord {
  double tempo = 120.0;
  std::vector<RexSlice> slices;
};

class AiffFormat : public AudioFormat {
 public:
  using AudioFormat::AudioFormat;
  bool readHeader() override;
  bool writeHeader() override;
  bool finishHeader() override;
  virtual RexSliceRecord* getRexSliceRecord() { return &rex; }

  bool hasSlices() const { return slicesPresent; }
  void setHasSlices(bool on) { slicesPresent = on; }

 private:
  bool isFloatAifc() const;
  void writeComm(bool aifc);
  bool readMarkers(int64_t markPosition, uint32_t markSize, const uint8_t inst[20]);
  void readRex(uint32_t size);

  RexSliceRecord rex;
  bool slicesPresent = false;
};
