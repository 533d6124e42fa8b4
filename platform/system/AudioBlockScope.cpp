// AudioBlockScope: the thread-local depth of audio blocks.
#include "platform/system/AudioBlockScope.h"

namespace plat::sys {

namespace {
// A depth rather than a flag: a block may run inside another (the instrument's block inside the
// host call that also marked it).
// Initial-exec: the plug-in library takes its few bytes from the static TLS the loader keeps
// spare for loaded libraries, so no dynamic TLS block outlives its unloading.
__attribute__((tls_model("initial-exec"))) thread_local int32_t blockDepth = 0;
}  // namespace

AudioBlockScope::AudioBlockScope() noexcept { ++blockDepth; }
AudioBlockScope::~AudioBlockScope() { --blockDepth; }

bool inAudioBlock() noexcept { return blockDepth > 0; }

}  // namespace plat::sys