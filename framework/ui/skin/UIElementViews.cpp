/*
 * Builds the view for one element of a skin description. makeElementView wraps the build record in
 * a short-lived ElementMaker, which chooses by the node's kind: a maker registered through
 * setElementMaker goes first, then the built-in cases. Those take bitmaps, fonts and templates
 * from the description and standard controls from the current scheme. The record is shared with
 * the caller, so sizes filled into its rectangle and the childrenBuilt flag are results as much as
 * the returned view. Null means the element makes no view.
 */
#include "framework/ui/skin/UIElementViews.h"

#include <new>
#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScrollBarBitmaps.h"
#include "framework/ui/skin/UAlignView.h"
#include "framework/ui/skin/UAlternateView.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIEventCollection.h"
#include "framework/ui/skin/UIViewBuilder.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UBitmapScrollBar.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/UKnob.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/ULinkView.h"
#include "framework/ui/windows/controls/URationalValueBox.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/tree/URackView.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UBitmapDisplay.h"
#include "framework/ui/widgets/UBitmapScale.h"
#include "framework/ui/widgets/UBitmapTextDisplay.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UExpandView.h"
#include "framework/ui/widgets/UExtensibleView.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UHelpButton.h"
#include "framework/ui/widgets/UHoverPad.h"
#include "framework/ui/widgets/UListBox.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/widgets/UPathSelector.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/widgets/UScrollDisplay.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/widgets/UTabView.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/widgets/UTextSwitch.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/ui/widgets/UTransparentButton.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"

using Node = UIDescriptionNode;

namespace {

// The scheme's standard controls register from their own files; naming them here keeps those
// files in every program that builds skins, so the scheme can make them.
[[maybe_unused]] const void* const kStandardControlKinds[] = {
    reinterpret_cast<const void*>(&UTextButton::registerControlKinds),
    reinterpret_cast<const void*>(&UCheckBox::registerControlKinds),
    reinterpret_cast<const void*>(&USlider::registerControlKind),
    reinterpret_cast<const void*>(&UScrollBar::registerControlKind),
};

// The scheme's control kinds that no creator table row holds (a knob, a switch): asking for them
// lets a scheme of the program's own make them.
constexpr int32_t kSchemeKnob = 6;
constexpr int32_t kSchemeSwitch = 7;

// The current scheme is asked for on each call and not kept, so metrics and controls come from the
// scheme in force at that moment.
UScheme& scheme() { return *UScheme::getCurrent(); }

// Zero sides of the rectangle take the scheme's metrics.
void defaultSize(URectCoords& rect, int32_t widthMetric, int32_t heightMetric) {
  // The sides are treated separately. A rectangle from 10 to 10 with a width metric of 80 ends at
  // 90, while a height already given stays. Makers that look at the size must run after this.
  if (rect.width() == 0) rect.right = rect.left + scheme().getMetric(widthMetric);
  if (rect.height() == 0) rect.bottom = rect.top + scheme().getMetric(heightMetric);
}

// Everything one element's view is made from.
class ElementMaker {
 public:
  // The rectangle is held by reference, so changes to it reach the build record. The controller is
  // dereferenced here and must be set. The node's own description comes before the wizard's
  // current one, so names resolve where the element was defined.
  explicit ElementMaker(UIElementBuild& build)
      : build(build),
        node(build.node),
        controller(*build.controller),
        rect(build.rect),
        value(build.value),
        description(node.getDescription() != nullptr ? node.getDescription() : build.wizard.currentDescription()) {}

  UView* make();

 private:
  template <class N>
  N& as() {
    // The cast is unchecked. The kind tested in make() is what guarantees the node class, so a new
    // case must name the class that its kind creates.
    return static_cast<N&>(node);
  }
  const char* title() const { return node.title.c_str(); }
  bool hasTitle() const { return !node.title.empty(); }
  // Replaces variables through the wizard before a name is looked up, so one element can pick
  // different bitmaps by variable.
  std::string substituted(const std::string& text) { return build.wizard.substituteVariables(text.c_str()); }
  UBitmap* bitmap(const std::string& name) { return elementBitmap(build, name); }
  UValue* findValue(const std::string& name) { return name.empty() ? nullptr : controller.findValue(name.c_str()); }
  // The first font child decides and later ones are ignored. Null tells the callers to leave the
  // view's own font in place.
  const UFont* fontChild() const {
    for (int32_t i = 0; i < node.countChildren(); ++i)
      if (node.getChild(i)->getKind() == Node::kFont) return node.getChild(i)->getFontValue();
    return nullptr;
  }
  UView* schemeControl(int32_t kind, int32_t style, const char* text) {
    return scheme().createControl(kind, rect, style, value, text);
  }
  // The title, when it is not empty, as the view's title.
  UView* titled(UView* view) {
    if (view != nullptr && hasTitle()) view->setName(title());
    return view;
  }

