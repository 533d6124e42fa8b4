// The editor as a host drives it: the dispatcher's editor opcodes reach the framework editor,
// keys arrive in the framework's form, and size changes go to the host or to the child frame.
#include "editor/VSTPluginEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/desk/plugin/UPluginEditor.h"
#include "framework/ui/windows/UChildWindow.h"
#include "plugin/AudioEffectX.h"
#include "plugin/InstrumentEditorInterface.h"
#include "tests/plugin/FakeHost.h"

namespace {

// Drives a VSTPluginEditor subclass through the VST 2 dispatcher and checks what arrives on the
// framework side. QuietInstrument is a bare plug-in that can own an editor, RecordingPluginEditor
// keeps what it was asked, and the fixture ties the two to a FakeHost. A test sends an opcode with
// host.dispatch, the plug-in hands it to its editor, and the test reads the recorded fields.
// Resizing runs the other way, from the editor to the host or to the child frame. The slot tests
// at the end use no host: they read slot numbers out of member pointers.
class QuietInstrument : public AudioEffectX {
 public:
  explicit QuietInstrument(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 0) {}
  void processReplacing(float**, float**, int32_t) noexcept override {}
};

// Records what the framework side was asked.
class RecordingPluginEditor : public VSTPluginEditor {
 public:
  explicit RecordingPluginEditor(AudioEffectX* plugin) : VSTPluginEditor(plugin) {}
  using VSTPluginEditor::onKeyDown;
  using VSTPluginEditor::onKeyUp;
  using VSTPluginEditor::getRect;
  void* openedWith = nullptr;
  // What openEditor answers, so that a test can play a window that fails to open; the parent is
  // recorded either way.
  bool openAnswer = true;
  // The rectangle getRect gives out. A test changes it between dispatches, which shows whether the
  // editor asks again or keeps an old size.
  URectCoords size{};
  int closes = 0;
  int idles = 0;
  std::vector<UKeyCode> downs;
  std::vector<UKeyCode> ups;
  float wheelDistance = 0.0f;

  URectCoords& getRect(URectCoords& rect) override { return rect = size; }
  bool openEditor(void* parent) override {
    openedWith = parent;
    return openAnswer;
  }
  void closeEditor() override { ++closes; }
  void idle() override { ++idles; }
  // Answers true where onKeyUp answers false, so the 1 and the 0 a test gets from the dispatcher
  // show that these answers travel back to the host.
  bool onKeyDown(const UKeyCode& key) override {
    downs.push_back(key);
    return true;
  }
  bool onKeyUp(const UKeyCode& key) override {
    ups.push_back(key);
    return false;
  }
  // A child window as the instrument's editor makes when it opens.
  void giveWindow(UChildWindow* window) { setWindow(window, this); }
};

// Neither pointer is deleted here: setEditor gives the editor to the plug-in, and effClose in
// TearDown is what ends the plug-in. A test must therefore not close the effect itself.
class VSTPluginEditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin = new QuietInstrument(&FakeHost::audioMaster);
    editor = new RecordingPluginEditor(plugin);
    hostEditor = editor;
    plugin->setEditor(hostEditor);
    effect = plugin->getAeffect();
  }
  void TearDown() override { host.dispatch(effect, effClose); }

  FakeHost host;
  QuietInstrument* plugin = nullptr;
  RecordingPluginEditor* editor = nullptr;  // owned by the plug-in
  // The same object as editor, seen through its base type; tests make their calls through this one
  // and read the records through the other.
  VSTPluginEditor* hostEditor = nullptr;
  AEffect* effect = nullptr;
};

