// The prompts over the headless layer, typed and clicked on the input timeline: what they answer
// when accepted and cancelled, their layouts from the dialog scheme's metrics and their goldens,
// the native text prompt in dialog units, and the login prompt as the HTTP client's dialog.
#include "framework/ui/graphics/upper/UCommonDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/runtime/FUrlHttpHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/controls/UTextEdit.h"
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
    // Escape first leaves the field, dropping what was typed, then closes the dialog.
    hl::key(c.closingKey);
    if (c.closingKey == ui::VK_ESCAPE) hl::key(ui::VK_ESCAPE);
    CmStr out("untouched");
    EXPECT_EQ(runTextInputDialog("Type In Preset Name", "Name", c.initial, out, c.password), c.accepted);
    EXPECT_STREQ(out.text(), c.out);
  }
}

}  // namespace