  UView* textFamily(int32_t kind);
  UView* switchView();
  UView* checkBox();
  UView* radioGroup();
  UView* slider();
  UView* knob();
  UView* bitmapScale();
  UView* link();
  UView* scrollDisplay();
  UView* extensible();
  UView* listBox();
  UView* rowColumn(URowColumn* view, const UIRowColNode& rowCol);

  UIElementBuild& build;
  UIViewNode& node;
  FControllerInterface& controller;
  URectCoords& rect;
  UValue* value;
  UIDescription* description;
};

// One table for the whole program, indexed by kind. A null entry means the built-in case applies.
UIElementMaker upperMakers[UIDescriptionNode::kKindCount] = {};

UView* ElementMaker::make() {
  const int32_t kind = node.getKind();
  // The registered maker's answer is final: when it returns null, the built-in case is not tried.
  if (kind > 0 && kind < UIDescriptionNode::kKindCount && upperMakers[kind] != nullptr) return upperMakers[kind](build);
  switch (kind) {
    case Node::kAlign:
      return new UAlignView(rect, node.getName().c_str(), as<UIAlignNode>().style);
    case Node::kAlternative:
      return new UAlternateView(rect, node.getName().c_str(), value, as<UIAlternativeNode>().style);
    case Node::kButton:
      defaultSize(rect, UScheme::kButtonWidth, UScheme::kButtonHeight);
      return schemeControl(UScheme::kTextButton, 0, title());
    case Node::kHelpButton:
      defaultSize(rect, UScheme::kButtonWidth, UScheme::kButtonHeight);
      // An empty title is passed as null here, unlike the plain button above, which passes the
      // empty string on.
      return new UHelpButton(rect, 0, hasTitle() ? title() : nullptr, as<UIHelpButtonNode>().locator.c_str());
    case Node::kSwitch:
      return switchView();
    case Node::kCheckBox:
      // The height metric serves both sides, so a check box without a size starts as a square.
      defaultSize(rect, UScheme::kCheckboxHeight, UScheme::kCheckboxHeight);
      return checkBox();
    case Node::kRadioButton:
    case Node::kBitmapRadioButton:
      defaultSize(rect, UScheme::kRadioButtonHeight, UScheme::kRadioButtonHeight);
      return schemeControl(UScheme::kRadioButton, 0, title());
    case Node::kRadioGroup:
      return radioGroup();
    case Node::kScrollBar: {
      auto& bar = as<UIScrollBarNode>();
      defaultSize(rect, UScheme::kScrollbarWidth, UScheme::kScrollbarWidth);
      UBitmapCollection* collection =
          description != nullptr && !bar.bitmaps.empty() ? description->getBitmapCollection(bar.bitmaps.c_str()) : nullptr;
      // An empty name or an unknown collection both end here, so a scroll bar without its own
      // bitmaps still gets the scheme's look.
      if (collection == nullptr) return titled(scheme().createControl(UScheme::kScrollBar, rect, bar.style, value, nullptr));
      auto* parts = new UScrollBarBitmaps(collection);
      UView* made = new UBitmapScrollBar(rect, parts, bar.style, value, 1, 2, 4);
      // The creating reference is given up once the bar has been built with the parts. Releasing
      // earlier would hand the bar a dead object.
      parts->release();
      return titled(made);
    }
    case Node::kSlider:
      return titled(slider());
    case Node::kKnob:
      return titled(knob());
    case Node::kText:
    case Node::kEdit:
    case Node::kValueBox:
    case Node::kOptMenu:
    case Node::kOptToggle:
    case Node::kBitmapText:
      return textFamily(kind);
    case Node::kRationalBox: {
      auto& text = as<UITextNode>();
      defaultSize(rect, UScheme::kButtonWidth, UScheme::kButtonHeight);
      auto* box = new URationalValueBox(rect, text.style, title(), value);
      // A negative just means the skin gave none, and the box keeps its own alignment.
      if (text.just >= 0) box->setAlignment(static_cast<uint8_t>(text.just));
      return box;
    }
    case Node::kUpDownBox:
      defaultSize(rect, UScheme::kButtonHeight, UScheme::kButtonHeight);
      return new UUpDownBox(rect, as<UIUpDownBoxNode>().style, value, title());
    case Node::kImage: {
      auto& image = as<UIImageNode>();
      // Unlike the bitmap display below, an image is created even when its bitmap is not found.
      return titled(UImage::create(rect, bitmap(substituted(image.bitmap)), image.style));
    }
    case Node::kLabel: {
      auto& label = as<UILabelNode>();
      defaultSize(rect, UScheme::kDataFieldWidth, UScheme::kDataFieldHeight);
      CmStr text(title());
      // The value's text at build time replaces the title. The label receives the text and not the
      // value, so it has no link through which to follow later changes.
      if (value != nullptr) value->toString(text);
      return new ULabel(rect, text.text(), label.just, label.style);
    }
    case Node::kTextView: {
      auto* view = new UTextView(rect, title(), static_cast<uint16_t>(as<UITextViewNode>().just), value);
      if (const UFont* font = fontChild()) view->setFont(*font);
      return view;
    }
    case Node::kExpandable: {
      auto& expandable = as<UIExpandableNode>();
      auto* view = new UExpandView(rect, expandable.style, title());
      view->setTemplate(expandable.expandTemplate.c_str(), &controller);
      view->setPersistenceName(expandable.id.c_str());
      return view;
    }
    case Node::kRowCol: {
      auto& rowCol = as<UIRowColNode>();
      return titled(rowColumn(new URowColumn(rect, rowCol.style), rowCol));
    }
    case Node::kRack:
      return rowColumn(new URackView(rect), as<UIRowColNode>());
    case Node::kBitmapScale:
      return titled(bitmapScale());
    case Node::kBitmapDisplay: {
      UBitmap* shown = bitmap(as<UIBitmapDisplayNode>().bitmap);
      // With no bitmap there is nothing to display, so the element makes no view.
      return shown != nullptr ? titled(new UBitmapDisplay(rect, value, shown)) : nullptr;
    }
    case Node::kDecor: {
      auto& decor = as<UIDecorNode>();
      auto* frame = new UFrame(rect, decor.style);
      if (decor.bgColor) frame->setBrush(UBrush(*decor.bgColor));
      titled(frame);
      // Zero means the skin gave no attachment, and the frame keeps the one it was made with.
      if (node.attach != 0) frame->setAttachment(node.attach);
      return frame;
    }
    case Node::kMultiPane: {
      auto& pane = as<UIMultiPaneNode>();
      // The style picks the class, and both classes are handled as UPaneTabs from here on. The
      // value is set while the concrete type is still known; the tab width and title are shared
      // steps.
      UPaneTabs* view = nullptr;
      if ((pane.style & UMultiPane::kHideFrame) != 0) {
        auto* tabs = new UTabView(rect, pane.style);
        tabs->setValue(value);
        view = tabs;
      } else {
        auto* panes = new UMultiPane(rect, pane.style);
        panes->setValue(value);
        view = panes;
      }
      if (pane.tabWidth > 0) view->setTabWidth(pane.tabWidth);
      return titled(view);
    }
    case Node::kListBox:
      return listBox();
    case Node::kLink:
      return link();
    case Node::kScrollDisplay:
      return scrollDisplay();
    case Node::kTextEditor: {
      auto& editor = as<UITextEditorNode>();
      auto* view = new UTextEditorView(rect, value, editor.style);
      if (editor.bgColor) view->setBackgroundColor(*editor.bgColor);
      if (const UFont* font = fontChild()) view->setFont(*font);
      return view;
    }
    case Node::kPathSelector:
      return new UPathSelectorView(rect, 0, nullptr, title(), ITranslator::get().translate("Browse..."), value);
    case Node::kExtensible:
      return extensible();
    case Node::kSizeHandle:
      return new USizeGrip(rect, 1, 1);
    case Node::kHoverPad:
      return new UHoverPad(rect, value, as<UIHoverPadNode>().style);
    // The script view comes from the script layer's maker; without an engine the script does not
    // compile and the element makes nothing.
    case Node::kGraphics:
      return description != nullptr
                 ? UIDescription::makeGraphicsView(rect, title(),
                                                   description->getScript(as<UIGraphicsNode>().script.c_str()))
                 : nullptr;
    // Custom views show custom-view settings, which belong to a layer that is not here: the
    // element makes nothing, as without settings. Progress bars and matrices come from the makers
    // of the layer above.
    case Node::kCustomView:
    default:
      return nullptr;
  }
}

// Six kinds share one node class and the same closing steps. A displayWidth of -1 is kept for a
// plain text display and becomes 0 for the others, while a width such as 60 passes unchanged to
// those kinds that take one.
UView* ElementMaker::textFamily(int32_t kind) {
  auto& text = as<UITextNode>();
  defaultSize(rect, UScheme::kDataFieldWidth, UScheme::kDataFieldHeight);
  // Only a plain text display fits its field to the label by itself.
  const int32_t width = kind != Node::kText && text.displayWidth == -1 ? 0 : text.displayWidth;
  UTextDisplay* display = nullptr;
  switch (kind) {
    case Node::kEdit:
      display = new UTextEdit(rect, text.style, value, title(), width);
      break;
    case Node::kValueBox:
      display = new UValueBox(rect, text.style, value, title(), width);
      break;
    case Node::kOptMenu: {
      // The option menu takes no display width. The size of its popup is set separately.
      auto* menu = new UOptionMenu(rect, text.style, value, title(), nullptr);
      menu->setPopupSize(text.popupSize);
      display = menu;
      break;
    }
    case Node::kOptToggle:
      display = new UOptionToggle(rect, text.style, value, title(), width);
      break;
    case Node::kBitmapText:
      if (UBitmapFont* font = description != nullptr && !text.bitmapFont.empty()
                                  ? description->getBitmapFont(text.bitmapFont.c_str())
                                  : nullptr) {
        display = new UBitmapTextDisplay(rect, text.style, value, font, title(), width);
        break;
      }
      // Bitmap text without a usable font falls back to a plain text display, so the value stays
      // visible.
      [[fallthrough]];
    default:
      display = new UTextDisplay(rect, text.style, value, title(), width);
      break;
  }
  // Alignment and unit are set after the switch so that every kind gets them. A negative just
  // keeps the display's default.
  if (text.just >= 0) display->setAlignment(static_cast<uint8_t>(text.just));
  display->setUnit(text.units.c_str());
  return display;
}

// Tries the scheme's own switch first, then chooses by title: without one the bitmaps decide the
// class, with one the icon, the named value and the style do. Events and the action are bound at
// the end, for whichever view was made.
UView* ElementMaker::switchView() {
  auto& sw = as<UISwitchNode>();
  // The order matters, because bindSwitchEvents receives the array without names and can tell the
  // events apart only by position.
  const char* const events[UIEventRecord::kEventCount] = {sw.onMouseOver.c_str(), sw.onMouseOut.c_str(),
                                                          sw.onMouseDown.c_str(), sw.onMouseUp.c_str(),
                                                          sw.onSwitchOn.c_str(),  sw.onSwitchOff.c_str()};
  bool hasEvents = false;
  for (const char* text : events) hasEvents = hasEvents || text[0] != 0;

  // A switch made by the scheme is returned at once, without the event and action binding below.
  // If the scheme has none, the element is built as if the style bit were not set.
  if ((sw.style & USwitchBase::kScheme) != 0)
    if (UView* made = scheme().createControl(kSchemeSwitch, rect, sw.style, value, nullptr)) return made;

  UView* made = nullptr;
  UAnimatedBitmap* animated = nullptr;
  if (!hasTitle()) {
    UBitmap* strip = bitmap(substituted(sw.bitmap));
    UBitmap* icon = bitmap(substituted(sw.icon));
    if (hasEvents && (icon != nullptr || strip != nullptr)) {
      // Events need a bitmap they can act on, so a new animated one is made from the icon, or from
      // the strip when there is no icon. It then takes that bitmap's place, so the view shows the
      // same object that the events are bound to.
      animated = new UAnimatedBitmap(icon != nullptr ? *icon : *strip);
      (icon != nullptr ? icon : strip) = animated;
    }
    // The order of the tests sets the priority. A blink value with a strip wins even when an icon
    // is present; no strip gives a transparent button, with or without an icon; strip and icon
    // give an icon switch; a strip alone gives a plain switch.
    UValue* blink = findValue(sw.blink);
    if (blink != nullptr && strip != nullptr)
      made = new UBlinkSwitch(rect, strip, value, blink);
    else if (strip == nullptr)
      made = new UTransparentButton(rect, value, icon, sw.style, nullptr);
    else if (icon != nullptr)
      made = new UIconSwitch(rect, strip, icon, sw.style, value);
    else
      made = new USwitch(rect, value, strip, sw.style);
  } else {
    // Only a titled switch takes the button metrics. Without a title, a zero size is passed on as
    // it is.
    defaultSize(rect, UScheme::kButtonWidth, UScheme::kButtonHeight);
    UBitmap* strip = bitmap(sw.bitmap);
    UBitmap* icon = bitmap(sw.icon);
    if (icon != nullptr) {
      made = new UTransparentButton(rect, value, icon, sw.style, title());
    } else {
      // The text's key, not its translation, names the value: the binding stays the same in
      // every language.
      const char* key = ITranslator::get().untranslate(title());
      // The title doubles as the name of a value. If no key is found for the text, the title
      // itself is looked up.
      UValue* titleValue = controller.findValue(key != nullptr ? key : title());
      const bool plainStyle = sw.style == USwitchBase::kPush || sw.style == USwitchBase::kButton;
      // A string value supplies the text itself, so the switch is given the value instead of a
      // fixed title. The kind test is what makes the cast valid.
      if (titleValue != nullptr && titleValue->isKindOf("UStringValue")) {
        made = new UTextSwitch(rect, strip, sw.style, value, static_cast<UStringValue*>(titleValue));
      } else if (titleValue != nullptr || rect.height() != scheme().getMetric(UScheme::kButtonHeight) || !plainStyle) {
        made = new UTextSwitch(rect, strip, title(), sw.style, value);
      } else {
        // Reached when no value matches, the style is plain and the height equals the metric. With
        // a metric of 20, a push button 20 high becomes the scheme's button and one 24 high a text
        // switch. A zero height was already raised to the metric above, so it counts as matching.
        made = schemeControl(UScheme::kTextButton, 0, title());
        // The binding below dereferences the view, so a scheme that makes nothing has to end here.
        // No animated bitmap exists on this path, so nothing is left to release.
        if (made == nullptr) return nullptr;
      }
      // The scheme's button fails this cast and keeps its own text placement and font.
      if (auto* textSwitch = dynamic_cast<UTextSwitch*>(made)) {
        textSwitch->setTextOffset(sw.offset);
        textSwitch->setTextAlignment(sw.just);
        if (const UFont* font = fontChild()) textSwitch->setTitleFont(*font);
      }
    }
  }
  // The binding gets the animated bitmap as well, and may get null for it. The creating reference
  // must last until this call is done, which is why the release follows it.
  bindSwitchEvents(*made, events, description, animated);
  if (animated != nullptr) animated->release();

  // Some of the views above may not be a USwitchBase, such as the scheme's button, so the cast
  // decides whether an action can be set.
  auto* switchBase = dynamic_cast<USwitchBase*>(made);
  if (switchBase != nullptr && (sw.style & USwitchBase::kAction) != 0) {
    // A missing property comes back as null, which a std::string cannot be built from, hence the
    // test.
    const std::string action = node.findProperty("action") != nullptr ? node.findProperty("action") : "";
    // The first bar splits the property: "Tools|Reset|All" gives "Tools" and "Reset|All". With no
    // bar, or with nothing before it, no action is set.
    const size_t bar = action.find('|');
    if (bar != std::string::npos && bar > 0)
      switchBase->setAction(action.substr(0, bar).c_str(), action.substr(bar + 1).c_str());
  }
  return made;
}

UView* ElementMaker::checkBox() {
  auto& box = as<UICheckBoxNode>();
  // Bits of the element's style as read here. A style of 9 is cross plus push: the cross box is
  // made and setPush follows. A bitmap, when found, takes precedence over the cross bit.
  constexpr int32_t kCross = 1, kRadio = 2, kUseFont = 4, kPush = 8;
  UView* made = nullptr;
  if (UBitmap* shown = bitmap(box.bitmap))
    made = new UBitmapCheckBox(rect, value, title(), shown);
  else if ((box.style & kCross) != 0)
    made = new UCrossCheckBox(rect, value, title());
  else
    made = schemeControl(UScheme::kCheckBox, 0, title());
  auto* checkBox = dynamic_cast<UCheckBoxBase*>(made);
  // A failed cast covers both a null view and a scheme control of another class. Either is
  // returned as it is, without the extra styles.
  if (checkBox == nullptr) return made;
  if ((box.style & kRadio) != 0) checkBox->setRadio(true);
  if ((box.style & kUseFont) != 0)
    if (const UFont* font = fontChild()) checkBox->setFont(*font);
  if ((box.style & kPush) != 0) checkBox->setPush(true);
  return made;
}

// The value's kind decides between two different views: one control for a whole string list, or a
// group whose buttons are built here from the child elements.
UView* ElementMaker::radioGroup() {
  auto& group = as<UIRadioGroupNode>();
  constexpr int32_t kVertical = 1, kHorizontal = 2;
  if (value != nullptr && value->isKindOf("UStringListValue")) {
    UBitmapCollection* collection = description != nullptr && !group.bitmaps.empty()
                                        ? description->getBitmapCollection(group.bitmaps.c_str())
                                        : nullptr;
    // The control draws the list's own entries: the element's children stay unbuilt.
    build.childrenBuilt = true;
    // Any align other than horizontal, including none, takes the second style.
    return new URadioGroupControl(rect, group.align == kHorizontal ? 512 : 256, value, collection);
  }
  auto* made = new URadioGroup(rect, nullptr, value, static_cast<uint32_t>(group.style));
  // Running offset along the chosen axis. With heights of 20 and 16 and a spacing of 4, the
  // children start at 0 and 24, and the next would start at 44.
  int32_t at = 0;
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    UIDescriptionNode* child = node.getChild(i);
    // Children that are not views, such as a font, are passed over and take up no room.
    if (!child->isKind(Node::kView)) continue;
    UView* built = build.wizard.buildView(made, *child, &controller);
    // A child that makes no view adds neither its size nor the spacing, so no gap is left.
    if (built == nullptr) continue;
    const URect& frame = built->getFrame();
    // With neither direction set, the children keep the frames from their own elements. Otherwise
    // their size is kept, the position along the axis is the running offset and the other
    // coordinate becomes zero.
    if (group.align == kVertical) {
      built->setFrame(URectCoords{0, at, frame.width(), at + frame.height()}, false);
      at += group.spacing + frame.height();
    } else if (group.align == kHorizontal) {
      built->setFrame(URectCoords{at, 0, at + frame.width(), frame.height()}, false);
      at += group.spacing + frame.width();
    }
  }
  // Tells the caller that the children are done; otherwise they would be built a second time.
  build.childrenBuilt = true;
  return made;
}

