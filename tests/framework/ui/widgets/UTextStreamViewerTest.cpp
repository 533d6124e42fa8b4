// The text stream viewer: its line table for every kind of line break (also across the reader's
// block), the words it draws and looks up, tabs and indents, its size in its parent, find, the
// keyword list's borrowed probe; and the edit controller's open, save and title, with a save that
// cannot create its file reported and the title kept.
#include "framework/ui/widgets/UTextStreamViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/widgets/UTextEditController.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;
using graphics_test::RecordingDrawDevice;
using testing_support::makeTempFolder;
using testing_support::readFile;
using testing_support::writeFile;

// A memory stream holding the bytes; one reference for the caller.
FStream* viewerTextStream(const std::string& bytes) {
  auto* stream = new FMemoryStream();
  stream->write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end of the data, so without the rewind a reader would start
  // there and find nothing.
  stream->rewind();
  return stream;
}

// A fresh viewer is built for each text, and its line table is copied out. Both CmRef objects take
// over the reference from creation, so nothing is left over for the caller to release.
std::vector<int64_t> viewerLineOffsets(const std::string& bytes) {
  CmRef<FStream> stream(viewerTextStream(bytes));
  CmRef<UTextStreamViewer> viewer(new UTextStreamViewer(URectCoords{0, 0, 100, 100}, stream.get()));
  std::vector<int64_t> offsets;
  for (int32_t i = 0; i < viewer->countLines(); ++i) offsets.push_back(viewer->getLineOffset(i));
  return offsets;
}

// The strings the viewer draws over the update rectangle, as the recording device writes them.
std::vector<std::string> viewerDrawnStrings(UTextStreamViewer& viewer, const URectCoords& update) {
  RecordingDrawDevice device;
  viewer.setDrawDevice(&device);
  viewer.draw(update);
  // The device is a local object, so the viewer must let go of it before this function returns.
  viewer.setDrawDevice(nullptr);
  std::vector<std::string> strings;
  for (const std::string& call : device.calls)
    if (call.rfind("drawString", 0) == 0) strings.push_back(call);
  return strings;
}

TEST(TextStreamViewerLines, EveryKindOfBreakStartsOneLineAndAFinalBreakAddsNone) {
  struct Case {
    std::string bytes;
    std::vector<int64_t> offsets;
  };
  // CR LF and LF CR each count as one break, while the same character twice counts as two. In
  // "a\n\r\n\rb" the bytes pair up as 1-2 and 3-4, so lines start at 3 and 5. A break at the very
  // end opens no line, yet an empty text still has one at 0. In the long case the CR is byte
  // 10239, the last of its block, the LF is 10240, and the next line starts at 10241.
  const Case cases[] = {
      {"a\r\nb\nc", {0, 3, 5}},
      {"a\r\rb", {0, 2, 3}},
      {"a\nb\n", {0, 2}},
      {"a\n\rb", {0, 3}},
      {"a\n\nb", {0, 2, 3}},
      {"a\r\n\r\nb", {0, 3, 5}},
      {"a\n\r\n\rb", {0, 3, 5}},
      {"\n\n", {0, 1}},
      {"", {0}},
      {"abc", {0}},
      // A CR LF split by the reader's 10240-byte block is still one break.
      {std::string(10239, 'x') + "\r\ny", {0, 10241}},
  };
  // The message shows at most 12 bytes, which keeps the long case from filling the log.
  for (const Case& c : cases) EXPECT_EQ(viewerLineOffsets(c.bytes), c.offsets) << c.bytes.substr(0, 12);
}

