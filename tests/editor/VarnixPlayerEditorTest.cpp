// The player's editor on the real instrument through the fake host, on the headless window layer:
// the chain the host drives (size, mode, open, close, the busy flag's held redraw) and the "Idle"
// poll with the instrument's notices.
#include "editor/VarnixPlayerEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorChildWindow.h"
#include "editor/VstSamplerParameter.h"
#include "editor/controllers/VsEditorController.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/stream/StreamingEngine.h"
#include "engine/voice/SamplerEngine.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/windows/controls/UIconCache.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UChildWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "tests/framework/ui/windows/MessageStep.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/platform/ui/HeadlessFixture.h"
#include "tests/plugin/FakeHost.h"

namespace {

using editor_fixture::Player;
namespace ui = plat::ui;

// Asks for the size straight after loading, with no effEditOpen. The origin is 0, 0, so right and
// bottom are also the width and height the window must later have, 769 by 460.
TEST(VarnixPlayerEditorChain, TheHostGetsTheFixedRectangleBeforeTheFirstOpen) {
  Player player;
  ASSERT_NE(player.editor, nullptr);
  EXPECT_EQ(player.effect->flags & effFlagsHasEditor, effFlagsHasEditor);
  // Starts null so that the check after the dispatch proves the editor stored a pointer. The
  // rectangle is only read here; the caller does not free it.
  ERect* rect = nullptr;
  ASSERT_EQ(player.host.dispatch(player.effect, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 460);
  EXPECT_EQ(rect->right, 769);
  // Answering the size question must not run initialize() as a side effect.
  EXPECT_FALSE(player.editor->isInitialized());
}

// File lists and the browser draw the standard places' icons from the first open on.
TEST(VarnixPlayerEditorChain, TheLibrarysStartMakesTheIconCacheWithTheStandardPlaces) {
  // There is no open() in this test: making the Player has to be enough for the cache to exist
  // with its icons.
  Player player;
  ASSERT_NE(player.editor, nullptr);
  UIconCache* icons = UIconCache::getInstance();
  ASSERT_NE(icons, nullptr);
  for (const char* place : {"Desktop", "My Computer", "Recycle Bin"})
    EXPECT_NE(icons->getIcon(place, UIconCache::kSmall), nullptr) << place;
}

// The mode depends on whether the reply is zero, not on its sign or size: any other reply gives 3,
// while zero and no prepared reply both give 0.
TEST(VarnixPlayerEditorChain, AnyReplyButZeroToTheDeviceQuestionGivesModeThree) {
  struct Case {
    const char* what;
    std::map<std::string, intptr_t> replies;
    int32_t mode;
  };
  // The -1 row tells a test for "not zero" from one for "greater than zero". The empty map must
  // end in the same mode as an explicit 0.
  const Case cases[] = {
      {"reply 1", {{"QuillmarkRewireSlaveMode", 1}}, 3},
      {"reply -1", {{"QuillmarkRewireSlaveMode", -1}}, 3},
      {"reply 0", {{"QuillmarkRewireSlaveMode", 0}}, 0},
      {"not asked for", {}, 0},
  };
  for (const Case& c : cases) {
    // The replies are handed over when the Player is made, so each case needs a Player of its own.
    Player player(c.replies);
    ASSERT_NE(player.editor, nullptr) << c.what;
    EXPECT_EQ(player.editor->getMode(), c.mode) << c.what;
    // The instrument leaves its output settings alone while it runs as a device.
    EXPECT_EQ(player.instrument->mayReadOutputSettings(), c.mode != 3) << c.what;
  }
}

// Two lifetimes are told apart here. The window, its page and the parameter proxies last from one
// open to the next close, while the named controllers belong to the editor and are the same
// objects in the second open.
TEST(VarnixPlayerEditorChain, OpenCloseAndOpenAgainRebuildThePageAndKeepTheControllers) {
  Player player;
  VarnixPlayerEditor* editor = player.editor;
  ASSERT_NE(editor, nullptr);
  // Closing before any open changes nothing; a parent window nobody knows opens nothing.
  player.close();
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(player.host.dispatch(player.effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{0x7654321})), 0);
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->getWindow(), nullptr);

