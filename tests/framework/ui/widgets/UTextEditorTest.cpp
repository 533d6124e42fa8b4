// Text editor: the buffer's attribute and archive forms, the view on the rich and on the plain
// control (line ends, empty text, search with its wrap and alert, selection of a line), the
// command keys through a fake command registry, the edit messages, menu tags, a view on a plain
// string value and the commits on focus loss and detach.
#include "framework/ui/widgets/UTextEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

constexpr URectCoords kEditorFrame{10, 10, 210, 110};

// The length comes from getSize(), so a closing zero counts as a byte of the result. Comparing
// with std::string("ab\0", 3) therefore checks the terminator too, which a C-string comparison
// would pass over.
std::string bytesOf(const CmBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.getData()), static_cast<size_t>(buffer.getSize()));
}

// Binds keys to commands by "category|name" and records what it is asked to dispatch.
class FakeCommandKeys final : public ITextEditorCommandKeys {
 public:
  // Keys are appended, so a command can hold several, and the same key may stand under several
  // commands. The registry test relies on the latter by binding Ctrl+C to both Copy and Grab.
  void bind(const char* category, const char* name, const char* key) {
    UKeyCode code;
    code.fromString(key);
    bindings[std::string(category) + "|" + name].push_back(code);
  }
  // The question is recorded before the lookup, so commands without a binding show up in `asked`
  // as well. Keys are added to the end of `out`, and whatever it already holds stays.
  void collectKeys(const char* category, const char* name, std::vector<UKeyCode>& out) override {
    asked.push_back(std::string(category) + "|" + name);
    const auto found = bindings.find(std::string(category) + "|" + name);
    if (found != bindings.end()) out.insert(out.end(), found->second.begin(), found->second.end());
  }
  // The key itself is not looked at. The test decides through `handles` whether the registry
  // claims it, and `dispatched` counts the calls either way.
  bool dispatchKey(const UKeyCode&) override {
    ++dispatched;
    return handles;
  }
  std::map<std::string, std::vector<UKeyCode>> bindings;
  std::vector<std::string> asked;
  int32_t dispatched = 0;
  bool handles = false;
};

UKeyCode keyOf(const char* text) {
  UKeyCode code;
  code.fromString(text);
  return code;
}

// Each test runs twice, once per kind of control. The parameter is true for the rich control and
// false for the plain one, and the expectations that differ between them ask GetParam().
class TextEditorTest : public SwitchFixture, public ::testing::WithParamInterface<bool> {
 protected:
  ScriptedAlerts alerts;
  // The kind of control is chosen before a test body places its first editor, because the control
  // is made according to this setting.
  void SetUp() override {
    SwitchFixture::SetUp();
    ui::setRichEditAvailable(GetParam());
    alerts.shown.clear();
  }
  // The command registry, the pass-through list and the rich edit setting are static state that
  // would carry over into later tests. The registry pointer matters most: the fake lives on a
  // test's stack and is already destroyed when this runs.
  void TearDown() override {
    UTextEditorView::installCommandKeys(nullptr);
    UTextEditorView::clearPassThroughCommands();
    ui::setRichEditAvailable(true);
    SwitchFixture::TearDown();
  }
  // The buffer is born with one reference, which is given up once the view holds its own, so the
  // view alone keeps the buffer alive. The returned pointer is borrowed while the view sits in the
  // window. A test that takes it out with removeSubview must release it itself.
  UTextEditorView* placedEditor(const char* text, int32_t style = 0) {
    auto* buffer = new UTextEditorBuffer;
    buffer->setText(text);
    auto* view = new UTextEditorView(kEditorFrame, buffer, style);
    buffer->release();
    window->add(view);
    return view;
  }
  // Asks the control directly, past the view's own conversion, so line breaks show as the control
  // reports them.
  static std::string controlText(const UTextEditorView& view) { return ui::getWindowText(view.getControl()); }
};

INSTANTIATE_TEST_SUITE_P(Controls, TextEditorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "RichEdit" : "PlainEdit"; });

