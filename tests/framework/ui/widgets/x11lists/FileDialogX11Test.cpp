// The framework's file dialog on the display, as the window layer's file dialog: the test's steps
// run from a timer inside the dialog's modal loop and reach it as a user would, by XTest clicks
// and keys from another connection (the type choice by its value). A test-made folder tree with
// spaces, '%', UTF-8 names, a link and a hidden file; open, open several, save with the replace
// question, the folder mode's Create, a filter, the embedded view of a file selector and a folder
// that cannot be read.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <X11/keysym.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UFileDialogWindow.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/widgets/x11lists/StandInLog.h"

namespace {

namespace ui = plat::ui;
using Step = std::function<bool(UFileDialogWindow&)>;

// Runs each step on a timer tick inside the dialog's loop, the next one once the one before is
// done and its input has had time to arrive; gives up (cancelling) after 10 s.
class StepScript final : public CmObject {
 public:
  StepScript(Display* other, std::vector<Step> steps) : other(other), steps(std::move(steps)) {}
  // Called once per timer tick from within the modal loop. A tick either gives up, waits, or runs
  // the step at next; a step that returns false is run again on the following tick, so it must
  // test its condition before it sends any input, or the input would be sent twice.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Timer")) return 0;
    ++ticks;
    UFileDialogWindow* dialog = UFileDialogWindow::getCurrent();
    // The timer is started with a period of 10 ms, so 1000 ticks are about 10 s. Escape then goes
    // out on each tick, and after 100 more ticks, about one second, a dialog that is still up is
    // cancelled directly.
    if (ticks > 1000) {
      // Escape ends a box the dialog may have opened, then the dialog.
      timedOut = true;
      XTestFakeKeyEvent(other, XKeysymToKeycode(other, XK_Escape), True, 0);
      XTestFakeKeyEvent(other, XKeysymToKeycode(other, XK_Escape), False, 0);
      XSync(other, False);
      if (dialog && ticks > 1100) dialog->cancel();
      return 1;
    }
    // The busy flag stops a tick that arrives while a step is still running, as could happen if
    // the step ran a message loop itself. As doneAt starts at 0, the first step also waits for
    // tick 15.
    if (busy || !dialog || next >= steps.size() || ticks - doneAt < kSettleTicks) return 1;
    if (!shown) {
      // Asked over the other connection, because the clicks come from there: a click sent before
      // the window is viewable would miss it. Once seen, shown stays true and the check is
      // skipped.
      const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(dialog->getHandle()));
      XWindowAttributes a{};
      shown = xid && XGetWindowAttributes(other, xid, &a) && a.map_state == IsViewable;
      if (!shown) return 1;
    }
    busy = true;
    // Only a finished step moves next on and restarts the settling time; a step that returned
    // false is tried again 10 ms later without that wait.
    if (steps[next](*dialog)) {
      ++next;
      doneAt = ticks;
    }
    busy = false;
    return 1;
  }
  // At 10 ms a tick this is a pause of about 150 ms after each finished step.
  static constexpr int32_t kSettleTicks = 15;
  Display* other;
  std::vector<Step> steps;
  // Index of the step to run. It equals steps.size() once the whole script has played, which the
  // callers check.
  size_t next = 0;
  int32_t ticks = 0, doneAt = 0;
  bool busy = false, shown = false, timedOut = false;
};

// What the dialog told.
class RecordingListener : public ui::FileDialogListener {
 public:
  void folderChanged(const std::string& folder) override { folders.push_back(folder); }
  void selectionChanged(const std::vector<std::string>& paths) override { selections.push_back(paths); }
  void typeChanged(int32_t index) override { types.push_back(index); }
  // One entry is added per call, in the order of the calls, so the tests can compare the whole
  // sequence and not just the last state.
  std::vector<std::string> folders;
  std::vector<std::vector<std::string>> selections;
  std::vector<int32_t> types;
};