  ASSERT_EQ(player.open(), 1);
  EXPECT_TRUE(editor->isInitialized());
  EXPECT_TRUE(editor->isOpen());
  // Kept to show that the refused second open leaves this very window in place. The pointer is not
  // used again after the close.
  EditorChildWindow* first = editor->getEditorWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getWidth(), 769);
  EXPECT_EQ(first->getHeight(), 460);
  ASSERT_EQ(first->countSubviews(), 1) << "the skin's macro page";
  // The header names the current part's program from the first paint on.
  UValue* programName = editor->getValues().findValueByTag(VarnixEditor::kTagCurrentProgramName);
  ASSERT_NE(programName, nullptr);
  ASSERT_NE(player.instrument->getCurrentProgram(), nullptr);
  CmStr shown;
  programName->toString(shown);
  EXPECT_STREQ(shown.text(), player.instrument->getCurrentProgram()->nameText());
  VsEditorController* options = editor->findNamedController("options");
  VsEditorController* global = editor->findNamedController("global");
  ASSERT_NE(options, nullptr);
  ASSERT_NE(global, nullptr);
  // Makes at least one proxy, so that the count of 0 after the close shows the table was emptied
  // and not merely never filled. The count below is a lower bound because the page may have made
  // proxies of its own.
  ASSERT_NE(editor->getParameterValue(129), nullptr);
  EXPECT_GE(editor->getParameterValues().countValues(), 1);

  // A second open while open is refused and changes nothing.
  EXPECT_EQ(player.open(), 0);
  EXPECT_EQ(editor->getEditorWindow(), first);
  EXPECT_TRUE(editor->isOpen());

  player.close();
  EXPECT_FALSE(editor->isOpen());
  EXPECT_EQ(editor->getWindow(), nullptr);
  // The close empties the proxy table, so code that needs a proxy after a reopen has to look it up
  // again, as is done with 129 below.
  EXPECT_EQ(editor->getParameterValues().countValues(), 0);
  player.close();  // again: nothing to close
  EXPECT_FALSE(editor->isOpen());

  ASSERT_EQ(player.open(), 1);
  ASSERT_NE(editor->getEditorWindow(), nullptr);
  EXPECT_EQ(editor->getEditorWindow()->countSubviews(), 1) << "the page is built again";
  EXPECT_EQ(editor->findNamedController("options"), options) << "the controllers stay";
  EXPECT_EQ(editor->findNamedController("global"), global);
  VstSamplerParameter* pan = editor->getParameterValue(129);
  ASSERT_NE(pan, nullptr) << "made again on demand";
  EXPECT_EQ(pan->getTag(), 129);
  player.close();
}

TEST(VarnixPlayerEditorChain, OnceAThreadShowedTheEditorAnOpenFromAnotherIsRefusedAndToldOnce) {
  Player player;
  VarnixPlayerEditor* editor = player.editor;
  ASSERT_NE(editor, nullptr);
  void* parent = player.hostWindow();
  // The host's GUI thread opens and closes the editor and lives on, as a host's does.
  std::atomic<intptr_t> opened{-1};
  std::atomic<bool> checked{false};
  // The thread must outlive the refused opens. Had it ended, the system could give its thread id
  // to a later thread, and `third` would no longer be certain to differ from the thread that
  // showed the editor first.
  std::thread gui([&] {
    opened.store(player.host.dispatch(player.effect, effEditOpen, 0, 0, parent));
    player.close();
    while (!checked.load()) std::this_thread::yield();
  });
  while (opened.load() < 0) std::this_thread::yield();
  EXPECT_EQ(opened.load(), 1) << "the first open binds the editor to the host's thread";

  // Capturing starts after the successful open, so the text holds what the refusals print: two
  // from this thread and one from `third`.
  testing::internal::CaptureStderr();
  EXPECT_EQ(player.open(), 0);
  EXPECT_EQ(player.open(), 0);
  std::thread third([&] { EXPECT_EQ(player.host.dispatch(player.effect, effEditOpen, 0, 0, parent), 0); });
  third.join();
  const std::string told = testing::internal::GetCapturedStderr();
  // Has to come before the join, because gui spins on this flag and would never end. The ASSERTs
  // that can leave the test early come after the join, since destroying a std::thread that is
  // still joinable terminates the process.
  checked.store(true);
  gui.join();
  EXPECT_FALSE(editor->isOpen());
  const std::string line = "the editor's window lives on another thread";
  ASSERT_NE(told.find(line), std::string::npos) << told;
  // The second search starts one character past the first hit, so finding nothing means that three
  // refusals printed the line once.
  EXPECT_EQ(told.find(line, told.find(line) + 1), std::string::npos) << "told once: " << told;

  // The window layer goes back to the test's thread for the suites after this one.
  EXPECT_TRUE(plat::ui::adoptOwnerThread());
  if (UController* controller = UController::instance) controller->adoptThread();
}

