// The "containers" page: two stacked panes and two panes side by side, each pair split by a
// separator that draws a bitmap; an expanded and a collapsed expand view with their expansion
// boxes; an extensible view whose extension, built from a template, sits on its right behind a
// separator; and below them the text prompt and the login prompt laid out as their dialogs lay
// them out, with the dialogs' OK and Cancel buttons.
#include <cstdint>
#include <string>

#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UExpandView.h"
#include "framework/ui/widgets/UExtensibleView.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kContainersWidth = 740, kContainersHeight = 424;
constexpr int32_t kContainersPromptsTop = 258;
constexpr uint32_t kContainersBack = 0xC8CCD4;
constexpr uint32_t kContainersPaneColours[4] = {0x90B0D8, 0x90D0A8, 0xD8A880, 0xB890D0};
constexpr const char* kContainersExtension = "gallery.extension";

// The page's one template: the extension, a plain-coloured strip 70 wide.
class ContainersTemplates final : public ITemplateFactory {
 public:
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)controller;
    (void)data;
    if (!name || std::string(name) != kContainersExtension) return nullptr;
    auto* extension = new Backdrop(URectCoords{0, 0, 70, 100}, kContainersPaneColours[3], 0x202020);
    extension->addSubview(new ULabel(URectCoords{6, 6, 64, 20}, "More", UDrawDevice::kAlignLeft, 0));
    return extension;
  }
  bool hasTemplate(const char* name) override { return name && std::string(name) == kContainersExtension; }
};

// Hears what the extensible view tells it and answers no values.
class ContainersController final : public FController {
 public:
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
};

void addContainersCaption(UView& page, int32_t x, int32_t y, const char* text) {
  page.addSubview(new ULabel(URectCoords{x, y, x + 150, y + 14}, text, UDrawDevice::kAlignLeft, 0));
}

Backdrop* addContainersPane(UView& page, const URectCoords& frame, int32_t colour, const char* name) {
  auto* pane = new Backdrop(frame, kContainersPaneColours[colour], 0x202020);
  page.addSubview(pane);
  pane->addSubview(new ULabel(URectCoords{6, 6, 80, 20}, name, UDrawDevice::kAlignLeft, 0));
  return pane;
}

void buildContainersSeparators(UView& page) {
  addContainersCaption(page, 10, 8, "Separators");
  Backdrop* top = addContainersPane(page, URectCoords{10, 28, 150, 110}, 0, "Top");
  Backdrop* bottom = addContainersPane(page, URectCoords{10, 110, 150, 240}, 1, "Bottom");
  CmRef<UDIBitmap> across = swatch(140, 8, 4);
  page.addSubview(new USeparatorView(top, bottom, USeparatorView::kVertical, across.get()));
  Backdrop* left = addContainersPane(page, URectCoords{160, 28, 230, 240}, 2, "Left");
  Backdrop* right = addContainersPane(page, URectCoords{230, 28, 300, 240}, 0, "Right");
  CmRef<UDIBitmap> along = swatch(6, 16, 3);
  page.addSubview(new USeparatorView(left, right, USeparatorView::kHorizontal | USeparatorView::kTiled, along.get()));
}

// An expand view under a header band, its box at the header's right end showing its state.
void addContainersExpandView(UView& page, const URectCoords& header, const char* title, bool expanded) {
  page.addSubview(new Backdrop(header, 0xA8A8B8, 0x202020));
  auto* view = new UExpandView(header, UExpandView::kTitle | UExpandView::kTitleExpand, title);
  view->setNoAutoLayout(true);
  page.addSubview(view);
  CmRef<UIntValue> state(new UIntValue(0, 1));
  state->setValue(expanded ? 1 : 0);
  const int32_t w = header.width();
  view->addSubview(new UExpansionBox(URectCoords{w - 16, 5, w - 5, 16}, state.get(), UExpansionBox::kFilled,
                                     USwitchBase::kImmediate));
  auto* content = new Backdrop(URectCoords{0, 0, w, 60}, kContainersPaneColours[1], 0x202020);
  content->addSubview(new ULabel(URectCoords{6, 6, 100, 20}, "Content", UDrawDevice::kAlignLeft, 0));
  view->setContent(content);
  view->setExpanded(expanded);
}

