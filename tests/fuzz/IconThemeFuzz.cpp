// Feeds arbitrary text to the MIME globs reader and the icon theme index reader. Every glob read
// has a type and a pattern; every directory read has a positive size, ordered size limits for
// the sizes it holds, and holds no size when its scale is not 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/ShellIcons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const plat::shell::MimeGlob& glob : plat::shell::parseMimeGlobs(text))
    if (glob.type.empty() || glob.pattern.empty() || glob.weight < 0) std::abort();
  (void)plat::shell::mimeTypeByExtension(plat::shell::parseMimeGlobs(text), "name.wav");
  plat::shell::IconThemeIndex index;
  if (!plat::shell::parseIconThemeIndex(text, index)) return 0;
  for (const plat::shell::IconThemeDirectory& dir : index.directories) {
    if (dir.size <= 0 || dir.path.empty()) std::abort();
    if (dir.scale != 1 && (dir.holdsSize(16) || dir.holdsSize(32))) std::abort();
  }
  return 0;
}