// While the flag is up, a redraw is only noted in the window; lowering the flag carries it out.
// The test checks this first by the window's state, then by its pixels, and last with the holding
// switched off.
TEST(VarnixPlayerEditorChain, ABusyEditorHoldsItsFullRedrawUntilTheFlagIsLowered) {
  Player player;
  VarnixPlayerEditor* editor = player.editor;
  ASSERT_EQ(player.open(), 1);
  EditorChildWindow* window = editor->getEditorWindow();
  ASSERT_NE(window, nullptr);
  {
    // The guard raises the flag here and lowers it at the end of the block, so the checks right
    // after the block already see the held redraw carried out.
    VsEditorBusyGuard guard(editor);
    EXPECT_TRUE(editor->isBusy());
    window->redraw(true);
    EXPECT_TRUE(window->hasDeferredRedraw());
    // A part switch while busy flushes the paints: the held window must not come back for ever.
    plat::ui::invalidateRect(window->getHandle(), nullptr, false);
    ASSERT_NE(UController::instance, nullptr);
    UController::instance->flushPaintMessages();
    plat::ui::Rect invalid;
    EXPECT_FALSE(plat::ui::getUpdateRect(window->getHandle(), &invalid, false)) << "the held redraw covers it";
    EXPECT_TRUE(window->hasDeferredRedraw());
  }
  EXPECT_FALSE(editor->isBusy());
  EXPECT_FALSE(window->hasDeferredRedraw()) << "lowering the flag carries out the held redraw";

  // What changed while the editor was busy shows once the flag is lowered: the held redraw
  // draws the whole window, not the nothing left invalid when it was held.
  UValue* sampleName = editor->findValue("currentSampleName");
  ASSERT_NE(sampleName, nullptr);
  // The order matters: idle work goes first because it may still mark areas for painting, then the
  // waiting paints are run, and the picture is taken last. Captured any earlier, it could show the
  // old content.
  auto shown = [&] {
    UController::instance->onIdle(false);
    UController::instance->flushPaintMessages();
    return plat::ui::headless::capture(window->getHandle());
  };
  // The sizes are compared first, so the loops over a's width and height also stay inside b. The
  // first differing pixel ends the comparison.
  auto same = [](const plat::ui::Surface& a, const plat::ui::Surface& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x)
        if (a.rgbAt(x, y) != b.rgbAt(x, y)) return false;
    return true;
  };
  // Taken with the flag down, this picture is the reference for both comparisons: equal while
  // busy, different afterwards.
  const plat::ui::Surface before = shown();
  {
    VsEditorBusyGuard guard(editor);
    // The test calls no redraw() itself this time. The changed value alone has to reach the
    // window, where it shows up as a held redraw.
    sampleName->setTextEx("Changed While Busy", false);
    EXPECT_TRUE(same(shown(), before)) << "nothing is drawn while busy";
    EXPECT_TRUE(window->hasDeferredRedraw());
  }
  EXPECT_FALSE(same(shown(), before)) << "the new name is drawn";

  // With deferral off framework-wide a busy editor redraws at once.
  EditorChildWindow::setRedrawDeferral(false);
  editor->setBusy(true);
  window->redraw(true);
  EXPECT_FALSE(window->hasDeferredRedraw());
  editor->setBusy(false);
  // The switch is set on the class and not on one window, so leaving it off would change how
  // windows behave in the tests that follow.
  EditorChildWindow::setRedrawDeferral(true);
  player.close();
}

