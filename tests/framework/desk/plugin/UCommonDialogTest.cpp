// The prompts over the headless layer, typed and clicked on the input timeline: what they answer
// when accepted and cancelled, their layouts from the dialog scheme's metrics and their goldens,
// the native text prompt in dialog units, and the login prompt as the HTTP client's dialog.
#include "framework/desk/plugin/UCommonDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "framework/runtime/FUrlHttpHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

class Prompts : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    UScheme::loadProcessDefaults();  // the system's colours: labels, fields and text differ
    UScheme* scheme = UScheme::getDialog();
    m = scheme->getMetric(UScheme::kMargin);
    f = scheme->getMetric(UScheme::kDataFieldHeight);
    b = scheme->getMetric(UScheme::kButtonHeight);
  }
  void TearDown() override {
    EXPECT_FALSE(controller->isModalLoop());
    NativeWindowTest::TearDown();
  }
  int32_t m = 0, f = 0, b = 0;
};

TEST_F(Prompts, TheTextPromptAnswersWhatWasTypedAndLeavesTheOutTextWhenCancelled) {
  struct Case {
    const char* what;
    const char* initial;
    const char* typed;
    uint32_t closingKey;
    bool password;
    bool accepted;
    const char* out;
  };
  const Case cases[] = {
      {"typed and confirmed", "", "Warm Pad", ui::VK_RETURN, false, true, "Warm Pad"},
      {"the initial text confirmed", "Kept", "", ui::VK_RETURN, false, true, "Kept"},
      {"typed and cancelled", "Start", "abc", ui::VK_ESCAPE, false, false, "untouched"},
      {"a password typed and confirmed", "", "s3cret", ui::VK_RETURN, true, true, "s3cret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.typed) {
      ASSERT_TRUE(hl::typeText(c.typed));
    }
    // Escape drops what was typed and closes the dialog.
    hl::key(c.closingKey);
    CmStr out("untouched");
    EXPECT_EQ(runTextInputDialog("Type In Preset Name", "Name", c.initial, out, c.password), c.accepted);
    EXPECT_STREQ(out.text(), c.out);
  }
}

}  // namespace

