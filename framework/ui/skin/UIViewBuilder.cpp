// The view builder: a template's view tree from its description nodes. Controls are bound by name
// to a skin variable or to the controller's value; "row" and "col" make layout groups; "variant",
// "controller", "separated", "for" and "set" steer the walk; the element table makes every view
// element but "view" and "control".
#include "framework/ui/skin/UIViewBuilder.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UISkinVariables.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UCursorView.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/windows/UBaseView.h"

// Only the node's address is kept, so this object must not be used after the node is gone.
UINodeObject::UINodeObject(UIDescriptionNode& described) : node(&described) {}

UINodeObject::~UINodeObject() = default;

// Leads from the object a controller was handed back to the description node; gives null for a
// null or foreign object.
UIDescriptionNode* UINodeObject::nodeOf(CmObject* object) {
  auto* face = dynamic_cast<UINodeObject*>(object);
  return face != nullptr ? &face->getNode() : nullptr;
}

URectCoords UINodeObject::getRect() const {
  const auto* view = dynamic_cast<const UIViewNode*>(node);
  return view != nullptr ? view->getRect() : URectCoords{0, 0, 0, 0};
}

// Read from the node at each call, so while a "view" or "control" is being made this is the
// substituted name. The pointer does not outlast a renaming of the node.
const char* UINodeObject::getName() const { return node->getName().c_str(); }

const char* UINodeObject::getTitle() const {
  const auto* view = dynamic_cast<const UIViewNode*>(node);
  return view != nullptr ? view->title.c_str() : "";
}

// The node's own text comes first and its data stands in when there is none, so the result is
// never null.
const char* UINodeObject::getText() const {
  const char* own = node->getText();
  return own != nullptr ? own : node->getData().c_str();
}

const char* UINodeObject::getAttribute(const char* key) const {
  if (key == nullptr) return nullptr;
  // The attributes are written out once, on the first question, and kept. Changes made to the node
  // after that do not show through this object.
  if (!written) {
    written = std::make_unique<UIAttributes>();
    node->writeAttributes(*written);
  }
  return written->find(key);
}

int32_t UINodeObject::countParameters() const { return node->countProperties(); }

const char* UINodeObject::getParameterName(int32_t index) const { return node->getPropertyName(index); }

const char* UINodeObject::getParameterValue(int32_t index) const { return node->getPropertyValue(index); }

