// X key symbols to virtual keys with the extended flag.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/WinConstants.h"

namespace plat::ui::x11 {

struct KeyOfSymbol {
  uint32_t vk = 0;
  bool extended = false;
};
// The key of an unshifted key symbol; none for symbols no virtual key stands for.
std::optional<KeyOfSymbol> keyOfSymbol(unsigned long keysym);
// Keys of the numeric pad, whose symbol follows Num Lock.
bool isKeypadSymbol(unsigned long keysym);

}  // namespace plat::ui::x11
