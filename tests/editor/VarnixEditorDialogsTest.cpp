// The editor's dialogs on the real player: the progress reporter over the framework's progress
// dialogs, the about box without the skin's help, the import and mapping dialogs as the skin draws
// them (headless goldens).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/commands/EditorDialogs.h"
#include "editor/commands/ProgressDialogReporter.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/widgets/UScrollDisplay.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menu.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/editor/CommandFixture.h"
#include "tests/editor/DialogFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace editor_dialogs_test {
namespace {

using command_fixture::Commands;
namespace hl = plat::ui::headless;

using dialog_fixture::capture;
using dialog_fixture::OpeningPresenter;

// ---- Progress ------------------------------------------------------------------------------------

TEST(ProgressDialogReporter, AMultiStepDialogShowsItsStepsAndTheUsersCancel) {
  Commands c;
  UController* controller = UController::instance;
  ASSERT_NE(controller, nullptr);
  bool cancel = true;
  ProgressDialogReporter reporter("Searching", &cancel, 1, true);
  EXPECT_FALSE(cancel);  // a new dialog starts uncancelled
  UMultiStepProgressDialog* dialog = reporter.getMultiStepDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_EQ(controller->getModalWindow(), dialog);
  // Style 1: the multi-step dialog shows the remaining time.
  EXPECT_NE(dialog->getTimeText(), nullptr);
  reporter.setRangeStart(0);
  reporter.setRangeEnd(100);
  reporter.setStepCount(4);
  reporter.setStep(2);
  reporter.setStepText("Search without extension");
  reporter.setText("/samples/piano");
  reporter.setPosition(40);
  EXPECT_EQ(reporter.currentStep(), 2);
  EXPECT_EQ(dialog->getStepValue(), 2);
  EXPECT_EQ(dialog->getStepBar()->getMax(), 4);
  EXPECT_STREQ(dialog->getStepText()->getName(), "Search without extension");
  EXPECT_STREQ(dialog->getStatusText()->getName(), "/samples/piano");
  EXPECT_EQ(dialog->getBar()->getIntValue(), 40);
  EXPECT_FALSE(reporter.cancelled());
  // Esc in the dialog is the user's cancel: the reporter answers it and sets the caller's flag.
  UKeyCode esc;
  esc.virtualKey = UKeyCode::kEsc;
  EXPECT_TRUE(dialog->keyDown(esc));
  EXPECT_TRUE(reporter.cancelled());
  EXPECT_TRUE(cancel);
}

// After the editor's first open the skin is loaded: the load's progress dialog draws its bar from
// the skin's image.
TEST(ProgressDialogReporter, TheLoadsDialogDrawsTheSkinsBarAsItsGoldenShows) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  ProgressDialogReporter progress("Load Program(s)...", nullptr, 0, false);
  ASSERT_NE(progress.getDialog(), nullptr);
  progress.setRangeStart(0);
  progress.setRangeEnd(100);
  progress.setText("Strings.fxp");
  progress.setPosition(50);
  const plat::ui::Surface shown = dialog_fixture::capture(*progress.getDialog());
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(shown, "editor/progress-dialog", 0, 0.0));
}

TEST(ProgressDialogReporter, ASingleStepDialogIgnoresStepsAndANestedOneGivesTheOuterOneBack) {
  Commands c;
  UController* controller = UController::instance;
  ASSERT_NE(controller, nullptr);
  ProgressDialogReporter outer("Load Program(s)...", nullptr, 0, false);
  ASSERT_NE(outer.getDialog(), nullptr);
  EXPECT_EQ(outer.getMultiStepDialog(), nullptr);
  EXPECT_EQ(outer.getDialog()->getTimeText(), nullptr);
  outer.setStep(3);
  outer.setStepText("ignored");
  EXPECT_EQ(outer.currentStep(), 0);
  // Without a cancel flag there is nothing to cancel.
  EXPECT_FALSE(outer.cancelled());
  {
    ProgressDialogReporter inner("Search in Directories and Load...", nullptr, UProgressDialog::kRemainingTime, false);
    ASSERT_NE(inner.getDialog(), nullptr);
    EXPECT_NE(inner.getDialog()->getTimeText(), nullptr);
    EXPECT_EQ(controller->getModalWindow(), inner.getDialog());
  }
  EXPECT_EQ(controller->getModalWindow(), outer.getDialog());
}

