// Views of other components in our windows (UPlugView) and ours in theirs (UHostPlugView) on the
// headless layer: what reaches the component and when, the frame's resize up the tree, the
// round trip of a framework view through the wrapper, and the protocol's ids and slots.
#include "framework/desk/windows/bridge/UPlugView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>
#include <memory>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/desk/windows/bridge/UHostPlugView.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/framework/desk/windows/bridge/FakeComponent.h"

namespace {

using bridge_test::FakeView;
using bridge_test::slotOf;
using native_window_test::ColourView;
using native_window_test::NativeWindowTest;

// Writes left, top, right and bottom as one text, so a failed comparison shows both rectangles in
// full, for example "20,30,220,130".
std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// The window stands at (100, 100), the box at (10, 10) in it and the hosted view at (20, 30) in
// the box, so the view's corner is at (130, 140) on the screen.
class PlugViews : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // Both classes are registered before a view is attached, because attaching creates a native
    // window of such a class.
    ASSERT_TRUE(UPlugView::registerWindowClass());
    ASSERT_TRUE(UChildWindow::registerChildWindowClass());
    window = new UDocWindow(URectCoords{100, 100, 500, 400}, 0, "Host");
    ASSERT_TRUE(window->open());
    box = new UView(URectCoords{10, 10, 310, 210});
    window->addSubview(box);
  }
  void TearDown() override {
    if (window) window->close();
    drain();
    NativeWindowTest::TearDown();
  }
  // A UPlugView at (20, 30) in the box around the component, attached; the view keeps a reference.
  UPlugView* host(FakeView& component) {
    // The view takes over the reference it is given. This extra one is for the view, so the test's
    // own count of 1 is left when the view goes.
    component.addRef();
    auto* view = new UPlugView(URectCoords{20, 30, 220, 130}, "Plug", &component);
    box->addSubview(view);
    return view;
  }

  // Components outlive the window, which lets go of them when it closes.
  FakeView& fake(bool second) {
    // Each component is allocated separately, so the references handed out stay good when the
    // vector grows. The flag says whether the component also answers the second face.
    components.push_back(std::make_unique<FakeView>(second));
    return *components.back();
  }

  std::vector<std::unique_ptr<FakeView>> components;
  UDocWindow* window = nullptr;
  UView* box = nullptr;
};

TEST_F(PlugViews, AViewWithOnlyTheFirstFaceGetsNoFocusKeyUpOrFrameCallsAndKeyUpIsNotTaken) {
  FakeView& first = fake(false);
  FakeView& second = fake(true);
  UPlugView* a = host(first);
  UPlugView* b = host(second);
  for (UPlugView* v : {a, b}) {
    v->focusGained();
    v->focusLost();
  }
  // The first face has no call for a released key, so the view reports the key as not taken and
  // the component hears nothing. Pressed keys reach both kinds, with all three numbers passed on.
  EXPECT_FALSE(a->keyUp(UKeyCode('a', 0, 0)));
  EXPECT_TRUE(b->keyUp(UKeyCode('a', 0, 0)));
  EXPECT_TRUE(a->keyDown(UKeyCode('b', 3, 4)));
  for (const char* call : {"frame", "focus 1", "focus 0"}) {
    EXPECT_FALSE(first.has(call)) << call;
    EXPECT_TRUE(second.has(call)) << call;
  }
  EXPECT_FALSE(first.hasPrefix("keyUp"));
  EXPECT_TRUE(second.has("keyUp 97 0 0"));
  EXPECT_TRUE(first.has("keyDown 98 3 4"));
  // A key the component does not use is not ours either.
  second.answer = S_FALSE;
  EXPECT_FALSE(b->keyDown(UKeyCode('c', 0, 0)));

  // Both were given their own native window at their place in the window.
  for (UPlugView* v : {a, b}) {
    ASSERT_TRUE(v->getChildWindow());
    ui::Rect r;
    ASSERT_TRUE(ui::getWindowRect(v->getChildWindow(), r));
    // The native window lies at the sum of the frames around it, window, box and view: 130 across
    // and 140 down.
    EXPECT_EQ(r.left, 100 + 10 + 20);
    EXPECT_EQ(r.top, 100 + 10 + 30);
    EXPECT_EQ(r.width(), 200);
    EXPECT_EQ(r.height(), 100);
    EXPECT_EQ(ui::getClassName(v->getChildWindow()), "UPlugViewWindowClass");
  }
  EXPECT_NE(first.parentId, 0u);
  EXPECT_EQ(ui::foreignWindow(first.parentId), a->getChildWindow()) << "the id it was given is that window's";

  // Leaving the window lets go of the frame, removes the component and destroys the window.
  const ui::Hwnd gone = b->getChildWindow();
  ASSERT_TRUE(box->removeSubview(b));
  EXPECT_TRUE(second.has("removed"));
  EXPECT_TRUE(second.has("frame null"));
  EXPECT_FALSE(ui::isWindow(gone));
  EXPECT_FALSE(b->getChildWindow());
  // The removed view belongs to the test again. Its last release destroys it, and with it goes the
  // reference to the component taken in `host`.
  b->release();
  EXPECT_EQ(second.refs, 1) << "the view gave its reference back";
}

