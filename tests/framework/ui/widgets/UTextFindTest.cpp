// The editor's containers and its find panel: the find controller's history limits and order, its
// starting text, the focus after a search, options kept only by "Close", the built-in template a
// skin lacks, "ModelCompare", and the editor dialog's result and size limits.
#include "framework/ui/widgets/UTextFindConroller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextEditor.h"
#include "framework/ui/widgets/UTextEditorWindow.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

// Knows only the find panel, and only once it was given the built-in description. Its panel
// holds the find field and the two buttons bound to the controller's values.
class FindPanelFactory final : public ITemplateFactory {
 public:
  // Answers false until mergeTemplates has run, which makes the controller supply its built-in
  // description. Names other than the find panel's stay unknown even then.
  bool hasTemplate(const char* name) override { return merged && std::string(name) == UTextFindConroller::kTemplateName; }
  // The description is kept for comparison but not parsed. The panel is built by hand in
  // createTemplateView.
  bool mergeTemplates(const char* description) override {
    mergedText = description;
    merged = true;
    return true;
  }
  // Each control is bound to the value the controller returns for its name, so a change made
  // through a value reaches the controller as it would from a real skin.
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData*) override {
    if (!hasTemplate(name)) return nullptr;
    auto* panel = new UBaseView(URectCoords{0, 0, 320, 90}, 0, "Find");
    panel->setController(controller);
    auto* field = new UTextEdit(URectCoords{10, 10, 210, 30}, 0, controller->findValue("findText"), "findText");
    panel->addSubview(field);
    findNext = new UTextButton(URectCoords{230, 10, 310, 30}, 0, controller->findValue("findNext"), "Find Next");
    panel->addSubview(findNext);
    closeButton = new UTextButton(URectCoords{230, 35, 310, 55}, 0, controller->findValue("close"), "Close");
    panel->addSubview(closeButton);
    return panel;
  }
  bool merged = false;
  std::string mergedText;
  // Both pointers are borrowed from the panel, which holds the buttons. They are set when a panel
  // is built and must not be used once it has been destroyed.
  UTextButton* findNext = nullptr;
  UTextButton* closeButton = nullptr;
};

class TextFindTest : public SwitchFixture {
 protected:
  ScriptedAlerts alerts;
  static constexpr const char* kGroup = "TextFindTest";
  // The factory is installed before a controller can ask for its panel. The settings group is
  // emptied here and again in TearDown, so neither history nor options pass from one test to the
  // next. The text puts "beta" at 6 and at 17, which the search tests count on.
  void SetUp() override {
    SwitchFixture::SetUp();
    ITemplateFactory::install(&factory);
    alerts.shown.clear();
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults(kGroup);
    buffer = new UTextEditorBuffer;
    buffer->setText("alpha beta gamma beta");
    editor = window->add(new UTextEditorView(URectCoords{10, 10, 290, 190}, buffer, 0));
  }
  // The factory is a member of the fixture, so its pointer has to be withdrawn before the fixture
  // goes. The buffer reference released here is the one from SetUp, which kept the buffer alive
  // even in the test that destroys the editor.
  void TearDown() override {
    ITemplateFactory::install(nullptr);
    buffer->release();
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults(kGroup);
    SwitchFixture::TearDown();
  }
  static FDefaults* group() { return FDefaultPool::instance()->getDefaults(kGroup); }
  // A stored history of `count` texts "t0", "t1", ...
  static void storeHistory(int32_t count) {
    auto* list = new CmLinkedList;
    // The list is made the owner of the strings appended below, since nothing else keeps a pointer
    // to them.
    list->setOwnership(kCmOwned);
    for (int32_t i = 0; i < count; ++i) list->append(new CmString(("t" + std::to_string(i)).c_str()));
    group()->setObject("FindHistory", list);
  }
  // Reads the controller's working list. storedHistory reads the settings instead, and comparing
  // the two shows when the one is written to the other.
  static std::vector<std::string> historyOf(UTextFindConroller& finder) {
    std::vector<std::string> out;
    UStringListValue* list = finder.getHistory();
    for (int32_t i = 0; i < list->countItems(); ++i) out.emplace_back(list->getItemText(i));
    return out;
  }
  static std::vector<std::string> storedHistory() {
    std::vector<std::string> out;
    auto* list = static_cast<CmLinkedList*>(group()->getObject("FindHistory", "CmLinkedList"));
    // The test on `list` covers a group without a stored history, which gives an empty result.
    for (int32_t i = 0; list && i < list->count(); ++i) out.emplace_back(static_cast<CmString*>(list->at(i))->text());
    return out;
  }
  // Stands in for a click: the value changes first, and the controller is then told and finds it
  // at 1.
  static void press(UValue* value) {
    value->setValue(1);
    value->notifyController();
  }
  // Changing the text through the value also starts the search, so a test needs no separate step
  // for it. The cast relies on "findText" being a string value.
  static void typeIntoField(UTextFindConroller& finder, const char* text) {
    static_cast<UStringValue*>(finder.findValue("findText"))->changeText(text);
  }