UView* ElementMaker::slider() {
  auto& slider = as<UISliderNode>();
  UBitmap* strip = bitmap(substituted(slider.bitmap));
  // Other kinds of bitmap are treated as if no strip were given, since the ribbon slider needs
  // film strip frames.
  auto* filmStrip = strip != nullptr && strip->isKindOf("UFilmStrip") ? static_cast<UFilmStrip*>(strip) : nullptr;
  // The strip's size is used only when both sides are zero. A single given side turns this off,
  // and the other side then stays zero.
  if (filmStrip != nullptr && rect.width() == 0 && rect.height() == 0) {
    rect.right = rect.left + filmStrip->getWidth();
    rect.bottom = rect.top + filmStrip->getHeight();
  }
  // Naming a handle or a background chooses the bitmap slider even when a film strip is present.
  // The names decide this, not whether the bitmaps are found.
  if (!slider.handle.empty() || !slider.background.empty()) {
    UBitmap* background = bitmap(slider.background);
    // The extra style bit follows the lookup, so it is set both for an empty background name and
    // for one that finds no bitmap.
    const int32_t style = slider.style | (background == nullptr ? 0x4000 : 0);
    auto* made = new UBitmapSlider(rect, style, value, bitmap(slider.handle), background, slider.offset);
    if (slider.stripColor) made->setStripColor(*slider.stripColor);
    return made;
  }
  if (filmStrip != nullptr) return new URibbonSlider(rect, slider.style, value, filmStrip, 16, nullptr);
  return scheme().createControl(UScheme::kSlider, rect, slider.style, value, nullptr);
}