TEST_F(VSTPluginEditorFixture, RectangleIsTheViewsCutToSixteenBitsBeforeAndAfterOpen) {
  EXPECT_EQ(hostEditor->getEffect(), plugin);
  // ERect has 16-bit fields and the view's coordinates are wider, so the upper bits drop out:
  // 0x12345 arrives as 0x2345, while -3 fits and keeps its sign.
  editor->size = URectCoords{-3, 20, 0x12345, 700};
  ERect* rect = nullptr;
  ASSERT_EQ(host.dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 20);
  EXPECT_EQ(rect->left, -3);
  EXPECT_EQ(rect->bottom, 700);
  EXPECT_EQ(rect->right, 0x2345);

  int parent = 0;
  EXPECT_EQ(host.dispatch(effect, effEditOpen, 0, 0, &parent), 1);
  editor->size = URectCoords{0, 0, 640, 480};
  ERect* again = nullptr;
  ASSERT_EQ(host.dispatch(effect, effEditGetRect, 0, 0, &again), 1);
  // The editor refills the ERect it answered before, so a pointer the host kept from the first
  // call now shows the new size.
  EXPECT_EQ(again, rect);
  EXPECT_EQ(again->right, 640);
  EXPECT_EQ(again->bottom, 480);
}

TEST_F(VSTPluginEditorFixture, OpenIdleAndCloseReachTheFrameworkEditor) {
  int parent = 0;
  // The refused open comes first and on the same editor, so the second open also shows that a
  // refusal does not block a later attempt.
  editor->openAnswer = false;
  EXPECT_EQ(host.dispatch(effect, effEditOpen, 0, 0, &parent), 0);  // the framework's answer
  EXPECT_EQ(editor->openedWith, &parent);
  // A window that did not open leaves the editor closed for the host too.
  EXPECT_FALSE(hostEditor->isOpen());
  editor->openAnswer = true;
  EXPECT_EQ(host.dispatch(effect, effEditOpen, 0, 0, &parent), 1);
  EXPECT_TRUE(hostEditor->isOpen());
  host.dispatch(effect, effEditIdle);
  host.dispatch(effect, effEditIdle);
  EXPECT_EQ(editor->idles, 2);
  host.dispatch(effect, effEditClose);
  EXPECT_FALSE(hostEditor->isOpen());
  EXPECT_EQ(editor->closes, 1);
}

TEST(VSTPluginEditor, WithoutAnEditorOfItsOwnTheFrameworkBaseAnswers) {
  FakeHost host;
  auto* plugin = new QuietInstrument(&FakeHost::audioMaster);
  // A plain VSTPluginEditor, with nothing overridden: it must answer an empty rectangle, refuse to
  // open, and still take the idle and close that a host may send after the refusal.
  plugin->setEditor(new VSTPluginEditor(plugin));
  AEffect* effect = plugin->getAeffect();
  ERect* rect = nullptr;
  ASSERT_EQ(host.dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 0);
  EXPECT_EQ(rect->bottom - rect->top, 0);
  int parent = 0;
  EXPECT_EQ(host.dispatch(effect, effEditOpen, 0, 0, &parent), 0);
  host.dispatch(effect, effEditIdle);
  host.dispatch(effect, effEditClose);
  host.dispatch(effect, effClose);
}

TEST_F(VSTPluginEditorFixture, KeysArriveWithCommandAndControlExchanged) {
  struct Case {
    uint8_t vstModifier;
    uint8_t frameworkModifier;
  };
  // Bits 1 and 2 pass through and bits 4 and 8 change places: 5 (1 + 4) becomes 9 (1 + 8), and 10
  // (2 + 8) becomes 6 (2 + 4). 12 and 15 hold both exchanged bits and so stay as they are.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 8}, {8, 4}, {12, 12}, {5, 9}, {10, 6}, {15, 15}};
  for (const Case& c : cases) {
    editor->downs.clear();
    editor->ups.clear();
    // The dispatcher carries the character in index, the virtual key in value and the
    // modifiers in opt.
    EXPECT_EQ(host.dispatch(effect, effEditKeyDown, 0x1C3, 0x0B, nullptr, c.vstModifier), 1);
    EXPECT_EQ(host.dispatch(effect, effEditKeyUp, 'q', 0, nullptr, c.vstModifier), 0);
    ASSERT_EQ(editor->downs.size(), 1u);
    ASSERT_EQ(editor->ups.size(), 1u);
    // The character is cut to its low byte: 0x1C3 arrives as 0xC3.
    EXPECT_EQ(editor->downs[0].character, 0xC3);
    EXPECT_EQ(editor->downs[0].virtualKey, 0x0B);
    EXPECT_EQ(editor->downs[0].modifiers, c.frameworkModifier) << int(c.vstModifier);
    EXPECT_EQ(editor->ups[0].character, 'q');
    EXPECT_EQ(editor->ups[0].modifiers, c.frameworkModifier) << int(c.vstModifier);
  }
}