TEST(TextEditorBufferTest, AttributesHoldTheTerminatedDataAndTheCursor) {
  UTextEditorBuffer buffer;
  buffer.setText("ab");
  buffer.setCursor(1);
  FAttributes stored;
  ASSERT_TRUE(buffer.storeAttributes(stored));
  // Two characters and the closing zero make three bytes.
  ASSERT_EQ(stored.getBinarySize("Data"), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(stored.getBinaryData("Data")), 3), std::string("ab\0", 3));
  EXPECT_EQ(stored.getInt64("Cursor"), 1);

  UTextEditorBuffer back;
  ASSERT_TRUE(back.loadAttributes(stored));
  EXPECT_EQ(bytesOf(back), std::string("ab\0", 3));
  EXPECT_EQ(back.getCursor(), 1);

  // A stored text without its zero byte is closed on load; a missing cursor stays.
  FAttributes open;
  open.setBinary("Data", "xyz", 3, true);
  UTextEditorBuffer closed;
  // The cursor is deliberately past the three characters of "xyz". The load neither resets it nor
  // pulls it back into the text, so 5 is still there afterwards.
  closed.setCursor(5);
  ASSERT_TRUE(closed.loadAttributes(open));
  EXPECT_EQ(bytesOf(closed), std::string("xyz\0", 4));
  EXPECT_STREQ(closed.toText().text(), "xyz");
  EXPECT_EQ(closed.getCursor(), 5);
}

TEST(TextEditorBufferTest, ArchiveFormEndsWithTheCursorAndTwoIgnoredWords) {
  UTextEditorBuffer buffer;
  buffer.setText("ab");
  buffer.setCursor(2);
  FMemoryStream stream;
  {
    // The writer lives in its own block, so it is gone before the stream is measured and read
    // back.
    FClassArchive writer(&stream, true);
    ASSERT_TRUE(buffer.storeToArchive(writer));
  }
  const int64_t total = stream.getSize();
  // The size follows the buffer's capacity, not the bytes in use. The last 12 bytes are three
  // 32-bit words: the cursor and the two zeros checked below.
  ASSERT_EQ(total, 8 + buffer.getCapacity() + 12);
  stream.seek(total - 12, 0);
  // The words start at -1 so that the zeros expected from the stream cannot be left-over initial
  // values.
  int32_t words[3] = {-1, -1, -1};
  for (int32_t& w : words) ASSERT_TRUE(stream.readInt32(w));
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 0);

  // The two trailing words are read and ignored, whatever they hold.
  stream.seek(total - 8, 0);
  stream.writeInt32(77);
  stream.writeInt32(-3);
  stream.seek(0, 0);
  UTextEditorBuffer back;
  FClassArchive reader(&stream, false);
  EXPECT_TRUE(back.loadFromArchive(reader));
  EXPECT_EQ(bytesOf(back), std::string("ab\0", 3));
  EXPECT_EQ(back.getCursor(), 2);
  // The reader must stop exactly at the end. If it left the two ignored words unread, whatever
  // followed the buffer in a larger archive would be read from the wrong place.
  EXPECT_EQ(stream.tell(), total);
}

