// A text receiver for the host tests, their pitch measure, the MIDI files they play and the
// programs they start.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/PPort.h"
#include "tests/common/TestFolders.h"
#include "tests/host/PitchMeasure.h"

extern char** environ;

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

// A program started in the background with our environment and the entries given ("NAME=value",
// each in place of ours of that name), its output into <log>.out and <log>.err: its pid, or -1.
inline pid_t spawnProgram(std::vector<std::string> args, const std::vector<std::string>& entries, const std::string& log) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = entries;
  for (char** entry = environ; *entry; ++entry) {
    bool replaced = false;
    for (const std::string& given : entries)
      replaced |= std::strncmp(*entry, given.c_str(), given.find('=') + 1) == 0;
    if (!replaced) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (log + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace host_test