namespace {

using N = UIDescriptionNode;

// The row styles' direction and build-time words.
constexpr int32_t kGroupHorizontal = 1;
constexpr int32_t kGroupVertical = 2;
// Every group carries this bit while its children are built. When the skin's own style has it too,
// the group keeps it afterwards and does not lay itself out.
constexpr int32_t kGroupNoAutoSize = 8;
// The loop's "style" words.
constexpr int32_t kFailSkip = 1;
// The skip bit is tested first and wins when both are set; with neither, the first failed
// condition ends the loop.
constexpr int32_t kFailSpace = 2;

// The controller of a build whose caller gave none: it offers nothing.
class NoController final : public FControllerInterface {
 public:
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
};

// One shared object is enough, as it has no state of its own.
NoController& noController() {
  static NoController none;
  return none;
}

// Templates being instantiated, outermost first: a template that names itself (directly or through
// others) would recurse without end, so its inner mention builds a plain view instead.
std::vector<const UIDescriptionNode*>& templatesInBuild() {
  // Static and not a member of Builder, because each entry point of the wizard makes a new Builder
  // and a controller may start another build from within one. Nodes are compared by address.
  static std::vector<const UIDescriptionNode*> building;
  return building;
}

// Turns position and size into edges: x 10 with width 50 gives left 10 and right 60.
URectCoords rectOf(const UIViewNode& node) {
  return URectCoords{node.position.x, node.position.y, node.position.x + node.width, node.position.y + node.height};
}

bool isZero(const URectCoords& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Sizing to fit always happens with automatic layout suspended.
void fitToContent(UView& view) {
  // The earlier setting is remembered and put back, so a view that already had automatic layout
  // off does not come out with it on.
  const bool suspended = (view.getFlags() & UView::kNoAutoLayout) != 0;
  view.setNoAutoLayout(true);
  view.sizeToFit(0, 0);
  view.setNoAutoLayout(suspended);
}

void setFrameSuspended(UView& view, const URectCoords& frame) {
  const bool suspended = (view.getFlags() & UView::kNoAutoLayout) != 0;
  view.setNoAutoLayout(true);
  view.setFrame(frame, false);
  view.setNoAutoLayout(suspended);
}

// Looks at direct children only and takes the first font node, even if its value is null, so
// callers must test the result. The font belongs to the node.
const UFont* fontChildOf(const UIDescriptionNode& node) {
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    const UIDescriptionNode* child = node.getChild(i);
    if (child->getKind() == N::kFont) return child->getFontValue();
  }
  return nullptr;
}

// finish casts nodes of these kinds to UITextNode without a check, so a kind may be added here
// only if its node is of that type.
bool isTextFamilyWithBackground(int32_t kind) {
  return kind == N::kText || kind == N::kEdit || kind == N::kValueBox || kind == N::kRationalBox ||
         kind == N::kOptMenu || kind == N::kOptToggle;
}

// The controller's answer replaces the view made; the made one goes when the answer is another
// view that did not take it in.
UView* takeAnswer(UView* answer, UView* made) {
  // A made view that already has a parent was wrapped by the answer and stays. With a null answer
  // an unparented view is released and null is returned, which is how a controller refuses a view.
  if (answer != made && made->getParent() == nullptr) made->release();
  return answer;
}

// The node's name in its substituted form while it lasts; restored afterwards.
class SubstitutedName {
 public:
  // The original is a copy, as setName overwrites the string it was read from. The destructor
  // restores it on every way out of the scope.
  SubstitutedName(UIWizard& wizard, UIDescriptionNode& node) : node(node), original(node.getName()) {
    const std::string substituted = wizard.substituteVariables(original.c_str());
    node.setName(substituted.c_str());
  }
  ~SubstitutedName() { node.setName(original.c_str()); }
  SubstitutedName(const SubstitutedName&) = delete;
  SubstitutedName& operator=(const SubstitutedName&) = delete;

 private:
  UIDescriptionNode& node;
  const std::string original;
};

// Walks the description recursively: buildChildren calls buildChild, which handles steering nodes
// itself and passes view nodes to buildView, and makeView may start instantiate for a nested
// template. The object holds nothing but the wizard; loop variables and defines live there, and
// the templates under way in templatesInBuild.
class Builder {
 public:
  explicit Builder(UIWizard& wizard) : wizard(wizard) {}

  UView* instantiate(UIDescriptionNode& templateNode, FControllerInterface* given, UView* existing);
  void buildChildren(UView& parent, UIDescriptionNode& node, FControllerInterface& controller);
  // The view (borrowed when inserted into the parent, else one reference); `rect` ends as the
  // element's rectangle after the build, `ownChildren` tells whether the view built its children.
  UView* buildView(UView* parent, UIDescriptionNode& node, FControllerInterface& controller, URectCoords& rect,
                   bool& ownChildren);

 private:
  std::string substitute(const std::string& text) { return wizard.substituteVariables(text.c_str()); }
  UIDescription* descriptionOf(const UIDescriptionNode& node) {
    // The node's own description goes first, so names in a node are looked up where that node was
    // described.
    UIDescription* owner = node.getDescription();
    return owner != nullptr ? owner : wizard.currentDescription();
  }

  void buildChild(UView& parent, UIDescriptionNode& child, FControllerInterface& controller);
  void buildGroup(UView& parent, UIFrameNode& node, FControllerInterface& controller);
  void buildSeparated(UView& parent, UISeparatedNode& node, FControllerInterface& controller);
  void buildLoop(UView& parent, UIForNode& node, FControllerInterface& controller);
  void buildSet(UView& parent, UIDescriptionNode& node, FControllerInterface& controller);
  void applyBackground(UITemplateNode& node, UIDescription& description, UView& result, URectCoords& rect,
                       UView*& content);

