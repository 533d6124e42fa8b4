// The eight-lane loop again, built with AVX-512 (VL) as well: the same operations on 256-bit
// vectors, with 32 vector registers instead of 16, so the modulated frame keeps its state in
// registers. It runs only where the processor reports AVX-512 F and VL.
#include "engine/render/VoiceLanesAvx2Ops.h"

namespace render {

void runLanesAvx512(LaneCall& call) noexcept { runLanes<Avx2Ops>(call); }

}  // namespace render
