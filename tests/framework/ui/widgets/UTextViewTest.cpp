// Text views: the "just" words, a view that follows its value, the context menu's "Copy" to the
// clipboard only on an editable view, a click that edits through the editor and tells the
// receiver, and the wrapped drawing in each alignment.
#include "framework/ui/widgets/UTextView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Clipboard.h"
#include "tests/framework/ui/widgets/DisplayTestSupport.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

TEST(TextViewJustTest, WordsGiveTheirAlignmentAndNoneIsLeft) {
  struct Row {
    const char* just;
    uint16_t flags;
  };
  // Words combine by or-ing their bits: "right bottom" is 0x2 | 0x20 = 0x22. "center" and "middle"
  // add no bit, while a null string falls back to left, 0x1.
  const Row rows[] = {{nullptr, 0x1}, {"center", 0}, {"left", 0x1},          {"right", 0x2},
                      {"top", 0x10},  {"bottom", 0x20}, {"right bottom", 0x22}, {"middle", 0}};
  for (const Row& row : rows)
    EXPECT_EQ(UTextView::alignmentFromJust(row.just), row.flags) << (row.just ? row.just : "(none)");
}

class TextViewTest : public SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // setEditRunner hands back the runner it replaces. It is kept for TearDown because the runner
    // is static and would otherwise stay changed for later tests.
    realEditor = UTextView::setEditRunner(nullptr);
  }
  void TearDown() override {
    // This also undoes the fake runner that a test may have installed.
    UTextView::setEditRunner(realEditor);
    SwitchFixture::TearDown();
  }
  UTextView::EditRunner realEditor = nullptr;
  // The answer to "ContextMenu" and the items it left in the menu.
  static int32_t askMenu(UTextView& view, std::vector<std::string>& items) {
    CmRef<UContextMenu> menu(new UContextMenu("menu", nullptr));
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", menu.get(), false);
    const int32_t answer = view.handleMessage(message);
    // The inner menu may be null, in which case the loop is skipped and no items are added. Titles
    // are copied into strings, so they outlive the menu. Items are appended, so the caller passes
    // an empty vector.
    IMenu* shown = menu->getMenu();
    for (int32_t i = 0; shown && i < shown->countItems(); ++i)
      items.push_back(shown->getMenuItem(i)->getItemTitle());
    return answer;
  }
  static int32_t select(UTextView& view, int32_t tag) {
    FMessage message("MenuSelect");
    message.setInt("Tag", tag);
    return view.handleMessage(message);
  }
  static std::string clipboardText() {
    // "(none)" tells a clipboard without text from one holding an empty string. Reading leaves the
    // text in place: the view that isn't editable finds "before" twice in a row.
    std::optional<std::string> text = plat::ui::clipboard().takeText(plat::ui::Hwnd());
    return text ? *text : "(none)";
  }
};

TEST_F(TextViewTest, ItShowsItsValuesTextFromTheStartAndFollowsIt) {
  CmRef<UValue> value(new UStringValue("first"));
  CmRef<UTextView> view(new UTextView(URectCoords{0, 0, 100, 40}, "ignored", UTextView::kLeft, value.get()));
  // With a value given, its text wins over the title passed to the constructor.
  EXPECT_STREQ(view->getName(), "first");
  value->setTextEx("second", false);
  // The view learns of the new text through a posted change, so the changes must be delivered
  // before its name is checked.
  deliverChanges();
  EXPECT_STREQ(view->getName(), "second");
  // A copy follows the same value.
  CmRef<UTextView> copy(new UTextView(*view));
  EXPECT_EQ(copy->getTextValue(), value.get());
  value->setTextEx("third", false);
  deliverChanges();
  EXPECT_STREQ(copy->getName(), "third");
}

TEST_F(TextViewTest, OnlyAnEditableViewOffersCopyAndPutsItsTitleOnTheClipboard) {
  struct Case {
    uint16_t flags;
    int32_t menuAnswer;
    std::vector<std::string> items;
    int32_t selectAnswer;
    std::string clipboard;
  };
  const Case cases[] = {
      {UTextView::kLeft, 0, {}, 0, "before"},
      {UTextView::kLeft | UTextView::kEditable, 2, {"Copy"}, 1, "Some text"},
  };
  for (const Case& c : cases) {
    // The clipboard is shared beyond this test, so each case first puts a known text there;
    // finding "before" later means that nothing was copied.
    ASSERT_TRUE(plat::ui::clipboard().putText(plat::ui::Hwnd(), "before"));
    CmRef<UTextView> view(new UTextView(URectCoords{0, 0, 100, 40}, "Some text", c.flags, nullptr));
    std::vector<std::string> items;
    EXPECT_EQ(askMenu(*view, items), c.menuAnswer) << c.flags;
    EXPECT_EQ(items, c.items) << c.flags;
    EXPECT_EQ(select(*view, 2), 0) << c.flags;  // another item's tag is not the view's
    EXPECT_EQ(clipboardText(), "before") << c.flags;
    // An answer of 1 means the view handled the command; 0 means it left the command alone, and
    // then the clipboard must be unchanged too.
    EXPECT_EQ(select(*view, UTextView::kCopyTag), c.selectAnswer) << c.flags;
    EXPECT_EQ(clipboardText(), c.clipboard) << c.flags;
  }
}