  FindPanelFactory factory;
  UTextEditorBuffer* buffer = nullptr;
  UTextEditorView* editor = nullptr;
};

TEST_F(TextFindTest, HistoryOpensWithItsFirst31AndCloseStoresTheWholeList) {
  storeHistory(40);
  auto* finder = new UTextFindConroller(buffer, kGroup);
  std::vector<std::string> opened = historyOf(*finder);
  // Of the 40 stored texts, t0 to t30 are taken over, which makes 31.
  ASSERT_EQ(opened.size(), 31u);
  EXPECT_EQ(opened.front(), "t0");
  EXPECT_EQ(opened.back(), "t30");
  EXPECT_EQ(storedHistory().size(), 40u) << "opening leaves the stored list";

  // The panel has to be open, because "close" stores nothing without one.
  ASSERT_TRUE(finder->showFindPanel(nullptr, nullptr));
  typeIntoField(*finder, "beta");
  press(finder->findValue("close"));
  const std::vector<std::string> stored = storedHistory();
  // Searching "beta" adds one entry in front of the 31, and closing writes all 32. The limit of 31
  // applies on opening, not on storing.
  ASSERT_EQ(stored.size(), 32u);
  EXPECT_EQ(stored, historyOf(*finder));
  EXPECT_EQ(stored.front(), "beta");
  // The window's closing is still pending after the button press. Draining lets it finish while
  // the controller exists.
  drain();
  finder->release();
}

TEST_F(TextFindTest, ASearchedTextMovesToTheFrontOnce) {
  storeHistory(3);
  auto* finder = new UTextFindConroller(buffer, kGroup);
  // "t2" stands last in the stored order and moves to the front without leaving a second copy.
  // Searching it again changes nothing, though the search itself runs and alerts once more.
  typeIntoField(*finder, "t2");
  EXPECT_EQ(historyOf(*finder), (std::vector<std::string>{"t2", "t0", "t1"}));
  typeIntoField(*finder, "t2");
  EXPECT_EQ(historyOf(*finder), (std::vector<std::string>{"t2", "t0", "t1"}));
  typeIntoField(*finder, "T0");  // the default comparison tells case apart
  EXPECT_EQ(historyOf(*finder), (std::vector<std::string>{"T0", "t2", "t0", "t1"}));
  EXPECT_EQ(alerts.shown.size(), 3u) << "none of them is in the text";
  finder->release();
}

TEST_F(TextFindTest, TheStartingTextIsAShortSelectionElseTheLastSearch) {
  storeHistory(2);
  buffer->setText(std::string(60, 'x').c_str());
  // The buffer was changed behind the view's back, so the view must take over the new text before
  // a selection can be made in it.
  editor->refresh();
  struct Case {
    int32_t selectionLength;
    std::string expected;
  };
  // The limit lies between 49 and 50 characters: 49 are still taken as the starting text, while 50
  // fall back to "t0", the front of the history. An empty selection does the same.
  for (const Case& c : {Case{10, std::string(10, 'x')}, Case{49, std::string(49, 'x')}, Case{50, "t0"}, Case{0, "t0"}}) {
    editor->setSelection(0, c.selectionLength);
    // The starting text is settled when the controller is made, so every length needs a new one
    // after the selection is set.
    auto* finder = new UTextFindConroller(buffer, kGroup);
    CmStr text;
    finder->findValue("findText")->toString(text);
    EXPECT_EQ(std::string(text.text()), c.expected) << c.selectionLength;
    finder->release();
  }
}