// The object-archive fuzz target starts from this seed: its first byte picks the plain object
// archive, little-endian, shared; the rest is a buffer holding "ab" with its caret at 1.
TEST(TextEditorBufferTest, ObjectArchiveCreatesBuffersByClassName) {
  const std::string seedPath = std::string(VARNIX_TEST_DATA) + "/../fuzz/seeds/ObjectArchiveFuzz/texteditorbuffer.bin";
  UTextEditorBuffer buffer;
  buffer.setText("ab");
  buffer.setCursor(1);
  FMemoryStream written;
  {
    FObjectArchive writer(&written, true);
    ASSERT_TRUE(writer.writeObject(&buffer));
  }
  // The leading zero byte belongs to the seed file alone. `written` does not contain it, which is
  // why the reader further down can start at offset 0 of that stream.
  const std::string bytes = std::string(1, '\0') +
                            std::string(reinterpret_cast<const char*>(written.getBuffer()), static_cast<size_t>(written.getSize()));
  // With the variable set, the seed is rewritten from the current bytes first. The temporary
  // stream is destroyed at the end of this statement, which flushes and closes the file before it
  // is opened for reading.
  if (std::getenv("VARNIX_UPDATE_GOLDEN")) std::ofstream(seedPath, std::ios::binary) << bytes;
  std::ifstream seed(seedPath, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, bytes) << "the seed is the current form";

  written.seek(0, 0);
  FObjectArchive reader(&written, false);
  CmRef<CmObject> back(reader.readObject("UTextEditorBuffer"));
  ASSERT_TRUE(back) << reader.getError();
  // The kind is asserted before the static_cast below, which would not notice an object of another
  // class.
  ASSERT_TRUE(back->isKindOf("UTextEditorBuffer"));
  auto* read = static_cast<UTextEditorBuffer*>(back.get());
  EXPECT_EQ(bytesOf(*read), std::string("ab\0", 3));
  EXPECT_EQ(read->getCursor(), 1);
}

TEST_P(TextEditorTest, LineEndsReachTheControlAsItWantsThemAndComeBackAsLf) {
  UTextEditorView* view = placedEditor("a\nb");
  ASSERT_TRUE(view->getControl());
  EXPECT_EQ(view->isRichEdit(), GetParam());
  // Both controls answer their text with CR LF; the plain one also keeps it so.
  EXPECT_EQ(controlText(*view), "a\r\nb");
  CmBuffer back;
  // The second argument asks for line breaks folded to LF. "a", LF, "b" and the closing zero give
  // 4 bytes here, while the unfolded form below keeps the CR and has 5.
  view->getText(back, true);
  EXPECT_EQ(bytesOf(back), std::string("a\nb\0", 4));
  CmBuffer verbatim;
  view->getText(verbatim, false);
  EXPECT_EQ(bytesOf(verbatim), std::string("a\r\nb\0", 5));

  // A CR in the given text is dropped by the plain control's conversion.
  view->setText("x\r\ny");
  view->getText(back, true);
  EXPECT_EQ(bytesOf(back), std::string("x\ny\0", 4));

  view->setText("");
  CmBuffer empty;
  // The buffer is filled beforehand to show that getText replaces old content. An empty text
  // leaves size 0, not a lone zero byte.
  empty.appendString("old");
  view->getText(empty, true);
  EXPECT_EQ(empty.getSize(), 0);
}

TEST_P(TextEditorTest, SearchWrapsOnceAndAlertsOnlyWhenItStartedAtTheTop) {
  // The words lie at 0..3, 4..7 and 8..11, which are the offsets the table below expects.
  UTextEditorView* view = placedEditor("one two one");
  // The match offsets are compared just for cases with `found` set. For the others the result and
  // the number of alerts are what counts.
  struct Case {
    const char* what;
    int32_t selStart, selEnd;
    const char* text;
    int32_t flags;
    bool found;
    int32_t matchStart, matchEnd;
    int32_t alerts;
  };
  // With 4..11 selected, the search for "two" finds nothing behind the selection, starts again at
  // the top and hits 4..7. With the caret at 1, "one" can no longer match at 0, so the hit is
  // 8..11. When the pass from 5 and the pass from the top both fail, a single alert appears.
  const Case cases[] = {
      {"nothing from the top", 0, 0, "three", 0, false, 0, 0, 1},
      {"nothing from later: both passes fail, one alert", 5, 5, "three", 0, false, 5, 5, 1},
      {"forward from the selection", 0, 3, "one", 0, true, 8, 11, 0},
      {"before the selection on the second pass", 4, 11, "two", 0, true, 4, 7, 0},
      {"case ignored", 0, 0, "TWO", 0, true, 4, 7, 0},
      {"case matched", 0, 0, "TWO", UTextEditorView::kMatchCase, false, 0, 0, 1},
      {"whole word refuses a part", 0, 0, "tw", UTextEditorView::kWholeWord, false, 0, 0, 1},
      {"whole word takes a word", 1, 1, "one", UTextEditorView::kWholeWord, true, 8, 11, 0},
  };
  for (const Case& c : cases) {
    // The list is emptied per case, so the count below covers this one search.
    alerts.shown.clear();
    view->setSelection(c.selStart, c.selEnd);
    EXPECT_EQ(view->setFindText(c.text, c.flags), c.found) << c.what;
    int32_t start = -1, end = -1;
    ASSERT_TRUE(view->getSelection(start, end));
    if (c.found) {
      EXPECT_EQ(start, c.matchStart) << c.what;
      EXPECT_EQ(end, c.matchEnd) << c.what;
    }
    ASSERT_EQ(static_cast<int32_t>(alerts.shown.size()), c.alerts) << c.what;
    if (c.alerts) {
      EXPECT_EQ(alerts.shown.front(), "Text not found.") << c.what;
    }
  }
  EXPECT_FALSE(view->setFindText("", 0)) << "an empty text is never searched";
  EXPECT_TRUE(alerts.shown.empty() || alerts.shown.size() == 1u);
}