// The choices run from film strip to background with handle, then the scheme's knob, then the
// standard UKnob. The last one needs no bitmap, so a knob element does not end up without a view.
UView* ElementMaker::knob() {
  auto& knob = as<UIKnobNode>();
  UBitmap* strip = bitmap(knob.bitmap);
  if (strip != nullptr && strip->isKindOf("UFilmStrip")) {
    auto* filmStrip = static_cast<UFilmStrip*>(strip);
    // As for the slider, the size of the strip's frame is used only when neither side was given.
    if (rect.width() == 0 && rect.height() == 0) {
      rect.right = rect.left + filmStrip->getWidth();
      rect.bottom = rect.top + filmStrip->getHeight();
    }
    return new UAnimatedKnob(rect, knob.style, value, filmStrip);
  }
  if (UBitmap* background = bitmap(knob.background))
    return new UBitmapKnob(rect, knob.style, value, bitmap(knob.handle), background, knob.offset);
  // Asked only after the skin's own bitmaps have failed, so a skin that draws its knob is not
  // overridden by the scheme.
  if (UView* made = scheme().createControl(kSchemeKnob, rect, knob.style, value, nullptr)) return made;
  return new UKnob(rect, knob.style, value);
}

UView* ElementMaker::bitmapScale() {
  auto& scale = as<UIBitmapScaleNode>();
  UBitmap* full = bitmap(scale.bitmap);
  UBitmap* empty = bitmap(scale.background);
  // The scale is drawn from two bitmaps, and if either is missing the element makes no view.
  if (full == nullptr || empty == nullptr) return nullptr;
  UBitmapScale* made = nullptr;
  // The maximum is the name of a value. If that is empty or unknown, the constructor without a
  // maximum is used.
  if (UValue* maximum = findValue(scale.maximum))
    made = new UBitmapScale(rect, value, maximum, scale.style, full, empty, scale.offset);
  else
    made = new UBitmapScale(rect, value, scale.style, full, empty, scale.offset);
  made->setStep(scale.segmentSize);
  return made;
}

