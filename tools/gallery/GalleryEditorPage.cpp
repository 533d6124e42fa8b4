// The "editor" page: a text editor holding a few lines, one word of them found and selected; a
// text button as the default button and a help button beside it; a path selector with its label
// above and its Browse button; a text stream viewer with its keywords coloured. Shown in the
// framework program's window, where the editor takes typing, selection, undo and paste.
#include <cstdint>
#include <cstring>

#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/widgets/UHelpButton.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/widgets/UTextStreamViewer.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kEditorPageWidth = 560, kEditorPageHeight = 280;
constexpr const char* kEditorPageText =
    "Varnix text editor\n"
    "Type, select, undo and paste here.\n"
    "The word found below is selected:\n"
    "sample, sample rate, sampler\n";
constexpr const char* kEditorPageFound = "rate";
// What the stream viewer shows; the viewer reads it in place.
constexpr char kEditorPageStream[] =
    "// voice settings\n"
    "if (velocity > 64) {\n"
    "\treturn sample(rate);\n"
    "} else {\n"
    "\treturn 0;\n"
    "}\n";
constexpr const char* kEditorPageKeywords[] = {"if", "else", "return", nullptr};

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
  UScheme::loadProcessDefaults();  // the system's colours: a field's text differs from its face
  page.addSubview(new Backdrop(URectCoords{0, 0, kEditorPageWidth, kEditorPageHeight}, 0xC8D0D4, 0xC8D0D4));
  page.addSubview(new ULabel(URectCoords{10, 6, 300, 20}, "Text editor", 0, 0));
  auto* buffer = new UTextEditorBuffer;
  buffer->setText(kEditorPageText);
  page.addSubview(new GalleryFoundEditor(URectCoords{10, 22, 310, 170}, buffer));
  buffer->release();
  auto* ok = new UTextButton(URectCoords{320, 22, 410, 44}, 0, nullptr, "OK");
  ok->setDefault(true);
  page.addSubview(ok);
  page.addSubview(new UHelpButton(URectCoords{320, 50, 410, 72}, 0, "Help", "Text Editor"));

  // The preference editor's selector: the label above, a file, and a fixed path on every machine.
  CmRef<FNPath> file(new FNPath("/home/user/Samples/kick.wav", FPath::kFile));
  page.addSubview(new UPathSelectorView(URectCoords{10, 180, 310, 230}, UPathSelectorView::kLabelAbove | UPathSelectorView::kFileKind,
                                        file.get(), "Sample file", "Browse...", nullptr));

  // The viewer is as wide as its longest lines allow; its frame here shows its first columns.
  auto* shown = new UView(URectCoords{320, 80, 550, 270});
  page.addSubview(shown);
  CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(kEditorPageStream), std::strlen(kEditorPageStream)));
  auto* viewer = new UTextStreamViewer(URectCoords{0, 0, 230, 190}, stream.get());
  CmRef<UKeywordList> keywords(new UKeywordList(kEditorPageKeywords));
  viewer->setKeywords(keywords.get());
  shown->addSubview(viewer);
}

}  // namespace

const Page& editorPage() {
  static const Page page{"editor", kEditorPageWidth, kEditorPageHeight, [](UDrawDevice&) {}, &buildEditorPage, true};
  return page;
}

}  // namespace gallery
