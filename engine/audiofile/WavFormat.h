// WavFormat: the RIFF WAVE handler (fmt, data, smpl, inst; little-endian).
#pragma once

#include "engine/audiofile/AudioFile.h"

class WavFormat : public AudioFormat {
 public:
  using AudioFormat::AudioFormat;
  bool readHeader() override;
  bool writeHeader() override;
  bool finishHeader() override;
};