TEST_F(PlugViews, ResizeViewGrowsTheViewAndEveryAncestorByTheDifferenceAndTheCurrentSizeChangesNothing) {
  FakeView& component = fake(true);
  UPlugView* view = host(component);
  ASSERT_EQ(component.frame, static_cast<IPluginViewFrame*>(view));
  // These are copies, because the frames themselves change below and the growth is measured
  // against the old ones.
  const URect boxBefore = box->getFrame();
  const URect windowBefore = window->getFrame();
  // A number of calls is kept and not a text, so any call to the component during the first
  // request would show.
  const size_t sizesBefore = component.calls.size();

  // Only the size of the rectangle counts: 5 to 205 by 5 to 105 is the current 200 by 100, and the
  // offset of 5 does not move the view.
  PluginViewRect same{5, 5, 205, 105};
  EXPECT_EQ(component.frame->resizeView(&component, &same), S_OK);
  EXPECT_EQ(rectText(view->getFrame()), "20,30,220,130");
  EXPECT_EQ(rectText(box->getFrame()), rectText(boxBefore));
  EXPECT_EQ(rectText(window->getFrame()), rectText(windowBefore));
  EXPECT_EQ(component.calls.size(), sizesBefore) << "no size change reached the component";

  // 230 against 200 is a difference of 30 in width and none in height. The view's right edge goes
  // from 220 to 250, the box and the window grow by the same 30, and the heights stay.
  PluginViewRect wider{0, 0, 230, 100};
  EXPECT_EQ(component.frame->resizeView(&component, &wider), S_OK);
  EXPECT_EQ(rectText(view->getFrame()), "20,30,250,130");
  EXPECT_EQ(rectText(box->getFrame()), rectText(URectCoords{boxBefore.left, boxBefore.top, boxBefore.right + 30, boxBefore.bottom}));
  EXPECT_EQ(window->getFrame().width(), windowBefore.width() + 30);
  EXPECT_EQ(window->getFrame().height(), windowBefore.height());
  EXPECT_TRUE(component.has("size 230x100"));
  // With this flag left set on the box, later size changes would no longer lay out its subviews.
  EXPECT_EQ(box->getFlags() & UView::kNoAutoLayout, 0) << "the ancestors lay out again afterwards";
  ui::Rect native;
  ASSERT_TRUE(ui::getWindowRect(view->getChildWindow(), native));
  EXPECT_EQ(native.width(), 230);
}