TEST(TextStreamViewerDrawing, WordsAreRunsOfOneClassAndOnlyWholeWordsAreLookedUp) {
  CmRef<FStream> stream(viewerTextStream("foo(bar) 12ab\r\n\tx  y\nfoofoo"));
  CmRef<UTextStreamViewer> viewer(new UTextStreamViewer(URectCoords{0, 0, 3000, 100}, stream.get()));
  // The null pointer ends the list. "oo" is there as a trap: it occurs inside "foo" and "foofoo"
  // but is never a whole word, so it must not colour anything. "ab" does match, because digits and
  // letters are different classes and "12ab" falls into two words.
  const char* const words[] = {"foo", "bar", "ab", "oo", "x", nullptr};
  CmRef<UKeywordList> keywords(new UKeywordList(words));
    viewer->setKeywords(keywords.get());
  // Ten pixels a character, indent one space; baselines every 14 pixels.
  const std::vector<std::string> expected{
      "drawString 'foo' 10 14 blue", "drawString '(' 40 14 black",    "drawString 'bar' 50 14 blue",
      "drawString ')' 80 14 black",     "drawString '12' 100 14 black",  "drawString 'ab' 120 14 blue",
      "drawString 'x' 50 28 blue",   "drawString 'y' 80 28 black",    "drawString 'foofoo' 10 42 black",
  };
  // On the first line "foo" takes 10 to 40, so "(" follows at 40 and "bar" at 50. On the second
  // the tab carries "x" four columns in, to 10 + 4 * 10 = 50, and two spaces after it put "y" at
  // 80. "foofoo" stays black although it consists of a keyword twice.
  EXPECT_EQ(viewerDrawnStrings(*viewer, URectCoords{0, 0, 3000, 100}), expected);
  // The indent is counted in characters, so 3 moves the first word from 10 to 30.
  viewer->setIndent(3);
  EXPECT_EQ(viewerDrawnStrings(*viewer, URectCoords{0, 0, 3000, 100})[0], "drawString 'foo' 30 14 blue");
}

TEST(TextStreamViewerDrawing, OnlyTheLinesOfTheUpdateAreReadAndALongLineWidensTheViewer) {
  std::string text;
  for (int32_t i = 0; i < 200; ++i) text += "line" + std::to_string(i) + "\n";
  text += std::string(400, 'w');
  CmRef<FStream> stream(viewerTextStream(text));
  CmRef<UTextStreamViewer> viewer(new UTextStreamViewer(URectCoords{0, 0, 2500, 3000}, stream.get()));
  // Lines 10 and 11 reach into 140..168; one line before and three after them are drawn too
  // ("line" and the number are two words).
  const std::vector<std::string> drawn = viewerDrawnStrings(*viewer, URectCoords{0, 140, 2500, 168});
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), "drawString 'line' 10 140 black");
  EXPECT_EQ(drawn[1], "drawString '9' 50 140 black");
  EXPECT_EQ(drawn.back(), "drawString '14' 50 210 black");
  EXPECT_EQ(viewer->getWidth(), 2500);
  viewerDrawnStrings(*viewer, URectCoords{0, 200 * 14, 2500, 201 * 14});
  EXPECT_EQ(viewer->getWidth(), 10 + 400 * 10) << "the widest line drawn widens the viewer";
  CmRef<UTextStreamViewer> empty(new UTextStreamViewer(URectCoords{0, 0, 100, 100}, nullptr));
  EXPECT_TRUE(viewerDrawnStrings(*empty, URectCoords{0, 0, 100, 100}).empty());
}

TEST(TextStreamViewerKeywords, TheProbeBorrowsTheTextAndCopiesHoldTheirOwnWords) {
  std::string word = "alpha";
  {
    // The probe points into `word`, which must outlive it and stay unchanged meanwhile. The inner
    // block ends the probe first, and the check after it shows that its destructor left the
    // borrowed characters alone.
    CmTmpString probe(word.c_str());
    EXPECT_EQ(probe.text(), word.c_str()) << "nothing is copied";
    CmString same("alpha");
    EXPECT_TRUE(same.isEqual(&probe));
    EXPECT_EQ(same.hash(20), probe.hash(20));
    // A clone may outlive the borrowed text, so it has to hold characters of its own. The
    // differing address proves that.
    CmRef<CmObject> copy(probe.clone());
    EXPECT_EQ(static_cast<CmString*>(copy.get())->text(), word.c_str());
  }
  EXPECT_EQ(word, "alpha");
  CmRef<UKeywordList> list(new UKeywordList);
  list->addKeyword("alpha");
  EXPECT_EQ(list->color.isEqual(UColor::named(18)), true);
  CmRef<UKeywordList> copy(static_cast<UKeywordList*>(list->clone()));
  // The word is added after the copy was made, so a list shared between the two would show "beta"
  // in both.
  list->addKeyword("beta");
  EXPECT_TRUE(copy->contains("alpha"));
  EXPECT_FALSE(copy->contains("beta"));
  EXPECT_TRUE(list->contains("beta"));
  EXPECT_FALSE(list->contains("alph"));
  EXPECT_FALSE(list->contains(nullptr));
}

class TextStreamViewerTest : public SwitchFixture {};