// The target starts as the href. If the node's name, after substitution, finds a value, that
// value's text at build time replaces it.
UView* ElementMaker::link() {
  auto& link = as<UILinkNode>();
  std::string target = link.href;
  if (!node.getName().empty())
    if (UValue* named = findValue(substituted(node.getName()))) {
      CmStr text;
      named->toString(text);
      target = text.text();
    }
  if (!hasTitle()) return new ULinkView(rect, target.c_str());
  // The title "%url" stands for the target itself, so the text shown also follows a target taken
  // from a value. Any other title is shown as written.
  const std::string shown = node.title == "%url" ? target : node.title;
  return ULinkView::createTextLink(rect, shown.c_str(), target.c_str());
}

UView* ElementMaker::scrollDisplay() {
  auto& display = as<UIScrollDisplayNode>();
  UValue* mode = findValue(display.modeval);
  UBitmapFont* font = description != nullptr && !display.bitmapFont.empty()
                          ? description->getBitmapFont(display.bitmapFont.c_str())
                          : nullptr;
  UScrollDisplay* made = nullptr;
  if (font != nullptr) {
    // The font's bitmap decides how the background is handled: with a transparent colour the
    // display gets the style 1152 and no brush, and without one it gets style 0 and the scheme's
    // list background as its brush.
    const bool masked = font->getBitmap().hasTransparentColor();
    auto* pieces = new UBitmapScrollDisplayDef(font);
    made = new UScrollDisplay(rect, value, masked ? 1152 : 0, pieces, mode, title());
    // The display was built with the pieces, so the creating reference can go now.
    pieces->release();
    if (!masked) made->setBrush(UBrush(scheme().getColor(UScheme::kListBack)));
  } else {
    made = new UScrollDisplay(rect, value, 0, nullptr, mode, title());
    // A font child counts only when no bitmap font was found.
    if (const UFont* childFont = fontChild()) made->setFont(*childFont);
  }
  // These three apply to both forms of the display, so they come after the branch.
  made->setStep(display.step);
  made->setGap(display.distance);
  made->setInterval(display.rate);
  return made;
}