TEST_F(PlugViews, ResizeViewFromAnotherViewOrWithoutARectangleAnswersOneAndChangesNothing) {
  FakeView& component = fake(true);
  FakeView& stranger = fake(true);
  UPlugView* view = host(component);
  PluginViewRect wider{0, 0, 400, 100};
  // The frame serves only the component it was made for. Naming another view is answered with
  // S_FALSE even though the rectangle is valid.
  EXPECT_EQ(component.frame->resizeView(&stranger, &wider), S_FALSE);
  EXPECT_EQ(component.frame->resizeView(&component, nullptr), S_FALSE);
  EXPECT_EQ(rectText(view->getFrame()), "20,30,220,130");
}

TEST_F(PlugViews, IdleAndWheelMessagesReachTheComponentAndAPressInItsWindowMakesTheViewTheFocusView) {
  FakeView& component = fake(true);
  UPlugView* view = host(component);
  FMessage wheel("Wheel");
  wheel.setInt("Distance", 3);
  // The answer 1 means handled. A message the view does not know gives 0 and does not reach the
  // component as a wheel call.
  EXPECT_EQ(view->handleMessage(wheel), 1);
  ASSERT_EQ(component.wheel.size(), 1u);
  EXPECT_FLOAT_EQ(component.wheel[0], 3.0f);
  FMessage other("Something");
  EXPECT_EQ(view->handleMessage(other), 0);
  // The view is an idle receiver while attached.
  controller->onIdle(false);
  EXPECT_TRUE(component.has("idle"));

  // Another view took the focus; the component makes a window of its own in the one it was given.
  auto* field = new ColourView(URectCoords{0, 250, 100, 280}, 0x808080);
  window->addSubview(field);
  // Takes the focus away first; otherwise the view might already have it and the check after the
  // click would prove nothing.
  window->setFocusView(field);
  // The component knows only the id it was given when attached, and this turns the id back into a
  // window handle, as its own code would.
  const ui::Hwnd given = ui::foreignWindow(component.parentId);
  ASSERT_TRUE(given);
  ui::WindowClass own;
  own.name = "ComponentInside";
  // The inner window has just the default procedure, so nothing in it hands the focus to the view.
  // The press has to be noticed from outside that window.
  own.proc = &ui::defWindowProc;
  ASSERT_TRUE(ui::registerClass(own));
  const ui::Hwnd inside = ui::createWindowEx(0, "ComponentInside", "", ui::WS_CHILD | ui::WS_VISIBLE, 10, 10, 50, 50, given);
  ASSERT_TRUE(inside);
  // The point is (15, 15) in the hosted view and (5, 5) in the component's inner window, which
  // starts at (10, 10). So the press lands in a window the framework did not make.
  hl::click(ui::Point{100 + 10 + 20 + 15, 100 + 10 + 30 + 15});
  drain();
  EXPECT_EQ(window->getFocusView(), view);
  ui::destroyWindow(inside);
}

TEST_F(PlugViews, CreateUnwrapsAFrameworkViewAndGivesAComponentsViewAPlugViewOfItsWantedSize) {
  auto* ours = new UView(URectCoords{0, 0, 80, 40}, "Ours");
  // The wrapper takes over the only reference to the view, and create takes over the one to the
  // wrapper. The wrapper is therefore not released or used again here.
  auto* wrapper = new UHostPlugView(ours);
  UView* back = UPlugView::create(static_cast<IPluginView2*>(wrapper));
  EXPECT_EQ(back, ours) << "the framework view itself, not a UPlugView around it";
  EXPECT_EQ(ours->getRefCount(), 1) << "the wrapper's reference came with it";
  // `back` and `ours` are one object with one reference, so a single release ends it.
  back->release();

  FakeView& component = fake(true);
  component.wanted = PluginViewRect{5, 5, 105, 55};
  UView* made = UPlugView::create(&component);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->isKindOf("UPlugView"));
  // The wanted rectangle from (5, 5) to (105, 55) gives only its size; the new view starts at the
  // origin with 100 by 50.
  EXPECT_EQ(rectText(made->getFrame()), "0,0,100,50");
  EXPECT_EQ(static_cast<UPlugView*>(made)->getPluginView(), &component);
  EXPECT_TRUE(made->wantsFocus());
  component.addRef();  // the view adopted the caller's reference
  made->release();
  EXPECT_EQ(component.refs, 1);

  FakeView& first = fake(false);
  UView* plain = UPlugView::create(&first);
  ASSERT_NE(plain, nullptr);
  // The size can be asked for only through the second face, so a component with just the first one
  // gets an empty frame and has to be placed by the caller.
  EXPECT_EQ(rectText(plain->getFrame()), "0,0,0,0") << "no size to ask for";
  first.addRef();
  plain->release();
  EXPECT_EQ(UPlugView::create(nullptr), nullptr);
}