// The editor with its poll's seams open: the disk status of one poll and the low-memory alert.
class PollingEditor : public VarnixPlayerEditor {
 public:
  using VarnixPlayerEditor::VarnixPlayerEditor;
  using VarnixEditor::fillProgramListMenu;
  using VarnixEditor::pollDiskStatus;
  // Takes the place of the real alert, so an idle does not put one up during the test; the texts
  // are kept to be counted and compared.
  void showLowMemoryAlert(const char* text) override { alerts.emplace_back(text); }
  std::vector<std::string> alerts;
};

// An overload is held for two polls: raised once, it shows 2, 2, 0, 0. An error stays until it is
// reset, with a higher number for its first two polls: 2, 2, then 1 alone, or 4, 4, then 3 while
// overloads go on. With a single overload it reads 4, 4, 1, 1, because the overload runs out at
// the third poll. A 2 can therefore mean an overload or a new error.
TEST(VarnixPlayerEditorIdle, TheDiskStatusHoldsOverloadsAndErrorsOverPolls) {
  struct Case {
    const char* what;
    std::vector<bool> overload;
    std::vector<bool> error;
    std::vector<int32_t> shown;
  };
  const Case cases[] = {
      {"an error alone", {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 1}},
      {"an overload alone", {1, 0, 0, 0}, {0, 0, 0, 0}, {2, 2, 0, 0}},
      {"an error, the overload raised at every poll", {1, 1, 1, 1, 1}, {1, 0, 0, 0, 0}, {4, 4, 3, 3, 3}},
      {"an error with one overload", {1, 0, 0, 0}, {1, 0, 0, 0}, {4, 4, 1, 1}},
  };
  Player player;
  for (const Case& c : cases) {
    // The held states live in the editor, so every row starts with a new one. The player can be
    // shared because the polled inputs are passed in as arguments.
    PollingEditor editor(player.instrument);
    std::vector<int32_t> shown;
    // The length of `shown` sets the number of polls, so a row's `overload` and `error` lists must
    // be at least as long; the index is not checked.
    for (size_t i = 0; i < c.shown.size(); ++i) shown.push_back(editor.pollDiskStatus(c.overload[i], 0, c.error[i]));
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

// Polls fall on idles 32, 64 and 96. One underrun raised before the first gives 2, 2 and 0 there,
// the same course as the "an overload alone" row above.
TEST(VarnixPlayerEditorIdle, ThePolledValuesChangeOnlyAtEveryThirtySecondIdle) {
  Player player;
  PollingEditor editor(player.instrument);
  editor.initialize();
  StreamingEngine* streaming = player.instrument->getSampleManager()->getStreamingEngine();
  ASSERT_NE(streaming, nullptr);
  FValueTable& values = editor.getValues();
  streaming->setUnderrun();
  // player.idle() drives whichever editor this points to, so from here on the idles go to the
  // local editor.
  player.editor = &editor;
  player.idle(31);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 0) << "no poll before the 32nd idle";
  player.idle(1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 2);
  // The flag was read and cleared: two polls hold it, the third shows it gone.
  player.idle(32);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 2);
  player.idle(31);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 2);
  player.idle(1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 0);
  // The local editor was declared after the player and is destroyed before it, so the pointer must
  // not be left for the player's own teardown to find.
  player.editor = nullptr;
}

TEST(VarnixPlayerEditorIdle, ChannelButtonsAndTheHeldDiskError) {
  Player player;
  PollingEditor editor(player.instrument);
  editor.initialize();
  FValueTable& values = editor.getValues();
  SamplerEngine* engine = player.instrument->getEngine();
  ASSERT_NE(engine, nullptr);

  // A channel switched on makes its listening part current; switched off it stays on.
  UValue* third = values.findValue("midiSelected3");
  ASSERT_NE(third, nullptr);
  const int32_t listening = 2;
  // The precondition of the button check: channels count from 0 in the engine but from 1 in the
  // value's name, so "midiSelected3" is channel 2, to which part 2 listens.
  ASSERT_EQ(engine->getPart(listening)->getChannel(), 2);
  third->setValueEx(1, true);
  EXPECT_EQ(player.instrument->getCurrentPart(), listening);
  third->setValueEx(0, true);
  EXPECT_EQ(third->getValue(), 1);

  // An error shown is held until "diskStatusReset".
  editor.pollDiskStatus(false, 0, true);
  // A value other than 0 is put in by hand, as pollDiskStatus() only returns its result here. The
  // 0 read after the reset can then come from nothing but the reset.
  values.setIntByTag(VarnixEditor::kTagDiskStatus, 1);
  values.findValueByTag(VarnixEditor::kTagDiskStatusReset)->setValueEx(1, true);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagDiskStatus), 0);
  // Without the reset this second poll after an error would still give 2, as in the "an error
  // alone" row.
  EXPECT_EQ(editor.pollDiskStatus(false, 0, false), 0) << "the reset dropped the held error";
}