TEST(ProgressDialogReporter, OffTheWindowLayersThreadNoDialogIsMadeAndNothingIsCancelled) {
  Commands c;
  bool cancel = true;
  bool made = true;
  bool answered = false;
  std::thread other([&] {
    ProgressDialogReporter reporter("Elsewhere", &cancel, 0, true);
    made = reporter.getDialog() != nullptr;
    reporter.setStep(1);
    reporter.setText("ignored");
    answered = reporter.cancelled();
  });
  other.join();
  EXPECT_FALSE(made);
  // The reporter answers cancelled, but the caller's flag says the user asked nothing.
  EXPECT_TRUE(answered);
  EXPECT_FALSE(cancel);
}

// ---- About -----------------------------------------------------------------------------------------

// Takes the skin's templates and pictures away while it lives.
struct WithoutSkin {
  WithoutSkin() : templates(ITemplateFactory::install(nullptr)), pictures(ISkinLookup::install(nullptr)) {}
  ~WithoutSkin() {
    ITemplateFactory::install(templates);
    ISkinLookup::install(pictures);
  }
  ITemplateFactory* templates;
  ISkinLookup* pictures;
};

TEST(AboutDialog, WithoutTheTemplateAndThePictureOnlyTheVersionLineShows) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  WithoutSkin bare;
  ScriptedAlerts alerts;
  alerts.scriptDialogs({{}});
  VarnixAboutDialog about(VarnixEditor::versionText(), "");
  about.show();
  ASSERT_EQ(alerts.dialogs.size(), 1u);
  EXPECT_EQ(alerts.dialogs[0].texts, std::vector<std::string>{VarnixEditor::versionText()});
  c.player.close();
}

// The version line names the CPU count only when the engine renders on more than one thread.
TEST(AboutDialog, TheVersionLineNamesTheCpusOnlyForMoreThanOneProcessingThread) {
  const std::string version = VarnixEditor::versionText();
  const struct {
    int32_t threads;
    std::string line;
  } cases[] = {
      {0, version},
      {1, version},
      {2, version + std::string(20, ' ') + "Optimized for 2 CPU(s)"},
      {8, version + std::string(20, ' ') + "Optimized for 8 CPU(s)"},
  };
  for (const auto& c : cases) EXPECT_EQ(VarnixEditor::aboutVersionText(c.threads), c.line) << c.threads;
}

TEST(AboutDialog, AClickClosesTheSkinsBoxAndTheBareOne) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  for (bool bare : {false, true}) {
    std::unique_ptr<WithoutSkin> without(bare ? new WithoutSkin : nullptr);
    URectCoords size{};
    bool hidden = false;
    // Where no control is.
    OpeningPresenter presenter([&](UWindow& window) {
      size = window.getFrame();
      window.mouseDown(UPointCoords{size.width() / 2, size.height() / 2});
      hidden = !window.isVisible();
    });
    VarnixAboutDialog about(VarnixEditor::versionText(), " thanks");
    about.show();
    EXPECT_TRUE(hidden) << bare;
    // The skin's template gives its size; without it and its picture the box is 500 x 300.
    EXPECT_EQ(size.width(), 500) << bare;
    EXPECT_EQ(size.height(), 300) << bare;
  }
  c.player.close();
}

// Handles what is due until the fake clock has gone on by `ms` (empty peeks move it on).
void runFor(uint32_t ms) {
  const uint64_t until = hl::now() + ms;
  plat::ui::Msg m{};
  while (hl::now() < until || hl::pendingEvents() > 0)
    if (plat::ui::peekMessage(m, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE)) UController::instance->processMessage();
}

UScrollDisplay* findTicker(UView& view) {
  for (UView* sub : view.getSubviews()) {
    if (auto* ticker = dynamic_cast<UScrollDisplay*>(sub)) return ticker;
    if (UScrollDisplay* below = findTicker(*sub)) return below;
  }
  return nullptr;
}

