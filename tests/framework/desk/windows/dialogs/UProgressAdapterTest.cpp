// The progress adapter and its reporters, and the user-interface yield on the fake clock.
#include "framework/desk/windows/dialogs/UProgressAdapter.h"

#include <gtest/gtest.h>

#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/desk/windows/dialogs/UUserInterfaceYield.h"
#include "framework/ui/windows/controls/UControl.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

using ProgressAdapter = NativeWindowTest;

TEST_F(ProgressAdapter, WithoutValuesItCountsNestingAndAnswersPositionZero) {
  UProgressAdapter adapter;
  EXPECT_FALSE(adapter.isActive());
  adapter.begin();
  adapter.begin();
  EXPECT_TRUE(adapter.isActive());
  EXPECT_EQ(adapter.getNesting(), 2);
  adapter.setMinimum(0);
  adapter.setMaximum(10);
  adapter.setPosition(7);
  adapter.advance(2);
  adapter.setStatusText("nowhere");
  // Without a value there is nowhere to keep 7 + 2, so the answer is 0 and not 9.
  EXPECT_EQ(adapter.getPosition(), 0);
  adapter.end();
  adapter.end();
  // The adapter stays active until begin and end have balanced out.
  EXPECT_FALSE(adapter.isActive());
  EXPECT_EQ(adapter.getOption(), 1);
  adapter.setOption(4);
  EXPECT_EQ(adapter.getOption(), 4);

  EXPECT_FALSE(adapter.isCanceled());
  uint8_t cancel = 0;
  // The adapter keeps the address and not the value: the later change of the byte is seen without
  // telling the adapter. The byte must therefore outlive its use.
  adapter.setCancelFlag(&cancel);
  EXPECT_EQ(adapter.getCancelFlag(), &cancel);
  EXPECT_FALSE(adapter.isCanceled());
  cancel = 1;
  EXPECT_TRUE(adapter.isCanceled());
  // Whether a run may be cancelled is kept apart from whether it was: the set flag above has not
  // changed this answer.
  EXPECT_FALSE(adapter.isCancelable());
  adapter.setCancelable(true);
  EXPECT_TRUE(adapter.isCancelable());
}

TEST_F(ProgressAdapter, RangePositionAndTextReachTheValues) {
  // The test holds its own references, so both values can still be read directly after the adapter
  // has written to them.
  CmRef<UIntValue> position(new UIntValue(0, 1));
  CmRef<UStringValue> text(new UStringValue);
  UProgressAdapter adapter;
  adapter.setPositionValue(position.get());
  adapter.setTextValue(text.get());
  adapter.setMaximum(200);
  adapter.setMinimum(10);
  adapter.setPosition(50);
  // The step is added to the current position: 50 + 25 = 75, which is inside the range 10 to 200.
  adapter.advance(25);
  EXPECT_EQ(position->getMin(), 10);
  EXPECT_EQ(position->getMax(), 200);
  EXPECT_EQ(adapter.getPosition(), 75);
  adapter.setStatusText("Reading");
  CmStr shown;
  text->toString(shown);
  EXPECT_STREQ(shown.text(), "Reading");
}

TEST_F(ProgressAdapter, TheDialogReporterOpensOnTheFirstBeginAndClosesOnTheLastEnd) {
  UDialogProgress reporter("Loading", "Preparing", UProgressDialog::kRemainingTime);
  UProgressDialog* dialog = reporter.getDialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog exists from the start, so it can be set up before the first begin shows it.
  EXPECT_FALSE(dialog->isOpen());
  reporter.begin();
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(controller->getModalWindow(), dialog);
  reporter.begin();  // nested: the same dialog
  EXPECT_EQ(reporter.getDialog(), dialog);
  reporter.setMaximum(100);
  reporter.setPosition(30);
  reporter.advance(10);
  // The bar and the reporter show the same number, 30 + 10 = 40.
  EXPECT_EQ(dialog->getBar()->getIntValue(), 40);
  EXPECT_EQ(reporter.getPosition(), 40);
  uint8_t cancel = 5;
  reporter.setCancelFlag(&cancel);
  // Setting the flag clears the caller's byte, so a leftover 5 does not count as a cancelled run.
  EXPECT_EQ(cancel, 0);
  EXPECT_NE(UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag), nullptr);
  reporter.setCancelable(true);
  // Despite its name, the setting changes the bar's style here: true makes the bar indeterminate,
  // and false takes that back.
  EXPECT_NE(dialog->getBar()->getStyle() & UProgressBar::kIndeterminate, 0u);
  reporter.setCancelable(false);
  EXPECT_EQ(dialog->getBar()->getStyle() & UProgressBar::kIndeterminate, 0u);
  UKeyCode esc;
  esc.virtualKey = UKeyCode::kEsc;
  dialog->keyDown(esc);
  EXPECT_TRUE(reporter.isCanceled());
  // There were two begins, so the first end leaves the dialog open.
  reporter.end();
  EXPECT_TRUE(dialog->isOpen());
  // From here on the local dialog pointer must not be used, because the reporter has given its
  // dialog up.
  reporter.end();
  EXPECT_EQ(reporter.getDialog(), nullptr);
  EXPECT_EQ(controller->getModalWindow(), nullptr);
  // The reporter remembers the cancelling by itself, since there is no dialog left to ask.
  EXPECT_TRUE(reporter.wasCancelled());
  EXPECT_EQ(reporter.getPosition(), 0);  // no dialog, no position value
  reporter.setPosition(3);              // does nothing now
  reporter.begin();                     // a new dialog for the next run
  ASSERT_NE(reporter.getDialog(), nullptr);
  EXPECT_TRUE(reporter.getDialog()->isOpen());
  reporter.end();
}

