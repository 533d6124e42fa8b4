// The path selector: its layout, the typed path that must exist, Browse... through the file
// selector's scripted answers, and the path controller and path list controller.
#include "framework/ui/widgets/UPathSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

// Drives the path selector through its value: a test edits the text or clicks the browse button,
// lets the queued changes be delivered, then compares the shared path object with the text shown.
// Answers for the file dialog are queued before the click or button value that opens it and are
// used up in order. The last two tests work on the path controllers without a view, through values
// found by name, and there the result is checked straight after the call. Paths are compared as
// native text against a folder made afresh for each test.
std::string textOf(const UValue* value) {
  CmStr text;
  value->toString(text);
  return text.text();
}

std::string nativeOf(const FPath* path) { return FNFileSystem::nativeText(*path); }

class PathSelectorTest : public SwitchFixture {
 protected:
  // The base fixture goes first. One file is enough to give the tests an existing folder, /there,
  // and an existing file, /there/file.txt; nothing makes /missing.
  void SetUp() override {
    SwitchFixture::SetUp();
    folder = testing_support::makeTempFolder("paths");
    testing_support::writeFile(folder + "/there/file.txt", "x");
  }
  // A selector across the window's top, 280 wide.
  UPathSelectorView* addSelector(int32_t flags, FNPath* path, const char* label = "Folder",
                                 const char* button = "Browse...") {
    return window->add(new UPathSelectorView(URectCoords{10, 10, 290, 80}, flags, path, label, button, nullptr));
  }
  static int32_t metric(int32_t index) { return UScheme::getCurrent()->getMetric(index); }

  std::string folder;
};

TEST_F(PathSelectorTest, TheFieldLiesBelowOrBesideTheLabelAndEndsLeftOfTheButton) {
  const int32_t m = metric(UScheme::kMargin), h = metric(UScheme::kDataFieldHeight), bh = metric(UScheme::kButtonHeight);
  for (const int32_t flags : {0x21, 0x20}) {
    SCOPED_TRACE(flags);
    UPathSelectorView* view = addSelector(flags, nullptr);
    const std::vector<UView*> parts = view->getSubviews();
    ASSERT_EQ(parts.size(), 3u);
    const URect label = parts[0]->getFrame();
    UTextButton* button = view->getBrowseButton();
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTitle(), "Browse...");
    const URect field = view->getField()->getFrame();
    EXPECT_EQ(button->getFrame().right, 280);
    EXPECT_EQ(field.right, button->getFrame().left - m);
    EXPECT_EQ(field.height(), h);
    EXPECT_EQ(button->getAttachment(), UView::kAttachRight);
    EXPECT_EQ(view->getField()->getAttachment(), UView::kAttachLeft | UView::kAttachRight);
    // With the label above, field and button start half a margin below it; otherwise they start at
    // the top and the field begins one margin right of the label.
    const int32_t top = flags & UPathSelectorView::kLabelAbove ? m / 2 + label.bottom : 0;
    EXPECT_EQ(button->getFrame().top, top);
    // A field shorter than the button is centred on it: heights of 20 and 24 would move it down
    // (24 - 20) / 2 = 2. A taller field is not moved up.
    EXPECT_EQ(field.top, top + (h < bh ? (bh - h) / 2 : 0));
    EXPECT_EQ(field.left, flags & UPathSelectorView::kLabelAbove ? 0 : m + label.right);
    window->window->removeSubview(view);
    view->release();
  }
  // Without a label or button the field is all there is.
  UPathSelectorView bare(URectCoords{0, 0, 200, 40}, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.countSubviews(), 1);
  EXPECT_EQ(bare.getField()->getFrame().right, 200);
}

