// The prompts: the message box (script, handler, the layer's own window), the file dialogs by
// script and through a stand-in helper program, the no-dialog alert, and the colour dialog.
#include <unistd.h>

#include <cstdlib>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// Prompts are answered in four ways here: by a queued script, by an installed handler, by input to
// the layer's own window, and by a helper process. Since a prompt call returns its answer
// directly, everything that will answer it has to be set up before the call. The tests then
// compare the result with what was recorded in prompts(), fileDialogs() or a listener.
// HelperDialogs adds the environment that the helper process reads.
class Dialogs : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    owner = topLevel(Rect{100, 100, 700, 500});
  }
  Hwnd owner;
};

TEST_F(Dialogs, AMessageBoxTakesTheScriptedAnswerOrTheInstalledHandler) {
  // The second argument is a piece of the message text used in the next line.
  headless::answerMessageBox(IDNO, "discard");
  EXPECT_EQ(messageBox(owner, "Save changes or discard them?", "Program", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(headless::prompts().size(), 1u);
  EXPECT_EQ(headless::prompts()[0].caption, "Program");
  EXPECT_EQ(headless::prompts()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
  std::string seen;
  setMessageBoxHandler([&](Hwnd, std::string_view text, std::string_view, uint32_t) {
    seen = std::string(text);
    return IDCANCEL;
  });
  EXPECT_EQ(messageBox(owner, "Through the handler", "", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(seen, "Through the handler");
  // Still one: a box that the handler took is not added to the script's record.
  EXPECT_EQ(headless::prompts().size(), 1u);
}

// Clicks a button of the open message box, found by its id, from a timer of the test.
int32_t gPressId = 0;
bool gOwnerWasDisabled = false;
Hwnd gOwner;
// Runs inside the message box's own loop, because the test itself is blocked in
// runMessageBoxWindow at that time. It walks the children of the box to the one with the wanted id
// and clicks the middle of it; the box's loop then meets that click as ordinary input.
intptr_t presserProc(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == WM_TIMER) {
    // A timer repeats until it is killed, and one click per case is enough.
    killTimer(h, w);
    const Hwnd box = findWindow("#MessageBox");
    // Kept in a global because the owner is enabled again by the time the test can look.
    gOwnerWasDisabled = !isWindowEnabled(gOwner);
    for (Hwnd c = getWindow(box, GW_CHILD); c; c = getWindow(c, GW_HWNDNEXT)) {
      if (getWindowLong(c, GWL_ID) != gPressId) continue;
      Rect r;
      getWindowRect(c, r);
      headless::click(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    return 0;
  }
  return defWindowProc(h, msg, w, l);
}

TEST_F(Dialogs, TheLayersOwnMessageBoxAnswersItsButtonsAndKeys) {
  WindowClass windowClass;
  windowClass.name = "Presser";
  windowClass.proc = &presserProc;
  ASSERT_TRUE(registerClass(windowClass));
  const Hwnd presser = createWindowEx(0, "Presser", "", WS_POPUP, 0, 0, 1, 1, Hwnd());
  gOwner = owner;
  struct Case {
    uint32_t type;
    int32_t press;  // a button to click, else a key
    uint32_t key;
    int32_t expect;
  };
  // Return takes the first button, here Yes. Escape gives Cancel where there is one, and OK when
  // that is the sole button. A letter picks the button it stands for, N for No.
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONWARNING, IDNO, 0, IDNO},
      {MB_OKCANCEL, IDCANCEL, 0, IDCANCEL},
      {MB_YESNO | MB_ICONERROR, 0, VK_RETURN, IDYES},
      {MB_YESNOCANCEL, 0, VK_ESCAPE, IDCANCEL},
      {MB_OK | MB_ICONINFORMATION, 0, VK_ESCAPE, IDOK},
      {MB_YESNOCANCEL, 0, 'N', IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    gPressId = c.press;
    gOwnerWasDisabled = false;
    // Both the timer and the key have to be in place before the next call, which doesn't return
    // until the box is answered.
    if (c.press) setTimer(presser, 1, 20);
    else headless::key(c.key);
    EXPECT_EQ(runMessageBoxWindow(owner, "Line one\nLine two", "Question", c.type), c.expect);
    // The flag is set by the timer, so it says nothing in the cases answered by a key.
    if (c.press) {
      EXPECT_TRUE(gOwnerWasDisabled);
    }
    EXPECT_TRUE(isWindowEnabled(owner));
    EXPECT_FALSE(findWindow("#MessageBox"));
  }
  // Moving along the buttons: Right twice and back once, then Return, takes the second.
  headless::key(VK_RIGHT);
  headless::key(VK_RIGHT);
  headless::key(VK_LEFT);
  headless::key(VK_RETURN);
  EXPECT_EQ(runMessageBoxWindow(owner, "Which?", "", MB_YESNOCANCEL), IDNO);
  // With two buttons, three Tabs go from OK to Cancel, round to OK and to Cancel again, and Space
  // presses the button reached.
  headless::key(VK_TAB);
  headless::key(VK_TAB);
  headless::key(VK_TAB);
  headless::key(VK_SPACE);
  EXPECT_EQ(runMessageBoxWindow(owner, "Round", "", MB_OKCANCEL), IDCANCEL);
}

// Writes each call as a line of text, so one vector comparison checks the content and the order of
// the calls.
struct Heard2 : FileDialogListener {
  std::vector<std::string> events;
  void folderChanged(const std::string& f) override { events.push_back("folder " + f); }
  void selectionChanged(const std::vector<std::string>& p) override {
    std::string all = "selection";
    for (const std::string& s : p) all += " " + s;
    events.push_back(all);
  }
  void typeChanged(int32_t i) override { events.push_back("type " + std::to_string(i)); }
};

TEST_F(Dialogs, ScriptedFileDialogsAnswerAndTellTheListener) {
  struct Case {
    FileDialogMode mode;
    headless::FileDialogAnswer answer;
    bool accepted;
    std::vector<std::string> paths;
    std::vector<std::string> events;
  };
  // The answer holds acceptance, paths, a type index with -1 for no change, and the folders
  // visited on the way. In the first case /data is told twice, once as a visited folder and once
  // as the folder of the chosen file. Folder mode reports the chosen folder itself and not its
  // parent. A cancelled dialog still tells the folders visited, but no selection.
  const std::vector<Case> cases = {
      {FileDialogMode::Open, {true, {"/data/kick.wav"}, -1, {"/data"}}, true, {"/data/kick.wav"},
       {"folder /data", "folder /data", "selection /data/kick.wav"}},
      {FileDialogMode::OpenMultiple, {true, {"/s/a.wav", "/s/b.aif"}, 1, {}}, true, {"/s/a.wav", "/s/b.aif"},
       {"folder /s", "selection /s/a.wav /s/b.aif", "type 1"}},
      {FileDialogMode::Save, {true, {"/out/song.vxp"}, -1, {}}, true, {"/out/song.vxp"}, {"folder /out", "selection /out/song.vxp"}},
      {FileDialogMode::Folder, {true, {"/lib/Samples"}, -1, {}}, true, {"/lib/Samples"}, {"folder /lib/Samples", "selection /lib/Samples"}},
      {FileDialogMode::Open, {false, {}, -1, {"/tmp"}}, false, {}, {"folder /tmp"}},
  };
  for (const Case& c : cases) {
    headless::answerFileDialog(c.answer);
    FileDialogRequest request;
    request.mode = c.mode;
    request.title = "Choose";
    Heard2 listener;
    const FileDialogResult got = runFileDialog(request, &listener);
    EXPECT_EQ(got.accepted, c.accepted);
    EXPECT_EQ(got.paths, c.paths);
    EXPECT_EQ(listener.events, c.events);
  }
  // The cancelled request is recorded like the others.
  EXPECT_EQ(headless::fileDialogs().size(), cases.size());
}

class HelperDialogs : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // The process id keeps test processes that run side by side from sharing a log.
    log = ::testing::TempDir() + "helper-args-" + std::to_string(getpid());
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    setenv("VARNIX_STANDIN_STATUS", "0", 1);
    setDialogHelper(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin", DialogHelperKind::Zenity);
  }
  void TearDown() override {
    // The answer is optional, so it must not reach the next test. The log path and the status are
    // set afresh by each SetUp.
    unsetenv("VARNIX_STANDIN_ANSWER");
    unlink(log.c_str());
    Dialogs::TearDown();
  }
  // Reads the file anew on each call, so it shows the arguments of the latest run.
  std::vector<std::string> arguments() { return testing_support::readArguments(log); }
  std::string log;
};

// Compares whole arguments, so a value that was split or quoted on the way doesn't count.
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(HelperDialogs, TheHelperGetsTheRequestAsAnArgumentVector) {
  FileDialogRequest request;
  request.mode = FileDialogMode::OpenMultiple;
  // A shell would rewrite these quotes, the semicolon and the $( ). The title arriving unchanged
  // shows that the arguments reach the program as they are.
  request.title = "Load \"Sample\"; $(rm -rf ~)";
  request.folder = "/tmp/my folder";
  request.name = "it's.wav";
  request.filters = {{"Audio files", "*.wav;*.aif"}, {"All", "*"}};
  // A newline ends each path, so spaces, quotes and backticks have to survive as parts of the
  // names.
  setenv("VARNIX_STANDIN_ANSWER", "/tmp/my folder/it's \"one\".wav\n/tmp/my folder/two`x`.aif\n", 1);
  Heard2 listener;
  const FileDialogResult got = runFileDialog(request, &listener);
  ASSERT_TRUE(got.accepted);
  EXPECT_EQ(got.paths, (std::vector<std::string>{"/tmp/my folder/it's \"one\".wav", "/tmp/my folder/two`x`.aif"}));
  const std::vector<std::string> args = arguments();
  EXPECT_EQ(args, dialogHelperArguments(DialogHelperKind::Zenity, request));
  EXPECT_TRUE(has(args, "--file-selection"));
  EXPECT_TRUE(has(args, "--title=Load \"Sample\"; $(rm -rf ~)"));
  EXPECT_TRUE(has(args, "--multiple"));
  // Folder and proposed name are joined with a slash into one start path.
  EXPECT_TRUE(has(args, "--filename=/tmp/my folder/it's.wav"));
  // The semicolons between patterns become spaces, the form that this helper expects.
  EXPECT_TRUE(has(args, "--file-filter=Audio files | *.wav *.aif"));
  EXPECT_TRUE(has(args, "--file-filter=All | *"));
  EXPECT_FALSE(has(args, "--save"));
  EXPECT_EQ(listener.events.front(), "folder /tmp/my folder");

  // Saving with the overwrite prompt; a folder; the other helper's words.
  request.mode = FileDialogMode::Save;
  request.overwritePrompt = true;
  setenv("VARNIX_STANDIN_ANSWER", "/tmp/out.vxp\n", 1);
  EXPECT_EQ(runFileDialog(request).paths, std::vector<std::string>{"/tmp/out.vxp"});
  EXPECT_TRUE(has(arguments(), "--save"));
  EXPECT_TRUE(has(arguments(), "--confirm-overwrite"));
  EXPECT_FALSE(has(arguments(), "--multiple"));
  request.mode = FileDialogMode::Folder;
  runFileDialog(request);
  EXPECT_TRUE(has(arguments(), "--directory"));

  setDialogHelper(std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin", DialogHelperKind::Kdialog);
  request.mode = FileDialogMode::OpenMultiple;
  runFileDialog(request);
  // Here the title is an argument of its own, and all filters share one argument: patterns first,
  // then the label, with a newline between filters.
  EXPECT_EQ(arguments(), (std::vector<std::string>{"--title", request.title, "--multiple", "--separate-output", "--getopenfilename",
                                                   "/tmp/my folder/it's.wav", "*.wav *.aif|Audio files\n*|All"}));
  request.mode = FileDialogMode::Save;
  runFileDialog(request);
  EXPECT_TRUE(has(arguments(), "--getsavefilename"));
}

TEST_F(HelperDialogs, ACancelledHelperAndAMissingOneCancel) {
  FileDialogRequest request;
  request.title = "Open";
  // A status other than zero counts as a cancel.
  setenv("VARNIX_STANDIN_STATUS", "1", 1);
  EXPECT_FALSE(runFileDialog(request).accepted);
  // A missing helper: cancel, and the alert once for the process.
  setDialogHelper("/nonexistent/folder/zenity", DialogHelperKind::Zenity);
  headless::answerMessageBox(IDOK, "No file dialog");
  EXPECT_FALSE(runFileDialog(request).accepted);
  EXPECT_FALSE(runFileDialog(request).accepted);
  // The second attempt cancels without another prompt.
  EXPECT_EQ(headless::prompts().size(), 1u);
}

TEST_F(Dialogs, TheColourDialogIsAProviderHook) {
  ColorDialogRequest request;
  request.owner = owner;
  request.initial = rgb(1, 2, 3);
  headless::answerColorDialog(true, rgb(200, 100, 50));
  ColorDialogResult got = chooseColor(request);
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.color, rgb(200, 100, 50));
  headless::answerColorDialog(false);
  got = chooseColor(request);
  EXPECT_FALSE(got.accepted);
  // After a cancel the result carries the initial colour, so a caller that uses it regardless
  // changes nothing.
  EXPECT_EQ(got.color, rgb(1, 2, 3));
  setColorDialogProvider([](const ColorDialogRequest& r) { return ColorDialogResult{true, r.initial ^ 0xFFFFFF, r.custom}; });
  // The provider flips each colour byte: 1, 2 and 3 become 254, 253 and 252.
  EXPECT_EQ(chooseColor(request).color, rgb(254, 253, 252));
}

}  // namespace
}  // namespace ui_test