TEST(VarnixPlayerEditorIdle, TheLowMemoryAlertComesOncePerPreload) {
  Player player;
  PollingEditor editor(player.instrument);
  editor.initialize();
  player.editor = &editor;
  SampleManager::clearPreloadRan();
  // preloadStarted() does two things this test relies on: it allows one more alert, and it takes
  // back the shortage noted before. That is why the second preload stays quiet until
  // setMemoryShort(true) is called again.
  VarnixEditor::preloadStarted();
  VarnixEditor::setMemoryShort(true);
  player.idle(3 * VarnixEditor::kPollInterval);
  ASSERT_EQ(editor.alerts.size(), 1u) << "however long memory stays short";
  EXPECT_EQ(editor.alerts[0],
            "Out of Ram Memory and Disk-Swapping will be used!\nPlease reduce the 'Preload into Ram' value in the "
            "Options Page.");
  VarnixEditor::preloadStarted();
  player.idle(VarnixEditor::kPollInterval);
  EXPECT_EQ(editor.alerts.size(), 1u) << "a preload with enough memory";
  VarnixEditor::setMemoryShort(true);
  player.idle(2 * VarnixEditor::kPollInterval);
  EXPECT_EQ(editor.alerts.size(), 2u) << "the next preload short of memory";
  // The shortage is set through the class and so is not tied to this editor; it is lowered again
  // for the tests that follow.
  VarnixEditor::setMemoryShort(false);
  player.editor = nullptr;
}

// Titles count programs and parts from 1: slot 9, played by part 2, reads "10. Pad [3]". A program
// no part plays has no brackets.
TEST(VarnixPlayerEditorIdle, TheProgramListNamesEveryProgramWithThePartsThatPlayIt) {
  Player player;
  PollingEditor editor(player.instrument);
  const char* names[10] = {"Bass", "Keys", "Lead", "Pads", "Horn", "Bell", "Drum", "Harp", "Flute", "Pad"};
  for (int32_t slot = 0; slot < 10; ++slot) player.instrument->programAt(slot)->setName(names[slot]);
  // First moves all parts away from the ten named slots, so that the one part put back on slot 9
  // is the only one that can appear in the checked titles.
  for (int32_t part = 0; part < SamplerInstrument::kParts; ++part)
    player.instrument->setPartProgram(part, 20 + part, false, false);
  player.instrument->setPartProgram(2, 9, false, false);
  player.instrument->setCurrentPart(2);
  UMenu menu;
  const int32_t current = editor.fillProgramListMenu(menu);
  ASSERT_EQ(menu.countAll(), SamplerInstrument::kPrograms);
  EXPECT_STREQ(menu.getItem(0)->getItemTitle(), "01. Bass");
  EXPECT_STREQ(menu.getItem(1)->getItemTitle(), "02. Keys");
  EXPECT_STREQ(menu.getItem(9)->getItemTitle(), "10. Pad [3]");
  EXPECT_EQ(current, 9) << "the current program's item is preselected";
}