  UView* makeView(UIViewNode& node, FControllerInterface& controller, URectCoords& rect);
  UView* makeControl(UIControlNode& node, FControllerInterface& controller);
  UView* finish(UView* view, UIViewNode& node, UView* parent, FControllerInterface& controller,
                const URectCoords& rect);

  UIWizard& wizard;
};

// --- Templates -------------------------------------------------------------------------------------

UView* Builder::instantiate(UIDescriptionNode& templateNode, FControllerInterface* given, UView* existing) {
  auto* node = dynamic_cast<UITemplateNode*>(&templateNode);
  // A node of another type has no size of its own here; its empty rectangle makes the view fit its
  // content further down.
  URectCoords rect = node != nullptr ? rectOf(*node) : URectCoords{0, 0, 0, 0};
  const char* title = node != nullptr ? node->title.c_str() : "";
  UView* result = existing;
  if (existing != nullptr) {
    // A reused view loses its old content and takes the template's title and frame; it is the view
    // returned.
    existing->removeAllSubviews();
    if (auto* base = dynamic_cast<UBaseView*>(existing)) {
      base->setTitle(title);
    } else {
      existing->setName(title);
    }
    existing->setFrame(rect, false);
  } else {
    // The view's name is its title; a template without one is known by its own name.
    result = new UBaseView(rect, node != nullptr ? node->style : 0, *title != '\0' ? title : templateNode.getName().c_str());
  }

  FControllerInterface* controller = given != nullptr ? given : &noController();
  // The template's data can name a sub-controller for everything inside it. A name the controller
  // does not know leaves the outer controller in charge.
  if (!templateNode.getData().empty()) {
    if (FControllerInterface* sub = controller->findController(substitute(templateNode.getData()).c_str()))
      controller = sub;
  }

  // Where the children go: the template's view itself, unless applyBackground puts an image in
  // between.
  UView* content = result;
  UIDescription* description = descriptionOf(templateNode);
  if (node != nullptr) {
    if (auto* base = dynamic_cast<UBaseView*>(result)) {
      base->setWindowStyle(node->style);
      if (!isZero(node->sizeLimit)) base->setSizeLimits(node->sizeLimit);
    }
    // The named shape must be set before the background is applied, since the background's mask
    // only gives a shape to a node that has none.
    if (description != nullptr && !node->shape.empty()) {
      if (IWindowShape* shape = description->getShape(substitute(node->shape).c_str())) node->setWindowShape(shape);
    }
    if (description != nullptr && !node->background.empty()) applyBackground(*node, *description, *result, rect, content);
  }

  // Listed only while the children are built, which is when makeView asks whether this template is
  // already under way. Push and pop must stay paired.
  templatesInBuild().push_back(&templateNode);
  buildChildren(*content, templateNode, *controller);
  templatesInBuild().pop_back();

  // A background has already put its size into the rectangle, so only a template with neither a
  // size nor an image is fitted to its content.
  if (rect.isEmpty()) {
    fitToContent(*result);
    // The fitted view is moved only if both coordinates are above 0; a position of 20,0 is not
    // applied here.
    if (rect.left > 0 && rect.top > 0) {
      URectCoords placed = result->getFrame();
      placed.moveTo(UPointCoords{rect.left, rect.top});
      setFrameSuspended(*result, placed);
    }
  }
  if (node != nullptr && node->attach != 0) result->setAttachment(node->attach);
  // Only a view created above is certain to be a UBaseView, which the cast needs. A reused view
  // keeps the controller it had.
  if (existing == nullptr && given != nullptr) static_cast<UBaseView*>(result)->setController(controller);
  CmRef<UINodeObject> face(new UINodeObject(templateNode));
  // Comes last, so the controller is told when children, size and attachment are in place.
  controller->viewReady(result, face.get());
  return result;
}

// The background image gives the template its size and carries the children; its mask colour,
// when the template has no shape yet, gives the template's shape.
void Builder::applyBackground(UITemplateNode& node, UIDescription& description, UView& result, URectCoords& rect,
                              UView*& content) {
  UIDescriptionNode* bitmapNode = description.findBitmapNode(substitute(node.background).c_str());
  UBitmap* bitmap = bitmapNode != nullptr ? description.loadBitmap(bitmapNode, false) : nullptr;
  // Without an image the rectangle and the place for the children stay as the caller set them.
  if (bitmap == nullptr) return;
  // The image lies at 0,0 inside the template, while the template keeps its own position. With a
  // 200 by 100 image and a template at 30,40 the image gets 0,0,200,100 and the template
  // 30,40,230,140.
  rect = URectCoords{0, 0, bitmap->getWidth(), bitmap->getHeight()};
  if (UImage* image = UImage::create(rect, bitmap, node.backgroundStyle)) {
    if (node.backgroundStyle != 0) image->setAttachment(UView::kAttachAll);
    result.addSubview(image);
    content = image;
  }
  rect.offset(result.getFrame().left, result.getFrame().top);
  setFrameSuspended(result, rect);
  auto* bitmapResource = dynamic_cast<UIBitmapNode*>(bitmapNode);
  // The region is stored on the node, so later builds of the same template find a shape there and
  // do not compute it again.
  if (bitmapResource != nullptr && bitmapResource->mask && node.windowShape == nullptr) {
    if (URegion* region = URegion::fromBitmap(*bitmap, *bitmapResource->mask)) {
      node.setWindowShape(region);
      region->release();
    }
  }
}

// --- The walk ----------------------------------------------------------------------------------------

void Builder::buildChildren(UView& parent, UIDescriptionNode& node, FControllerInterface& controller) {
  for (int32_t i = 0; i < node.countChildren(); ++i) buildChild(parent, *node.getChild(i), controller);
}

void Builder::buildChild(UView& parent, UIDescriptionNode& child, FControllerInterface& controller) {
  // Variants, controllers, separated ranges, loops and sets make no view of their own; their
  // children go into the same parent. Groups put a layout view in between, and what is left after
  // the switch is either transparent or a real view.
  switch (child.getKind()) {
    case N::kFrame:
    case N::kRow:
    case N::kCol:
      buildGroup(parent, static_cast<UIFrameNode&>(child), controller);
      return;
    case N::kVariant:
      // A variant without a name is built unconditionally.
      if (child.getName().empty() || wizard.evaluateCondition(child.getName().c_str(), &controller))
        buildChildren(parent, child, controller);
      return;
    case N::kController:
      // A sub-controller that is not found drops the whole branch, whereas an unknown one named in
      // a template's data falls back to the outer controller.
      if (FControllerInterface* sub = controller.findController(substitute(child.getName()).c_str()))
        buildChildren(parent, child, *sub);
      return;
    case N::kSeparated:
      buildSeparated(parent, static_cast<UISeparatedNode&>(child), controller);
      return;
    case N::kFor:
      buildLoop(parent, static_cast<UIForNode&>(child), controller);
      return;
    case N::kSet:
      buildSet(parent, child, controller);
      return;
    default:
      break;
  }
  // Relies on the numeric order of the kinds: a new kind that makes a view must be numbered from
  // kView up, or only its children would be built.
  if (child.getKind() < N::kView) {
    // Fonts, properties, comments and the rest: their children stand as if in the node itself.
    buildChildren(parent, child, controller);
    return;
  }
  URectCoords rect;
  bool ownChildren = false;
  UView* made = buildView(&parent, child, controller, rect, ownChildren);
  if (made == nullptr) return;
  // The children go into the view the controller answered with, which need not be the one first
  // made. A radio group gets none here, even if it did not report building its own.
  if (!ownChildren && dynamic_cast<URadioGroup*>(made) == nullptr) buildChildren(*made, child, controller);
  // finish has already fitted the view while it was still without these children; this second fit
  // takes them into account.
  if (rect.isEmpty()) fitToContent(*made);
}

void Builder::buildGroup(UView& parent, UIFrameNode& node, FControllerInterface& controller) {
  // Only "row" runs horizontally; "col" and the plain frame both stack vertically.
  const int32_t direction = node.getKind() == N::kRow ? kGroupHorizontal : kGroupVertical;
  auto* group = new URowColumn(URectCoords{0, 0, node.width, node.height}, node.style | direction | kGroupNoAutoSize);
  group->setName(node.title.c_str());
  group->setMargins(node.margin, node.margin, node.spacing, node.spacing);
  buildChildren(*group, node, controller);
  fitToContent(*group);
  URectCoords frame = group->getFrame();
  // The node's size is a minimum and 0 means none: with width 100, content of 80 is widened to 100
  // and content of 120 stays 120.
  if (node.width != 0 && frame.width() < node.width) frame.right = frame.left + node.width;
  if (node.height != 0 && frame.height() < node.height) frame.bottom = frame.top + node.height;
  setFrameSuspended(*group, frame);
  if (node.attach != 0) group->setAttachment(node.attach);
  parent.addSubview(group);
  // From now on the group lays itself out whenever its content changes, unless the skin said not.
  if ((node.style & kGroupNoAutoSize) == 0) group->getLayout().setFlags(node.style | direction);
}

void Builder::buildSeparated(UView& parent, UISeparatedNode& node, FControllerInterface& controller) {
  // Remembers how many views the parent had, so separators go only between views built from this
  // node. This counts on new subviews being appended at the end.
  const size_t before = static_cast<size_t>(parent.countSubviews());
  buildChildren(parent, node, controller);
  // A copy of the list, because adding the separators changes the parent's own.
  const std::vector<UView*> subviews = parent.getSubviews();
  if (subviews.size() < before + 2) return;
  UIDescription* description = descriptionOf(node);
  UBitmap* bitmap = description != nullptr && !node.bitmap.empty()
                        ? description->getBitmap(substitute(node.bitmap).c_str(), true)
                        : nullptr;
  std::vector<UView*> separators;
  // Each separator gets the two views beside it, so three new views yield two separators.
  for (size_t i = before; i + 1 < subviews.size(); ++i) {
    auto* separator = new USeparatorView(subviews[i], subviews[i + 1], node.style, bitmap);
    separator->setMinTopLeft(node.minTopLeft);
    separator->setMinBottomRight(node.minBottomRight);
    separators.push_back(separator);
  }
  CmRef<UINodeObject> face(new UINodeObject(node));
  for (UView* separator : separators) {
    // A controller can swap a separator for another view or refuse it with null; a refused one is
    // not inserted.
    if (UView* answer = takeAnswer(controller.viewCreated(separator, face.get()), separator)) parent.addSubview(answer);
  }
}

void Builder::buildLoop(UView& parent, UIForNode& node, FControllerInterface& controller) {
  // A step of 0 or below would never reach the end of the range: such a loop builds nothing.
  if (node.step <= 0) return;
  const int64_t first = node.range.x;
  const int64_t last = node.range.y;
  // Both ends of the range count: 0 to 9 with step 2 makes 10/2 = 5 passes with 0, 2, 4, 6, 8, and
  // 9 to 0 makes five with 9, 7, 5, 3, 1. The 64-bit arithmetic keeps wide ranges from
  // overflowing.
  const int64_t passes = ((first <= last ? last - first : first - last) + 1) / node.step;
  const int64_t step = first <= last ? node.step : -static_cast<int64_t>(node.step);
  CmRef<UIWizardVariable> variable(new UIWizardVariable(node.getName().c_str()));
  // Substitutions in the children find the loop's variable while it is pushed. The body must leave
  // by break or continue, not by return, so that the pop below is reached.
  wizard.pushVariable(variable.get());
  int64_t value = first;
  UPointCoords offset{0, 0};
  for (int64_t pass = 0; pass < passes; ++pass) {
    variable->setValue(static_cast<int32_t>(value));
    // Advanced before the condition is tested, so a failed pass still uses up its value.
    value += step;
    if (!node.condition.empty() && !wizard.evaluateCondition(node.condition.c_str(), &controller)) {
      // Skipping leaves no gap, while the space style still moves on. With an offset of 20 and the
      // second of three passes failing, the third stands at 20 when skipped and at 40 when spaced.
      if ((node.style & kFailSkip) != 0) continue;
      if ((node.style & kFailSpace) == 0) break;
      offset.x += node.offset.x;
      offset.y += node.offset.y;
      continue;
    }
    const size_t before = static_cast<size_t>(parent.countSubviews());
    buildChildren(parent, node, controller);
    if (offset.x != 0 || offset.y != 0) {
      const std::vector<UView*> subviews = parent.getSubviews();
      // Shifts only the views this pass appended; the earlier ones already have their place.
      for (size_t i = before; i < subviews.size(); ++i) {
        URectCoords frame = subviews[i]->getFrame();
        frame.offset(offset.x, offset.y);
        subviews[i]->setFrame(frame, false);
      }
    }
    offset.x += node.offset.x;
    offset.y += node.offset.y;
  }
  wizard.popVariable();
}

void Builder::buildSet(UView& parent, UIDescriptionNode& node, FControllerInterface& controller) {
  // Only a define the "set" added goes again: one made before it (the editor's, say) stays.
  const std::string& condition = node.getName();
  // The children are built whether or not the define is added. In nested sets of the same name the
  // inner one adds nothing, so the define lasts until the outer one ends.
  const bool adds = !condition.empty() && !wizard.isDefined(condition.c_str());
  if (adds) wizard.addDefine(condition.c_str());
  buildChildren(parent, node, controller);
  if (adds) wizard.removeDefine(condition.c_str());
}

// --- One view ----------------------------------------------------------------------------------------

UView* Builder::buildView(UView* parent, UIDescriptionNode& node, FControllerInterface& controller, URectCoords& rect,
                          bool& ownChildren) {
  ownChildren = false;
  const int32_t kind = node.getKind();
  // This test is what makes the cast below valid. Templates are refused too, as they are built
  // through instantiate; buildChild then leaves out their children as well.
  if (!node.isKind(N::kView) || kind == N::kTemplate) return nullptr;
  auto& viewNode = static_cast<UIViewNode&>(node);
  rect = rectOf(viewNode);

  CmRef<UValue> variable;
  UValue* value = nullptr;
  // For the other elements the name binds a value. For "view" and "control" it is looked up as a
  // template, a class or the controller's own view, so no value is sought.
  if (kind != N::kView && kind != N::kControl && kind != N::kAlign && kind != N::kCustomView && !node.getName().empty()) {
    const std::string name = substitute(node.getName());
    // A controller that is no counted object is still one owner of its control variables.
    CmObject* owner = controller.getObject() != nullptr ? controller.getObject()
                                                        : reinterpret_cast<CmObject*>(&controller);
    // A skin variable comes with a reference, held here until the view is finished; a new control
    // variable would otherwise vanish before a view could bind it. A value from the controller is
    // only borrowed, and is asked for only when the name declares no variable.
    variable = CmRef<UValue>(getSkinVariable(name.c_str(), owner));
    value = variable ? variable.get() : controller.findValue(name.c_str());
  }

  UView* made = nullptr;
  // The controller and the registries see a "view" or "control" under its substituted name until
  // the view is in place.
  std::optional<SubstitutedName> substituted;
  if (kind == N::kView || kind == N::kControl) substituted.emplace(wizard, node);
  if (kind == N::kView) {
    made = makeView(viewNode, controller, rect);
  } else if (kind == N::kControl) {
    made = makeControl(static_cast<UIControlNode&>(viewNode), controller);
  } else {
    UIElementBuild build{wizard, viewNode, &controller, rect, value};
    made = makeElementView(build);
    // The rectangle the maker leaves in the record goes back to the caller, where finish and
    // buildChild decide by it whether to fit the view to its content.
    rect = build.rect;
    ownChildren = build.childrenBuilt;
  }
  if (made == nullptr) return nullptr;
  return finish(made, viewNode, parent, controller, rect);
}

// Tries four sources in turn and takes the first that yields a view: the controller, a template of
// that name, a registered class, and finally a plain view.
UView* Builder::makeView(UIViewNode& node, FControllerInterface& controller, URectCoords& rect) {
  UIDescription* description = descriptionOf(node);
  {
    CmRef<UINodeObject> face(new UINodeObject(node));
    if (UView* made = controller.createView(face.get(), description)) return made;
  }
  const char* className = node.getName().c_str();
  UIDescriptionNode* templateNode = description != nullptr && *className != '\0' ? description->findTemplate(className) : nullptr;
  auto& building = templatesInBuild();
  // A template already under way is passed over, and the search goes on with the registered
  // classes and the plain view.
  if (templateNode != nullptr && std::find(building.begin(), building.end(), templateNode) == building.end()) {
    FControllerInterface* templateController = &controller;
    // The data of the mentioning node picks the controller first; instantiate then looks up the
    // template's own data in that one.
    if (!node.getData().empty()) {
      if (FControllerInterface* sub = controller.findController(substitute(node.getData()).c_str()))
        templateController = sub;
    }
    if (UView* built = instantiate(*templateNode, templateController, nullptr)) {
      const URectCoords frame = built->getFrame();
      // A missing width or height comes from the built template, each on its own. For an element
      // at 10,10 with no width and height 50 and a template of 80 by 30, the rectangle becomes
      // 10,10,90,60. The caller sees this result and no longer treats the element as unsized.
      if (rect.width() < 1) rect.right = rect.left + frame.width();
      if (rect.height() < 1) rect.bottom = rect.top + frame.height();
      if (rect.isNotEqual(frame)) built->setFrame(rect, false);
      return built;
    }
  }
  if (UIClassCreator creator = UViewClass::find(className)) {
    if (UView* made = creator(node, &controller)) {
      if (node.attach != 0) made->setAttachment(node.attach);
      return made;
    }
  }
  // A name nothing knows still gives a view, so the element's children have a parent and its place
  // is kept.
  return new UView(rect, node.title.c_str());
}

UView* Builder::makeControl(UIControlNode& node, FControllerInterface& controller) {
  {
    CmRef<UINodeObject> face(new UINodeObject(node));
    if (UView* made = controller.createView(face.get(), descriptionOf(node))) return made;
  }
  // The controller comes before the registered class, and a creator that returns null leads on to
  // the fallback.
  if (!node.getClass().empty()) {
    if (UIClassCreator creator = UControlClass::find(node.getClass().c_str())) {
      if (UView* made = creator(node, &controller)) {
        if (node.attach != 0) made->setAttachment(node.attach);
        return made;
      }
    }
  }
  UIWizard::ControlFallback fallback = UIWizard::getControlFallback();
  // Null here means that no view is made, and buildChild then does not visit the node's children
  // either.
  return fallback != nullptr ? fallback(node, &controller) : nullptr;
}

// The steps every made view goes through: fonts and backgrounds, tip, attachment, size, focus, the
// controller's say, the cursor area and the insertion.
UView* Builder::finish(UView* view, UIViewNode& node, UView* parent, FControllerInterface& controller,
                       const URectCoords& rect) {
  const int32_t kind = node.getKind();
  const UFont* font = fontChildOf(node);
  if (auto* text = dynamic_cast<UTextDisplay*>(view)) {
    if (font != nullptr) text->setFont(*font);
    // Text elements carry the background colour as a typed field; a "control" has it only as a
    // written attribute, which is parsed here and ignored if it is no colour.
    if (isTextFamilyWithBackground(kind)) {
      const auto& textNode = static_cast<const UITextNode&>(node);
      if (textNode.bgColor) text->setBackground(UBrush(*textNode.bgColor));
    } else if (kind == N::kControl) {
      std::string colorText;
      UColor color;
      if (static_cast<const UIControlNode&>(node).getAttribute("bgcolor", colorText) &&
          UIAttributes::parseColor(colorText.c_str(), color))
        text->setBackground(UBrush(color));
    }
  }
  if (auto* label = dynamic_cast<ULabel*>(view)) {
    if (font != nullptr) label->setFont(*font);
  } else if (auto* checkBox = dynamic_cast<UCheckBoxBase*>(view)) {
    if (font != nullptr) checkBox->setFont(*font);
  }
  if (!node.tip.empty()) view->setHelpText(substitute(node.tip).c_str());
  if (node.attach != 0) view->setAttachment(node.attach);
  // Done before the controller is asked, so that it sees the view with a size; the children are
  // added only later.
  if (rect.isEmpty()) fitToContent(*view);
  if (node.noFocus) view->setWantsFocus(false);
  {
    CmRef<UINodeObject> face(new UINodeObject(node));
    view = takeAnswer(controller.viewCreated(view, face.get()), view);
  }
  // A refused view ends here. Without a parent the caller gets the view's reference, and no cursor
  // area is made because there is nowhere to insert it.
  if (view == nullptr || parent == nullptr) return view;
  UIDescription* description = descriptionOf(node);
  if (description != nullptr && !node.cursor.empty()) {
    // The cursor area goes in directly before the view and takes the frame of the view the
    // controller answered with.
    if (UCursor* cursor = description->getCursor(substitute(node.cursor).c_str()))
      parent->addSubview(new UCursorView(view->getFrame(), cursor));
  }
  parent->addSubview(view);
  return view;
}

}  // namespace

