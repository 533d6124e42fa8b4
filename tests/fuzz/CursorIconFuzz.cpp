// Feeds arbitrary bytes to the cursor file reader and to the icon file reader. A cursor either
// owns a 32 x 32 image with its hot spot inside, or shows the shared arrow; every icon the
// directory names either reads whole, with its pixels and mask of the size it claims, or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UCursor.h"
#include "platform/ui/Cursors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  {
    CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
    CmRef<UCursor> cursor(UCursor::fromStream(*stream));
    plat::ui::CursorImage image;
    if (cursor->ownsHandle()) {
      if (!plat::ui::getCursorImage(cursor->getHandle(), image)) std::abort();
      if (image.width != 32 || image.height != 32 || image.hotX < 0 || image.hotX > 31 || image.hotY < 0 ||
          image.hotY > 31)
        std::abort();
    }
  }
  const int32_t count = plat::ui::iconFileCount(data, size);
  if (count > static_cast<int32_t>((size + 15) / 16)) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    plat::ui::IconImage icon;
    if (!plat::ui::readIconFile(data, size, i, icon)) continue;
    if (icon.width < 1 || icon.height < 1 ||
        icon.pixels.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) ||
        icon.andMask.size() != static_cast<size_t>(icon.maskStride()) * static_cast<size_t>(icon.height))
      std::abort();
    const plat::ui::Hicon made = plat::ui::createIcon(icon);
    if (!made || !plat::ui::destroyIcon(made)) std::abort();
  }
  UCursor::releaseShared();
  return 0;
}
