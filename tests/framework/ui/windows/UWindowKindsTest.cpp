// The window kinds on the headless layer: their default frames, the panel's position from the
// client window and its side bars, the popup's message, the schemes they make current and the
// full-screen window's pointer.
#include "framework/ui/windows/UDialog.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UFullScreenWindow.h"
#include "framework/ui/windows/UPanel.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

using WindowKinds = NativeWindowTest;

// The first popup is 0 wide but 30 high: one empty dimension is enough to drop the whole
// rectangle, position included, while the 20 by 30 one is kept as given.
TEST_F(WindowKinds, EmptyRectanglesGiveTheDocumentsAndPopupsDefaultFrames) {
  auto* doc = new UDocWindow(URectCoords{0, 0, 0, 0}, UWindow::kResizable, "Doc");
  auto* popup = new UPopupWindow(URectCoords{10, 10, 10, 40}, 0, nullptr);
  auto* sized = new UPopupWindow(URectCoords{10, 10, 30, 40}, 0, nullptr);
  EXPECT_TRUE(doc->getFrame().isEqual(URectCoords{50, 50, 500, 400}));
  EXPECT_TRUE(popup->getFrame().isEqual(URectCoords{50, 50, 100, 100}));
  EXPECT_TRUE(sized->getFrame().isEqual(URectCoords{10, 10, 30, 40}));
  UDesktop* desktop = UDesktop::getDesktop();
  // Nothing has been opened yet, so construction alone puts a window on the desktop.
  EXPECT_EQ(desktop->getFrontDocument(), doc);
  EXPECT_EQ(desktop->getPopupPlane()->getWindows().size(), 2u);
  // Closing is what takes each window off the desktop again, which the count of 0 confirms.
  for (UWindow* w : std::vector<UWindow*>{doc, popup, sized}) {
    w->open();
    w->close();
  }
  EXPECT_EQ(desktop->countWindows(), 0);
}

TEST_F(WindowKinds, APanelCountsItsPositionFromTheClientWindowAndSwallowsAMaximize) {
  ui::Point base{0, 0};
  // The client window's origin on the screen is the zero point for the panel's 10, 10.
  ASSERT_TRUE(ui::clientToScreen(controller->getClientWindow(), base));
  auto* panel = new UPanel(URectCoords{10, 10, 110, 70}, UWindow::kMaximizable, nullptr);
  EXPECT_STREQ(panel->getName(), "Panel");
  panel->open();
  ui::Point origin{0, 0};
  ui::clientToScreen(panel->getHandle(), origin);
  EXPECT_EQ(origin.x, base.x + 10);
  EXPECT_EQ(origin.y, base.y + 10);
  EXPECT_EQ(UDesktop::getDesktop()->getFrontPanel(), panel);
  // The style includes kMaximizable, so it is the panel itself that drops the command; both the
  // native state and the framework's own flag must stay unset.
  ui::sendMessage(panel->getHandle(), ui::WM_SYSCOMMAND, ui::SC_MAXIMIZE, 0);
  EXPECT_FALSE(ui::isZoomed(panel->getHandle()));
  EXPECT_FALSE(panel->isMaximized());
  panel->close();
}

TEST_F(WindowKinds, TheSideBarPanelPaintsItsBandsAroundTheClientArea) {
  auto* panel = new UPanel(URectCoords{200, 200, 300, 260}, UPanel::kSideBars, "Bars");
  // At 200 by 200 the view is larger than the 100 by 60 panel, so it covers the whole client area
  // and any other colour belongs to the bands or edges.
  panel->addSubview(new ColourView({0, 0, 200, 200}, 0x2040E0));
  panel->open();
  drain();
  const int32_t side = panel->getSideBarWidth();
  // That makes 9 + 4 + 1 = 14 pixels for each bar, so the client area is 28 narrower than the
  // window, and 4 lower.
  EXPECT_EQ(side, 18 / 2 + 4 + 1);
  ui::Rect outer, client;
  ui::getWindowRect(panel->getHandle(), outer);
  ui::getClientRect(panel->getHandle(), client);
  EXPECT_EQ(client.width(), outer.width() - 2 * side);
  EXPECT_EQ(client.height(), outer.height() - 2 * 2);
  const ui::Surface shot = hl::capture(panel->getHandle());
  ASSERT_EQ(shot.width(), outer.width());
  const uint32_t band = UScheme::getDefault()->getBrush(38).getColor().toColorRef();
  // A ColorRef holds red in its lowest byte while the captured pixels hold it in the highest, so
  // the outer bytes are swapped: 0x332211 becomes 0x112233.
  const uint32_t bandRgb = ((band & 0xFF) << 16) | (band & 0xFF00) | ((band >> 16) & 0xFF);
  const int32_t mid = shot.height() / 2;
  // Samples lie 7 pixels in from either side, mid-band and clear of the edge lines; the next one,
  // at 14 + 3 = 17, is inside the client area.
  EXPECT_EQ(shot.rgbAt(side / 2, mid) & 0xFFFFFF, bandRgb);
  EXPECT_EQ(shot.rgbAt(shot.width() - 1 - side / 2, mid) & 0xFFFFFF, bandRgb);
  EXPECT_EQ(shot.rgbAt(side + 3, mid) & 0xFFFFFF, 0x2040E0u);
  // The raised edge: light on the top and left, dark on the bottom and right.
  const uint32_t light = ui::getSysColor(ui::COLOR_3DLIGHT), dark = ui::getSysColor(ui::COLOR_3DDKSHADOW);
  const auto rgbOf = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  EXPECT_EQ(shot.rgbAt(0, mid) & 0xFFFFFF, rgbOf(light));
  EXPECT_EQ(shot.rgbAt(shot.width() - 1, mid) & 0xFFFFFF, rgbOf(dark));
  panel->close();
}

