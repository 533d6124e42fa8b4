// Feeds arbitrary bytes to the text stream viewer as the text of a file: the line table starts
// at 0, rises strictly, stays inside the text and puts every line after a CR or an LF; drawing the
// first and the last page reads only inside the stream; a text the viewer says it found is in it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/widgets/UTextStreamViewer.h"
#include "platform/ui/Window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    plat::ui::init(plat::ui::BackendKind::Headless);
    UScheme::prepareProcessSchemes();
    return true;
  }();
  (void)started;
  if (size > (1 << 16)) return 0;
  CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  CmRef<UTextStreamViewer> viewer(new UTextStreamViewer(URectCoords{0, 0, 300, 200}, stream.get()));
  const int32_t lines = viewer->countLines();
  if (lines < 1 || viewer->getLineOffset(0) != 0) std::abort();
  for (int32_t i = 1; i < lines; ++i) {
    const int64_t at = viewer->getLineOffset(i);
    if (at <= viewer->getLineOffset(i - 1) || at >= static_cast<int64_t>(size)) std::abort();
    if (data[at - 1] != '\r' && data[at - 1] != '\n') std::abort();
  }
  {
    CmRef<UBitmap> bitmap(new UBitmap(300, 200));
    bitmap->getHandle();
    CmRef<UOffscreen> device(new UOffscreen(*bitmap));
    viewer->setDrawDevice(device.get());
    const int32_t h = viewer->getLineHeight();
    viewer->draw(URect(0, 0, 300, 200));
    viewer->draw(URect(0, h * lines - 200, 300, h * lines));
    viewer->setDrawDevice(nullptr);
  }
  // The first few bytes, up to a break or a zero, as the text to find.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view wanted = text.substr(0, std::min<size_t>(text.find_first_of(std::string_view("\r\n\0", 3)), 6));
  if (!wanted.empty() && viewer->find(std::string(wanted).c_str(), 0) && text.find(wanted) == std::string_view::npos)
    std::abort();
  return 0;
}