TEST(VarnixPlayerEditorIdle, NotesAndPedalsOfTheCurrentChannelReachTheKeyboardAndThePedals) {
  Player player;
  PollingEditor editor(player.instrument);
  editor.initialize();
  FValueTable& values = editor.getValues();
  player.instrument->setCurrentPart(0);
  struct Case {
    // In the rows below the fields after the kind are: 1 for down or 0 for up, the channel, the
    // key or pedal number, and the velocity. Pedal 0 is sustain, 1 sostenuto and 2 soft.
    EditorEvent event;
    const char* what;
  };
  // The ring's records as the audio thread leaves them; channel 1 is not current.
  const Case cases[] = {
      {{EditorEvent::kNote, 1, 0, 60, 100, 0.0f}, "note on"},
      {{EditorEvent::kNote, 1, 0, 64, 90, 0.0f}, "second note on"},
      {{EditorEvent::kNote, 0, 0, 60, 0, 0.0f}, "note off"},
      {{EditorEvent::kNote, 1, 1, 72, 100, 0.0f}, "other channel"},
      {{EditorEvent::kPedal, 1, 0, 0, 0, 0.0f}, "sustain down"},
      {{EditorEvent::kPedal, 1, 0, 2, 0, 0.0f}, "soft down"},
      {{EditorEvent::kPedal, 1, 1, 1, 0, 0.0f}, "sostenuto on another channel"},
  };
  for (const Case& c : cases) ASSERT_TRUE(player.instrument->getEditorEvents().push(c.event)) << c.what;
  // One drain takes all seven records in order. Key 60 goes down and up again, 64 stays down, and
  // 72 is dropped for its channel, which leaves one pressed key. The sostenuto record is dropped
  // for the same reason.
  editor.drainInstrumentEvents();
  EXPECT_FALSE(editor.isKeyPressed(60));
  EXPECT_TRUE(editor.isKeyPressed(64));
  EXPECT_FALSE(editor.isKeyPressed(72));
  EXPECT_EQ(editor.countPressedKeys(), 1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagSustainPedal), 1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagSoftPedal), 1);
  EXPECT_EQ(values.getIntByTag(VarnixEditor::kTagSustenutoPedal), 0);
  // The pressed keys go with code 1005.
  editor.instrumentChanged(InstrumentEditorInterface::kClearPressedKeys);
  EXPECT_EQ(editor.countPressedKeys(), 0);
}

}  // namespace

namespace {

// A control whose focus-lost handling is counted: the end of its editing.
class FocusedControl : public UControl {
 public:
  using UControl::UControl;
  // Counts and then passes the call on, so the control still ends its editing as an ordinary
  // UControl does.
  void focusLost() override {
    ++lost;
    UControl::focusLost();
  }
  int32_t lost = 0;
};

// The key fields take the note's key and the velocity fields its velocity, both sent to the host
// as a fraction of 127: key 60 gives about 0.472 and velocity 100 about 0.787.
TEST(VarnixPlayerEditorIdle, AFocusedKeyOrVelocityControlLearnsThePlayedNoteAtTheNextIdle) {
  struct Case {
    int32_t tag;
    const char* what;
    int32_t learnt;  // the key (60) or the velocity (100) of the note
  };
  const Case cases[] = {
      {147, "Root Key", 60}, {204, "Note Low", 60}, {205, "Note High", 60},
      {202, "Velocity Low", 100}, {203, "Velocity High", 100},
  };
  Player player;
  PollingEditor editor(player.instrument);
  editor.initialize();
  player.editor = &editor;
  player.instrument->setCurrentPart(0);
  for (const Case& c : cases) {
    VstSamplerParameter* proxy = editor.getParameterValue(c.tag);
    ASSERT_NE(proxy, nullptr) << c.what;
    auto* control = new FocusedControl(URectCoords{0, 0, 40, 16}, c.what, proxy);
    UController::instance->setFocusView(control);
    // Cleared after the control is made and focused, so whatever is found below was caused by the
    // note.
    player.host.automation.clear();
    editor.notePlayed(0, 60, 100, true);
    player.idle(1);
    bool reported = false;
    // Looks through all reports, because a knob's change may also reach the host under the part's
    // full index. The tolerance of 1e-4 is far below one step of 1/127, about 0.0079, so a
    // neighbouring key cannot pass.
    for (const auto& [index, value] : player.host.automation)
      if (index == c.tag && std::fabs(value - static_cast<float>(c.learnt) / 127.0f) < 1e-4f) reported = true;
    EXPECT_TRUE(reported) << c.what << " takes " << c.learnt << "/127";
    EXPECT_EQ(control->lost, 1) << c.what << ": its editing ends";
    // The note is learnt once.
    player.host.automation.clear();
    player.idle(1);
    EXPECT_TRUE(player.host.automation.empty()) << c.what;
    // The focus is taken away before the release, so the controller is not left pointing at a
    // control that may be gone.
    UController::instance->clearFocusView();
    control->release();
  }
  player.editor = nullptr;
}

}  // namespace

