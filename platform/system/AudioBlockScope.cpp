// AudioBlockScope: the thread-local depth of audio blocks.
#include "platform/system/AudioBlockScope.h"

namespace sys {

namespace {
// A depth rather than a flag: a block may run inside another (the instrument's block inside the
// host call that also marked it).
thread_local int32_t blockDepth = 0;
}  // namespace

AudioBlockScope::AudioBlockScope() noexcept { ++blockDepth; }
AudioBlockScope::~AudioBlockScope() { --blockDepth; }

bool inAudioBlock() noexcept { return blockDepth > 0; }

}  // namespace sys