// The messages the embedded view hears, as "Type path".
class RecordingView final : public UView {
 public:
  explicit RecordingView(const URectCoords& frame) : UView(frame) {}
  // Takes only "FileSelector" messages and leaves the others to UView. The path is added only if
  // "SelectedPath" holds an FPath, so a message without one is recorded as its bare type, such as
  // "CancelClicked".
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("FileSelector")) return UView::handleMessage(message);
    std::string line = message.getString("Type") ? message.getString("Type") : "";
    if (auto* path = dynamic_cast<FPath*>(message.getObject("SelectedPath"))) line += " " + FNFileSystem::nativeText(*path);
    heard.push_back(line);
    return 1;
  }
  std::vector<std::string> heard;
};

// The point is taken by value because localToScreen changes its argument in place.
ui::Point screenPoint(const UView* view, UPointCoords local) {
  view->localToScreen(local);
  return ui::Point{local.x, local.y};
}

// Uses the size of the frame but not its position, as the point is in the view's own coordinates:
// a button 80 wide and 20 high gives (40, 10) wherever it stands.
ui::Point centreOf(const UView* view) {
  return screenPoint(view, UPointCoords{view->getFrame().width() / 2, view->getFrame().height() / 2});
}

// Looks the row up by name at the moment of the click, so the steps do not depend on where a file
// is sorted. The point is 20 to the right of the cell's left edge and halfway down it. A missing
// name is reported as a failure but does not stop the step.
ui::Point rowPoint(UFileDialogWindow& dialog, const std::string& name) {
  URect cell;
  const int32_t row = dialog.rowOf(name);
  EXPECT_GE(row, 0) << name;
  EXPECT_TRUE(dialog.getList()->getCellRect(0, row, cell));
  return screenPoint(dialog.getList()->getMatrixClient(), UPointCoords{cell.left + 20, (cell.top + cell.bottom) / 2});
}

// A modifier of 0 means none. The modifier goes down before the key and up after it, and XSync
// makes sure the server has processed all of it on return.
void key(Display* other, KeySym sym, KeySym modifier = 0) {
  if (modifier) XTestFakeKeyEvent(other, XKeysymToKeycode(other, modifier), True, 0);
  XTestFakeKeyEvent(other, XKeysymToKeycode(other, sym), True, 0);
  XTestFakeKeyEvent(other, XKeysymToKeycode(other, sym), False, 0);
  if (modifier) XTestFakeKeyEvent(other, XKeysymToKeycode(other, modifier), False, 0);
  XSync(other, False);
}

// Letters, digits, '.', '-' and spaces.
void typeText(Display* other, const std::string& text) {
  // For letters and digits the X keysym has the same number as the character, so 'a' (0x61) is
  // XK_a and a cast is enough. Shift is not pressed, so the text should need no Shift.
  for (const char c : text) {
    const KeySym sym = c == '.' ? XK_period : c == '-' ? XK_minus : c == ' ' ? XK_space : static_cast<KeySym>(c);
    key(other, sym);
  }
}

// Both clicks are sent with no pause of this helper's own between them, so that they can count as
// one double click.
void doubleClickAt(Display* other, ui::Point p) {
  x11_script::clickAt(other, p);
  x11_script::clickAt(other, p);
}

// Control is held while the click is made, so the click carries its state, and is let go before
// returning; left down, it would change the keys and clicks of later steps.
void ctrlClickAt(Display* other, ui::Point p) {
  XTestFakeKeyEvent(other, XKeysymToKeycode(other, XK_Control_L), True, 0);
  x11_script::clickAt(other, p);
  XTestFakeKeyEvent(other, XKeysymToKeycode(other, XK_Control_L), False, 0);
  XSync(other, False);
}

// The first edit field among the window's children.
ui::Hwnd editFieldOf(ui::Hwnd window) {
  for (ui::Hwnd child = window ? ui::getWindow(window, ui::GW_CHILD) : ui::Hwnd(); child;
       child = ui::getWindow(child, ui::GW_HWNDNEXT))
    if (ui::getClassName(child) == "Edit") return child;
  return ui::Hwnd();
}

