// The native window on the headless layer: its edge cases, its stored state in both forms and the
// messages its controller sees.
#include <functional>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiConstants.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// Has no minimise, stored-state or opacity bits, so a case that needs one of them adds it with |.
constexpr uint32_t kPlain = UWindow::kResizable;
// Left, top, right, bottom: 300 wide and 200 high. With its corner at (100, 100), a click at
// screen (150, 150) reaches a view placed at the window's own corner as (50, 50).
const URectCoords kWindowRect{100, 100, 400, 300};

// A document window held by the test as well, so it can be looked at after it closed.
UDocWindow* openDocument(uint32_t style, const char* title = "Doc", const URectCoords& rect = kWindowRect) {
  // The extra reference is taken before open, so the pointer stays valid through a close. Each
  // caller has to give it back, through finish or with its own release.
  auto* window = new UDocWindow(rect, style, title);
  window->addRef();
  window->open();
  return window;
}

// Closes it when still open and lets go of the test's reference.
void finish(UWindow* window) {
  // Closes only while the handle still maps back to this very window, so a window that has already
  // closed is just released. The release comes last because it may end the object.
  if (window->getHandle() && UWindow::fromHandle(window->getHandle()) == window) window->close();
  window->release();
}

// Searches every plane, so a caller need not know which one the window was put in.
bool inDesktop(UWindow* window) {
  UDesktop* desktop = UDesktop::getDesktop();
  for (int32_t i = 0; i < UDesktop::kPlaneCount; ++i)
    if (desktop->getPlane(i)->contains(window)) return true;
  return false;
}

FDefaults* record(const char* name) { return FDefaultPool::instance()->getDefaults(name, 0, true); }

// A page's base view: a kind of "UBaseView" of another class, or the base view class itself.
class PageView : public UView {
 public:
  PageView(const URectCoords& frame, bool exactlyBase) : UView(frame), exactlyBase(exactlyBase) {}
  const char* getClassName() const override { return exactlyBase ? "UBaseView" : "PageView"; }
  // The names are wrapped in CmStr because comparing two plain char pointers would compare
  // addresses, not text.
  bool isClass(const char* name) const override { return CmStr(name) == CmStr(getClassName()); }
  // Says yes to "UBaseView" whatever exactlyBase holds, so the page counts as a base view in both
  // forms and only its class name tells them apart.
  bool isKindOf(const char* name) const override {
    return CmStr(name) == CmStr("UBaseView") || CmStr(name) == CmStr("PageView") || UView::isKindOf(name);
  }
  // Public and not const, so a test can turn the same page from one form into the other while it
  // sits in the window.
  bool exactlyBase;
};

// A view whose state ("Mark") is stored with its window.
class StoringView : public UView {
 public:
  // The flag marks the view as one with state to store. A plain UView without it in the same tree
  // is left out of the count of stored views.
  StoringView(const URectCoords& frame, int32_t mark) : UView(frame), mark(mark) { setFlag(kStoresState, true); }
  // Written as a 64-bit value and read back below as a 32-bit one, straight into mark. Both
  // methods must keep the same key.
  bool storeAttributes(FAttributes& attributes) const override { return attributes.setInt64("Mark", mark); }
  bool loadAttributes(FAttributes& attributes) override { return attributes.queryInt32("Mark", mark); }
  int32_t mark;
};

// The controller whose class names the storage of a base view of the base class itself.
class StudioController final : public FController {
  // Supplies the class name that the storage name test expects to get back as text.
  CM_CLASS_NAME_OPERATIONS(StudioController, FController)
  UValue* findValue(const char* name) override {
    (void)name;
    return nullptr;
  }
};