namespace {

// The editor is closed from inside the modal loop of its own dialog. That must end the loop, leave
// the other editor's dialog open, and keep the window alive until the loop has returned.
TEST(VarnixPlayerEditorChain, ClosingDuringAModalDialogClosesOnlyTheEditorsDialogs) {
  Player player;
  VarnixPlayerEditor* editor = player.editor;
  ASSERT_EQ(player.open(), 1);
  EditorChildWindow* window = editor->getEditorWindow();
  ASSERT_NE(window, nullptr);
  window->addRef();  // the test's own hold, to watch the editor's
  auto* ours = new UModalDialog(URectCoords{120, 120, 320, 220}, 0, "Ours");
  // The owner is what ties a dialog to an editor: this one belongs to the window being closed, the
  // other to the second player's window.
  ASSERT_EQ(ours->setOwner(static_cast<CmObject*>(window)), S_OK);
  // Another instance's editor with a dialog of its own, which stays.
  Player second;
  ASSERT_EQ(second.open(), 1);
  auto* another = new UModalDialog(URectCoords{400, 120, 600, 220}, 0, "Another's");
  ASSERT_EQ(another->setOwner(static_cast<CmObject*>(second.editor->getEditorWindow())), S_OK);
  another->open();
  ASSERT_TRUE(another->hasHandle());
  // The other dialog runs no modal loop, so it is registered by hand; the controller then knows of
  // a dialog that the close has to pass over.
  UController::instance->addDialog(another);
  int32_t oursClosed = 0;
  int32_t anotherClosed = 0;
  MessageStep oursListener([&] { ++oursClosed; });
  MessageStep anotherListener([&] { ++anotherClosed; });
  ours->addCloseListener(&oursListener);
  another->addCloseListener(&anotherListener);

  int32_t heldInside = 0;
  bool openInside = true;
  MessageStep closeIt([&] {
    player.close();
    heldInside = window->getRefCount();
    openInside = editor->isOpen();
  });
  // Posted before runModal(), which does not return until its dialog is closed. The message is
  // handled by that loop, so the close really happens inside it.
  FMessenger::instance->post(static_cast<CmObject*>(&closeIt), new FMessage("close"), false);
  EXPECT_TRUE(ours->runModal()) << "the loop ends with the dialog the close closed";

  EXPECT_FALSE(openInside);
  // One reference is the test's own from addRef() and the other keeps the window for the running
  // loop. The next idle drops the second, which leaves 1.
  EXPECT_EQ(heldInside, 2) << "the window is kept while the loop runs";
  EXPECT_EQ(oursClosed, 1);
  EXPECT_EQ(anotherClosed, 0) << "another instance's dialog stays open";
  UController::instance->onIdle(false);
  EXPECT_EQ(window->getRefCount(), 1) << "released after the loop";
  // Gives up the last reference, so `window` must not be touched after this.
  window->release();
  another->removeCloseListener(&anotherListener);
  // Undoes the addDialog() above before the dialog is closed and released, so the controller holds
  // no pointer to it afterwards.
  UController::instance->removeWindow(another);
  another->close();
  another->release();
  ours->release();
  second.close();
}

}  // namespace

