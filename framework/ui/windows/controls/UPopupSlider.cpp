/*
 * Builds a small slider window from a template or from parts of its own, and runs one press
 * through it. The popup is the template's controller: findValue hands out the value and
 * viewCreated catches the control bound to it, so the slider is known before the template call
 * returns. openPopupSlider fixes the order: place the window, move the pointer onto the handle,
 * open, pass the press on, close. The pointer goes back when the popup is destroyed, not when it
 * closes.
 */
#include "framework/ui/windows/controls/UPopupSlider.h"

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Window.h"

UPopupSlider::SliderFactory UPopupSlider::popupSliderFactory = nullptr;
// Constant initialisation sets this before any dynamic initialiser runs, so a library that
// installs its factory at load is not overwritten afterwards.
constinit UPopupSlider::BorderFactory UPopupSlider::borderFactory = nullptr;
namespace {
int32_t sliderHandleSize(UView* view) {
  auto* slider = dynamic_cast<USlider*>(view);
  return slider ? slider->getHandleSize() : UPopupSlider::kDefaultHandleSize;
}
}  // namespace

UPopupSlider::HandleSizeQuery UPopupSlider::handleSizeOf = &sliderHandleSize;

namespace {

constexpr int32_t kReversedValueStyle = 4;
constexpr int32_t kCloseTag = 1;
constexpr int32_t kClosedChange = 2;
constexpr int32_t kMinimumSide = 20;

URectCoords popupFrameFor(int32_t style) {
  return (style & UPopupSlider::kVertical) ? URectCoords{0, 0, UPopupSlider::kThickness, UPopupSlider::kLength}
                                           : URectCoords{0, 0, UPopupSlider::kLength, UPopupSlider::kThickness};
}

// Where a popup of that extent along one axis starts so that it stays on the screen's span.
int32_t fitAlong(int32_t start, int32_t extent, int32_t spanStart, int32_t spanEnd) {
  // With a span from 0 to 1080 and an extent of 150, a start of 1000 becomes 930 and one of -40
  // becomes 0. The second test sees the result of the first, so a popup longer than that span
  // starts at 0.
  if (start + extent > spanEnd) start = spanEnd - spanStart - extent;
  if (start < spanStart) start = 0;
  return start;
}

}  // namespace

UPopupSlider::UPopupSlider(UValue* given, int32_t style)
    : UPopupWindow(popupFrameFor(style), 0, nullptr), value(given), sliderStyle(style) {
  if (value) value->addRef();
  URectCoords limits;
  getSizeLimits(limits);
  // The limits go down before any setSize, so that the 20-pixel thickness is allowed. The frame is
  // then compared with the wanted one, in case the base constructor settled on another size.
  limits.left = kMinimumSide;
  limits.top = kMinimumSide;
  setSizeLimits(limits);
  UPointCoords size{getFrame().width(), getFrame().height()};
  const URectCoords frame = popupFrameFor(style);
  if (size.x != frame.width() || size.y != frame.height()) setSize(UPointCoords{frame.width(), frame.height()});

  if (ITemplateFactory* templates = ITemplateFactory::get()) {
    const char* name = isVerticalPopup() ? kVerticalTemplate : kHorizontalTemplate;
    if (UView* content = templates->createTemplateView(name, this, nullptr)) {
      // Set by viewCreated during the call above. A template that binds no control to the value
      // has nothing to drag, so it is released and the popup makes its own content; with a null
      // value that is what happens to any template.
      if (slider) {
        setSize(UPointCoords{content->getFrame().width(), content->getFrame().height()});
        addSubview(content);
        return;
      }
      slider = nullptr;
      content->release();
    }
  }
  makeOwnContent();
}

void UPopupSlider::makeOwnContent() {
  const bool vertical = isVerticalPopup();
  const URectCoords frame = vertical ? URectCoords{kInset, kInset, kThickness - kInset, kLength - kInset}
                                     : URectCoords{kInset, kInset, kLength - kInset, kThickness - kInset};
  // The horizontal slider ignores a reversed value, and placePointerOnHandle counts on that when
  // it flips the position for the vertical one alone.
  const int32_t style = vertical ? sliderStyle : (sliderStyle | kNoReverse);
  UView* made = nullptr;
  if (popupSliderFactory) {
    // An installed factory has the last word: if it declines, the scheme is not asked and the
    // popup has no slider.
    made = popupSliderFactory(frame, value, style);
  } else if (UScheme* scheme = UScheme::getCurrent()) {
    made = scheme->createControl(UScheme::kSlider, frame, style, value, nullptr);
  }
  if (made) {
    addSubview(made);
    slider = made;
  }
  if (borderFactory)
    if (UView* border = borderFactory(URectCoords{0, 0, getWidth(), getHeight()})) addSubview(border);
}

// The copy takes its own reference to the value. pointerMoved and closed start false, so
// destroying the copy does not move the pointer.
UPopupSlider::UPopupSlider(const UPopupSlider& other)
    : UPopupWindow(other),
      FControllerInterface(other),
      slider(other.slider),
      value(other.value),
      sliderStyle(other.sliderStyle),
      savedMousePosition(other.savedMousePosition) {
  if (value) value->addRef();
}