// What the fake editor saw and answers.
struct TextViewEditorLog {
  int32_t runs = 0;
  URect size;
  std::string title, text;
  // This is the one field a test sets beforehand; the others are filled in by the fake editor.
  bool accept = true;
};
TextViewEditorLog& textViewEditorLog() {
  // The edit runner is a plain function pointer with no room for a context, so the fake reaches
  // its log through this static. It keeps its contents between cases and must be reset for each
  // one.
  static TextViewEditorLog log;
  return log;
}
bool fakeTextViewEditor(const URectCoords& size, const char* title, const UFont&, CmStr& text) {
  TextViewEditorLog& log = textViewEditorLog();
  ++log.runs;
  log.size = size;
  log.title = title;
  // The incoming text has to be noted before the next line overwrites it, since the same parameter
  // carries the old title in and the edited one out.
  log.text = text.text();
  if (log.accept) text = "edited";
  // On false the text is left untouched, as when a user cancels.
  return log.accept;
}

TEST_F(TextViewTest, AClickOnAnEditableViewEditsItsTitleAndTellsTheReceiver) {
  struct Case {
    const char* what;
    uint16_t flags;
    // An empty rectangle means that the editor takes the view's own size, 120 by 50; any other,
    // such as 300 by 200, replaces it.
    URect editRect;
    bool accept;
    int32_t runs;
    URect size;
    const char* title;
    // The receiver hears "Text Edit" only after an accepted edit. A cancelled one runs the editor
    // but sends nothing and keeps the old title.
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"not editable", UTextView::kLeft, URect(), true, 0, URect(), "old", {}},
      {"edited at the view's size", UTextView::kEditable, URect(), true, 1, URect(120, 50), "edited", {"Text Edit"}},
      {"edited at the edit size", UTextView::kEditable, URect(300, 200), true, 1, URect(300, 200), "edited",
       {"Text Edit"}},
      {"cancelled", UTextView::kEditable, URect(), false, 1, URect(120, 50), "old", {}},
  };
  UTextView::setEditRunner(&fakeTextViewEditor);
  for (const Case& c : cases) {
    // Resetting the whole log also sets accept back to true, so the case's answer must be written
    // after it.
    textViewEditorLog() = TextViewEditorLog{};
    textViewEditorLog().accept = c.accept;
    log.messages.clear();
    CmRef<UTextView> view(new UTextView(URectCoords{0, 0, 120, 50}, "old", c.flags, nullptr));
    view->setEditRect(c.editRect);
    view->setTextEditReceiver(&log);
    // The view is in no window here; the point is given directly in its own coordinates.
    view->mouseDown(UPointCoords{5, 5});
    EXPECT_EQ(textViewEditorLog().runs, c.runs) << c.what;
    EXPECT_STREQ(view->getName(), c.title) << c.what;
    EXPECT_EQ(log.messages, c.heard) << c.what;
    // Without a run, the fields below still hold their defaults and have nothing to compare.
    if (c.runs == 0) continue;
    EXPECT_TRUE(textViewEditorLog().size.isEqual(c.size)) << c.what;
    EXPECT_EQ(textViewEditorLog().title, "Edit") << c.what;
    EXPECT_EQ(textViewEditorLog().text, "old") << c.what;
  }
}

TEST_F(TextViewTest, TheTitleIsWrappedInTheAlignmentAndShortenedInTheMiddleOnRequest) {
  struct Case {
    uint16_t flags;
    const char* title;
    // At 10 pixels a character, the 16 letters need 160 pixels and don't fit in 100. The shortened
    // "abc...nop" has 9 characters and needs 90. The editable case expects the same line as the
    // plain one, so that flag doesn't alter the text.
    std::vector<std::string> strings;  // text and position of each drawn line
  };
  // Lines are laid out in the label font (one pixel in from the left edge); the recording device
  // shortens at 10 pixels a character. The view is 100 x 60.
  const Case cases[] = {
      {UTextView::kLeft | UTextView::kTop, "one two", {"'one two' 1 12"}},
      {UTextView::kLeft | UTextView::kTop | UTextView::kEditable, "one two", {"'one two' 1 12"}},
      {UTextView::kRight | UTextView::kBottom, "one two", {"'one two' 28 55"}},
      {UTextView::kLeft | UTextView::kTop | UTextView::kShortenToFit, "abcdefghijklmnop", {"'abc...nop' 1 12"}},
  };
  for (const Case& c : cases) {
    CmRef<UTextView> view(new UTextView(URectCoords{0, 0, 100, 60}, c.title, c.flags, nullptr));
    EXPECT_EQ(display_test::drawnStrings(*view), c.strings) << c.title;
  }
}

}  // namespace