// A table of independent cases. Each lambda opens its own windows and must close them all, because
// the loop at the end counts what is left on the desktop after every case.
TEST_F(NativeWindowTest, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"a click with the Windows or Applications key held does nothing",
       [&] {
         UDocWindow* w = openDocument(kPlain);
         auto* view = new ColourView({0, 0, 100, 100}, 0x808080);
         w->addSubview(view);
         drain();
         // Each key is released and the queue drained before the next round, so only one of the
         // three is held at a time.
         for (uint32_t vk : {ui::VK_LWIN, ui::VK_RWIN, ui::VK_APPS}) {
           hl::keyDown(vk);
           hl::click({150, 150});
           drain();
           hl::keyUp(vk);
           drain();
           EXPECT_TRUE(view->presses.empty()) << vk;
         }
         // The same click with no key held must arrive. This shows that the view was reachable and
         // that the held key alone stopped the earlier clicks.
         hl::click({150, 150});
         drain();
         ASSERT_EQ(view->presses.size(), 1u);
         EXPECT_EQ(view->presses[0].x, 50);
         finish(w);
       }},
      {"a press and a release sent to the window leave their screen point as the last press",
       [&] {
         UDocWindow* w = openDocument(kPlain);
         ui::Point origin{0, 0};
         // Mouse messages carry client coordinates while the controller keeps a screen point, so
         // the expected value is the client origin on the screen plus the offset sent, here
         // origin.x + 12.
         ui::clientToScreen(w->getHandle(), origin);
         ui::sendMessage(w->getHandle(), ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::makeLParam(12, 34));
         EXPECT_EQ(controller->getLastMousePosition().x, origin.x + 12);
         EXPECT_EQ(controller->getLastMousePosition().y, origin.y + 34);
         // A different point from the press, so the check fails if only the press were remembered.
         ui::sendMessage(w->getHandle(), ui::WM_LBUTTONUP, 0, ui::makeLParam(20, 40));
         EXPECT_EQ(controller->getLastMousePosition().x, origin.x + 20);
         EXPECT_EQ(controller->getLastMousePosition().y, origin.y + 40);
         finish(w);
       }},
      {"SC_MINIMIZE without style 0x8 is undone by SW_RESTORE",
       [&] {
         UDocWindow* fixed = openDocument(kPlain);
         // sendMessage returns after the window has handled the message, so the state can be read
         // without draining the queue. The native state and the window's own answer are both
         // checked, as the two must agree.
         ui::sendMessage(fixed->getHandle(), ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
         EXPECT_FALSE(ui::isIconic(fixed->getHandle()));
         EXPECT_FALSE(fixed->isMinimized());
         UDocWindow* minimizable = openDocument(kPlain | UWindow::kMinimizable);
         ui::sendMessage(minimizable->getHandle(), ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
         EXPECT_TRUE(ui::isIconic(minimizable->getHandle()));
         EXPECT_TRUE(minimizable->isMinimized());
         finish(fixed);
         finish(minimizable);
       }},
      {"setOpacity 0.5 gives alpha 127 and 1.0 removes WS_EX_LAYERED",
       [&] {
         UDocWindow* w = openDocument(kPlain | UWindow::kOpacityStored | UWindow::kLayeredCapable);
         w->setOpacity(0.5f);
         uint8_t alpha = 0;
         uint32_t flags = 0;
         ASSERT_TRUE(ui::getLayeredWindowAttributes(w->getHandle(), nullptr, &alpha, &flags));
         // 0.5 * 255 is 127.5, and the fraction is dropped rather than rounded up to 128.
         EXPECT_EQ(alpha, 127);
         EXPECT_TRUE(ui::getWindowLong(w->getHandle(), ui::GWL_EXSTYLE) & ui::WS_EX_LAYERED);
         w->setOpacity(1.0f);
         EXPECT_FALSE(ui::getWindowLong(w->getHandle(), ui::GWL_EXSTYLE) & ui::WS_EX_LAYERED);
         finish(w);
       }},
      {"the opacity entries: WM_SYSCOMMAND 100 gives 1.0 and 109 gives 0.1",
       [&] {
         UDocWindow* w = openDocument(kPlain | UWindow::kOpacityStored | UWindow::kLayeredCapable);
         EXPECT_EQ(w->getOpacityMenuIds().size(), 10u);
         // The faint entry goes first. Were 1.0 chosen first, a window that was already opaque
         // would pass without the command doing anything.
         ui::sendMessage(w->getHandle(), ui::WM_SYSCOMMAND, 109, 0);
         EXPECT_NEAR(w->getOpacity(), 0.1f, 1e-6);
         ui::sendMessage(w->getHandle(), ui::WM_SYSCOMMAND, 100, 0);
         EXPECT_FLOAT_EQ(w->getOpacity(), 1.0f);
         finish(w);
       }},
      {"a controller's -1 to MsgCloseRequest keeps the window open",
       [&] {
         UDocWindow* w = openDocument(kPlain);
         auto* spy = new SpyController;
         spy->answers["MsgCloseRequest"] = -1;
         w->setController(spy);
         // The refusal is tried on both routes, the native WM_CLOSE and a direct requestClose.
         // Each must ask the controller and leave the window on the desktop.
         ui::sendMessage(w->getHandle(), ui::WM_CLOSE, 0, 0);
         EXPECT_TRUE(ui::isWindow(w->getHandle()));
         EXPECT_TRUE(inDesktop(w));
         EXPECT_FALSE(w->requestClose());
         spy->answers.clear();
         EXPECT_TRUE(w->requestClose());
         EXPECT_FALSE(inDesktop(w));
         spy->release();
         // Only the test's own reference is left to give back here, since requestClose has already
         // closed the window.
         w->release();
       }},
      {"owned windows close first, and one that refuses keeps its owner open",
       [&] {
         std::vector<std::string> journal;
         UDocWindow* owner = openDocument(kPlain, "owner");
         UDocWindow* first = openDocument(kPlain, "first");
         UDocWindow* second = openDocument(kPlain, "second");
         owner->addOwnedWindow(first);
         owner->addOwnedWindow(second);
         SpyController spies[3];
         UWindow* windows[3] = {owner, first, second};
         for (int i = 0; i < 3; ++i) {
           // The spies live on the stack. The added reference keeps their count above zero when a
           // window lets go of its controller, so none of them is deleted as if it came from new.
           spies[i].addRef();
           spies[i].journal = &journal;
           windows[i]->setController(&spies[i]);
         }
         // Only the last owned window refuses. The owner asks first, which closes, then second,
         // which says no, so the owner itself stays.
         spies[2].answers["MsgCloseRequest"] = -1;
         EXPECT_FALSE(owner->requestClose());
         EXPECT_TRUE(inDesktop(owner));
         EXPECT_TRUE(inDesktop(second));
         spies[2].answers.clear();
         // Drops the entries of the refused attempt, so the list below holds the second attempt
         // alone: second, then owner.
         journal.clear();
         EXPECT_TRUE(owner->requestClose());
         std::vector<std::string> closes;
         for (const std::string& j : journal)
           if (j.rfind("Before Close", 0) == 0) closes.push_back(j);
         EXPECT_EQ(closes, (std::vector<std::string>{"Before Close:second", "Before Close:owner"}))
             << "the first one closed in the refused attempt";
         for (UWindow* w : windows) {
           EXPECT_FALSE(inDesktop(w));
           // Detaches the controller before the array of spies goes out of scope, so no window
           // keeps a pointer into it.
           w->setController(nullptr);
           w->release();
         }
       }},
      {"a second open applies the stored state only once",
       [&] {
         record("SecondOpen")->setObject("Size", new UPoint(UPointCoords{300, 200}));
         // Built by hand because the storage name has to be set before open, which is when the
         // stored state is read.
         auto* w = new UDocWindow(kWindowRect, kPlain | UWindow::kSizeStored, "Doc");
         w->addRef();
         w->setStorageName("SecondOpen");
         w->open();
         UPointCoords size;
         w->getSize(size);
         EXPECT_EQ(size.x, 300);
         EXPECT_EQ(size.y, 200);
         EXPECT_TRUE(w->getState() & UWindow::kStateApplied);
         // Changes the record behind the window's back. If the second open read it again, the
         // width would become 250 instead of staying 300.
         record("SecondOpen")->setObject("Size", new UPoint(UPointCoords{250, 150}));
         w->hide();
         w->open();
         w->getSize(size);
         EXPECT_EQ(size.x, 300);
         finish(w);
       }},
      {"setSizeLimits with zeros changes nothing",
       [&] {
         UDocWindow* w = openDocument(kPlain);
         URectCoords before, after;
         w->getSizeLimits(before);
         w->setSizeLimits(URectCoords{0, 0, 0, 0});
         w->getSizeLimits(after);
         EXPECT_TRUE(before.isEqual(after));
         // Left and top hold the smallest width and height, right and bottom the largest. A zero
         // in any place leaves that limit as it was.
         EXPECT_TRUE(before.isEqual(URectCoords{80, 20, 10000, 10000}));
         // Sets the largest width alone. The window is 300 wide at this point, so the new limit
         // has to shrink it to 200 at once.
         w->setSizeLimits(URectCoords{0, 0, 200, 0});
         EXPECT_EQ(w->getWidth(), 200);
         finish(w);
       }},
      {"a window put wholly off the desktop comes back inside it",
       [&] {
         UDocWindow* w = openDocument(kPlain);
         w->setPosition(UPointCoords{5000, -4000});
         const URectCoords desktop = UDesktop::getDesktopRect();
         const URect& f = w->getFrame();
         EXPECT_TRUE(desktop.containsRect(f)) << f.left << "," << f.top;
         URectCoords reachable = desktop;
         // Shrinks the desktop by 50 on each side. The window must overlap this inner area too, so
         // that it does not merely touch an edge.
         reachable.left += 50, reachable.top += 50, reachable.right -= 50, reachable.bottom -= 50;
         EXPECT_TRUE(reachable.intersects(f));
         // One that stays reachable goes where it is put.
         w->setPosition(UPointCoords{40, 40});
         EXPECT_EQ(w->getFrame().left, 40);
         finish(w);
       }},
  };
  for (const Case& c : cases) {
    // Adds the case's description to any failure inside it. An ASSERT leaves only the lambda, so
    // the cases after it still run.
    SCOPED_TRACE(c.what);
    c.run();
    EXPECT_EQ(UDesktop::getDesktop()->countWindows(), 0);
  }
}