TEST_F(PlugViews, AHostPlugViewRefusesWhatItCannotDoAndCarriesTheViewIntoTheParentItIsGiven) {
  auto* content = new ColourView(URectCoords{0, 0, 120, 60}, 0x336699);
  auto* wrapper = new UHostPlugView(content);
  PluginViewRect r{};
  EXPECT_EQ(wrapper->getSize(&r), S_OK) << "the view's size before it is attached";
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 60);
  // Before the wrapper is attached, calls that need its window fail with E_FAIL, keys are reported
  // as not used, and idle and wheel do nothing and answer S_OK.
  EXPECT_EQ(wrapper->removed(), E_FAIL);
  EXPECT_EQ(wrapper->onKeyDown('a', 0, 0), S_FALSE);
  EXPECT_EQ(wrapper->onKeyUp('a', 0, 0), S_FALSE);
  EXPECT_EQ(wrapper->onSize(&r), E_FAIL);
  EXPECT_EQ(wrapper->onFocus(true), E_FAIL);
  EXPECT_EQ(wrapper->idle(), S_OK);
  EXPECT_EQ(wrapper->onWheel(1.0f), S_OK);

  const ui::Hwnd parent = hl::hostWindow(ui::Rect{600, 100, 900, 300}, "OtherHost");
  // The wrapper is given the window's native id and not the framework's handle, as a host outside
  // the framework would do it.
  void* id = reinterpret_cast<void*>(hl::nativeIdOf(parent));
  ASSERT_EQ(wrapper->attached(id), S_OK);
  EXPECT_EQ(wrapper->attached(id), E_FAIL) << "attached twice";
  ASSERT_NE(wrapper->getChildWindow(), nullptr);
  EXPECT_EQ(ui::getParent(wrapper->getChildWindow()->getHandle()), parent);
  EXPECT_EQ(content->getParent(), wrapper->getChildWindow());
  // Attached to all four edges, the content takes every size of its window. This is how onSize
  // reaches it: the child window becomes 200 by 90 and the view follows.
  EXPECT_EQ(content->getAttachment(), UView::kAttachAll);
  PluginViewRect bigger{0, 0, 200, 90};
  // Once attached, a missing rectangle is reported as a bad argument; before that even a valid one
  // failed with E_FAIL.
  EXPECT_EQ(wrapper->onSize(nullptr), E_INVALIDARG);
  EXPECT_EQ(wrapper->onSize(&bigger), S_OK);
  EXPECT_EQ(rectText(content->getFrame()), "0,0,200,90") << "the view follows its window's edges";
  ASSERT_EQ(wrapper->getSize(&r), S_OK);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(wrapper->onFocus(true), S_OK);

  FakeView& frameOwner = fake(true);  // any counted interface stands in for the host's frame
  // This works only while the wrapper does no more than add and release references on the frame. A
  // call to resizeView would reach a slot of quite another interface.
  auto* frame = reinterpret_cast<IPluginViewFrame*>(static_cast<IUnknown*>(&frameOwner));
  EXPECT_EQ(wrapper->setFrame(frame), S_OK);
  EXPECT_EQ(frameOwner.refs, 2);
  EXPECT_EQ(wrapper->setFrame(nullptr), S_OK);
  EXPECT_EQ(frameOwner.refs, 1);

  EXPECT_EQ(wrapper->removed(), S_OK);
  EXPECT_EQ(wrapper->getChildWindow(), nullptr);
  // Removal only takes the content out of the window and does not destroy it, so the wrapper could
  // be attached again with the same view.
  EXPECT_EQ(content->getParent(), nullptr);
  // The references are counted only after the queue is empty, since pending messages may still
  // concern the closed window.
  drain();
  EXPECT_EQ(content->getRefCount(), 1) << "only the wrapper holds the view again";
  wrapper->release();
}