TEST_P(TextEditorTest, SelectLineEndsBeforeTheNextLineAndAtTheEndOnTheLast) {
  UTextEditorView* view = placedEditor("ab\ncd\nef");
  // Offsets count a break as one character in the rich control and CR LF as two in the plain one.
  const int32_t breakWidth = GetParam() ? 1 : 2;
  // In the rich control the lines start at 0, 3 and 6, in the plain one at 0, 4 and 8. The
  // selection of the middle line ends one before the next line, at 5 or 7. For the plain control,
  // 7 lies between the CR and the LF.
  const int32_t secondLine = 2 + breakWidth;
  const int32_t thirdLine = secondLine + 2 + breakWidth;
  view->setCaret(secondLine + 1);
  view->selectLine();
  int32_t start = -1, end = -1;
  view->getSelection(start, end);
  EXPECT_EQ(start, secondLine);
  EXPECT_EQ(end, thirdLine - 1);
  // No further line follows here, so the end is that of the text: 6 + 2 = 8 in the rich control
  // and 8 + 2 = 10 in the plain one.
  view->setCaret(thirdLine + 1);
  view->selectLine();
  view->getSelection(start, end);
  EXPECT_EQ(start, thirdLine);
  EXPECT_EQ(end, thirdLine + 2);
}

TEST_P(TextEditorTest, CommandKeysGoToTheRegistryFirstAndThenToTheControl) {
  UTextEditorView* view = placedEditor("hello world");
  FakeCommandKeys keys;
  // One key gets two roles. Under Edit|Copy it is a command the editor carries out itself, and
  // under Tools|Grab, named as pass-through below, it is offered to the registry first.
  keys.bind("Edit", "Copy", "Ctrl+C");
  keys.bind("Tools", "Grab", "Ctrl+C");
  UTextEditorView::addPassThroughCommand("Tools", "Grab");

  EXPECT_FALSE(view->keyDown(keyOf("Ctrl+C"))) << "without a registry no key is a command";
  UTextEditorView::installCommandKeys(&keys);
  view->setSelection(0, 5);
  // A known text on the clipboard makes a copy visible: it stays "before" if the registry took the
  // key and becomes "hello", the selection 0..5, if the editor did.
  ui::clipboard().putText(ui::Hwnd(), "before");

  keys.handles = true;
  EXPECT_TRUE(view->keyDown(keyOf("Ctrl+C")));
  EXPECT_EQ(keys.dispatched, 1);
  EXPECT_EQ(ui::clipboard().takeText(ui::Hwnd()).value_or(""), "before") << "the registry took it: no copy";
  // The three fixed pass-through commands are asked before the added one. Edit|Copy is missing
  // from the list because the registry took the key before the editor looked at its own commands.
  const std::vector<std::string> order = {"Edit|Find", "Edit|Find Next", "File|Save", "Tools|Grab"};
  EXPECT_EQ(keys.asked, order);

  // Now the registry declines. It is still asked first, so `dispatched` rises to 2, and then the
  // editor's own Copy runs.
  keys.handles = false;
  EXPECT_TRUE(view->keyDown(keyOf("Ctrl+C")));
  EXPECT_EQ(keys.dispatched, 2);
  EXPECT_EQ(ui::clipboard().takeText(ui::Hwnd()).value_or(""), "hello");

  EXPECT_FALSE(view->keyDown(keyOf("Ctrl+Q"))) << "an unbound key goes on to the control";
}