void buildContainersExpandViews(UView& page) {
  addContainersCaption(page, 310, 8, "Expand views");
  addContainersExpandView(page, URectCoords{310, 28, 460, 48}, "Osc", true);
  addContainersExpandView(page, URectCoords{310, 148, 460, 168}, "Amp", false);
}

void buildContainersExtensible(UView& page) {
  static ContainersTemplates templates;
  if (!ITemplateFactory::get()) ITemplateFactory::install(&templates);
  addContainersCaption(page, 470, 8, "Extensible view");
  CmRef<ContainersController> controller(new ContainersController);
  CmRef<UIntValue> shown(new UIntValue(0, 1));
  shown->setValue(1);
  auto* base = new Backdrop(URectCoords{0, 0, 1, 1}, kContainersPaneColours[2], 0x202020);
  base->addSubview(new ULabel(URectCoords{6, 6, 80, 20}, "Base", UDrawDevice::kAlignLeft, 0));
  page.addSubview(new UExtensibleView(URectCoords{470, 28, 630, 128}, shown.get(),
                                      UExtensibleView::kRight | UExtensibleView::kSeparator |
                                          UExtensibleView::kFullSeparator,
                                      base, controller.get(), kContainersExtension));
}

// A prompt's client area as its dialog has it: the dialog scheme's window background, an outline
// where the dialog's edge would be.
class ContainersPromptClient final : public UView {
 public:
  ContainersPromptClient(const URectCoords& frame) : UView(frame) {}
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      if (UScheme* scheme = UScheme::getDialog()) port.setBrush(scheme->getBrush(UScheme::kWindowBack));
      port.fillRect(getSizeRect());
      port.setPen(UPen(UColor(0x101010)));
      port.frameRect(getSizeRect());
    }
    return UView::draw(update);
  }
};

// OK (the default look) and Cancel at the bottom right, where the dialogs add them.
void addContainersPromptButtons(UView& client) {
  UScheme* scheme = UScheme::getDialog();
  if (!scheme) return;
  const int32_t m = scheme->getMetric(UScheme::kMargin), bh = scheme->getMetric(UScheme::kButtonHeight),
                bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t w = client.getWidth(), h = client.getHeight();
  const URectCoords cancel{w - m - bw, h - m - bh, w - m, h - m};
  auto* ok = new UTextButton(URectCoords{cancel.left - bw - m, cancel.top, cancel.right - bw - m, cancel.bottom}, 0,
                             nullptr, "OK");
  ok->setDefaultLook(true);
  client.addSubview(ok);
  client.addSubview(new UTextButton(cancel, 0, nullptr, "Cancel"));
}

ContainersPromptClient* addContainersPromptClient(UView& page, int32_t left, UPromptKind kind) {
  const URectCoords dialog = promptDialogFrame(kind);
  const int32_t top = kContainersPromptsTop + 18;
  auto* client = new ContainersPromptClient(URectCoords{left, top, left + dialog.width(), top + dialog.height()});
  page.addSubview(client);
  return client;
}

void buildContainersPrompts(UView& page) {
  addContainersCaption(page, 10, kContainersPromptsTop, "Text prompt");
  ContainersPromptClient* text = addContainersPromptClient(page, 10, UPromptKind::kText);
  layoutTextPrompt(*text, "Name", "Kick 01", false);
  addContainersPromptButtons(*text);
  addContainersCaption(page, 380, kContainersPromptsTop, "Login prompt");
  ContainersPromptClient* login = addContainersPromptClient(page, 380, UPromptKind::kLogin);
  layoutLoginPrompt(*login, "The sample server asks who you are.", "guest", "secret");
  addContainersPromptButtons(*login);
}

void buildContainersPage(UView& page) {
  UScheme::loadProcessDefaults();  // the system's colours: the prompts' fields differ from their faces
  page.addSubview(new Backdrop(URectCoords{0, 0, kContainersWidth, kContainersHeight}, kContainersBack, kContainersBack));
  buildContainersSeparators(page);
  buildContainersExpandViews(page);
  buildContainersExtensible(page);
  buildContainersPrompts(page);
}

}  // namespace

const Page& containersPage() {
  static const Page page{"containers", kContainersWidth, kContainersHeight, [](UDrawDevice&) {}, &buildContainersPage,
                         true};
  return page;
}

}  // namespace gallery