// "scroll" as a control of the skin would set it.
void setScroll(VarnixAboutDialog& about, int32_t on) {
  about.getValues().changeIntByTag(VarnixAboutDialog::kScroll, on);
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

TEST(AboutDialog, TheThanksScrollAPixelEvery150MsAndComeRoundAgainWhileScrollIsOn) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  VarnixAboutDialog about(VarnixEditor::versionText(), " Thanks to everyone who tried it.");
  bool checked = false;
  OpeningPresenter presenter([&](UWindow& window) {
    UScrollDisplay* ticker = findTicker(window);
    ASSERT_NE(ticker, nullptr);
    ASSERT_NE(ticker->getValue(), nullptr);
    CmStr shown;
    ticker->getValue()->toString(shown);
    EXPECT_EQ(std::string(shown.text()),
              std::string(30, ' ') + VarnixEditor::versionText() + " Thanks to everyone who tried it.");
    // It runs from the start ("scroll" is 1).
    EXPECT_TRUE(ticker->isRunning());
    const int32_t start = ticker->getPosition();
    runFor(1000);
    EXPECT_GE(ticker->getPosition(), start + 6);
    // "scroll" off holds the text where it is.
    setScroll(about, 0);
    EXPECT_FALSE(ticker->isRunning());
    const int32_t held = ticker->getPosition();
    runFor(600);
    EXPECT_EQ(ticker->getPosition(), held);
    // On again, it moves a pixel every 150 ms of the layer's clock.
    setScroll(about, 1);
    EXPECT_TRUE(ticker->isRunning());
    runFor(3 * 150 + 5);
    EXPECT_EQ(ticker->getPosition(), held + 3);
    // At the end of the loop the copy stands where the text began: the position comes round to 0.
    ticker->setPosition(ticker->getLoopLength() - 1);
    runFor(150);
    EXPECT_EQ(ticker->getPosition(), 0);
    runFor(150);
    EXPECT_EQ(ticker->getPosition(), 1);
    checked = true;
  });
  about.show();
  EXPECT_TRUE(checked);
  c.player.close();
}

// ---- Goldens ---------------------------------------------------------------------------------------

// As the user first sees them; VARNIX_UPDATE_GOLDEN=1 rewrites the goldens (look at them).
TEST(MappingDialog, TheSkinsDialogEqualsItsGolden) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  {
    plat::ui::Surface drawn;
    OpeningPresenter presenter([&](UWindow& window) { drawn = capture(window); });
    MappingDialog dialog(60, 64, MappingDialog::kWhiteKeys, true);
    EXPECT_FALSE(dialog.run());
    EXPECT_FALSE(dialog.wasCancelled());
    EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/mapping-dialog", 0, 0.0));
  }
  c.player.close();
}

TEST(AboutDialog, TheSkinsBoxEqualsItsGolden) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  {
    plat::ui::Surface drawn;
    OpeningPresenter presenter([&](UWindow& window) { drawn = capture(window); });
    // A fixed version line: the picture must not change with the day of the build.
    VarnixAboutDialog about("3.3.0.450 - Built on Apr 17 2007", "Thanks to everyone who tried it.");
    about.show();
    EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/about", 0, 0.0));
  }
  c.player.close();
}

TEST(VarnixPlayerMenu, TheMainMenuEqualsItsGolden) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  plat::ui::Surface drawn;
  plat::ui::setPopupListener([&](plat::ui::Hwnd popup) {
    drawn = hl::capture(popup);
    plat::ui::endMenu();
  });
  EXPECT_TRUE(c.editor->showGlobalMenu());
  plat::ui::setPopupListener(nullptr);
  ASSERT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/main-menu", 0, 0.0));
  c.player.close();
}

TEST(VstImportDialog, TheSkinsDialogEqualsItsGolden) {
  Commands c;
  ASSERT_EQ(c.player.open(), 1);
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  for (const char* name : {"merge", "insertAtTarget", "useEmpty", "createFolders", "createDirectories", "shareSamples",
                           "createFXP"})
    pool->setInt(VstImportDialog::kSettingsGroup, name, 0);
  pool->setInt(VstImportDialog::kSettingsGroup, "useEmpty", 1);
  {
    plat::ui::Surface drawn;
    OpeningPresenter presenter([&](UWindow& window) { drawn = capture(window); });
    VstImportDialog dialog(c.instrument, "simpleImportDialog");
    dialog.setTargetSlot(4);
    EXPECT_FALSE(dialog.run());
    EXPECT_TRUE(ui_test::matchesGolden(drawn, "editor/import-dialog", 0, 0.0));
  }
  c.player.close();
}

}  // namespace
}  // namespace editor_dialogs_test
