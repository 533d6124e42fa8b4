// The "tools" page: an editing window's tools as the framework offers them, drawn with the tools'
// skin (tests/data/skins/toolbox, its pictures drawn by VarnixSkinArt beside the program):
// - the tool group the skin's "toolGroup" places for four tools (select, size, a draw tool with
//   three options, a hidden line tool), the size tool selected;
// - the tool popup of ten tools, its buttons as it lays them out, moved into the page;
// - a viewer of boxes during a size gesture: the right edge's band, the text box beside the
//   pointer and the cross-hair with its mask band (the preference page's look).
// The gesture runs once the page has been painted, and the page is captured at its last move; a
// page shown on the screen keeps the cross-hair where the gesture ended.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GManipulator.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GTool.h"
#include "framework/editing/GToolbox.h"
#include "framework/editing/GViewer.h"
#include "framework/editing/UCrossHairCursor.h"
#include "framework/runtime/FDependencies.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kToolsWidth = 360, kToolsHeight = 300;
const URectCoords kViewerFrame{10, 112, 350, 290};
// The box whose right edge the gesture drags, in the viewer's coordinates, and where it goes.
const URectCoords kSizedBox{30, 70, 150, 110};
constexpr int32_t kGestureEnd = 222;

// The tools' skin, made the current skin for the program's life: its bitmaps are loaded when a
// button first draws.
bool useToolboxSkin() {
  static bool loaded = [] {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string skin = (program.parent_path() / "Skins" / "Toolbox" / "skin.xml").string();
    auto* wizard = new UIWizard;  // kept: the skin's bitmaps live in its description
    UIWizard::setActive(wizard);
    FNPath path(skin.c_str(), FPath::kFile);
    return wizard->load(path);
  }();
  return loaded;
}

// A tool of a class of its own, so that the popup's ten stay ten entries of the window's list.
class GalleryTool final : public GTool {
 public:
  GalleryTool(std::string name, const char* iconName) : className(std::move(name)), iconName(iconName) {}
  bool isClass(const char* name) const override { return className == name; }
  const char* getClassName() const override { return className.c_str(); }
  bool isKindOf(const char* name) const override { return className == name || GTool::isKindOf(name); }
  CmObject* clone() const override { return new GalleryTool(*this); }
  const char* getTitle() const override { return className.c_str(); }
  UBitmap* getIcon() override { return skinIcon(iconName); }

 private:
  std::string className;
  const char* iconName;
};

// A viewer of named boxes on white; a size action resizes the box it names.
class BoxViewer final : public GViewer {
 public:
  explicit BoxViewer(const URectCoords& frame) : GViewer(frame, nullptr) { setViewerFlags(getViewerFlags() | kFollowsUnitTool); }
  ~BoxViewer() override {
    for (Box* box : boxes) box->release();
  }
  struct Box : CmObject {
    explicit Box(const URectCoords& rect) : rect(rect) {}
    URectCoords rect;
  };
  void addBox(const URectCoords& rect) { boxes.push_back(new Box(rect)); }
  CmObject* objectAt(const UPointCoords& where) override {
    for (Box* box : boxes)
      if (box->rect.contains(where)) return box;
    return nullptr;
  }
  bool getObjectRect(CmObject* object, URectCoords& out) override {
    for (Box* box : boxes)
      if (box == object) {
        out = box->rect;
        return true;
      }
    return false;
  }
  bool draw(const URectCoords& update) override {
    {
      UDrawPort port(*this);
      port.setBrush(UBrush(UColor(0xFFFFFFu)));
      port.fillRect(getSizeRect());
      for (Box* box : boxes) {
        const bool selected = getSelection() && getSelection()->contains(box);
        port.setBrush(UBrush(UColor(selected ? 0x9DB8D8u : 0xC8CDD2u)));
        port.fillRect(box->rect);
        port.setPen(UPen(UColor(0x3A3F46u)));
        port.frameRect(box->rect);
      }
      port.setPen(UPen(UColor(0x80868Cu)));
      port.frameRect(getSizeRect());
    }
    return GViewer::draw(update);
  }