TEST_P(TextEditorTest, EditCommandsSendTheirMessages) {
  UTextEditorView* view = placedEditor("abc");
  FakeCommandKeys keys;
  keys.bind("Edit", "Undo", "Ctrl+Z");
  keys.bind("Edit", "Redo", "Ctrl+Y");
  keys.bind("Edit", "Select All", "Ctrl+A");
  keys.bind("Edit", "Select None", "Ctrl+N");
  keys.bind("Edit", "Cut", "Ctrl+X");
  keys.bind("Edit", "Paste", "Ctrl+V");
  UTextEditorView::installCommandKeys(&keys);

  int32_t start = -1, end = -1;
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+A")));
  view->getSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  // The cut empties the control and leaves "abc" on the clipboard for the two pastes. Undo then
  // takes back the second paste alone, so the text goes from "abcabc" to "abc".
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+X")));
  EXPECT_EQ(controlText(*view), "");
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+V")));
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+V")));
  EXPECT_EQ(controlText(*view), "abcabc");
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+Z")));
  EXPECT_EQ(controlText(*view), "abc");
  // The key counts as handled in both controls, even where the plain one has nothing to redo and
  // its text stays as it was.
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+Y")));
  // The plain control has one level of undo and no redo.
  EXPECT_EQ(controlText(*view), GetParam() ? "abcabc" : "abc");
  ASSERT_TRUE(view->keyDown(keyOf("Ctrl+N")));
  view->getSelection(start, end);
  EXPECT_EQ(start, end) << "nothing is selected";
}

TEST_P(TextEditorTest, MenuTagsOfTheEditingRangeAreTakenWhileTheControlExists) {
  UTextEditorView* view = placedEditor("abc");
  struct Case {
    int64_t tag;
    bool taken;
  };
  // Both ends of the range are tested from inside and outside: 8 and 15 are taken, 7 and 16 are
  // not.
  for (const Case c : {Case{7, false}, Case{8, true}, Case{15, true}, Case{16, false}}) {
    FMessage message("MenuCanSelect");
    message.setInt("Tag", c.tag);
    EXPECT_EQ(view->handleMessage(message) == 1, c.taken) << c.tag;
  }
  FMessage select("MenuSelect");
  EXPECT_EQ(view->handleMessage(select), 1);
  // Removal ends the control but not the view, which the test now has to release. That leaves a
  // live view without a control for the next question.
  window->window->removeSubview(view);
  FMessage detachedAsk("MenuCanSelect");
  detachedAsk.setInt("Tag", 8);
  EXPECT_EQ(view->handleMessage(detachedAsk), 0) << "without a control the control's handler answers";
  view->release();
}

TEST_P(TextEditorTest, AViewOnAStringValueShowsAndCommitsItsText) {
  // The value is no text buffer, so the view has none to hand out and refuses to be given one.
  // Text passes through the value's string form instead.
  CmRef<UStringValue> value(new UStringValue("plain"));
  auto* view = window->add(new UTextEditorView(kEditorFrame, value.get(), UTextEditorView::kCommitOnFocusLost));
  EXPECT_EQ(view->getBuffer(), nullptr);
  EXPECT_FALSE(view->setBuffer(nullptr, false));
  EXPECT_EQ(controlText(*view), "plain");
  view->setText("changed\nlines");
  // The commit writes the control's text with LF breaks, so the value does not see the CR LF form
  // the control works with.
  view->commit();
  CmStr text;
  value->toString(text);
  EXPECT_STREQ(text.text(), "changed\nlines");
}