TEST_F(TextStreamViewerTest, TheViewerFillsItsParentAndIsAtLeast2500Wide) {
  struct Case {
    int32_t lines;
    int32_t parentWidth;
    int32_t height;
    int32_t width;
  };
  // Three lines need less than the parent's 400, so the parent's height wins. Forty lines come to
  // 41 * 14 = 574, one line height more than the text itself. The width is the larger of 2500 and
  // the parent's, hence 2800 in the last case.
  const Case cases[] = {{3, 300, 400, 2500}, {40, 300, 41 * 14, 2500}, {3, 2800, 400, 2800}};
  for (const Case& c : cases) {
    std::string text;
    for (int32_t i = 0; i < c.lines; ++i) text += "x\n";
    CmRef<FStream> stream(viewerTextStream(text));
    UView* parent = window->add(new UView(URectCoords{0, 0, c.parentWidth, 400}));
    auto* viewer = new UTextStreamViewer(URectCoords{0, 0, 100, 100}, stream.get());
    parent->addSubview(viewer);
    // The size depends on the parent, so it is worked out after the viewer has been added. The 100
    // by 100 it was created with is replaced.
    viewer->updateSize();
    EXPECT_EQ(viewer->getHeight(), c.height) << c.lines;
    EXPECT_EQ(viewer->getWidth(), c.width) << c.lines;
    window->window->removeSubview(parent);
    parent->release();
  }
}

TEST_F(TextStreamViewerTest, FindScrollsTheLineHoldingTheTextToTheTop) {
  CmRef<FStream> stream(viewerTextStream("first\nsecond\r\nthe needle here\nlast"));
  auto* viewer = new UTextStreamViewer(URectCoords{0, 0, 300, 100}, stream.get());
  auto* scroller = window->add(new UScrollView(URectCoords{0, 0, 200, 40}, 0x93, viewer));
  viewer->updateSize();
  EXPECT_TRUE(viewer->find("needle", 0));
  EXPECT_EQ(scroller->getVerticalScrollValue()->getValue(), 2 * 14);
  EXPECT_EQ(scroller->getHorizontalScrollValue()->getValue(), 0);
  EXPECT_FALSE(viewer->find("needle", 3));
  EXPECT_FALSE(viewer->find("Needle", 0)) << "case counts";
  EXPECT_FALSE(viewer->find("here\nlast", 0)) << "a line is searched without its break";
  EXPECT_TRUE(viewer->find("second", -5));
  EXPECT_EQ(scroller->getVerticalScrollValue()->getValue(), 14);
  viewer->setStream(nullptr);
  EXPECT_FALSE(viewer->find("last", 0));
}

class TextEditControllerTest : public SwitchFixture {
 protected:
  ScriptedAlerts alerts;
  // The controller is made before the window is linked to it, and the window is put on the
  // desktop's document plane. The title "Before" gives the tests a known name against which a
  // change, or the lack of one, can be seen.
  void SetUp() override {
    SwitchFixture::SetUp();
    folder = makeTempFolder("viewer");
    alerts.shown.clear();
    edit = CmRef<UTextEditController>(new UTextEditController());
    window->window->setController(edit.get());
    UDesktop::getDesktop()->getDocumentPlane()->addSubview(window->window);
    window->window->setTitle("Before");
  }
  // The window leaves the plane and drops its controller before the base fixture takes it down.
  // `edit` is a member and is released later still, so the window must not go on pointing to it.
  void TearDown() override {
    UDesktop::getDesktop()->getDocumentPlane()->removeSubview(window->window);
    window->window->setController(nullptr);
    SwitchFixture::TearDown();
  }
  // Prepares the answer for the next file dialog, so it has to be called before the button press
  // that opens the dialog.
  void choose(const std::string& path) { hl::answerFileDialog(hl::FileDialogAnswer{true, {path}, -1, {}}); }
  // The value is set to 1 and the controller's update is then called directly with it, which makes
  // the action run within this call.
  void press(int32_t tag) {
    edit->getValues().findValueByTag(tag)->setValue(1);
    edit->update(edit->getValues().findValueByTag(tag), 1);
  }

  std::string folder;
  CmRef<UTextEditController> edit;
};