// Lists the entries in the dialog's order with "/" after folders, so one comparison checks the
// order, the names and which entries are folders.
std::vector<std::string> namesOf(const UFileDialogWindow& dialog) {
  std::vector<std::string> out;
  for (const UFileDialogEntry& e : dialog.getEntries()) out.push_back(e.folder ? e.name + "/" : e.name);
  return out;
}

// Gives each test its own display session and a fresh folder tree. Tests pass their steps to run
// or runSelector, which block until the dialog has closed while the steps play from a timer.
class FileDialogX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    display = std::make_unique<x11_script::DisplaySession>();
    ASSERT_TRUE(display->ready);
    root = testing_support::makeTempFolder("file dialog %");
    testing_support::writeFile(root + "/a.wav", "wave");
    testing_support::writeFile(root + "/b.txt", "text");
    testing_support::writeFile(root + "/c.wav", "wave");
    testing_support::writeFile(root + "/.hidden.wav", "");
    // The escapes are the UTF-8 bytes of a three-letter name with accented first and last letters.
    // A hex escape takes in every hex digit after it, so the 'n' may follow directly, where a
    // letter from a to f would need the literal split.
    testing_support::writeFile(root + "/with space %/\xC3\xBCn\xC3\xAF/take one.wav", "take");
    // The link points at the folder with the space, so the same files can be reached by two paths.
    ASSERT_EQ(symlink((root + "/with space %").c_str(), (root + "/link").c_str()), 0);
  }
  void TearDown() override {
    // The handlers that the save tests install refer to local variables of the test body, which
    // are gone by now, so no handler may stay installed.
    ui::setMessageBoxHandler(nullptr);
    display.reset();
  }
  // Runs the request through the window layer while the steps play.
  ui::FileDialogResult run(const ui::FileDialogRequest& request, ui::FileDialogListener* listener, std::vector<Step> steps) {
    // The timer must start before runFileDialog, which returns only when the dialog has closed. It
    // is stopped before the script, a local object that it calls, goes out of scope.
    StepScript script(display->other, std::move(steps));
    UTimer* timer = display->controller->startTimer(&script, 1, 10);
    const ui::FileDialogResult result = ui::runFileDialog(request, listener);
    display->controller->stopTimer(timer);
    // A dialog that closes too early leaves steps unplayed, and one that hangs sets timedOut;
    // either fails the test, with the step reached in the message.
    EXPECT_FALSE(script.timedOut) << "at step " << script.next;
    EXPECT_EQ(script.next, script.steps.size());
    EXPECT_EQ(UFileDialogWindow::getCurrent(), nullptr);
    return result;
  }
  // Runs a file selector while the steps play; its number of results.
  int32_t runSelector(UFileSelector& selector, std::vector<Step> steps) {
    // Works as run does, but goes through UFileSelector, whose run gives the number of results
    // instead of a result structure.
    StepScript script(display->other, std::move(steps));
    UTimer* timer = display->controller->startTimer(&script, 1, 10);
    const int32_t count = selector.run();
    display->controller->stopTimer(timer);
    EXPECT_FALSE(script.timedOut) << "at step " << script.next;
    EXPECT_EQ(script.next, script.steps.size());
    return count;
  }
  ui::FileDialogRequest request(ui::FileDialogMode mode) const {
    ui::FileDialogRequest r;
    r.mode = mode;
    r.folder = root;
    return r;
  }
  Display* other() const { return display->other; }

  std::unique_ptr<x11_script::DisplaySession> display;
  std::string root;
};