TEST_F(NativeWindowTest, StateRoundTripsThroughTheSettingsStore) {
  const uint32_t style = UWindow::kResizable | UWindow::kSizeStored | UWindow::kLocationStored |
                         UWindow::kOpacityStored | UWindow::kLayeredCapable | UWindow::kSubviewsStored;
  // Both windows come from here with the same storage name, the same tree and marks of 0, so
  // whatever else the second one shows can only come from the store.
  auto makeWindow = [&] {
    auto* w = new UDocWindow(kWindowRect, style, "Kept");
    w->addRef();
    w->setStorageName("Kept");
    auto* a = new StoringView({0, 0, 10, 10}, 0);
    auto* b = new StoringView({0, 0, 10, 10}, 0);
    w->addSubview(a);
    // Nested rather than side by side, so storing has to go down into subviews of subviews.
    a->addSubview(b);
    return w;
  };
  UDocWindow* first = makeWindow();
  first->open();
  first->setSize(UPointCoords{260, 180});
  first->setPosition(UPointCoords{70, 90});
  first->setOpacity(0.5f);
  static_cast<StoringView*>(first->getFirstSubview())->mark = 7;
  static_cast<StoringView*>(first->getFirstSubview()->getFirstSubview())->mark = 8;
  // Nothing is stored by an explicit call in this test. Closing the window is what leaves its
  // state for the next one of the same name.
  first->close();
  first->release();

  UDocWindow* second = makeWindow();
  second->open();
  UPointCoords size, where;
  second->getSize(size);
  second->getPosition(where);
  EXPECT_EQ(size.x, 260);
  EXPECT_EQ(size.y, 180);
  EXPECT_EQ(where.x, 70);
  EXPECT_EQ(where.y, 90);
  EXPECT_FLOAT_EQ(second->getOpacity(), 0.5f);
  EXPECT_EQ(static_cast<StoringView*>(second->getFirstSubview())->mark, 7);
  EXPECT_EQ(static_cast<StoringView*>(second->getFirstSubview()->getFirstSubview())->mark, 8);
  finish(second);
}

