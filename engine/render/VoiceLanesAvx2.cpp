// The lane loop eight voices at a time. This file alone is built with -mavx2 (and, like the
// rest of the library, without contracted multiply-adds); it runs only where the processor
// reports AVX2.
#include "engine/render/VoiceLanesAvx2Ops.h"

namespace render {

void runLanesAvx2(LaneCall& call) noexcept { runLanes<Avx2Ops>(call); }

}  // namespace render
