// The "editor" page: a text editor holding a few lines, one word of them found and selected, and
// a text button as the default button beside it. Shown in the framework program's window, where
// the editor takes typing, selection, undo and paste.
#include <cstdint>

#include "framework/ui/views/controls/ULabel.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kEditorPageWidth = 420, kEditorPageHeight = 180;
constexpr const char* kEditorPageText =
    "Varnix text editor\n"
    "Type, select, undo and paste here.\n"
    "The word found below is selected:\n"
    "sample, sample rate, sampler\n";
constexpr const char* kEditorPageFound = "rate";

// Searches for the page's word once its native control exists, so the page shows it selected.
class GalleryFoundEditor final : public UTextEditorView {
 public:
  GalleryFoundEditor(const URectCoords& frame, UTextEditorBuffer* buffer) : UTextEditorView(frame, buffer, kBorder) {}
  void attached(UView* parent) override {
    UTextEditorView::attached(parent);
    if (getControl()) setFindText(kEditorPageFound, kWholeWord);
  }
};

void buildEditorPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kEditorPageWidth, kEditorPageHeight}, 0x303848, 0x303848));
  page.addSubview(new ULabel(URectCoords{10, 6, 300, 20}, "Text editor", 0, 0));
  auto* buffer = new UTextEditorBuffer;
  buffer->setText(kEditorPageText);
  page.addSubview(new GalleryFoundEditor(URectCoords{10, 22, 310, 170}, buffer));
  buffer->release();
  auto* ok = new UTextButton(URectCoords{320, 22, 410, 44}, 0, nullptr, "OK");
  ok->setDefault(true);
  page.addSubview(ok);
}

}  // namespace

const Page& editorPage() {
  static const Page page{"editor", kEditorPageWidth, kEditorPageHeight, [](UDrawDevice&) {}, &buildEditorPage, true};
  return page;
}

}  // namespace gallery