TEST_F(TextEditControllerTest, OpeningAFileShowsItInTheViewerAndTitlesTheWindowWithItsName) {
  writeFile(folder + "/notes.txt", "one\ntwo\nthree");
  EXPECT_EQ(edit->createCustomView("other", URectCoords{0, 0, 10, 10}), nullptr);
  // The skin's node names the view and its rectangle.
  FAttributes node;
  node.setString("name", "editView");
  // The numbers are left, top, right and bottom, not width and height, as the frame checked below
  // shows.
  node.setString("size", "5,6,105,86");
  CmRef<UView> fromNode(edit->createView(&node, nullptr));
  ASSERT_NE(fromNode.get(), nullptr);
  EXPECT_TRUE(fromNode->getFrame().isEqual(URectCoords{5, 6, 105, 86}));
  EXPECT_EQ(edit->createView(nullptr, nullptr), nullptr);
  UView* made = edit->createCustomView("editView", URectCoords{0, 0, 200, 150});
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->getClassName(), "UScrollView");
  window->add(made);
  // The view was made while the controller had no stream. The file arrives afterwards, so the
  // existing viewer has to take it over and size itself again.
  choose(folder + "/notes.txt");
  press(UTextEditController::kOpenFile);
  ASSERT_NE(edit->getViewer(), nullptr);
  EXPECT_EQ(edit->getViewer()->getStream(), edit->getStream());
  EXPECT_EQ(edit->getViewer()->countLines(), 3);
  EXPECT_EQ(edit->getViewer()->getWidth(), UTextStreamViewer::kMinimumWidth) << "a new stream sizes the shown viewer";
  // The title is the file's name without its folder.
  EXPECT_STREQ(window->window->getName(), "notes.txt");
  ASSERT_EQ(hl::fileDialogs().size(), 1u);
  EXPECT_EQ(hl::fileDialogs()[0].title, "Open File");
  // The viewer goes with its window; the controller forgets it and leaves no link behind that
  // an object made later at the same address would reach it through.
  CmObject* viewerAddress = edit->getViewer();
  // From here on `viewerAddress` is used merely as a key into the dependency table. Releasing the
  // scroll view below destroys the viewer inside it.
  window->window->removeSubview(made);
  made->release();
  EXPECT_EQ(edit->getViewer(), nullptr);
  EXPECT_FALSE(FDependencies::instance->hasDependents(viewerAddress));
  edit->setStream(nullptr);
  EXPECT_STREQ(window->window->getName(), "Untitled");
  // The title is changed first, so that "Untitled" afterwards must come from the message and not
  // from the setStream call before it.
  window->window->setTitle("Other");
  FMessage opening("Before Open");
  EXPECT_EQ(edit->handleMessage(opening), 1);
  EXPECT_STREQ(window->window->getName(), "Untitled");
}

TEST_F(TextEditControllerTest, SavingCopiesTheStreamUnderTheNewNameOrReportsWhyItCouldNot) {
  press(UTextEditController::kSaveFile);
  EXPECT_TRUE(hl::fileDialogs().empty()) << "nothing to save";

  CmRef<FStream> stream(viewerTextStream("saved text\r\n"));
  edit->setStream(stream.get());
  // The title is set after the stream, because setStream can change it, as it does with a null
  // stream in the test above.
  window->window->setTitle("Before");
  // A plain file where the folder should be: the file cannot be made.
  writeFile(folder + "/plain", "x");
  choose(folder + "/plain/out.txt");
  press(UTextEditController::kSaveFile);
  // The dialog was shown and answered, so the failure came from creating the file. It leads to one
  // alert, and the title is not touched.
  ASSERT_EQ(hl::fileDialogs().size(), 1u);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_FALSE(alerts.shown[0].empty());
  EXPECT_STREQ(window->window->getName(), "Before") << "a failed save keeps the title";

  choose(folder + "/out.txt");
  press(UTextEditController::kSaveFile);
  // The bytes are copied as they are, with CR LF kept. The whole text arrives even though the
  // stream is also the one being viewed.
  EXPECT_EQ(readFile(folder + "/out.txt"), "saved text\r\n");
  EXPECT_STREQ(window->window->getName(), "out.txt");
  EXPECT_EQ(edit->getStream(), stream.get()) << "the saved file does not become the viewed stream";
  EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST(TextEditControllerType, TheTextFileTypeIsPaddedToFourCharacters) {
  const FFileType& type = UTextEditController::textFileType();
  // The type is packed with its first letter in the highest byte: 0x54, 0x58, 0x54, and then 0x20,
  // the space that fills the fourth place. The DOS extension below is kept without that padding.
  EXPECT_EQ(type.getMacType(), 0x54585420u);  // "TXT "
  EXPECT_STREQ(type.getDosExtension(), "txt");
  EXPECT_STREQ(type.getName(), "Text File");
  CmRef<UTextEditController> edit(new UTextEditController());
  EXPECT_EQ(edit->getFileTypes().count(), 1);
}

}  // namespace
