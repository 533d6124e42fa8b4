// AudioBlockScope: marks the calling thread as running an audio block, inside which nothing may allocate.
#pragma once

#include <cstdint>

namespace plat::sys {

// Set around every block the audio thread runs: the host's process, event and parameter calls,
// and the engine blocks tests drive. Test builds replace operator new and delete and fail the
// running test when either is called inside a block (tests/common/AllocationTrap.cpp); elsewhere
// the scope is a thread-local increment and decrement, nothing else.
class AudioBlockScope {
 public:
  AudioBlockScope() noexcept;
  ~AudioBlockScope();
  AudioBlockScope(const AudioBlockScope&) = delete;
  AudioBlockScope& operator=(const AudioBlockScope&) = delete;
};

// Whether the calling thread is inside an AudioBlockScope.
bool inAudioBlock() noexcept;

}  // namespace plat::sys