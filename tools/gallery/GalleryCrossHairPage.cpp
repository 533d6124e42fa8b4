// The "crosshair" page: a tree viewer with a drag in progress. The page's script picks up the
// selected sample and drags it 30 pixels to the right: the viewer shows the dotted frame where it
// would land, a tip with the position beside the pointer and the cross-hair lines (the default
// look: mask width 2, a white band, a dotted black line).
#include <cstdint>
#include <string>

#include "framework/core/CmString.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/editing/GViewerDragFeedback.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kCrossHairWidth = 320, kCrossHairHeight = 200;

// Reports the pointer where the script puts it; no button is held.
class DragScriptInput final : public UControllerFacade {
 public:
  DragScriptInput() : previous(UControllerFacade::install(this)) {}
  ~DragScriptInput() { UControllerFacade::install(previous); }
  DragScriptInput(const DragScriptInput&) = delete;
  DragScriptInput& operator=(const DragScriptInput&) = delete;
  const char* getModuleFolder() override { return previous ? previous->getModuleFolder() : "/"; }
  UPointCoords getMousePosition() override { return mouse; }
  UPointCoords mouse;

 private:
  UControllerFacade* previous;
};

// A tree viewer that tells the drag its horizontal position, brings the cross-hair along and,
// while its drag lasts, has the feedback draw itself over every paint.
class DragViewer final : public GTreeViewer {
 public:
  using GTreeViewer::GTreeViewer;
  ~DragViewer() override {
    delete feedback;
    cmRelease(pack);
  }
  bool getDragFeedbackText(const UPointCoords& position, UDragPack&, CmStr& out) override {
    out.assign(("x " + std::to_string(position.x)).c_str());
    return true;
  }
  bool usesCrossHairCursor() override { return true; }
  bool draw(const URectCoords& update) override {
    const bool drawn = GTreeViewer::draw(update);
    if (feedback && pack) {
      URectCoords frame;
      feedback->getFeedbackRect(*pack, frame, true);
      feedback->drawTip(*pack, this, true);
    }
    return drawn;
  }
  void drag(int32_t by) {
    DragScriptInput input;
    URectCoords bounds;
    if (!getSelectionBounds(*getSelection(), bounds)) return;
    UPointCoords at{bounds.left + 40, (bounds.top + bounds.bottom) / 2};
    localToScreen(at);
    input.mouse = at;
    pack = new UDragPack(new CmString("dragged"), this, 0);
    pack->at(0)->release();
    feedback = createDragFeedback(*pack);
    feedback->show(*pack, this);
    input.mouse.x += by;
    feedback->move(*pack, this, input.mouse);
  }

 private:
  UDragPack* pack = nullptr;
  GViewerDragFeedback* feedback = nullptr;
};

void buildCrossHairPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kCrossHairWidth, kCrossHairHeight}, 0xD4D8DC, 0xD4D8DC));
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xFFFFFF, 0x000000, 2};
  CmRef<GTree> kit(new GTree("Kit", nullptr, 0));
  GTreeEntry* root = kit->getRoot();
  GTreeEntry* drums = kit->addNamedEntry(root, "Drums", -1);
  GTreeEntry* picked = nullptr;
  for (const char* name : {"Kick", "Snare", "Closed Hat", "Open Hat"}) {
    GTreeEntry* entry = kit->addNamedEntry(drums, name, -1);
    entry->setFlag(GTreeEntry::kMayHaveSubEntries, false);
    if (!picked) picked = entry;
  }
  kit->addNamedEntry(root, "Percussion", -1);
  kit->setExpanded(drums, true);
  CmRef<GTreeInformer> informer(new GTreeInformer(kit.get(), 0));
  GTreeStyle& style = informer->getStyle();
  style.selectionBackground = UColor(0x3A64B4u);
  style.selectionColor = UColor(0xFFFFFFu);
  auto* viewer = new DragViewer(URectCoords{10, 10, 310, 190}, informer.get(), 0x2 | 0x4);
  page.addSubview(viewer);
  viewer->updateContentSize(false, true);
  viewer->setFocusEntry(picked, false, false);
  viewer->drag(30);
}

}  // namespace

const Page& crossHairPage() {
  static const Page page{"crosshair", kCrossHairWidth, kCrossHairHeight, [](UDrawDevice&) {}, &buildCrossHairPage, true};
  return page;
}

}  // namespace gallery