TEST_P(TextEditorTest, CommitsFollowTheStyleOnFocusLossAndDetach) {
  struct Case {
    const char* what;
    int32_t style;
    bool onFocusLoss;  // else detach
    bool commits;
  };
  const Case cases[] = {
      {"focus loss with 0x8", UTextEditorView::kCommitOnFocusLost, true, true},
      {"focus loss without", UTextEditorView::kCommitOnDetach, true, false},
      {"detach with 0x4", UTextEditorView::kCommitOnDetach, false, true},
      {"detach without", UTextEditorView::kCommitOnFocusLost, false, false},
  };
  for (const Case& c : cases) {
    UTextEditorView* view = placedEditor("old", c.style);
    CmRef<UTextEditorBuffer> buffer(view->getBuffer());
    // CmRef takes over the pointer without adding a reference, and getBuffer() merely lends it.
    // This addRef supplies the reference CmRef will release, and it keeps the buffer readable
    // after the view is gone.
    buffer->addRef();
    // The log is attached to the view's value so that a commit leaves an entry in log.sets.
    // Clearing the list afterwards limits the count to what the case itself causes.
    view->getValue()->setObject(&log, 3, false);
    log.sets.clear();
    view->setText("new");
    // The caret is moved as well, because a commit carries text and cursor together. Without a
    // commit the buffer keeps "old" and cursor 0.
    view->setCaret(2);
    if (c.onFocusLoss) {
      view->focusLost();
    } else {
      window->window->removeSubview(view);
      EXPECT_FALSE(view->getControl()) << c.what;
    }
    EXPECT_STREQ(buffer->toText().text(), c.commits ? "new" : "old") << c.what;
    EXPECT_EQ(buffer->getCursor(), c.commits ? 2 : 0) << c.what;
    EXPECT_EQ(log.sets.size(), c.commits ? 1u : 0u) << c.what;
    if (c.onFocusLoss)
      window->window->removeSubview(view);
    view->release();
  }
}

TEST_P(TextEditorTest, ABufferFollowsItsViewAndAReplacedFontHandleIsFreed) {
  UTextEditorView* view = placedEditor("shown");
  UTextEditorBuffer* first = view->getBuffer();
  EXPECT_EQ(first->getView(), view);
  view->setCaret(3);
  // Moving the caret in the view does not by itself tell this test anything about the buffer. The
  // sync fetches the position, after which the buffer answers 3.
  first->syncFromView(true);
  EXPECT_EQ(first->getCursor(), 3);

  CmRef<UTextEditorBuffer> second(new UTextEditorBuffer);
  second->setText("other");
  // The view gives up its reference when the buffer is exchanged. This extra one keeps `first`
  // alive so that its cleared view pointer can be checked.
  first->addRef();
  ASSERT_TRUE(view->setBuffer(second.get(), false));
  EXPECT_EQ(first->getView(), nullptr);
  EXPECT_EQ(second->getView(), view);
  EXPECT_EQ(controlText(*view), "other");
  first->release();

  // The count is taken with the editor already shown, so it includes the font handle the view
  // holds at that point. Two replacements leave it unchanged, and the detach lowers it by that one
  // handle.
  const size_t live = hl::countGdiObjects();
  view->setFont(UFont(1, 16, 0, 0, 1.0f));
  view->setFont(UFont(1, 18, 0, 0, 1.0f));
  EXPECT_EQ(hl::countGdiObjects(), live) << "each replaced handle goes";
  window->window->removeSubview(view);
  EXPECT_EQ(hl::countGdiObjects(), live - 1) << "the last one goes on detach";
  EXPECT_EQ(second->getView(), view) << "still its view until destroyed";
  view->release();
  EXPECT_EQ(second->getView(), nullptr);
}

}  // namespace
