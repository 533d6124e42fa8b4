// The kernel's multichannel instances of the vendor filter, for the render table (the heaviest
// filter, so each layout builds on its own).
#include "engine/render/RenderMembers.h"

namespace render {

template void fillMembers<Filter::MultiMode, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;

}  // namespace render
