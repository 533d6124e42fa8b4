// VarnixGallery --cursor FILE: reads a cursor file as the framework does and prints what it
// yields: "cursor W H hotspot X Y", or "arrow" when the file gives the shared arrow.
#include <cstdio>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UCursor.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Window.h"
#include "tools/gallery/GalleryCommand.h"
#include "tools/gallery/GalleryPages.h"

namespace {

namespace ui = plat::ui;

int showCursor(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: VarnixGallery --cursor FILE\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::fclose(f);
  if (!gallery::startWindowLayer(false)) return 1;
  int result = 0;
  {
    CmRef<FMemoryStream> stream(new FMemoryStream(bytes.data(), static_cast<int64_t>(bytes.size())));
    CmRef<UCursor> cursor(UCursor::fromStream(*stream));
    ui::CursorImage image;
    if (!cursor->ownsHandle()) {
      std::printf("arrow\n");
    } else if (ui::getCursorImage(cursor->getHandle(), image)) {
      std::printf("cursor %d %d hotspot %d %d\n", image.width, image.height, image.hotX, image.hotY);
    } else {
      result = 1;
    }
  }
  UCursor::releaseShared();
  ui::shutdown();
  return result;
}

const gallery::CommandRegistration cursorCommand("--cursor", &showCursor);

}  // namespace