// --- The wizard's entry points -------------------------------------------------------------------------

UView* UIWizard::instantiateTemplate(UIDescriptionNode& templateNode, FControllerInterface* controller, UView* existing) {
  return Builder(*this).instantiate(templateNode, controller, existing);
}

void UIWizard::buildChildren(UView* parent, UIDescriptionNode& node, FControllerInterface* controller) {
  if (parent == nullptr) return;
  // A missing controller is replaced by the one that offers nothing, so the walk can rely on a
  // reference throughout.
  Builder(*this).buildChildren(*parent, node, controller != nullptr ? *controller : noController());
}

UView* UIWizard::buildView(UView* parent, UIDescriptionNode& node, FControllerInterface* controller) {
  // Both results are dropped: this entry makes the one view, and children it did not build itself
  // are left to the caller.
  URectCoords rect;
  bool ownChildren = false;
  return Builder(*this).buildView(parent, node, controller != nullptr ? *controller : noController(), rect,
                                  ownChildren);
}

// --- The bridge's description builder ---------------------------------------------------------------

namespace {

// A component's skin text becomes views here: parsed on its own (no includes, no source) and built
// with the active wizard's defines and conditions, its files read through the component's file
// system for the length of the build.
class ComponentSkinBuilder final : public IDescriptionBuilder {
 public:
  CmObject* parse(const char* text, int32_t length) override {
    // An empty or missing text gives null, the same answer as a text that does not parse.
    if (text == nullptr || length <= 0) return nullptr;
    UIDescriptionReader reader(text, length);
    if (!reader.parse(&wizard())) return nullptr;
    return reader.takeDescription(true);
  }