 private:
  std::vector<Box*> boxes;  // one reference each
};

// "width N" for the edge under the pointer.
class WidthText final : public StringFeedbackSource {
 public:
  bool getFeedbackText(GViewer&, const UPointCoords& point, CmStr& text) override {
    text.assign(("width " + std::to_string(point.x - kSizedBox.left)).c_str());
    return true;
  }
};

// The size tool with the text box beside the pointer.
class SizeWithText final : public GSizeTool {
 public:
  using GSizeTool::GSizeTool;
  CmObject* clone() const override { return new SizeWithText(*this); }
  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override {
    GManipulator* made = GSizeTool::createManipulator(target, where);
    if (made) made->addHook(new (std::nothrow) GStringFeedbackManipHook(new WidthText, true));
    return made;
  }
};

// The gesture's input: the left button held while the pointer moves through the points; at the
// pass after the last one the page is captured and the loop told to end.
class GestureInput final : public UControllerFacade {
 public:
  GestureInput(std::vector<UPointCoords> screenPoints, const std::function<void()>& atLastMove)
      : previous(UControllerFacade::install(this)), points(std::move(screenPoints)), atLastMove(atLastMove) {}
  ~GestureInput() { UControllerFacade::install(previous); }
  GestureInput(const GestureInput&) = delete;
  GestureInput& operator=(const GestureInput&) = delete;
  const char* getModuleFolder() override { return previous ? previous->getModuleFolder() : "/"; }
  UPointCoords getMousePosition() override { return points[next < points.size() ? next : points.size() - 1]; }
  int32_t getMouseButtons() override { return held ? 1 : 0; }
  bool poll() override {
    if (next + 1 < points.size()) {
      ++next;
      return true;
    }
    if (atLastMove) atLastMove();
    held = false;
    return false;
  }

 private:
  UControllerFacade* previous;
  std::vector<UPointCoords> points;
  std::function<void()> atLastMove;
  size_t next = 0;
  bool held = true;
};

struct ToolsPageState {
  CmRef<GEditController> edits;  // the tool group's and the viewer's
  CmRef<GEditController> popupEdits;
  BoxViewer* viewer = nullptr;   // the page's
};

ToolsPageState& state() {
  static ToolsPageState shared;
  return shared;
}