TEST_F(ProgressAdapter, TheOffsetReporterReportsInsideTheCallersRange) {
  CmRef<UIntValue> position(new UIntValue(0, 100));
  CmRef<UStringValue> text(new UStringValue);
  UProgressAdapter outer;
  outer.setPositionValue(position.get());
  outer.setTextValue(text.get());
  outer.setPosition(30);
  outer.setStatusText("Outer");
  // The second argument makes the reporter start from the caller's position at this moment, 30,
  // and hold back range and text.
  UForwardProgress nested(&outer, true);
  nested.setMaximum(10);
  nested.setStatusText("Inner");
  nested.setPosition(5);
  // 30 from the caller and 5 from the nested reporter give 35, while the nested reporter itself
  // answers 35 - 30 = 5.
  EXPECT_EQ(position->getValue(), 35);
  EXPECT_EQ(nested.getPosition(), 5);
  EXPECT_EQ(position->getMax(), 100);  // the range stays the caller's
  CmStr shown;
  text->toString(shown);
  EXPECT_STREQ(shown.text(), "Outer");
  // The plain form passes everything on.
  UForwardProgress plain(&outer);
  plain.setMaximum(50);
  // The plain form has no offset: the position goes from 35 to 20, not to 55.
  plain.setPosition(20);
  plain.begin();
  EXPECT_EQ(position->getMax(), 50);
  EXPECT_EQ(plain.getPosition(), 20);
  // The begin was passed on too, so the outer adapter counts the nesting and needs the matching
  // end below.
  EXPECT_TRUE(outer.isActive());
  plain.end();
}

TEST_F(ProgressAdapter, TheYieldLetsAFullPassThroughEvery250MsAndALightOneEvery30) {
  // The times of the last passes are static, so an earlier test could otherwise put off the first
  // full pass.
  UUserInterfaceYield::reset();
  struct Step {
    uint32_t tick;
    bool pressWaits;
    // The expected times of the last full and the last light pass after this step; an unchanged
    // number means that no such pass took place. At 1030 the light pass is 20 ms old and stays, at
    // 1041 it is 31 ms old and runs again. A full pass does not move the light time, as the step
    // at 1251 shows.
    uint32_t full;
    uint32_t light;
  };
  const Step steps[] = {
      {1000, false, 1000, 0},     // the first call: a full pass
      {1010, false, 1000, 1010},  // then paints at most every 30 ms
      {1030, false, 1000, 1010},
      {1041, false, 1000, 1041},
      {1200, false, 1000, 1200},
      {1220, false, 1000, 1200},
      {1251, false, 1251, 1200},  // a full pass again after 250 ms
      {1260, true, 1260, 1200},   // at once while a press waits
      {1265, false, 1260, 1265},  // the light pass is 65 ms old
      {1290, false, 1260, 1265},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tick);
    hl::setTickCount(s.tick);
    if (s.pressWaits) ui::postMessage(controller->getFrameWindow(), ui::WM_LBUTTONDOWN, 0, 0);
    yieldToUserInterface();
    EXPECT_EQ(UUserInterfaceYield::lastFullPass(), s.full);
    EXPECT_EQ(UUserInterfaceYield::lastLightPass(), s.light);
    ui::Msg msg{};
    // Looks without removing: the waiting press must already have been taken from the queue by the
    // yield.
    EXPECT_FALSE(ui::peekMessage(msg, ui::Hwnd(), ui::WM_LBUTTONDOWN, ui::WM_LBUTTONDOWN, ui::PM_NOREMOVE));
  }
  EXPECT_FALSE(controller->setIdleSuppressed(false));  // the yield gave the idle mark back
}

}  // namespace