  UView* build(CmObject* description, const char* name, FControllerInterface* controller, FFileSystem* files) override {
    // The description arrives as a general object, so one of another type, an unknown template or
    // a null name ends the call before the source is touched.
    auto* skin = dynamic_cast<UIDescription*>(description);
    UIDescriptionNode* templateNode = skin != nullptr && name != nullptr ? skin->findTemplate(name) : nullptr;
    if (templateNode == nullptr) return nullptr;
    // Must be set before the build, which loads the bitmaps the template names.
    skin->setSource(files, nullptr);
    UView* built = wizard().instantiateTemplate(*templateNode, controller, nullptr);
    // The views hold what they drew from the files; the component's file system goes with its call.
    skin->setSource(nullptr, nullptr);
    return built;
  }

 private:
  // Falls back to the shared wizard when none is active, so parse and build work outside a running
  // wizard too.
  static UIWizard& wizard() {
    UIWizard* active = UIWizard::getActive();
    return active != nullptr ? *active : UIWizard::instance();
  }
};

// Must stand before the installation below: objects in one translation unit are initialised from
// top to bottom, so the builder exists when its address is handed over.
ComponentSkinBuilder componentSkinBuilder;
// Installed when the library loads: the builder lives in the translation unit every view build
// links, so no start-up order can leave a component's text without it.
[[maybe_unused]] IDescriptionBuilder* const builderBefore = installDescriptionBuilder(&componentSkinBuilder);

}  // namespace