namespace {

// The player's ring with what opening the editor left in it taken out.
EditorEventRing& emptiedRing(Player& player) {
  EditorEventRing& ring = player.instrument->getEditorEvents();
  EditorEvent event{};
  // pop() returns false once the ring is empty. Bends and trackball inputs are kept apart from
  // these records and are not drained here.
  while (ring.pop(event)) {
  }
  return ring;
}

// What the engine's audio road leaves for the editor: each note and pedal one record, in order,
// then each channel's latest bend and trackball input.
TEST(EditorEventRing, TheEnginesNotesPedalsAndTrackballInputsArriveAsRecords) {
  Player player;
  SamplerInstrument* instrument = player.instrument;
  EditorEventRing& ring = emptiedRing(player);
  EditorEvent event{};
  // The low half of each status byte is the channel, here 1. The messages are a note on,
  // controller 64 (sustain) pressed, and a bend sent low byte first: 127 + 127 * 128 = 16383.
  player.host.sendMidi(player.effect, {{0, 0x91, 60, 99}, {0, 0xB1, 64, 127}, {0, 0xE1, 0x7F, 0x7F}});
  player.host.processBlock(player.effect, 64);
  instrument->getEngine()->trackballInput(1, 100);
  std::vector<EditorEvent> got;
  while (ring.pop(event)) got.push_back(event);
  // Drained after the records, which fixes the order the expected list relies on: the pedal, then
  // the bend, then the trackball input.
  ring.drainChannelValues([&](const EditorEvent& latest) { got.push_back(latest); });
  struct Expected {
    uint8_t kind;
    int16_t a;
    float value;
  };
  const Expected expected[] = {
      {EditorEvent::kPedal, 0, 0.0f},
      {EditorEvent::kPitchBend, 0, 16383.0f},
      {EditorEvent::kTrackballY, 0, 100.0f},
  };
  // A note reaches the editor only where a zone plays it; the pedals and inputs always do.
  std::vector<EditorEvent> others;
  for (const EditorEvent& e : got)
    if (e.kind != EditorEvent::kNote) others.push_back(e);
  // An ASSERT, because the loop below indexes `expected` by the size of `others`.
  ASSERT_EQ(others.size(), std::size(expected));
  for (size_t i = 0; i < others.size(); ++i) {
    EXPECT_EQ(others[i].kind, expected[i].kind) << i;
    EXPECT_EQ(others[i].channel, 1) << i;
    EXPECT_EQ(others[i].a, expected[i].a) << i;
    EXPECT_FLOAT_EQ(others[i].value, expected[i].value) << i;
  }
  // Without an editor nothing is recorded.
  instrument->attachEditorInterface(nullptr);
  player.host.sendMidi(player.effect, {{0, 0xB1, 64, 0}, {0, 0xE1, 0, 0x40}});
  player.host.processBlock(player.effect, 64);
  EXPECT_TRUE(ring.empty());
  int32_t marked = 0;
  ring.drainChannelValues([&](const EditorEvent&) { ++marked; });
  EXPECT_EQ(marked, 0);
  instrument->attachEditorInterface(player.editor);
}

// A wheel's stream of bends while the editor is busy (a host's dialog, a slow machine) fills no
// room the notes and pedals need: the editor sees every one of those and the latest bend.
TEST(EditorEventRing, AStreamOfBendsLeavesRoomForEveryNoteAndPedal) {
  Player player;
  EditorEventRing& ring = emptiedRing(player);
  EditorEvent event{};
  // Sends about four times as many bends as the ring has places, so the pedal sent afterwards
  // would find no room if each bend took one.
  for (uint32_t block = 0; block < 4 * EditorEventRing::kCapacity / 64; ++block) {
    std::vector<FakeMidi> bends;
    for (uint32_t i = 0; i < 64; ++i) {
      const uint32_t n = block * 64 + i;
      // Splits the running number into two 7-bit data bytes, low one first, so that successive
      // bends differ: n = 200 gives 72 and 1, and 1 * 128 + 72 is 200 again.
      bends.push_back({0, 0xE2, static_cast<uint8_t>(n % 128), static_cast<uint8_t>((n / 128) % 128)});
    }
    player.host.sendMidi(player.effect, bends);
    player.host.processBlock(player.effect, 64);
  }
  player.host.sendMidi(player.effect, {{0, 0xB2, 64, 127}, {0, 0xE2, 0x11, 0x22}});
  player.host.processBlock(player.effect, 64);
  int32_t pedals = 0, bends = 0;
  while (ring.pop(event)) {
    pedals += event.kind == EditorEvent::kPedal;
    bends += event.kind == EditorEvent::kPitchBend;
  }
  EXPECT_EQ(pedals, 1) << "the sustain pedal after the bends";
  EXPECT_EQ(bends, 0);
  std::vector<EditorEvent> latest;
  ring.drainChannelValues([&](const EditorEvent& e) { latest.push_back(e); });
  // All the bends come down to one entry for channel 2, holding the last one sent: 0x22 * 128 +
  // 0x11 = 4369.
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest[0].kind, EditorEvent::kPitchBend);
  EXPECT_EQ(latest[0].channel, 2);
  EXPECT_FLOAT_EQ(latest[0].value, static_cast<float>(0x22 * 128 + 0x11));
}

}  // namespace
