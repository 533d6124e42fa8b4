// The recent documents: the list's order and limit, its menus and their texts, its stored forms
// that drop paths gone missing, and the open-document options dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/ui/widgets/UStringList.h"
#include "tests/framework/workbench/DocumentTestSupport.h"

namespace {

using namespace doc_test;

// Exercises the recent list both alone and through the application. Tests that build their own
// GRecentDocumentPaths see only what they add, while those using
// GApplication::getRecentDocuments() share the application's list, which writeNote fills because
// saving a document remembers its path. The menu and the options dialog are then checked against
// that list, so the order of the writeNote calls decides the expected order. shownPath turns a
// null entry into an empty text, so a missing path fails a comparison instead of being
// dereferenced.
std::string shownPath(GRecentDocumentPaths& list, int32_t index) {
  FNPath* at = list.pathAt(index);
  return at ? at->getName().text() : "";
}

TEST_F(Documents, TheListKeepsOneFewerThanItsLimitNewestFirstAndMovesKnownPathsToTheFront) {
  GRecentDocumentPaths list(10);
  std::vector<FNPath> paths;
  for (int i = 0; i < 10; ++i) paths.push_back(path("p" + std::to_string(i) + ".note"));
  for (const FNPath& each : paths) EXPECT_TRUE(list.addPath(&each));
  // A limit of 10 leaves room for nine: the tenth addition pushes out p0, so p9 is at index 0 and
  // p1 at index 8.
  ASSERT_EQ(list.count(), 9);
  EXPECT_EQ(shownPath(list, 0), "p9.note");
  EXPECT_EQ(shownPath(list, 8), "p1.note");

  struct Case {
    int32_t added;
    bool changed;
    const char* first;
    const char* second;
  };
  // The cases build on each other and must stay in this order: p8 moves ahead of p9, and p1 then
  // moves ahead of p8.
  const Case cases[] = {
      {8, true, "p8.note", "p9.note"},   // the second moves to the front
      {8, false, "p8.note", "p9.note"},  // the first stays and nothing changed
      {1, true, "p1.note", "p8.note"},   // the last moves up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    EXPECT_EQ(list.addPath(&paths[static_cast<size_t>(c.added)]), c.changed);
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(shownPath(list, 0), c.first);
    EXPECT_EQ(shownPath(list, 1), c.second);
  }
  // A null path is refused and reported as no change.
  EXPECT_FALSE(list.addPath(nullptr));
  // Lowering the limit trims the list at once by the same rule, so 4 leaves three paths.
  list.setLimit(4);
  EXPECT_EQ(list.count(), 3);
}

TEST_F(Documents, LongPathsAreCutInTheMiddleByCharactersNeverInsideOne) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::string head(46, 'a'), tail(46, 'z');
  const std::string euro = "\xE2\x82\xAC";  // three bytes, one character
  std::string euros;
  for (int i = 0; i < 46; ++i) euros += euro;
  // Ninety-five characters are shown whole. Anything longer keeps its first 46 and last 46 around
  // three dots, which is 95 again. The last case has 96 characters, so it is cut and loses four;
  // counting bytes would split the euro texts in the wrong place.
  const Case cases[] = {
      {std::string(95, 'x'), std::string(95, 'x')},
      {head + std::string(8, 'm') + tail, head + "..." + tail},  // 100 characters
      {euros + std::string(10, 'm') + euros, euros + "..." + euros},
      {euro + std::string(95, 'q'), euro + std::string(45, 'q') + "..." + std::string(46, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GRecentDocumentPaths::shownText(c.text.c_str()), c.shown);
  }
}

TEST_F(Documents, TheMenuListsThePathsAndItsChoiceOpensThroughTheApplication) {
  GRecentDocumentPaths& recent = GApplication::getRecentDocuments();
  CmRef<UMenu> menu(app->createRecentMenu("Recent"));
  ASSERT_TRUE(menu);
  EXPECT_FALSE(menu->isEnabled());
  const FNPath first = writeNote("first.note", 1);
  const FNPath second = writeNote("second.note", 2);  // saving remembers it and fills the menus
  ASSERT_EQ(menu->countItems(), 2);
  EXPECT_TRUE(menu->isEnabled());
  // The titles count from 1 but the tags from 0, so the item titled "2 " carries tag 1.
  EXPECT_EQ(std::string(menu->itemAt(0)->getTitle().text()), "1 " + pathText("second.note"));
  EXPECT_EQ(std::string(menu->itemAt(1)->getTitle().text()), "2 " + pathText("first.note"));
  EXPECT_EQ(menu->itemAt(1)->getTag(), 1);
  EXPECT_EQ(menu->itemAt(1)->getTarget(), &recent);

  // With two paths, tag 5 is past the end: the message still counts as handled, but no document
  // opens.
  FMessage past("MenuSelect");
  past.setInt("Tag", 5);
  EXPECT_EQ(recent.handleMessage(past), 1);
  EXPECT_EQ(app->getDocuments().count(), 0);
  FMessage choice("MenuSelect");
  // Tag 1 is the older path, first.note, which was written with the number 1 checked below.
  choice.setInt("Tag", 1);
  EXPECT_EQ(recent.handleMessage(choice), 1);
  ASSERT_EQ(app->getDocuments().count(), 1);
  EXPECT_EQ(documentAt(0)->number, 1);
  // The opened one moved to the front.
  EXPECT_EQ(shownPath(recent, 0), "first.note");
  // Called while the CmRef still holds the menu, so the pointer passed on is valid.
  app->menuDestroyed(menu.get());
}

TEST_F(Documents, RestoringKeepsOnlyPathsThatStillExist) {
  GRecentDocumentPaths list(10);
  const FNPath kept = writeNote("kept.note", 1);
  // Only named, not written, so there is no such file when the list is restored.
  const FNPath gone = path("gone.note");
  list.addPath(&gone);
  list.addPath(&kept);
  FAttributes stored;
  ASSERT_TRUE(list.storeAttributes(stored));
  GRecentDocumentPaths restored(10);
  ASSERT_TRUE(restored.loadAttributes(stored));
  ASSERT_EQ(restored.count(), 1);
  EXPECT_TRUE(restored.pathAt(0)->isEqual(&kept));
}

TEST_F(Documents, TheOptionsDialogShowsNamesOrFullPathsAndGrowsWiderForFullOnes) {
  GRecentDocumentPaths& recent = GApplication::getRecentDocuments();
  struct Case {
    std::vector<std::string> names;
    bool full;
    int32_t maxWidth;
  };
  // Different file names are enough to tell entries apart. Two files both called a.note need their
  // full paths, and the width limit rises from 500 to 800.
  const Case cases[] = {
      {{"one/a.note", "two/b.note"}, false, 500},
      {{"one/a.note", "two/a.note"}, true, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    // The application's list outlives a case. Without this the second case would still hold
    // two/b.note and show three entries instead of two.
    recent.getPaths().removeAll();
    for (const std::string& name : c.names) {
      const FNPath where = writeNote(name, 1);
      (void)where;
    }
    CmRef<GOpenDocumentOptions> dialog(new GOpenDocumentOptions(*app));
    EXPECT_TRUE(GOpenDocumentOptions::isShown());
    EXPECT_EQ(dialog->showsFullPaths(), c.full);
    UStringList* list = dialog->getList();
    ASSERT_EQ(list->getCount(), 2);
    // The path written last comes first. In the short form only the part after the slash is left,
    // so "two/b.note" becomes "b.note".
    const std::string newest = c.full ? pathText(c.names[1]) : c.names[1].substr(c.names[1].find('/') + 1);
    EXPECT_EQ(list->getString(0), newest);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    URectCoords limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.right, c.maxWidth);
    // Computed from the dialog's own scheme, so the check holds whatever values the metrics have.
    EXPECT_EQ(limits.bottom - 11 * dialog->getScheme()->getMetric(7), dialog->getScheme()->getMetric(1) + 3 * dialog->getScheme()->getMetric(0));
    dialog->close();
  }
  EXPECT_FALSE(GOpenDocumentOptions::isShown());
}

TEST_F(Documents, TheOptionsButtonsOpenStartOrQuitAndOpenSelectionWithNothingChosenStays) {
  const FNPath note = writeNote("chosen.note", 6);
  {
    CmRef<GOpenDocumentOptions> dialog(new GOpenDocumentOptions(*app));
    // With no selection the press starts nothing and leaves the dialog usable, which the second
    // press on the same dialog relies on.
    dialog->getList()->setSelectedIndex(-1);
    dialog->press(GOpenDocumentOptions::kOpenSelection);
    EXPECT_TRUE(app->startupTypes.empty());
    dialog->getList()->setSelectedIndex(0);
    dialog->press(GOpenDocumentOptions::kOpenSelection);
    // The choice is delivered at once, ahead of the closing's message, which then finds the
    // document open.
    ASSERT_GE(app->startupTypes.size(), 2u);
    EXPECT_EQ(app->startupTypes[0], 1);
    EXPECT_EQ(app->startupTypes[1], 2);
    ASSERT_EQ(app->getDocuments().count(), 1);
    EXPECT_EQ(documentAt(0)->number, 6);
  }
  // Delivers what the closing left queued; the block above has already given up its reference to
  // the dialog.
  messenger.dispatchPending();
  // Opening a chosen path asks for the options once more, after the document is open.
  EXPECT_EQ(app->startupTypes, (std::vector<int32_t>{1, 2, 2}));
  // Quit in mode 1 ends the application.
  EXPECT_FALSE(controller->isQuitting());
  CmRef<GOpenDocumentOptions> dialog(new GOpenDocumentOptions(*app));
  dialog->press(GOpenDocumentOptions::kQuit);
  EXPECT_TRUE(controller->isQuitting());
}

}  // namespace