TEST_F(PathSelectorTest, ATypedPathThatMustExistButDoesNotBringsThePreviousTextBack) {
  CmRef<FNPath> shared(new FNPath((folder + "/there").c_str(), FPath::kFolder));
  struct Case {
    int32_t flags;
    const char* typed;
    bool accepted;
  };
  // Bit 0x04 is what demands existence: "/missing" is refused with 0x24 but taken with 0x20. The
  // kind has to match as well: with 0x14 the existing folder "/there" is refused where a file is
  // wanted.
  const Case cases[] = {
      {0x24, "/missing", false},
      {0x24, "", false},
      {0x24, "/there", true},
      {0x20, "/missing", true},
      {0x14, "/there/file.txt", true},
      {0x14, "/there", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + c.typed);
    *shared = FNPath((folder + "/there").c_str(), FPath::kFolder);
    UPathSelectorView view(URectCoords{0, 0, 300, 60}, c.flags, shared.get(), nullptr, nullptr, nullptr);
    const std::string before = nativeOf(shared.get());
    EXPECT_EQ(textOf(view.getValue()), before);
    // A case with nothing typed is kept that way; joined to the folder it would name the temporary
    // folder itself, which does exist.
    const std::string typed = *c.typed ? folder + c.typed : "";
    view.getValue()->editText(typed.c_str());
    deliverChanges();
    if (c.accepted) {
      EXPECT_EQ(nativeOf(shared.get()), typed);
      EXPECT_EQ(textOf(view.getValue()), typed);
    } else {
      EXPECT_EQ(nativeOf(shared.get()), before);
      EXPECT_EQ(textOf(view.getValue()), before);
    }
  }
}

TEST_F(PathSelectorTest, BrowseOpensTheSelectorKindOfTheFlags) {
  struct Case {
    int32_t flags;
    int32_t kind;
  };
  // 0x10 asks for a file and its absence for a folder, as 0x04 alone shows; 0x04 then limits the
  // choice to what exists, turning kSave into kOpen and kChooseOrCreateFolder into kChooseFolder.
  // 0x1C shows that adding 0x08 does not change the kind.
  const Case cases[] = {{0x14, UFileSelector::kOpen},          {0x10, UFileSelector::kSave},
                        {0x24, UFileSelector::kChooseFolder},  {0x20, UFileSelector::kChooseOrCreateFolder},
                        {0x04, UFileSelector::kChooseFolder},  {0x1C, UFileSelector::kOpen}};
  for (const Case& c : cases) EXPECT_EQ(UPathSelectorView::selectorKind(c.flags), c.kind) << c.flags;
}

TEST_F(PathSelectorTest, BrowseTakesTheChosenPathIntoTheSharedPathAndACancelChangesNothing) {
  CmRef<FNPath> shared(new FNPath(FPath::kFile));
  UPathSelectorView* view = addSelector(0x14, shared.get());
  view->addFileType(FFileType("Text", "TEXT", "txt", "txt", "text/plain", nullptr));
  const std::string chosen = folder + "/there/file.txt";
  hl::answerFileDialog(hl::FileDialogAnswer{true, {chosen}, -1, {}});
  hl::answerFileDialog(hl::FileDialogAnswer{false, {}, -1, {}});
  ASSERT_TRUE(view->getBrowseButton()->getNativeWindow());
  ui::Rect r;
  ui::getWindowRect(view->getBrowseButton()->getNativeWindow(), r);
  hl::click(ui::Point{r.left + 3, r.top + 3});
  drain();
  deliverChanges();
  EXPECT_EQ(nativeOf(shared.get()), chosen);
  EXPECT_EQ(textOf(view->getValue()), chosen);
  EXPECT_TRUE(view->hasPath());
  hl::click(ui::Point{r.left + 3, r.top + 3});
  drain();
  EXPECT_EQ(nativeOf(shared.get()), chosen);
  const std::vector<ui::FileDialogRequest>& asked = hl::fileDialogs();
  // Two requests prove that the second click did open a dialog, so the unchanged path comes from
  // the cancel and not from a missed click.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].mode, ui::FileDialogMode::Open);
  ASSERT_FALSE(asked[0].filters.empty());
  EXPECT_NE(asked[0].filters[0].patterns.find("txt"), std::string::npos);
}

TEST_F(PathSelectorTest, SetPathIgnoresNullAndEnablingReachesValueAndButton) {
  CmRef<FNPath> first(new FNPath((folder + "/there").c_str(), FPath::kFolder));
  UPathSelectorView* view = addSelector(0x20, first.get());
  // A null path is ignored, so the first object stays in use. A later one is held as the same
  // object, not copied, as the pointer comparison shows.
  view->setPath(nullptr);
  EXPECT_EQ(view->getPath(), first.get());
  CmRef<FNPath> second(new FNPath(folder.c_str(), FPath::kFolder));
  view->setPath(second.get());
  EXPECT_EQ(view->getPath(), second.get());
  EXPECT_EQ(textOf(view->getValue()), folder);
  view->setEnabled(false);
  deliverChanges();
  EXPECT_FALSE(view->isEnabled());
  EXPECT_FALSE(view->getBrowseButton()->isValueEnabled());
  EXPECT_FALSE(ui::isWindowEnabled(view->getBrowseButton()->getNativeWindow()));
  view->setEnabled(true);
  deliverChanges();
  EXPECT_TRUE(ui::isWindowEnabled(view->getBrowseButton()->getNativeWindow()));
}