TEST_F(TextFindTest, ReturnInTheFieldMovesTheFocusToFindNextWhichKeepsIt) {
  auto* finder = new UTextFindConroller(buffer, kGroup);
  ASSERT_TRUE(finder->showFindPanel(nullptr, nullptr));
  EXPECT_EQ(factory.mergedText, UTextFindConroller::kTemplate) << "the skin lacked the panel";
  EXPECT_TRUE(std::string(factory.mergedText).find("name=\"FindTextDialog\"") != std::string::npos);
  ASSERT_TRUE(factory.findNext);
  EXPECT_TRUE(controller->getFocusView() && controller->getFocusView()->isKindOf("UTextEdit"))
      << "the panel opens with the field focused";

  typeIntoField(*finder, "nothing like it");
  EXPECT_FALSE(controller->getFocusView() == factory.findNext) << "not found: the focus stays";
  // The first "beta" starts at 6. The hit is what moves the focus, as the failed search before it
  // left the focus alone.
  typeIntoField(*finder, "beta");
  EXPECT_EQ(controller->getFocusView(), factory.findNext);
  int32_t start = 0, end = 0;
  editor->getSelection(start, end);
  EXPECT_EQ(start, 6);

  // The focus is put on the editor first, so that a move to the button would show. The search goes
  // on behind the selection 6..10 and reaches the second "beta" at 17.
  controller->setFocusView(editor);
  press(finder->findValue("findNext"));
  editor->getSelection(start, end);
  EXPECT_EQ(start, 17) << "the next one";
  EXPECT_EQ(controller->getFocusView(), editor) << "Find Next leaves the focus";
  press(finder->findValue("close"));
  drain();
  finder->release();
}

TEST_F(TextFindTest, OptionsReachTheSettingsOnlyThroughClose) {
  // One option is stored and the other is not, so the controller must read the first as 1 and the
  // missing one as 0.
  group()->setInt("Match Case", 1);
  auto* finder = new UTextFindConroller(buffer, kGroup);
  EXPECT_EQ(finder->getValues().getIntByTag(UTextFindConroller::kMatchCase), 1);
  EXPECT_EQ(finder->getValues().getIntByTag(UTextFindConroller::kMatchWholeWord), 0);
  finder->getValues().setIntByTag(UTextFindConroller::kMatchCase, 0);
  finder->getValues().setIntByTag(UTextFindConroller::kMatchWholeWord, 1);
  press(finder->findValue("close"));
  EXPECT_EQ(group()->getInt("Match Case"), 1) << "no panel: nothing to close, nothing stored";

  ASSERT_TRUE(finder->showFindPanel(nullptr, nullptr));
  finder->getValues().setIntByTag(UTextFindConroller::kMatchWholeWord, 1);
  // The changed option is still held by the controller alone. The settings follow when "close" is
  // pressed with the panel open.
  EXPECT_EQ(group()->getInt("Match Whole Word"), 0);
  press(finder->findValue("close"));
  EXPECT_EQ(group()->getInt("Match Case"), 0);
  EXPECT_EQ(group()->getInt("Match Whole Word"), 1);
  drain();
  EXPECT_FALSE(UDesktop::getDesktop()->findWindowByController(finder)) << "the close request was carried out";
  finder->release();
}

TEST_F(TextFindTest, AnUnknownTemplateOpensNothingAndAMissingViewIgnoresSearches) {
  auto* finder = new UTextFindConroller(buffer, kGroup);
  EXPECT_EQ(finder->showFindPanel(nullptr, "NoSuchPanel"), nullptr);
  EXPECT_FALSE(factory.merged) << "a named template is never merged";
  window->window->removeSubview(editor);
  editor->release();
  // The released editor must not be reached through the fixture any more. The buffer lives on
  // through the fixture's own reference, so the controller has a document but no view to search
  // in.
  editor = nullptr;
  typeIntoField(*finder, "beta");
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(finder->getHistory()->countItems(), 0) << "nothing searched, nothing remembered";
  finder->release();
}

