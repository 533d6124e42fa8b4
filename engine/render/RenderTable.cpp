// The render table filled from the kernel template: each entry is the instance for its
// filter mode's layout and filter and its row count.
#include "engine/render/RenderKernel.h"

namespace render {
namespace {

template <int32_t Mode, int32_t Rows>
constexpr RenderFunction groupMember() {
  return &renderKernel<Kind::Group, layoutOf(Mode), filterOf(Mode), Rows>;
}

// The members built so far: (mode, rows).
template <int32_t... Modes>
void fillGroups(RenderTable& table, std::integer_sequence<int32_t, Modes...>) {
  ((table.group[Modes][0] = groupMember<Modes, 0>()), ...);
}

}  // namespace

const RenderTable& kernelRenderTable() noexcept {
  static const RenderTable table = [] {
    RenderTable t;
    fillGroups(t, std::integer_sequence<int32_t, 0, 3, 6>{});
    return t;
  }();
  return table;
}

void installKernel(SamplerEngine& engine) noexcept { engine.setRenderTable(&kernelRenderTable()); }

}  // namespace render
