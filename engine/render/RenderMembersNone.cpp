// The kernel's instances of the unfiltered, for the render table.
#include "engine/render/RenderMembers.h"

namespace render {

template void fillMembers<Filter::None, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::None, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::None, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;

}  // namespace render