namespace {

UPointCoords centreOnScreen(const UView& view) {
  UPointCoords p{view.getWidth() / 2, view.getHeight() / 2};
  view.localToScreen(p);
  return p;
}

ui::Point toPoint(const UPointCoords& p) { return ui::Point{p.x, p.y}; }

// The dialog's button of that title.
UControl* buttonTitled(UView& dialog, const char* title) {
  for (UView* s : dialog.getSubviews())
    if (s->isKindOf("UControl") && s->getName() && std::strcmp(s->getName(), title) == 0)
      return static_cast<UControl*>(s);
  return nullptr;
}

using Box = std::array<int32_t, 4>;  // left, top, right, bottom
Box box(const URectCoords& r) { return Box{r.left, r.top, r.right, r.bottom}; }
Box rectOf(const UView& view) {
  const URect& r = view.getFrame();
  return Box{r.left, r.top, r.right, r.bottom};
}

TEST_F(Prompts, TheIntegerFloatAndChoicePromptsAnswerWhatWasTypedAndTheirCancelledValues) {
  // Typed over the field's text and confirmed.
  ASSERT_TRUE(hl::typeText("7"));
  hl::key(ui::VK_RETURN);
  EXPECT_EQ(runIntegerDialog("Voices", "Count", 3, 1, 10), 7);
  // The initial value confirmed as it stands.
  hl::key(ui::VK_RETURN);
  EXPECT_EQ(runIntegerDialog("Voices", "Count", 3, 1, 10), 3);
  // Cancelled: 0, even where 0 lies outside the range.
  hl::key(ui::VK_ESCAPE);
  EXPECT_EQ(runIntegerDialog("Voices", "Count", 6, 5, 10), 0);

  ASSERT_TRUE(hl::typeText("2.5"));
  hl::key(ui::VK_RETURN);
  EXPECT_FLOAT_EQ(runFloatDialog("Tune", "Semitones", 1.0f, 0.0f, 12.0f), 2.5f);
  hl::key(ui::VK_ESCAPE);
  EXPECT_FLOAT_EQ(runFloatDialog("Tune", "Semitones", 4.0f, 1.0f, 12.0f), 0.0f);

  const char* const items[] = {"Pads", "Leads", "Basses", nullptr};
  struct Case {
    const char* what;
    const char* typed;
    int32_t escapes;
    bool accepted;
    const char* out;
  };
  const Case cases[] = {
      {"the initial text confirmed", "", 0, true, "Leads"},
      {"a text typed and confirmed", "Drums", 0, true, "Drums"},
      {"typed and cancelled", "Drums", 1, false, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.typed) {
      ASSERT_TRUE(hl::typeText(c.typed));
    }
    for (int32_t i = 0; i < c.escapes; ++i) hl::key(ui::VK_ESCAPE);
    if (c.escapes == 0) hl::key(ui::VK_RETURN);
    CmStr out("untouched");
    EXPECT_EQ(runChoiceDialog("Category", "Folder", "Leads", out, items), c.accepted);
    EXPECT_STREQ(out.text(), c.out);
  }
}

TEST_F(Prompts, TheLoginPromptAnswersBothTextsOnlyWhenAcceptedAndIsTheHttpClientsLoginDialog) {
  // What the HTTP client asks with is the prompt installed at load.
  const FLoginPrompt installed = FUrlHttpHandler::setLoginPrompt(nullptr);
  FUrlHttpHandler::setLoginPrompt(installed);
  ASSERT_NE(installed, nullptr);

  // The name field has the focus; Tab moves on to the password.
  ASSERT_TRUE(hl::typeText("user"));
  hl::key(ui::VK_TAB);
  ASSERT_TRUE(hl::typeText("secret"));
  hl::key(ui::VK_RETURN);
  CmStr name("untouched"), password("untouched");
  EXPECT_TRUE(installed("Authentication needed", "Server login for example.org", "", "", name, password));
  EXPECT_STREQ(name.text(), "user");
  EXPECT_STREQ(password.text(), "secret");

  // The initial texts confirmed.
  hl::key(ui::VK_RETURN);
  EXPECT_TRUE(installed("Authentication needed", nullptr, "old", "pw", name, password));
  EXPECT_STREQ(name.text(), "old");
  EXPECT_STREQ(password.text(), "pw");

  // Cancelled after typing: both outputs stay.
  ASSERT_TRUE(hl::typeText("other"));
  hl::key(ui::VK_ESCAPE);
  CmStr keptName("kept"), keptPassword("kept");
  EXPECT_FALSE(runLoginDialog("t", nullptr, "a", "b", keptName, keptPassword));
  EXPECT_STREQ(keptName.text(), "kept");
  EXPECT_STREQ(keptPassword.text(), "kept");
}

TEST_F(Prompts, ClickingOkAcceptsWhatWasTypedAndClickingCancelLeavesTheOutText) {
  for (const char* title : {"OK", "Cancel"}) {
    SCOPED_TRACE(title);
    UPromptLayout layout;
    UCommonDialog* dialog = makeTextInputDialog("Rename", "Name", "Old", false, &layout);
    dialog->center();  // where the run puts it
    UControl* button = buttonTitled(*dialog, title);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(hl::typeText("New"));
    hl::click(toPoint(centreOnScreen(*button)));
    dialog->runModal();
    CmStr typed;
    layout.input->getValue()->toString(typed);
    EXPECT_EQ(dialog->isAccepted(), std::strcmp(title, "OK") == 0);
    if (dialog->isAccepted()) {
      EXPECT_STREQ(typed.text(), "New");
    }
    dialog->release();
  }
}

// The control starts at the row's left and top and is as high; it spans the row, or is as wide
// as its label and field (which a labelled display sizes itself to).
void expectInRow(const UView& control, const Box& row, bool spans) {
  const Box r = rectOf(control);
  EXPECT_EQ(r[0], row[0]);
  EXPECT_EQ(r[1], row[1]);
  EXPECT_EQ(r[3], row[3]);
  if (spans) {
    EXPECT_EQ(r[2], row[2]);
  }
}

TEST_F(Prompts, EachPromptIsLaidOutFromTheDialogSchemesMetrics) {
  struct Case {
    const char* what;
    UPromptKind kind;
    int32_t width, height;  // the dialog's
  };
  const Case cases[] = {
      {"text", UPromptKind::kText, 350, 90},       {"password", UPromptKind::kPassword, 350, 90},
      {"integer", UPromptKind::kInteger, 250, 100}, {"float", UPromptKind::kFloat, 250, 100},
      {"choice", UPromptKind::kChoice, 350, 90},    {"login", UPromptKind::kLogin, 350, b + 3 * f + 7 * m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(box(promptDialogFrame(c.kind)), (Box{150, 150, 150 + c.width, 150 + c.height}));
    UView client(URectCoords{0, 0, c.width, c.height});
    const char* const items[] = {"a", nullptr};
    UPromptLayout made;
    switch (c.kind) {
      case UPromptKind::kText: made = layoutTextPrompt(client, "Name", "x", false); break;
      case UPromptKind::kPassword: made = layoutTextPrompt(client, "Name", "x", true); break;
      case UPromptKind::kInteger: made = layoutIntegerPrompt(client, "Count", 1, 0, 9); break;
      case UPromptKind::kFloat: made = layoutFloatPrompt(client, "Gain", 1, 0, 9); break;
      case UPromptKind::kChoice: made = layoutChoicePrompt(client, "Kind", "a", items); break;
      case UPromptKind::kLogin: made = layoutLoginPrompt(client, nullptr, "n", "p"); break;
    }
    ASSERT_NE(made.frame, nullptr);
    ASSERT_NE(made.input, nullptr);
    // The frame: the client less the button row, inset by the margin.
    const URectCoords frame{m, m, c.width - m, c.height - b - m};
    EXPECT_EQ(rectOf(*made.frame), box(frame));
    EXPECT_EQ(made.frame->getStyle(), UFrame::kGroupFrame);
    const int32_t inner = frame.bottom - frame.top;
    if (c.kind == UPromptKind::kLogin) {
      // No message: the first row stays empty, the name is always the second row.
      EXPECT_EQ(made.message, nullptr);
      EXPECT_EQ(made.frame->getSubviews().size(), 2u);
      expectInRow(*made.input, Box{m, 2 * m + f, frame.right - frame.left - m, 2 * m + 2 * f}, false);
      ASSERT_NE(made.second, nullptr);
      expectInRow(*made.second, Box{m, 3 * m + 2 * f, frame.right - frame.left - m, 3 * m + 3 * f}, false);
      EXPECT_TRUE(made.second->isKindOf("UPasswordDisplay"));
      continue;
    }
    // One row f high, m from the frame's left, centred vertically; the float's is 60 wide.
    const int32_t top = (inner - f) / 2;
    const int32_t right = c.kind == UPromptKind::kFloat ? m + 60 : frame.right - frame.left - m;
    // The text field follows the row's width; the others are as wide as their label and field.
    expectInRow(*made.input, Box{m, top, right, top + f}, c.kind == UPromptKind::kText || c.kind == UPromptKind::kPassword);
    EXPECT_EQ(made.input->isKindOf("UPasswordDisplay"), c.kind == UPromptKind::kPassword);
    if (c.kind == UPromptKind::kInteger || c.kind == UPromptKind::kFloat) {
      auto* box = static_cast<UTextDisplay*>(made.input);
      EXPECT_EQ(box->getFieldWidth(), c.kind == UPromptKind::kInteger ? 45 : 60);
      EXPECT_EQ(box->getStyle(), UTextDisplay::kFramed);
    }
    if (c.kind == UPromptKind::kText) {
      auto* field = static_cast<UTextDisplay*>(made.input);
      EXPECT_EQ(field->getStyle() & 0x11, 0x11);
      EXPECT_EQ(field->getAlignment(), UTextDisplay::kLeft);
      EXPECT_EQ(field->getAttachment(), UView::kAttachAll);
      EXPECT_EQ(made.frame->getAttachment(), UView::kAttachAll);
    }
  }
  // With a message the first row holds it.
  UView client(URectCoords{0, 0, 350, b + 3 * f + 7 * m});
  const UPromptLayout login = layoutLoginPrompt(client, "Server login", "n", "p");
  ASSERT_NE(login.message, nullptr);
  expectInRow(*login.message, Box{m, m, 350 - 2 * m - m, m + f}, true);
}

TEST_F(Prompts, TheTextPromptGrowsInWidthOnlyWithItsFieldUpTo1000Pixels) {
  UPromptLayout layout;
  UCommonDialog* dialog = makeTextInputDialog("Rename", "Name", "", false, &layout);
  EXPECT_EQ(dialog->getStyle() & 0x1001u, 0x1001u);
  UPointCoords size;
  dialog->getSize(size);
  const int32_t fieldWidth = layout.input->getWidth();
  dialog->setSize(UPointCoords{size.x + 200, size.y + 100});
  UPointCoords grown;
  dialog->getSize(grown);
  EXPECT_EQ(grown.x, size.x + 200);
  EXPECT_EQ(grown.y, size.y);
  EXPECT_EQ(layout.input->getWidth(), fieldWidth + 200);
  dialog->setSize(UPointCoords{3000, size.y});
  dialog->getSize(grown);
  EXPECT_EQ(grown.x, 1000);
  dialog->setSize(UPointCoords{100, size.y});
  dialog->getSize(grown);
  EXPECT_EQ(grown.x, size.x);
  dialog->release();
}

TEST_F(Prompts, GoldenLooksOfEachPrompt) {
  const char* const items[] = {"Pads", "Leads", nullptr};
  struct Case {
    const char* golden;
    UPromptKind kind;
    const char* message;
  };
  const Case cases[] = {
      {"prompts/text", UPromptKind::kText, nullptr},       {"prompts/password", UPromptKind::kPassword, nullptr},
      {"prompts/integer", UPromptKind::kInteger, nullptr}, {"prompts/float", UPromptKind::kFloat, nullptr},
      {"prompts/choice", UPromptKind::kChoice, nullptr},   {"prompts/login", UPromptKind::kLogin, "Server login"},
      {"prompts/login-no-message", UPromptKind::kLogin, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    UCommonDialog* dialog = nullptr;
    if (c.kind == UPromptKind::kText || c.kind == UPromptKind::kPassword) {
      dialog = makeTextInputDialog("Type In Preset Name", "Name", "Warm Pad", c.kind == UPromptKind::kPassword);
    } else if (c.kind == UPromptKind::kLogin) {
      dialog = makeLoginDialog("Authentication needed", c.message, "user", "secret");
    } else {
      dialog = new UCommonDialog(promptDialogFrame(c.kind), "Prompt", 0);
      if (c.kind == UPromptKind::kInteger) layoutIntegerPrompt(*dialog, "Count", 8, 1, 16);
      if (c.kind == UPromptKind::kFloat) layoutFloatPrompt(*dialog, "Gain", 0.5f, 0.0f, 1.0f);
      if (c.kind == UPromptKind::kChoice) layoutChoicePrompt(*dialog, "Folder", "Leads", items);
      dialog->addButtons(1, -1);
    }
    ASSERT_TRUE(dialog->open());
    drain();
    EXPECT_TRUE(ui_test::matchesGolden(hl::capture(dialog->getHandle()), c.golden, 0, 0.0));
    dialog->close();  // ends the field's edit while the dialog is still held
    dialog->release();
  }
}

// An open prompt released while its field is being edited ends the edit as its window goes: the
// focus leaving the field reports to a dialog that is being destroyed, which must not take it
// back (held again, it was destroyed a second time).
TEST_F(Prompts, AnOpenPromptReleasedWhileItsFieldIsEditedGoesCleanly) {
  UCommonDialog* dialog = makeTextInputDialog("Rename", "Name", "Old", false);
  ASSERT_TRUE(dialog->open());
  drain();
  const ui::Hwnd field = ui::getFocus();
  ASSERT_TRUE(ui::isWindow(field));
  ASSERT_NE(field, dialog->getHandle());
  ASSERT_EQ(ui::getParent(field), dialog->getHandle());
  ASSERT_TRUE(hl::typeText("New"));
  drain();
  const ui::Hwnd window = dialog->getHandle();
  dialog->release();
  EXPECT_FALSE(ui::isWindow(field));
  EXPECT_FALSE(ui::isWindow(window));
}

// The dialog units of the layer's GUI font, which a window without a font of its own draws with.
struct Units {
  int32_t x, y;
};
Units guiFontUnits() {
  const ui::Hdc dc = ui::getDC(ui::Hwnd());
  const ui::Hfont old = ui::selectObject(dc, ui::getStockFont(ui::DEFAULT_GUI_FONT));
  ui::TextMetric metric;
  ui::getTextMetrics(dc, metric);
  ui::selectObject(dc, old);
  ui::releaseDC(ui::Hwnd(), dc);
  return {metric.tmAveCharWidth, metric.tmHeight};
}

TEST_F(Prompts, TheNativeTextPromptIsLaidOutInDialogUnitsAtTheParentsCorner) {
  const ui::Hwnd parent = hl::hostWindow(ui::Rect{300, 200, 900, 700}, "HostFrame");
  const Units u = guiFontUnits();
  ASSERT_GT(u.x, 0);
  auto px = [&](int32_t units) { return units * u.x / 4; };
  auto py = [&](int32_t units) { return units * u.y / 8; };
  char buffer[256] = "Kick 01";
  UCommonDialog* dialog = makeNativeTextDialog(parent, "Rename", "New name of the sample:", buffer);
  ASSERT_NE(dialog, nullptr);
  UPointCoords size;
  dialog->getSize(size);
  EXPECT_EQ(size.x, px(150));
  EXPECT_EQ(size.y, py(68));
  struct Item {
    int32_t id, x, y, cx, cy;
  };
  for (const Item& item : {Item{100, 5, 5, 140, 24}, Item{101, 5, 34, 140, 12}, Item{1, 64, 51, 38, 12},
                           Item{2, 107, 51, 38, 12}}) {
    SCOPED_TRACE(item.id);
    UControl* control = UModalDialog::findControlByTag(dialog, item.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(rectOf(*control), (Box{px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)}));
  }
  CmStr shown;
  static_cast<UTextEdit*>(UModalDialog::findControlByTag(dialog, 101))->getText(shown);
  EXPECT_STREQ(shown.text(), "Kick 01");
  EXPECT_STREQ(UModalDialog::findControlByTag(dialog, 1)->getName(), "OK");
  EXPECT_STREQ(UModalDialog::findControlByTag(dialog, 2)->getName(), "Cancel");

  // It runs where it was put, not centred.
  ASSERT_TRUE(dialog->open());
  drain();
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(dialog->getHandle()), "prompts/native-text", 0, 0.0));
  hl::key(ui::VK_RETURN);
  dialog->runModal();
  EXPECT_EQ(dialog->getFrame().left, 320);
  EXPECT_EQ(dialog->getFrame().top, 240);
  EXPECT_TRUE(dialog->isAccepted());
  dialog->release();
}

TEST_F(Prompts, TheNativeTextPromptRewritesTheBufferAlsoWhenCancelledAndAtMost255Characters) {
  struct Case {
    const char* what;
    std::string typed;
    uint32_t key;  // Return presses OK; Tab commits the field
    bool accepted;
    std::string buffer;
  };
  const std::string longText(300, 'y');
  const Case cases[] = {
      {"typed and confirmed", "Snare", ui::VK_RETURN, true, "Kick 01Snare"},
      {"typed, committed and cancelled", "Snare", ui::VK_TAB, false, "Kick 01Snare"},
      {"longer than the buffer", longText, ui::VK_RETURN, true, "Kick 01" + std::string(248, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[256] = "Kick 01";
    hl::key(ui::VK_END);
    ASSERT_TRUE(hl::typeText(c.typed));
    hl::key(c.key);
    // Tab moved the focus on to OK: the field's text is committed, and Escape cancels.
    if (c.key == ui::VK_TAB) hl::key(ui::VK_ESCAPE);
    EXPECT_EQ(runNativeTextDialog(ui::Hwnd(), "Rename", "Name", buffer), c.accepted);
    EXPECT_EQ(std::string(buffer), c.buffer);
  }
}

}  // namespace
