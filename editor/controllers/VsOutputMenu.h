// The output menu of the editor's values and controllers: the instrument's stereo, mono and 5.1
// outputs, each item's id the index of its first channel in the output list (stereo pairs first,
// then the monos, then the six-channel groups); negative ids route to the effects.
#pragma once

#include <cstdint>

class CmObject;
class UMenu;

struct VsOutputCounts {
  int32_t stereo = 0;
  int32_t mono = 0;
  int32_t surround = 0;
};

// Kind 0 leads with the four insert effects and the program effects, kind 1 with "Program"; any
// other kind adds no leading items. The items are appended; `target` hears their selection.
void fillOutputMenu(UMenu& menu, int32_t kind, int32_t firstId, CmObject* target, const VsOutputCounts& counts);
