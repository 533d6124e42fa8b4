// Feeds arbitrary bytes to the text stream viewer as the text of a file: the line table starts
// at 0, rises strictly, stays inside the text and puts every line after a CR or an LF, and a text
// the viewer says it found is in it. (Drawing goes through the system's fonts, whose start-up
// would dominate every run; the drawing tests cover the word rules.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/widgets/UTextStreamViewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
  // The first few bytes, up to a break or a zero, as the text to find.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view wanted = text.substr(0, std::min<size_t>(text.find_first_of(std::string_view("\r\n\0", 3)), 6));
  if (!wanted.empty() && viewer->find(std::string(wanted).c_str(), 0) && text.find(wanted) == std::string_view::npos)
    std::abort();
  return 0;
}
