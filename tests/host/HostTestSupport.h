// A text receiver for the host tests, their pitch measure and the MIDI files they play.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PPort.h"
#include "tests/common/TestFolders.h"
#include "tests/host/PitchMeasure.h"

namespace host_test {

struct TextResult final : ITextReceiver {
  void setText(const char* value) override { text = value ? value : ""; }
  std::string text;
};

// A Standard MIDI File of the keys at 96 ticks a quarter (192 ticks a second at the default
// 120 BPM): key i starts at first + i * step ticks and is held for `held` ticks.
inline void writeMidiPhrase(const std::string& path, const std::vector<int>& keys, uint32_t first, uint32_t step,
                            uint32_t held) {
  std::vector<uint8_t> track;
  uint32_t last = 0;
  auto add = [&](uint32_t tick, uint8_t status, int key, uint8_t velocity) {
    uint32_t delta = tick - last;
    last = tick;
    uint8_t bytes[4];
    int count = 0;
    bytes[count++] = static_cast<uint8_t>(delta & 0x7F);
    while ((delta >>= 7) != 0 && count < 4) bytes[count++] = static_cast<uint8_t>(0x80 | (delta & 0x7F));
    while (count > 0) track.push_back(bytes[--count]);
    track.insert(track.end(), {status, static_cast<uint8_t>(key), velocity});
  };
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto on = static_cast<uint32_t>(first + step * i);
    add(on, 0x90, keys[i], 100);
    add(on + held, 0x80, keys[i], 0);
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k',
                               static_cast<uint8_t>(track.size() >> 24), static_cast<uint8_t>(track.size() >> 16),
                               static_cast<uint8_t>(track.size() >> 8), static_cast<uint8_t>(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  testing_support::writeFile(path, file);
}

}  // namespace host_test