// Needs both a value and a base template. If either is missing, or the template makes no view, the
// element makes none.
UView* ElementMaker::extensible() {
  auto& extensible = as<UIExtensibleNode>();
  if (value == nullptr) return nullptr;
  UIDescriptionNode* base = description != nullptr ? description->findTemplate(extensible.base.c_str()) : nullptr;
  if (base == nullptr) return nullptr;
  // The base view works on the controller named by the node's data. If that name is empty or finds
  // nothing, it stays with the element's own controller.
  FControllerInterface* data = &controller;
  if (!node.getData().empty())
    if (FControllerInterface* found = controller.findController(node.getData().c_str())) data = found;
  UView* baseView = build.wizard.instantiateTemplate(*base, data, nullptr);
  if (baseView == nullptr) return nullptr;
  // The extensible view takes the base view's reference over.
  return new UExtensibleView(rect, value, extensible.style, baseView, data, extensible.extension.c_str());
}

UView* ElementMaker::listBox() {
  {
    // The controller is asked first, with the node wrapped in an object it can be handed, so a
    // program can supply its own list. The inner block lets the wrapper's reference go before the
    // standard list box is made.
    CmRef<UINodeObject> face(new UINodeObject(node));
    if (UView* own = controller.createView(face.get(), description)) return own;
  }
  return new UListBox(rect, static_cast<uint32_t>(as<UIListBoxNode>().style), title(), value);
}

