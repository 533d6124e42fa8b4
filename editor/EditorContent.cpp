// EditorContent: the installed sound browser's face.
#include "editor/EditorContent.h"

#include <atomic>

namespace {
std::atomic<EditorContent*> installedContent{nullptr};
}  // namespace

EditorContent* EditorContent::get() { return installedContent.load(std::memory_order_acquire); }

// The exchange hands back the previous pointer in one atomic step; its release half pairs with the
// acquire in get().
EditorContent* EditorContent::install(EditorContent* content) {
  return installedContent.exchange(content, std::memory_order_acq_rel);
}