TEST_F(NativeWindowTest, TheAttributeFormRoundTripsATreeOfThreeStoringViewsBreadthFirst) {
  const uint32_t style = UWindow::kResizable | UWindow::kMaximizable | UWindow::kSubviewsStored |
                         UWindow::kOpacityStored | UWindow::kLayeredCapable;
  // The base keeps the two trees apart: the source has marks 1 to 3, the target 11 to 13, so a
  // mark that was not loaded shows up at once.
  auto build = [&](int32_t base) {
    UDocWindow* w = openDocument(style);
    auto* top = new StoringView({0, 0, 50, 50}, base + 1);
    // Stores nothing itself but has a child that does. The walk must pass through it, and of the
    // four views only three are counted.
    auto* plain = new UView(URectCoords{50, 0, 100, 50});
    top->addSubview(new StoringView({0, 0, 10, 10}, base + 3));  // deeper: stored after its uncle
    plain->addSubview(new StoringView({0, 0, 10, 10}, base + 2));
    w->addSubview(top);
    w->addSubview(plain);
    return w;
  };
  UDocWindow* source = build(0);
  source->setPosition(UPointCoords{120, 130});
  source->setSize(UPointCoords{240, 160});
  source->setOpacity(0.25f);
  FAttributes stored;
  ASSERT_TRUE(source->storeAttributes(stored));
  EXPECT_EQ(stored.getInt64("NumStorageViews"), 3);
  EXPECT_EQ(stored.getListCount("SubViews"), 3);
  // The style allows maximizing, but the window is not maximized, so the attribute is left out
  // altogether.
  EXPECT_FALSE(stored.hasAttribute("Maximized"));

  UDocWindow* target = build(10);
  // The target has the same shape as the source, and each stored mark must land on the view in the
  // matching place, for example 13 becoming 3 in the child of top.
  ASSERT_TRUE(target->loadAttributes(stored));
  UPointCoords where, size;
  target->getPosition(where);
  target->getSize(size);
  EXPECT_EQ(where.x, 120);
  EXPECT_EQ(size.y, 160);
  EXPECT_FLOAT_EQ(target->getOpacity(), 0.25f);
  auto* top = static_cast<StoringView*>(target->getFirstSubview());
  EXPECT_EQ(top->mark, 1);
  EXPECT_EQ(static_cast<StoringView*>(target->getLastSubview()->getFirstSubview())->mark, 2);
  EXPECT_EQ(static_cast<StoringView*>(top->getFirstSubview())->mark, 3);
  finish(source);
  finish(target);
}