// --- The protocol as another module lays it out ---------------------------------------------

struct SlotLog {
  std::vector<std::string> calls;
};
// The functions below are plain ones with no object to write to, so they reach the log through
// this pointer. It is set only during the test and cleared before the log goes out of scope.
SlotLog* gSlots = nullptr;

// A component's view as a plain table of functions, in the order the protocol's table gives.
struct CView {
  // The only member is the pointer to the table, in the place where a C++ object with virtual
  // functions has its own. That is what lets the cast to IPluginView2 work.
  const void* const* table;
};
HRESULT cQuery(void*, const GUID&, void**) { return E_NOINTERFACE; }
// Serves as both addRef and release. The answer is constant because the object lies on the stack
// and must not be freed through its count.
uint32_t cRef(void*) { return 1; }
// The object pointer is an explicit first parameter in each of these functions, as a virtual call
// passes it on x86_64. The result 0 is S_OK.
HRESULT cAttached(void*, void*) { gSlots->calls.push_back("attached"); return 0; }
HRESULT cRemoved(void*) { gSlots->calls.push_back("removed"); return 0; }
HRESULT cIdle(void*) { gSlots->calls.push_back("idle"); return 0; }
HRESULT cWheel(void*, float d) { gSlots->calls.push_back("wheel " + std::to_string(static_cast<int>(d))); return 0; }
HRESULT cKeyDown(void*, int32_t c, int32_t, int32_t) { gSlots->calls.push_back("keyDown " + std::to_string(c)); return 0; }
// Notes the right edge, so the log shows that the rectangle's pointer arrived in the right
// parameter; the test passes 7.
HRESULT cSize(void*, PluginViewRect* r) { gSlots->calls.push_back("size " + std::to_string(r->right)); return 0; }
HRESULT cFocus(void*, bool f) { gSlots->calls.push_back(f ? "focus" : "blur"); return 0; }
HRESULT cGetSize(void*, PluginViewRect*) { gSlots->calls.push_back("getSize"); return 0; }
HRESULT cSetFrame(void*, void*) { gSlots->calls.push_back("setFrame"); return 0; }
HRESULT cKeyUp(void*, int32_t c, int32_t, int32_t) { gSlots->calls.push_back("keyUp " + std::to_string(c)); return 0; }

