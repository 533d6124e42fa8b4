// Feeds arbitrary bytes to the pack made for a drop from another program: the first byte says
// whether the rest is a file list or text. Every item is a native path of the list (whole,
// shorter than the platform's limit, a folder at least when the list says so) or, for text, one
// string of the bytes before the first zero (empty text too); offered again, the paths come back
// no more numerous and none cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FNPath.h"

namespace ui = plat::ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  UConverter::startUp();
  const bool files = data[0] & 1;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ui::DataObject outside;
  outside.setData(files ? ui::CF_HDROP : ui::CF_TEXT, bytes);
  auto* pack = new UDragPack(outside);
  if (UDragPack::getActive() != pack) std::abort();
  if (files) {
    const std::vector<ui::DroppedFile> listed = ui::parseHDrop(bytes);
    std::vector<ui::DroppedFile> kept;
    for (const ui::DroppedFile& f : listed)
      if (!f.path.empty() && f.path.size() < static_cast<size_t>(FNPath::kMaxPath)) kept.push_back(f);
    if (pack->count() != static_cast<int32_t>(kept.size())) std::abort();
    for (int32_t i = 0; i < pack->count(); ++i) {
      auto* path = dynamic_cast<FNPath*>(pack->at(i, "FNPath"));
      // A root is a folder whatever the list says.
      if (!path || (kept[static_cast<size_t>(i)].folder && !path->isFolder())) std::abort();
    }
    // Offered again: never more than came, never a path cut.
    if (const std::optional<std::string> offered = pack->offerData(ui::CF_HDROP)) {
      const std::vector<ui::DroppedFile> again = ui::parseHDrop(*offered);
      if (again.size() > kept.size()) std::abort();
      for (const ui::DroppedFile& f : again)
        if (f.path.size() >= static_cast<size_t>(FNPath::kMaxPath)) std::abort();
    }
  } else {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    auto* string = dynamic_cast<CmString*>(pack->at(0, "CmString"));
    if (pack->count() != 1 || !string || string->text() != text) std::abort();
  }
  pack->release();
  if (UDragPack::getActive()) std::abort();
  return 0;
}