TEST_F(NativeWindowTest, TheStorageNameFallsBackToTheBaseViewThenItsControllerThenTheWindow) {
  UDocWindow* w = openDocument(kPlain);
  EXPECT_STREQ(w->getStorageName().text(), "UDocWindow");
  auto* page = new PageView({0, 0, 10, 10}, false);
  w->addSubview(page);
  EXPECT_STREQ(w->getStorageName().text(), "PageView");
  // Nothing but this field changes, and the next call already gives another name, so the fallback
  // is worked out on each call and not remembered.
  page->exactlyBase = true;
  EXPECT_STREQ(w->getStorageName().text(), "UDocWindow");
  auto* studio = new StudioController;
  w->setController(studio);
  EXPECT_STREQ(w->getStorageName().text(), "StudioController");
  // A name set explicitly wins over the page, the controller and the window class, all of which
  // are still in place.
  w->setStorageName("Named");
  EXPECT_STREQ(w->getStorageName().text(), "Named");
  w->setController(nullptr);
  studio->release();
  finish(w);
}

TEST_F(NativeWindowTest, TheControllerSeesTheWindowMessagesInOrder) {
  auto* spy = new SpyController;
  auto* w = new UDocWindow(kWindowRect, kPlain | UWindow::kMaximizable, "Doc");
  w->addRef();
  // Set before open, unlike in the other tests, so that the spy also hears "Before Open".
  w->setController(spy);
  auto* view = new ColourView({10, 10, 60, 60}, 0x336699);
  w->addSubview(view);
  w->open();
  w->setTitle("Renamed");
  // The enter and exit messages are sent by hand around setSize, standing in for the user's sizing
  // drag, which setSize does not start.
  ui::sendMessage(w->getHandle(), ui::WM_ENTERSIZEMOVE, 0, 0);
  w->setSize(UPointCoords{220, 160});
  ui::sendMessage(w->getHandle(), ui::WM_EXITSIZEMOVE, 0, 0);
  // Each change of the maximized state is expected to report itself first and the new size second.
  w->maximize(true);
  w->maximize(false);
  EXPECT_EQ(spy->only({"Before Open", "MsgWindowOnActivate", "MsgWindowTitle", "MsgWindowSizeStart", "MsgWindowSized",
                       "MsgWindowSizeEnd", "MsgWindowMaximized"}),
            (std::vector<std::string>{"Before Open", "MsgWindowOnActivate(1)", "MsgWindowTitle", "MsgWindowSizeStart",
                                      "MsgWindowSized(old)", "MsgWindowSizeEnd", "MsgWindowMaximized(1)",
                                      "MsgWindowSized(old)", "MsgWindowMaximized(0)", "MsgWindowSized(old)"}));

  // A right click: the controller may end it with 1.
  spy->seen.clear();
  spy->answers["RightMouseClick"] = 1;
  // Client point (50, 50) lies inside the view, so an empty list of presses means that the
  // controller's 1 stopped the click, not that it missed.
  hl::click({150, 150}, hl::Button::Right);
  drain();
  EXPECT_EQ(spy->only({"RightMouseClick"}).size(), 1u);
  EXPECT_TRUE(view->presses.empty());

  // The controller focus: the old one hears it goes, the new one that it comes.
  auto* other = new SpyController;
  spy->seen.clear();
  w->setControllerFocus(other);
  // Null hands the focus back to the window's own controller, which is why the spy hears a second
  // message and ends with the focus again.
  w->setControllerFocus(nullptr);
  EXPECT_EQ(spy->only({"ResetControllerFocus", "SetControllerFocus"}),
            (std::vector<std::string>{"ResetControllerFocus", "SetControllerFocus"}));
  EXPECT_EQ(other->only({"ResetControllerFocus", "SetControllerFocus"}),
            (std::vector<std::string>{"SetControllerFocus", "ResetControllerFocus"}));

  spy->seen.clear();
  w->close();
  EXPECT_EQ(spy->only({"Before Close"}).size(), 1u);
  w->setController(nullptr);
  w->release();
  spy->release();
  other->release();
}

