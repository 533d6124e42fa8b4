// The kernel's instances of the ladder filter, for the render table.
#include "engine/render/RenderMembers.h"

namespace render {

template void fillMembers<Filter::Ladder, Layout::Mono>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::Ladder, Layout::Stereo>(RenderTable&, SpecialMembers&) noexcept;
template void fillMembers<Filter::Ladder, Layout::Multi>(RenderTable&, SpecialMembers&) noexcept;

}  // namespace render