TEST(PluginViewProtocol, IdsAndSlotsFollowTheProtocolTables) {
  struct IdCase {
    const GUID& id;
    uint8_t bytes[16];
  };
  // Each id's 16 bytes as they lie in memory (words first-word-first, the first three fields
  // little-endian).
  const IdCase ids[] = {
      {IID_IPluginView, {0xFF, 0x50, 0x3E, 0xAA, 0x88, 0xB7, 0xEE, 0x40, 0xAD, 0xCD, 0x48, 0xE8, 0x09, 0x4C, 0xED, 0xB7}},
      {IID_IPluginView2, {0xEC, 0x5D, 0xBB, 0x69, 0xA8, 0xAC, 0xE3, 0x4A, 0xAC, 0x55, 0x72, 0x63, 0x93, 0x97, 0xC6, 0x36}},
      {IID_IPluginViewFrame, {0x4F, 0xC0, 0x47, 0x5D, 0xBF, 0xFE, 0xD8, 0x47, 0xB9, 0x8D, 0xA1, 0x56, 0x9C, 0xA4, 0x07, 0x21}},
  };
  for (const IdCase& c : ids) EXPECT_EQ(std::memcmp(&c.id, c.bytes, 16), 0);

  SlotLog log;
  gSlots = &log;
  // What precedes the slots in an x86_64 C++ module's table (the offset to the object's top and
  // its type record): the run-time checks of this build read them on every call.
  const void* table[] = {nullptr, &typeid(IPluginView2), reinterpret_cast<const void*>(&cQuery),   reinterpret_cast<const void*>(&cRef),
                         reinterpret_cast<const void*>(&cRef),     reinterpret_cast<const void*>(&cAttached),
                         reinterpret_cast<const void*>(&cRemoved), reinterpret_cast<const void*>(&cIdle),
                         reinterpret_cast<const void*>(&cWheel),   reinterpret_cast<const void*>(&cKeyDown),
                         reinterpret_cast<const void*>(&cSize),    reinterpret_cast<const void*>(&cFocus),
                         reinterpret_cast<const void*>(&cGetSize), reinterpret_cast<const void*>(&cSetFrame),
                         reinterpret_cast<const void*>(&cKeyUp)};
  // Skips the two entries in front, so that slot 0 is the query. The slots then run from attached
  // at 3 to keyUp at 12.
  CView foreign{table + 2};
  auto* view = reinterpret_cast<IPluginView2*>(&foreign);
  PluginViewRect r{0, 0, 7, 7};
  // The calls follow the table's order. If a function moved in the interface, the log would show
  // another name at that place.
  view->attached(nullptr);
  view->removed();
  view->idle();
  view->onWheel(2.0f);
  // The two key calls use different codes, 65 and 66, so exchanged slots for pressed and released
  // keys would show in the numbers as well.
  view->onKeyDown(65, 0, 0);
  view->onSize(&r);
  view->onFocus(true);
  view->getSize(&r);
  view->setFrame(nullptr);
  view->onKeyUp(66, 0, 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"attached", "removed", "idle", "wheel 2", "keyDown 65", "size 7", "focus",
                                                 "getSize", "setFrame", "keyUp 66"}));
  gSlots = nullptr;

  // Our frame face read the same way: its first own slot resizes.
  auto* plug = new UPlugView(URectCoords{0, 0, 10, 10}, "", nullptr);
  void* frameFace = nullptr;
  ASSERT_EQ(plug->queryInterface(IID_IPluginViewFrame, &frameFace), S_OK);
  using Resize = HRESULT (*)(void*, void*, PluginViewRect*);
  // Slots 0 to 2 are query, addRef and release, so 3 is the first of the frame's own. The view has
  // no component here, so the foreign one is a stranger and the answer is S_FALSE.
  EXPECT_EQ(slotOf<Resize>(frameFace, 3)(frameFace, &foreign, &r), S_FALSE) << "not its view";
  static_cast<IUnknown*>(frameFace)->release();
  plug->release();

  // And the wrapper's view face.
  auto* wrapper = new UHostPlugView(new UView(URectCoords{0, 0, 30, 20}));
  void* face = nullptr;
  // The face is asked for by the first id, and yet slot 10 below belongs to the second protocol:
  // both ids must lead to the longer table.
  ASSERT_EQ(wrapper->queryInterface(IID_IPluginView, &face), S_OK);
  using GetSize = HRESULT (*)(void*, PluginViewRect*);
  PluginViewRect size{};
  // Three COM slots and the seven from attached to onFocus come before it, so getSize is slot 10.
  // The wrapper is not attached, and the size is the view's own 30 by 20.
  EXPECT_EQ(slotOf<GetSize>(face, 10)(face, &size), S_OK);
  EXPECT_EQ(size.right, 30);
  EXPECT_EQ(size.bottom, 20);
  static_cast<IUnknown*>(face)->release();
  wrapper->release();
}

}  // namespace