TEST_F(NativeWindowTest, TheWheelGoesToTheTrackingViewThenUpFromTheDeepestViewUnderThePoint) {
  UDocWindow* w = openDocument(kPlain);
  auto* outer = new ColourView({0, 0, 200, 150}, 0x111111, "outer");
  auto* inner = new ColourView({20, 20, 80, 80}, 0x222222, "inner");
  auto* tracker = new ColourView({150, 150, 190, 190}, 0x333333, "tracker");
  outer->addSubview(inner);
  w->addSubview(outer);
  w->addSubview(tracker);
  // Only the outer view accepts the wheel. The inner one is asked first, notes the turn and
  // declines, so both end up with an entry.
  outer->takesWheel = true;
  // WM_MOUSEWHEEL carries a screen point, unlike the button messages. Less the window's corner,
  // (130, 130) is (30, 30), inside inner's 20 to 80.
  const intptr_t at = ui::makeLParam(130, 130);  // over inner, on the screen
  // The turn sits in the high word, 120 to a notch: 240 here, which the views receive as 2.
  const uintptr_t twoNotches = ui::makeWParam(0, static_cast<uint16_t>(2 * ui::WHEEL_DELTA));

  ui::sendMessage(w->getHandle(), ui::WM_MOUSEWHEEL, twoNotches, at);
  EXPECT_EQ(inner->wheel, std::vector<int32_t>{2});
  EXPECT_EQ(outer->wheel, std::vector<int32_t>{2});

  tracker->takesWheel = true;
  controller->setTrackingView(tracker);
  // The cast keeps the low 16 bits of -120, which read back as a signed value give -120 again, so
  // one notch backwards. The point is still over inner, not over the tracker, yet the tracker gets
  // it.
  ui::sendMessage(w->getHandle(), ui::WM_MOUSEWHEEL, ui::makeWParam(0, static_cast<uint16_t>(-ui::WHEEL_DELTA)), at);
  EXPECT_EQ(tracker->wheel, std::vector<int32_t>{-1});
  EXPECT_EQ(inner->wheel.size(), 1u);
  controller->setTrackingView(nullptr);

  UDocWindow* elsewhere = openDocument(kPlain, "elsewhere", URectCoords{600, 600, 700, 700});
  UWindow::setExclusiveWheelWindow(elsewhere);
  // With another window holding the wheel exclusively, this one must pass nothing to its views, so
  // inner keeps its single entry.
  ui::sendMessage(w->getHandle(), ui::WM_MOUSEWHEEL, twoNotches, at);
  EXPECT_EQ(inner->wheel.size(), 1u);
  // The setting is shared by all windows, so it is cleared before the window it points to closes,
  // and before the next test.
  UWindow::setExclusiveWheelWindow(nullptr);
  finish(elsewhere);
  finish(w);
}

}  // namespace
}  // namespace native_window_test