UView* ElementMaker::rowColumn(URowColumn* view, const UIRowColNode& rowCol) {
  const URectCoords& spacing = rowCol.spacing;
  // The spacing rectangle holds four separate margins, not a position and size, so its sides are
  // passed on one by one.
  view->setMargins(spacing.left, spacing.top, spacing.right, spacing.bottom);
  // A rack takes only the margins; the cell size below is for plain rows and columns.
  if (view->isKindOf("URackView")) return view;
  // The direction picks which measure counts. A vertical layout with rowHeight 20 gets an item
  // size of 20 and its colWidth is ignored. A negative measure leaves the layout's own item size.
  const int32_t cell = (rowCol.style & UIRowColNode::kVertical) != 0 ? rowCol.rowHeight : rowCol.colWidth;
  if (cell >= 0) view->getLayout().itemSize = cell;
  return view;
}

}  // namespace

// Returns the maker that was there before, so a caller can put it back or pass work on to it.
// Passing null restores the built-in case. Null comes back both for a free slot and for a kind out
// of range, which is not stored; the range matches the test in make().
UIElementMaker setElementMaker(int32_t kind, UIElementMaker maker) {
  if (kind <= 0 || kind >= UIDescriptionNode::kKindCount) return nullptr;
  UIElementMaker previous = upperMakers[kind];
  upperMakers[kind] = maker;
  return previous;
}

// Also usable by makers outside this class, and it picks the description by the same rule as
// ElementMaker. An empty name or no description gives null, which callers treat as no bitmap.
UBitmap* elementBitmap(UIElementBuild& build, const std::string& name) {
  UIDescription* description =
      build.node.getDescription() != nullptr ? build.node.getDescription() : build.wizard.currentDescription();
  return description != nullptr && !name.empty() ? description->getBitmap(name.c_str(), true) : nullptr;
}

// The maker lives for this one call and holds references into the build record, so what has to
// outlast the call is written to the record.
UView* makeElementView(UIElementBuild& build) { return ElementMaker(build).make(); }
