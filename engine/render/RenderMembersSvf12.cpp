// The kernel's instances of the state-variable filter, for the render table.
#include "engine/render/RenderMembers.h"

namespace render {

template void fillMembers<Filter::Svf12, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::Svf12, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::Svf12, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;

}  // namespace render