TEST_F(PathSelectorTest, ThePathControllerChecksTypedPathsAndBrowsesForAFolder) {
  UPathController controller(static_cast<FNPath*>(nullptr));
  controller.setCheckFlags(UPathController::kMustExist);
  UValue* text = controller.findValue("pathString");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getTag(), UPathController::kPathStringTag);
  text->editText((folder + "/missing").c_str());
  EXPECT_EQ(textOf(text), "");
  text->editText((folder + "/there").c_str());
  EXPECT_EQ(nativeOf(controller.getPath()), folder + "/there");
  hl::answerFileDialog(hl::FileDialogAnswer{true, {folder}, -1, {}});
  // Setting the "browse" value to 1 acts as the button press, and the dialog is run within the
  // call, so its answer had to be queued first.
  controller.findValue("browse")->setValueEx(1, true);
  EXPECT_EQ(nativeOf(controller.getPath()), folder);
  EXPECT_EQ(textOf(text), folder);
  ASSERT_EQ(hl::fileDialogs().size(), 1u);
  EXPECT_EQ(hl::fileDialogs()[0].mode, ui::FileDialogMode::Folder);
}

TEST_F(PathSelectorTest, ThePathListAddsAFolderOnceAndRemovesOnlyASelectedEntry) {
  testing_support::writeFile(folder + "/other/x", "");
  UPathListController paths;
  auto* texts = static_cast<UStringListValue*>(paths.findValue("pathList"));
  ASSERT_NE(texts, nullptr);
  UValue* add = paths.findValue("addPath");
  UValue* remove = paths.findValue("removePath");
  // An empty list has nothing to remove.
  remove->setValueEx(1, true);
  EXPECT_EQ(texts->countItems(), 0);
  const std::string there = folder + "/there", other = folder + "/other";
  // The same folder is chosen twice on purpose: three adds leave two entries, in the order they
  // were first chosen.
  for (const std::string& chosen : {there, there, other})
    hl::answerFileDialog(hl::FileDialogAnswer{true, {chosen}, -1, {}});
  for (int i = 0; i < 3; ++i) add->setValueEx(1, true);
  ASSERT_EQ(texts->countItems(), 2);
  EXPECT_STREQ(texts->getItemText(0), there.c_str());
  EXPECT_STREQ(texts->getItemText(1), other.c_str());
  // No selection (as a list view without a chosen row leaves it): nothing goes.
  texts->setMin(-1);
  texts->setValue(-1);
  remove->setValueEx(1, true);
  EXPECT_EQ(texts->countItems(), 2);
  // Without a list only the text goes.
  texts->setValue(0);
  remove->setValueEx(1, true);
  ASSERT_EQ(texts->countItems(), 1);
  EXPECT_STREQ(texts->getItemText(0), other.c_str());

  // With a list its element goes with the text, and its folders are the texts.
  CmRef<CmLinkedList> list(new CmLinkedList);
  // The list owns its elements, so the test does not release the FNPath objects it appends.
  list->setOwnership(kCmOwned);
  list->append(new FNPath(there.c_str(), FPath::kFolder));
  list->append(new FNPath(other.c_str(), FPath::kFolder));
  // The list replaces the texts left from above: one entry becomes two, one per element. A
  // repeated folder is still refused, as the count of 2 after the next add shows.
  paths.setPathList(list.get());
  ASSERT_EQ(texts->countItems(), 2);
  hl::answerFileDialog(hl::FileDialogAnswer{true, {other}, -1, {}});
  add->setValueEx(1, true);
  EXPECT_EQ(list->count(), 2);
  texts->setMin(-1);
  texts->setValue(-1);
  remove->setValueEx(1, true);
  EXPECT_EQ(list->count(), 2);
  // Entry 1 goes from list and texts alike; the two have to keep the same order, since the index
  // of the text picks the element.
  texts->setValue(1);
  remove->setValueEx(1, true);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(nativeOf(static_cast<FPath*>(list->at(0))), there);
  EXPECT_EQ(texts->countItems(), 1);
}

}  // namespace
