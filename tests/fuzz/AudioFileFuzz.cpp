// libFuzzer target: the WAV and AIFF header readers and frame conversion over arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = "/tmp/varnix-audiofile-fuzz-" + std::to_string(getpid());
  // The first byte picks the extension, so both probe orders are exercised.
  static const char* const extensions[] = {".wav", ".aif", ""};
  const std::string name = file + (size ? extensions[data[0] % 3] : "");
  FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  {
    VstPath path(name.c_str());
    AudioFile audio(&path);
    if (audio.getFormat() && audio.open(1)) {
      std::vector<float> frames(static_cast<size_t>(64) * 32);
      audio.readFloatFrames(64, frames.data());
      audio.seekFrame(0);
      audio.readChannelFloat(64, frames.data(), 1);
      audio.close();
    }
  }
  std::remove(name.c_str());
  return 0;
}