UPopupSlider::~UPopupSlider() {
  if (value) value->release();
  if (!pointerMoved) return;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setMousePosition(savedMousePosition);
}

void UPopupSlider::update(CmObject* changedObject, int32_t code) {
  auto* source = dynamic_cast<UValue*>(changedObject);
  if (!source || source->getTag() != kCloseTag) {
    UPopupWindow::update(changedObject, code);
    return;
  }
  // Dependents hear of the change first, because the close may drop the creation's reference to
  // the popup.
  changed(kClosedChange);
  close();
}

void UPopupSlider::close() {
  // Both a template's closing value and openPopupSlider end here. The flag is set before the base
  // call, so a nested or second close cannot drop the creation's reference twice.
  if (closed) return;
  closed = true;
  UPopupWindow::close();
}

UValue* UPopupSlider::findValue(const char* name) { return cm::nameEquals(name, kSliderName) ? value : nullptr; }

UView* UPopupSlider::viewCreated(UView* view, CmObject* node) {
  (void)node;
  // The match is by pointer, whatever the control's kind; if several controls share the value, the
  // last one created becomes the slider.
  if (auto* control = dynamic_cast<UControl*>(view); control && value && control->getValue() == value) slider = view;
  return view;
}

void UPopupSlider::placePointerOnHandle() {
  UControllerFacade* controller = UControllerFacade::get();
  // Without a parent there is nothing to convert the point with. Returning before the position is
  // saved keeps pointerMoved false, so the destructor leaves the pointer alone.
  if (!controller || !slider || !value || !slider->getParent()) return;
  savedMousePosition = controller->getMousePosition();
  const bool vertical = isVerticalPopup();
  const int32_t handle = handleSizeOf ? handleSizeOf(slider) : kDefaultHandleSize;
  const URect& f = slider->getFrame();
  float position = value->getNormalized();
  // The horizontal popup's slider ignores a reversed value; the vertical one follows it.
  if (vertical && value->getStyle() == kReversedValueStyle) position = 1.0f - position;
  // The handle's own length is not travel. The built-in vertical slider spans 3 to 147, 144
  // pixels; less a handle of 16 that leaves 128. At position 0.5 along is 64, and the pointer's y
  // is 147 - 64 - 8 - 1 = 74.
  const float travel = static_cast<float>((vertical ? f.height() : f.width()) - handle);
  const int32_t along = static_cast<int32_t>(travel * position);
  UPointCoords point = vertical ? UPointCoords{f.left + getWidth() / 2, f.bottom - along - handle / 2 - 1}
                                : UPointCoords{f.left + along + handle / 2 - 1, f.top + getHeight() / 2};
  // The slider's frame is in its parent's coordinates, so the parent converts the point.
  slider->getParent()->localToScreen(point);
  controller->setMousePosition(point);
  pointerMoved = true;
}

uint32_t openPopupSlider(UControl* control, const UPointCoords& screenPoint, UValue* value, int32_t style) {
  // Keeps the control alive while the slider's press runs, whatever that press sets off.
  if (control) control->addRef();
  UDesktop* desktop = UDesktop::getDesktop();
  if (desktop)
    if (UWindow* open = desktop->findWindowForModel("UPopupSlider", nullptr)) open->close();

  auto* popup = new UPopupSlider(value, style);
  popup->addRef();  // ours for the loop; the creation's reference goes with its close
  // A popup without a native window has nothing to close, and its close lets go of nothing.
  const bool closable = popup->hasHandle();

  URectCoords screen = UDesktop::getDesktopRect();
  if (desktop && desktop->getMonitorCount() == 1)
    screen = URectCoords{0, 0, plat::ui::getSystemMetrics(plat::ui::SM_CXSCREEN),
                         plat::ui::getSystemMetrics(plat::ui::SM_CYSCREEN)};
  const int32_t width = popup->getFrame().width(), height = popup->getFrame().height();
  // The popup is centred on the point along its long side and fitted there alone: a height of 150
  // at y 500 starts at 425.
  const UPointCoords where = popup->isVerticalPopup()
                                 ? UPointCoords{screenPoint.x, fitAlong(screenPoint.y - height / 2, height, screen.top, screen.bottom)}
                                 : UPointCoords{fitAlong(screenPoint.x - width / 2, width, screen.left, screen.right), screenPoint.y};
  popup->setPosition(where);
  popup->placePointerOnHandle();
  popup->open();

  UControllerFacade* controller = UControllerFacade::get();
  if (controller) controller->poll();
  // The poll may already have closed the popup, hence the test. The drag happens inside mouseDown;
  // the close below follows once it returns.
  if (UView* slider = popup->getSlider(); slider && !popup->isClosed()) slider->mouseDown(slider->getMousePosition());
  popup->close();
  // Without a native window the close did not give up the creation's reference, so it goes here;
  // the next release is the loop's own.
  if (!closable) popup->release();
  popup->release();

  if (!control) return 0;
  // The focus is compared before the control's release, which may destroy it.
  if (UWindow* window = controls::windowOf(*control); window && window->getFocusView() == control)
    window->setFocusView(nullptr);
  if (controller && controller->getFocusView() == control) controller->clearFocusView();
  return control->release();
}