TEST_F(WindowKinds, AMessagePopupReplacesTheLastAndClosesOnTimeOrWhenAnotherWindowActivates) {
  UDesktop* desktop = UDesktop::getDesktop();
  // The returned pointer is not kept, because the next message replaces this popup.
  UPopupWindow::showMessage("first", 0);
  UPopupWindow* second = UPopupWindow::showMessage("second", 2000);
  ASSERT_EQ(desktop->getPopupPlane()->getWindows().size(), 1u);
  EXPECT_EQ(desktop->getPopupPlane()->getFront(), second);
  // Centred on the main screen.
  URectCoords centred = second->getFrame();
  // Centring a frame that is already centred must leave it unchanged, which tests the position
  // without knowing the screen size.
  desktop->centerOnMainScreen(centred);
  EXPECT_TRUE(centred.isEqual(second->getFrame()));

  // 1990 ms is just short of the 2000 limit and 20 more passes it. The expiry is checked in the
  // idle pass, so the test calls onIdle itself after each sleep.
  ui::sleep(1990);
  controller->onIdle(false);
  EXPECT_EQ(desktop->getPopupPlane()->getWindows().size(), 1u);
  ui::sleep(20);
  controller->onIdle(false);
  EXPECT_TRUE(desktop->getPopupPlane()->getWindows().empty());

  UPopupWindow* third = UPopupWindow::showMessage("third", 0);
  ASSERT_EQ(desktop->getPopupPlane()->getFront(), third);
  auto* doc = new UDocWindow(URectCoords{0, 0, 200, 100}, 0, "Doc");
  doc->open();
  // The popup goes once the activation caused by opening the document has been delivered, hence
  // the drain before the check.
  drain();
  EXPECT_TRUE(desktop->getPopupPlane()->getWindows().empty());
  doc->close();
}

TEST_F(WindowKinds, ADialogMakesTheDialogSchemeCurrentAndADocumentTheDefault) {
  // A dialog scheme of its own, so the two can be told apart.
  auto* own = new UScheme;
  UScheme::setDialog(own);
  // Only the test's own reference is dropped; the scheme stays in use below through the one held
  // as the dialog scheme.
  own->release();
  // If both schemes were the same object, the comparisons below would pass whichever one was made
  // current.
  ASSERT_NE(UScheme::getDialog(), UScheme::getDefault());
  auto* dialog = new UDialog(URectCoords{10, 10, 200, 100}, 0, "Dialog");
  // Constructing the dialog is enough to switch the current scheme, as it is not open yet;
  // constructing the document switches it back.
  EXPECT_EQ(UScheme::getCurrent(), UScheme::getDialog());
  EXPECT_EQ(dialog->getScheme(), UScheme::getDialog());
  // The dialog was given style 0, so it adds this bit itself.
  EXPECT_TRUE(dialog->getStyle() & UWindow::kDialogStyle);
  auto* doc = new UDocWindow(URectCoords{10, 10, 200, 100}, 0, "Doc");
  EXPECT_EQ(UScheme::getCurrent(), UScheme::getDefault());
  EXPECT_FALSE(dialog->isKindOf("UDocWindow"));
  EXPECT_TRUE(dialog->isKindOf("UWindow"));
  for (UWindow* w : std::vector<UWindow*>{dialog, doc}) {
    w->open();
    w->close();
  }
}

TEST_F(WindowKinds, AFullScreenWindowWithStyle1HidesThePointer) {
  for (const uint32_t style : {0u, UFullScreenWindow::kHidesPointer}) {
    SCOPED_TRACE(style);
    auto* full = new UFullScreenWindow(style);
    EXPECT_TRUE(full->getFrame().isEqual(
        URectCoords{0, 0, ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)}));
    EXPECT_STREQ(full->getName(), "FullScreen");
    full->open();
    // The pointer moves only after the window is open, and 300, 300 lies inside it, so the cursor
    // read afterwards is the one this window chose.
    hl::moveTo({300, 300});
    drain();
    // An empty cursor handle converts to false, so a cursor is expected for style 0 and none for
    // kHidesPointer.
    EXPECT_EQ(static_cast<bool>(hl::cursorOver(full->getHandle())), style == 0);
    full->close();
  }
}

}  // namespace
}  // namespace native_window_test