TEST_F(TextFindTest, ModelCompareAnswersOnlyForTheShownDocument) {
  CmRef<UTextEditorBuffer> other(new UTextEditorBuffer);
  auto* docWindow = new UTextEditorWindow(URectCoords{}, "Doc", buffer, 0, nullptr);
  auto* panel = new UTextEditorPanel(URectCoords{0, 0, 200, 100}, "Panel", buffer, 0, nullptr);
  auto* finder = new UTextFindConroller(buffer, kGroup);
  // The three classes are compared through their common base, which lets one loop send them the
  // same messages. Neither window is opened, so a plain release at the end is enough.
  for (CmObject* target : {static_cast<CmObject*>(docWindow), static_cast<CmObject*>(panel), static_cast<CmObject*>(finder)}) {
    FMessage same("ModelCompare");
    same.setObject("Model", buffer, false);
    EXPECT_EQ(target->handleMessage(same), 1) << target->getClassName();
    FMessage different("ModelCompare");
    different.setObject("Model", other.get(), false);
    EXPECT_EQ(target->handleMessage(different), 0) << target->getClassName();
  }
  EXPECT_TRUE(docWindow->isKindOf("UTextEditorWindow") && docWindow->isKindOf("UDocWindow"));
  EXPECT_TRUE(panel->isKindOf("UTextEditorPanel") && panel->isKindOf("UPanel"));
  ASSERT_TRUE(panel->getEditor());
  EXPECT_EQ(panel->getEditor()->getAttachment(), 0xF00);
  finder->release();
  panel->release();
  docWindow->release();
}

TEST_F(TextFindTest, TheEditorDialogIsCancelledUnlessOkAndNeverSmallerThan200By150) {
  struct Case {
    const char* what;
    int32_t tag;  // 0: closed some other way
    bool cancelled;
  };
  for (const Case& c : {Case{"OK", UTextEditorDialog::kOkTag, false}, Case{"Cancel", UTextEditorDialog::kCancelTag, true},
                        Case{"closed", 0, true}}) {
    auto* dialog = new UTextEditorDialog(URectCoords{100, 100, 400, 300}, "Edit", 0);
    URectCoords limits;
    // The rectangle carries the lower limits in its first two fields: `left` is the least width
    // and `top` the least height.
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.left, 200) << c.what;
    EXPECT_EQ(limits.top, 150) << c.what;
    ASSERT_TRUE(dialog->getEditor());
    EXPECT_TRUE(dialog->getEditor()->getStyle() & UTextEditorView::kBorder);
    dialog->setText("first");
    // Cancelled is the state from the start, and the OK button is what clears it. Closing in
    // another way therefore needs no handling of its own.
    EXPECT_TRUE(dialog->isCancelled());
    ASSERT_TRUE(dialog->open());
    EXPECT_EQ(ui::getWindowText(dialog->getEditor()->getControl()), "first") << "shown when it opens";
    // The text goes into the editor and not through the dialog's setText, so getText can return it
    // later only if OK fetched it from the control.
    dialog->getEditor()->setText("typed\ntext");
    if (c.tag != 0) {
      UControl* button = UModalDialog::findControlByTag(dialog, c.tag);
      ASSERT_TRUE(button) << c.what;
      press(button->getValue());
    } else {
      dialog->close();
    }
    // Closing is completed here. The results are read afterwards, when the dialog must answer from
    // what it kept and not from its editor.
    drain();
    EXPECT_EQ(dialog->isCancelled(), c.cancelled) << c.what;
    if (c.tag == UTextEditorDialog::kOkTag) {
      EXPECT_STREQ(dialog->getText(), "typed\ntext") << "read before the editor went";
    }
    dialog->release();
  }
}

}  // namespace