TEST_F(FileDialogX11, OpenWalksThroughALinkSpacesAndUtf8NamesAndReturnAcceptsTheFile) {
  RecordingListener heard;
  // Written by way of the link and not its target: the dialog is expected to keep the path the
  // user walked.
  const std::string inner = root + "/link/\xC3\xBCn\xC3\xAF";
  const ui::FileDialogResult result = run(request(ui::FileDialogMode::Open), &heard, {
      [&](UFileDialogWindow& d) {
        // Folders first, by name; the hidden file is not listed.
        EXPECT_EQ(namesOf(d), (std::vector<std::string>{"link/", "with space %/", "a.wav", "b.txt", "c.wav"}));
        EXPECT_EQ(d.getFolder(), root);
        doubleClickAt(other(), rowPoint(d, "link"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        // The double click takes effect only after the step that sent it has returned, so this
        // step is retried until the new folder is showing.
        if (d.getFolder() != root + "/link") return false;
        doubleClickAt(other(), rowPoint(d, "\xC3\xBCn\xC3\xAF"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        if (d.getFolder() != inner) return false;
        x11_script::clickAt(other(), rowPoint(d, "take one.wav"));
        return true;
      },
      [&](UFileDialogWindow&) {
        if (heard.selections.empty()) return false;
        key(other(), XK_Return);
        return true;
      },
  });
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, (std::vector<std::string>{inner + "/take one.wav"}));
  // The folder the dialog opens in is told too, ahead of the two that were entered.
  EXPECT_EQ(heard.folders, (std::vector<std::string>{root, root + "/link", inner}));
  // The folders double-clicked on the way were selections too.
  ASSERT_EQ(heard.selections.size(), 3u);
  EXPECT_EQ(heard.selections[0], (std::vector<std::string>{root + "/link"}));
  EXPECT_EQ(heard.selections[2], result.paths);
  ASSERT_TRUE(result.position.has_value());
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

TEST_F(FileDialogX11, OpenSeveralTakesTheRowsPickedWithCtrlAndUpLeadsToTheParent) {
  RecordingListener heard;
  // Starts one level down, so that Up has a folder of the tree to lead to.
  ui::FileDialogRequest r = request(ui::FileDialogMode::OpenMultiple);
  r.folder = root + "/with space %";
  const ui::FileDialogResult result = run(r, &heard, {
      [&](UFileDialogWindow& d) {
        x11_script::clickAt(other(), centreOf(d.getUpButton()));
        return true;
      },
      [&](UFileDialogWindow& d) {
        if (d.getFolder() != root) return false;
        x11_script::clickAt(other(), rowPoint(d, "a.wav"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        // The plain click before this one picked a.wav alone; with Control held, c.wav is added to
        // it instead of taking its place.
        ctrlClickAt(other(), rowPoint(d, "c.wav"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        // The first notice is for a.wav alone and the second for both rows, so OK is not clicked
        // until the Ctrl click has been handled.
        if (heard.selections.size() < 2) return false;
        x11_script::clickAt(other(), centreOf(d.getOkButton()));
        return true;
      },
  });
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, (std::vector<std::string>{root + "/a.wav", root + "/c.wav"}));
  EXPECT_EQ(heard.selections.back(), result.paths);
}

TEST_F(FileDialogX11, SaveAsksBeforeReplacingAndNoKeepsTheDialogOpen) {
  std::vector<std::string> asked;
  int32_t answer = ui::IDNO;
  // Answers the question without showing a box. It holds answer by reference, so a later step can
  // change the reply while the dialog is still open.
  ui::setMessageBoxHandler([&](ui::Hwnd, std::string_view text, std::string_view, uint32_t) {
    asked.emplace_back(text);
    return answer;
  });
  ui::FileDialogRequest r = request(ui::FileDialogMode::Save);
  r.overwritePrompt = true;
  r.filters = {{"Wave (.wav)", "*.wav"}};
  const ui::FileDialogResult result = run(r, nullptr, {
      [&](UFileDialogWindow& d) {
        // Saving lists the files of the type to replace.
        EXPECT_EQ(namesOf(d), (std::vector<std::string>{"link/", "with space %/", "a.wav", "c.wav"}));
        x11_script::clickAt(other(), centreOf(d.getNameField()));
        return true;
      },
      [&](UFileDialogWindow&) {
        // Return in the name field saves, as OK does.
        typeText(other(), "a.wav");
        key(other(), XK_Return);
        return true;
      },
      [&](UFileDialogWindow& d) {
        // No: the dialog stays, the name typed is still there.
        if (asked.empty()) return false;
        CmStr typed;
        d.getNameField()->getText(typed);
        EXPECT_STREQ(typed.text(), "a.wav");
        // The first question got No. With the reply now Yes, the OK click asks a second time and
        // the dialog accepts, which makes the two questions counted below.
        answer = ui::IDYES;
        x11_script::clickAt(other(), centreOf(d.getOkButton()));
        return true;
      },
  });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Do you want to replace a.wav?");
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, (std::vector<std::string>{root + "/a.wav"}));
  // The dialog only hands back the chosen path; the old content stays until a caller writes to the
  // file.
  EXPECT_EQ(testing_support::readFile(root + "/a.wav"), "wave");
}

TEST_F(FileDialogX11, ASelectorsSaveOverAFileTheUserKeepsGivesNoResult) {
  std::vector<std::string> asked;
  // Replies No each time. No step closes the dialog afterwards, so the selector's run has to end
  // by itself with a count of 0, or the script would time out.
  ui::setMessageBoxHandler([&](ui::Hwnd, std::string_view text, std::string_view, uint32_t) {
    asked.emplace_back(text);
    return ui::IDNO;
  });
  CmRef<FNPath> start(new FNPath(root.c_str(), FPath::kFolder));
  FFileType wave("Wave", "WAVE", "wav", "wav", "audio/wav", "");
  UFileSelector selector(UFileSelector::kSave, "Save Sample", wave, start.get());
  const int32_t count = runSelector(selector, {
      [&](UFileDialogWindow& d) {
        x11_script::clickAt(other(), rowPoint(d, "c.wav"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        CmStr typed;
        d.getNameField()->getText(typed);
        if (std::string(typed.text()) != "c.wav") return false;  // a file picked is the name
        key(other(), XK_Return);
        return true;
      },
  });
  EXPECT_EQ(count, 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"Do you want to replace c.wav?"}));
  EXPECT_EQ(testing_support::readFile(root + "/c.wav"), "wave");
}

TEST_F(FileDialogX11, TheFolderModesCreateButtonMakesTheFolderTheAnswer) {
  CmRef<FNPath> start(new FNPath(root.c_str(), FPath::kFolder));
  UFileSelector selector(UFileSelector::kChooseOrCreateFolder, nullptr, start.get());
  const int32_t count = runSelector(selector, {
      [&](UFileDialogWindow& d) {
        // Folders only.
        EXPECT_EQ(namesOf(d), (std::vector<std::string>{"link/", "with space %/"}));
        EXPECT_TRUE(d.getCreateButton()->isValueEnabled());
        // The click is only sent here and handled after the step has returned. Busy is therefore
        // clear again when the name box opens, and the timer can play the next steps inside the
        // box's own loop.
        x11_script::clickAt(other(), centreOf(d.getCreateButton()));
        return true;
      },
      // The name box runs its own loop inside this one; its field has the keys from the start.
      [&](UFileDialogWindow&) {
        // While the name box is up it is the active window. Until it is there with its edit field,
        // the step returns false and is tried again.
        const ui::Hwnd field = editFieldOf(ui::getActiveWindow());
        if (!field) return false;
        EXPECT_EQ(ui::getFocus(), field);
        return true;
      },
      [&](UFileDialogWindow&) {
        typeText(other(), "new takes");
        key(other(), XK_Return);
        return true;
      },
      [&](UFileDialogWindow& d) {
        // Waits until the new folder is both listed and selected, as OK answers with the
        // selection. The test for a negative row comes first, so isRowSelected is not asked about
        // a row that does not exist.
        if (d.rowOf("new takes") < 0 || !d.getList()->isRowSelected(d.rowOf("new takes"))) return false;
        x11_script::clickAt(other(), centreOf(d.getOkButton()));
        return true;
      },
  });
  ASSERT_EQ(count, 1);
  EXPECT_EQ(FNFileSystem::nativeText(*selector.getResult(0)), root + "/new takes");
  // Asks the file system itself, so the test does not rest on the dialog's listing alone.
  struct stat st {};
  EXPECT_TRUE(stat((root + "/new takes").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TEST_F(FileDialogX11, AFilterHidesOtherTypesUntilTheTypeChoiceChangesIt) {
  RecordingListener heard;
  ui::FileDialogRequest r = request(ui::FileDialogMode::Open);
  r.filters = {{"Wave (.wav)", "*.wav"}, {"Text (.txt)", "*.TXT"}};
  const ui::FileDialogResult result = run(r, &heard, {
      [&](UFileDialogWindow& d) {
        EXPECT_EQ(namesOf(d), (std::vector<std::string>{"link/", "with space %/", "a.wav", "c.wav"}));
        // Sets the choice to index 1, the text filter, through its value; the next step finds the
        // list already filtered anew.
        d.getTypeChoice()->getValue()->setValueEx(1, true);
        return true;
      },
      [&](UFileDialogWindow& d) {
        // Patterns ignore case, as the types' extensions do.
        EXPECT_EQ(namesOf(d), (std::vector<std::string>{"link/", "with space %/", "b.txt"}));
        doubleClickAt(other(), rowPoint(d, "b.txt"));
        return true;
      },
  });
  // Only the change is told: the filter in force at the start, index 0, brings no call.
  EXPECT_EQ(heard.types, (std::vector<int32_t>{1}));
  ASSERT_TRUE(result.accepted);
  EXPECT_EQ(result.paths, (std::vector<std::string>{root + "/b.txt"}));
  EXPECT_EQ(result.filterIndex, 1);
}

TEST_F(FileDialogX11, ASelectorsViewIsEmbeddedBelowTheControlsAndHearsTheSelection) {
  CmRef<FNPath> start(new FNPath(root.c_str(), FPath::kFolder));
  UFileSelector selector(UFileSelector::kOpen, "Preview", start.get());
  CmRef<RecordingView> preview(new RecordingView(URectCoords{0, 0, 300, 90}));
  selector.setExtraView(preview.get());
  const int32_t count = runSelector(selector, {
      [&](UFileDialogWindow& d) {
        UAddedWindow* added = UAddedWindow::getCurrent();
        EXPECT_NE(added, nullptr);
        // The checks below need the added window. Without it the failure has been recorded, and
        // the step ends here instead of using a null pointer.
        if (!added) return true;
        EXPECT_EQ(ui::getParent(added->getHandle()), d.getHandle());
        EXPECT_EQ(d.getEmbeddedHeight(), 90);
        ui::Rect area{}, client{};
        ui::getWindowRect(added->getHandle(), area);
        ui::getClientRect(d.getHandle(), client);
        // The window rectangle is in screen coordinates. Taking away the screen position of the
        // client area's origin turns it into the dialog's own: with the origin at y 100 and a
        // client height of 400, an added window 90 high has its top at 410 on the screen, which is
        // 310, or 400 - 90.
        ui::Point corner{0, 0};
        ui::clientToScreen(d.getHandle(), corner);
        EXPECT_EQ(area.top - corner.y, client.height() - 90);
        EXPECT_LE(d.getOkButton()->getFrame().bottom, area.top - corner.y) << "below the controls";
        EXPECT_EQ(area.width(), client.width());
        x11_script::clickAt(other(), rowPoint(d, "a.wav"));
        return true;
      },
      [&](UFileDialogWindow&) {
        if (preview->heard.empty()) return false;
        key(other(), XK_Escape);
        return true;
      },
  });
  EXPECT_EQ(count, 0);
  // Opening the start folder counts as a selection, then comes the clicked file; the cancel
  // message carries no path.
  EXPECT_EQ(preview->heard, (std::vector<std::string>{"NewSelectedPath " + root, "NewSelectedPath " + root + "/a.wav",
                                                      "CancelClicked"}));
  EXPECT_EQ(UAddedWindow::getCurrent(), nullptr);
}

TEST_F(FileDialogX11, AFolderThatCannotBeReadShowsWhyAndUpLeavesIt) {
  const std::string locked = root + "/locked";
  // Mode 0 gives nobody any rights, so the folder appears in the list but reading its content is
  // refused.
  ASSERT_EQ(mkdir(locked.c_str(), 0), 0);
  testing_support::writeFile(root + "/with space %/inside.wav", "x");
  // The superuser reads every folder: as nobody the folder's own rights count.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    // Opens the folder that holds root to other users, so that root can still be reached after the
    // switch. On Linux setfsuid changes only the identity used for file access, and the effective
    // user stays root, which is why it can be set back later.
    ASSERT_EQ(chmod(root.substr(0, root.find_last_of('/')).c_str(), 0755), 0);
    setfsuid(65534);
  }
  const ui::FileDialogResult result = run(request(ui::FileDialogMode::Open), nullptr, {
      [&](UFileDialogWindow& d) {
        doubleClickAt(other(), rowPoint(d, "locked"));
        return true;
      },
      [&](UFileDialogWindow& d) {
        // The dialog does move into the folder although reading it fails: its path is the current
        // one, the list is empty and the reason is in the error text.
        if (d.getFolder() != locked) return false;
        EXPECT_TRUE(d.getEntries().empty());
        EXPECT_NE(d.getErrorText().find("Permission denied"), std::string::npos) << d.getErrorText();
        // Return with nothing to open keeps the dialog.
        key(other(), XK_Return);
        return true;
      },
      [&](UFileDialogWindow& d) {
        // The script runs a step only while a dialog exists, so getting here shows that Return did
        // not close it.
        x11_script::clickAt(other(), centreOf(d.getUpButton()));
        return true;
      },
      [&](UFileDialogWindow& d) {
        if (d.getFolder() != root) return false;
        // The error belongs to the folder shown, so going up to a readable one must clear it.
        EXPECT_TRUE(d.getErrorText().empty());
        key(other(), XK_Escape);
        return true;
      },
  });
  // Comes before the chmod below: the locked folder was made as root, and another file identity
  // may not change its mode.
  if (asRoot) setfsuid(0);
  EXPECT_FALSE(result.accepted);
  // Gives the rights back, so that the tree can be walked and deleted again.
  chmod(locked.c_str(), 0755);
}

TEST_F(FileDialogX11, AHelperSetExplicitlyIsPreferredToTheOwnDialog) {
  // The stand-in answers at once; the own dialog would wait for a user.
  const std::string log = root + "/arguments";
  // These variables pass to the helper process through the environment: where to log its
  // arguments, its exit status and the answer it prints, a path ended by a newline.
  setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
  setenv("VARNIX_STANDIN_STATUS", "0", 1);
  setenv("VARNIX_STANDIN_ANSWER", (root + "/a.wav\n").c_str(), 1);
  // The helper can be named by a setting or by an environment variable, and each way must be
  // enough without the other.
  for (const bool byEnvironment : {false, true}) {
    SCOPED_TRACE(byEnvironment ? "environment" : "setting");
    const std::string helper = std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin";
    if (byEnvironment)
      setenv("VARNIX_FILE_DIALOG_HELPER", helper.c_str(), 1);
    else
      ui::setDialogHelper(helper, ui::DialogHelperKind::Zenity);
    EXPECT_TRUE(ui::dialogHelperPreferred());
    // No steps play here, so only the helper can give an answer.
    const ui::FileDialogResult result = ui::runFileDialog(request(ui::FileDialogMode::Open));
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.paths, (std::vector<std::string>{root + "/a.wav"}));
    EXPECT_EQ(x11_script::standInArguments(log).front(), "--file-selection");
    // Both ways are undone after each pass; a setting left over from the first would let the
    // second succeed without its variable.
    ui::clearDialogHelper();
    unsetenv("VARNIX_FILE_DIALOG_HELPER");
  }
  // With the setting and the variable both gone, the preference must be gone as well.
  EXPECT_FALSE(ui::dialogHelperPreferred());
  unsetenv("VARNIX_STANDIN_LOG");
  unsetenv("VARNIX_STANDIN_STATUS");
  unsetenv("VARNIX_STANDIN_ANSWER");
}

}  // namespace