// No controller runs this window's loop, which would deliver the values' deferred changes.
void flushChanges() {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

void caption(UView& page, int32_t x, int32_t y, int32_t width, const char* text) {
  page.addSubview(new ULabel(URectCoords{x, y, x + width, y + 14}, text, ULabel::kLeft, 0));
}

void addToolGroup(UView& page) {
  ToolsPageState& s = state();
  s.edits = CmRef<GEditController>(new GEditController);
  auto* unit = new GEditUnitController(s.edits.get());
  unit->addTool(new GSelectTool(nullptr, true));
  unit->addTool(new SizeWithText(nullptr, GSizeManipulator::kRight));
  auto* draw = new GDrawTool(nullptr);
  draw->addOption("Pencil", 1, nullptr, nullptr);
  draw->addOption("Brush", 2, nullptr, nullptr);
  draw->addOption("Spray", 3, nullptr, nullptr);
  unit->addTool(draw);
  auto* line = new GLineTool(nullptr);
  line->setFlags(line->getFlags() | GTool::kHidden);
  unit->addTool(line);
  s.edits->resetToolIndex();

  caption(page, 10, 6, 150, "Tool group");
  UIWizard* wizard = UIWizard::getActive();
  UView* group = wizard ? wizard->createView("tools", s.edits.get(), nullptr) : nullptr;
  if (!group) group = s.edits->buildToolGroup(URectCoords{4, 4, 104, 34});
  if (group) {
    group->setFrame(URectCoords{6, 20, 6 + group->getWidth(), 20 + group->getHeight()}, false);
    page.addSubview(group);
  }

  auto* viewer = new BoxViewer(kViewerFrame);
  viewer->addBox(URectCoords{200, 20, 300, 50});
  viewer->addBox(kSizedBox);
  viewer->addBox(URectCoords{190, 130, 320, 160});
  page.addSubview(viewer);
  unit->addView(viewer);
  s.viewer = viewer;
  unit->release();  // the controller holds it
  // The buttons' values tell the group late: a change they still owe would take the index back.
  flushChanges();
  s.edits->getToolIndexValue()->setValueEx(1, true);  // the size tool
  flushChanges();
  caption(page, 10, kViewerFrame.top - 16, 240, "Sizing with the cross-hair");
}

// The popup lays out its buttons and opens; they move into a framed area of the page.
void addToolPopup(UView& page) {
  ToolsPageState& s = state();
  s.popupEdits = CmRef<GEditController>(new GEditController);
  auto* unit = new GEditUnitController(s.popupEdits.get());
  unit->addTool(new GSelectTool);
  unit->addTool(new GSizeTool);
  unit->addTool(new GDrawTool);
  unit->addTool(new GLineTool);
  const char* icons[] = {"bmArrowIcon", "bmTrimIcon", "bmDrawIcon", "bmLineIcon"};
  const char* names[] = {"Erase", "Glue", "Split", "Mute", "Zoom", "Play"};
  for (int i = 0; i < 6; ++i) unit->addTool(new GalleryTool(names[i], icons[i % 4]));
  unit->release();
  s.popupEdits->resetToolIndex();

  caption(page, 180, 6, 150, "Tool popup");
  CmRef<GToolPopup> popup(new GToolPopup(s.popupEdits.get(), false));
  // An opened window holds a reference of its own, which close() drops; one never opened holds none.
  if (popup->getHandle()) popup->addRef();
  URectCoords laid{0, 0, 0, 0};
  const std::vector<UView*> buttons = popup->getSubviews();
  for (UView* button : buttons) {
    const URectCoords f = button->getFrame();
    laid.right = std::max(laid.right, f.right);
    laid.bottom = std::max(laid.bottom, f.bottom);
  }
  const URectCoords area{180, 20, 180 + laid.right + 2, 20 + laid.bottom + 2};
  page.addSubview(new Backdrop(area, 0x80868C, 0x3A3F46));
  for (UView* button : buttons) {
    popup->removeSubview(button);  // ours now
    URectCoords f = button->getFrame();
    f = {f.left + area.left + 1, f.top + area.top + 1, f.right + area.left + 1, f.bottom + area.top + 1};
    button->setFrame(f, false);
    page.addSubview(button);  // takes our reference
  }
  popup->close();
  // The buttons' values name the popup as their controller: it stays for the program's life.
  static CmRef<GToolPopup> kept;
  kept = popup;
}

void buildToolsPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kToolsWidth, kToolsHeight}, 0xE8EAEC, 0xE8EAEC));
  useToolboxSkin();
  UCrossHairCursor::settings() = UCrossHairCursor::Settings{true, 2, 0xAAFFAA, 0x000000, 2};
  addToolGroup(page);
  addToolPopup(page);
}

// The right edge of the middle box dragged from inside it to kGestureEnd.
void runSizeGesture(const std::function<void()>& capture) {
  BoxViewer* viewer = state().viewer;
  if (!viewer) {
    capture();
    return;
  }
  std::vector<UPointCoords> points;
  const int32_t y = (kSizedBox.top + kSizedBox.bottom) / 2;
  for (int32_t x = kSizedBox.right - 10; x <= kGestureEnd; x += 24) points.push_back(UPointCoords{x, y});
  points.push_back(UPointCoords{kGestureEnd, y});
  const UPointCoords press = points.front();
  for (UPointCoords& p : points) viewer->localToScreen(p);
  {
    GestureInput input(points, capture);
    viewer->mouseDown(press);
  }
  // The gesture took its lines along; a page that stays on the screen keeps them where it ended.
  viewer->showCrossHair(UPointCoords{kGestureEnd, y}, nullptr, false, true);
}

}  // namespace

const Page& toolsPage() {
  static const Page page{"tools", kToolsWidth, kToolsHeight, [](UDrawDevice&) {}, &buildToolsPage, false,
                         &runSizeGesture};
  return page;
}

}  // namespace gallery