TEST_F(VSTPluginEditorFixture, KnobModeIsSharedByEveryEditor) {
  EXPECT_EQ(host.dispatch(effect, effSetEditKnobMode, 0, 2), 1);
  EXPECT_EQ(VSTPluginEditor::getKnobMode(), 2);
  // This editor lives on the stack and is not given to setEditor, so the plug-in does not own it.
  // The mode it sets replaces the one set through the dispatcher, with the upper bits dropped:
  // 0x10001 is read back as 1.
  VSTPluginEditor other(plugin);
  EXPECT_TRUE(other.setKnobMode(0x10001));
  EXPECT_EQ(VSTPluginEditor::getKnobMode(), 1);
}

TEST_F(VSTPluginEditorFixture, ResizeGoesToTheHostOrElseToAChildFrame) {
  struct Case {
    const char* what;
    bool hostCanSize;
    bool hostAccepts;
    bool nativeWindow;
    bool hostSized;
    bool nativeSized;
    bool frameSized;
  };
  // When the host takes the new size, only the frame's native window follows, if there is one; in
  // the other rows the frame itself is sized. The two kinds of frame sizing do not occur together.
  const Case cases[] = {
      {"host sizes, native window follows", true, true, true, true, true, false},
      {"host sizes, no native window yet", true, true, false, true, false, false},
      {"host cannot size: child frame", false, true, true, false, false, true},
      {"host refuses: child frame", true, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    host.windowWidth = host.windowHeight = 0;
    host.acceptSizeWindow = c.hostAccepts;
    if (c.hostCanSize)
      host.canDos.insert("sizeWindow");
    else
      host.canDos.erase("sizeWindow");
    auto* frame = new UChildWindow;
    int native = 0;
    if (c.nativeWindow) frame->setNativeWindow(&native);
    // A reference of the test's own keeps the frame readable after the resize, whatever the editor
    // does with its own; the release at the end of the pass gives it back.
    frame->addRef();
    editor->giveWindow(frame);
    const int32_t sizeCalls = host.countOf(audioMasterSizeWindow);

    // Position does not count, only the extent: 410 - 10 is 400 wide and 320 - 20 is 300 high.
    hostEditor->resizeEditor(URectCoords{10, 20, 410, 320});

    // A host that refuses is still asked once; a host that does not claim sizeWindow is not asked
    // at all. The counter runs on through the cases, hence the difference.
    EXPECT_EQ(host.countOf(audioMasterSizeWindow) - sizeCalls, c.hostCanSize ? 1 : 0) << c.what;
    EXPECT_EQ(host.windowWidth, c.hostSized ? 400 : 0) << c.what;
    EXPECT_EQ(host.windowHeight, c.hostSized ? 300 : 0) << c.what;
    EXPECT_EQ(frame->getNativeWidth(), c.nativeSized ? 400 : 0) << c.what;
    EXPECT_EQ(frame->getNativeHeight(), c.nativeSized ? 300 : 0) << c.what;
    EXPECT_EQ(frame->getWidth(), c.frameSized ? 400 : 0) << c.what;
    EXPECT_EQ(frame->getHeight(), c.frameSized ? 300 : 0) << c.what;
    frame->release();
  }
  // The last case left a frame in the editor and a host that refuses, so both are changed before
  // the call without a frame.
  editor->giveWindow(nullptr);
  host.canDos.insert("sizeWindow");
  host.acceptSizeWindow = true;
  hostEditor->resizeEditor(URectCoords{0, 0, 100, 50});  // no frame: only the host is asked
  EXPECT_EQ(host.windowWidth, 100);
  EXPECT_EQ(host.windowHeight, 50);
}

// A virtual operation's slot (Itanium ABI: a pointer to a virtual member holds 1 + the slot's
// byte offset; the destructor takes slots 0 and 1).
template <class Member>
ptrdiff_t slotOf(Member member) {
  // Such a pointer is two words, and only the first is used here; the second adjusts the object's
  // address. With 8-byte pointers a first word of 17 gives (17 - 1) / 8, which is slot 2.
  ptrdiff_t words[2];
  static_assert(sizeof(member) == sizeof(words));
  std::memcpy(words, &member, sizeof(words));
  return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

// Compiled callers reach these operations by slot number, so a virtual put in between or moved
// would send them to the wrong operation.
TEST(AEffEditor, SlotsKeepThePublishedOrder) {
  EXPECT_EQ(slotOf(&AEffEditor::getEffect), 2);
  EXPECT_EQ(slotOf(&AEffEditor::getRect), 3);
  EXPECT_EQ(slotOf(&AEffEditor::open), 4);
  EXPECT_EQ(slotOf(&AEffEditor::close), 5);
  EXPECT_EQ(slotOf(&AEffEditor::isOpen), 6);
  EXPECT_EQ(slotOf(&AEffEditor::idle), 7);
  EXPECT_EQ(slotOf(&AEffEditor::onKeyDown), 8);
  EXPECT_EQ(slotOf(&AEffEditor::onKeyUp), 9);
  EXPECT_EQ(slotOf(&AEffEditor::setKnobMode), 10);
  EXPECT_EQ(slotOf(&AEffEditor::onWheel), 11);
}

// The instrument's face of the editor: every operation in the order the header declares it, one
// slot each after the destructor, so no operation was dropped or reordered by an override.
TEST(InstrumentEditorInterface, SlotsKeepTheDeclaredOrder) {
  using I = InstrumentEditorInterface;
  // The place in this list is the expected order, and the loop checks just what is listed; a new
  // operation in the header needs its entry here at the same place.
  const ptrdiff_t slots[] = {
      slotOf(&I::keyStateChanged),
      slotOf(&I::setTrackballX),
      slotOf(&I::setTrackballY),
      slotOf(&I::notePlayed),
      slotOf(&I::pedalChanged),
      slotOf(&I::playNote),
      slotOf(&I::clearKeys),
      slotOf(&I::progressTick),
      slotOf(&I::reservedNotice),
      slotOf(&I::getPage),
      slotOf(&I::setPage),
      slotOf(&I::optionsChanged),
      slotOf(&I::getSelectedKey),
      slotOf(&I::showAbout),
      slotOf(&I::openManual),
      slotOf(&I::searchAfterLoad),
      slotOf(&I::askOutputConfiguration),
      slotOf(&I::reservedQuery22),
      slotOf(&I::reservedQuery23),
      slotOf(&I::pluginOpened),
      slotOf(&I::parameterChanged),
      slotOf(&I::programEffectChanged),
      slotOf(&I::quickControlTargetChanged),
      slotOf(&I::partParameterChanged),
      slotOf(&I::instrumentChanged),
      slotOf(&I::setBusy),
      slotOf(&I::isBusy),
      slotOf(&I::navigationChanged),
      slotOf(&I::setMode),
      slotOf(&I::getMode),
      slotOf(&I::chunkValue),
      slotOf(&I::setChunkValue),
      slotOf(&I::setChunkOptions),
      slotOf(&I::setPreload),
      slotOf(&I::fileLoaded),
      slotOf(&I::refresh),
  };
  // The destructor takes two slots, so the n-th operation (from 0) sits in slot n + 2.
  for (size_t n = 0; n < std::size(slots); ++n) EXPECT_EQ(slots[n], static_cast<ptrdiff_t>(n) + 2) << "operation " << n;
}


}  // namespace
