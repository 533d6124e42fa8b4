// The clipboard package over the layer's clipboard.
#include "framework/editing/UClipboard.h"

#include "framework/editing/UConverter.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmap.h"
#include "platform/ui/Clipboard.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

// Checks that objects added to UClipboard join a package in the process, while only text goes on
// to the layer's clipboard. The fixture starts the converter registry and empties the package
// around each test. Its two helpers open and close the layer's clipboard themselves, so a test can
// set the text beforehand and read it back without going through UClipboard. They need the
// clipboard closed when they are called.
class UClipboardTest : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    ASSERT_TRUE(UConverter::startUp());
    // The qualified name calls the base version directly and bypasses an override in UClipboard;
    // the unqualified call in the first test is the one expected to take CF_TEXT away too.
    UClipboard::instance().UDataPackage::removeAll();
  }
  void TearDown() override {
    UClipboard::instance().UDataPackage::removeAll();
    UConverter::shutDown();
    NativeWindowTest::TearDown();
  }
  // What another program would paste: the layer's text, zero and all.
  static std::optional<std::string> layerText() {
    if (!ui::openClipboard(ui::Hwnd())) return std::nullopt;
    std::optional<std::string> text = ui::getClipboardData(ui::CF_TEXT);
    ui::closeClipboard();
    return text;
  }
  static void putLayerText(const std::string& bytes) {
    ASSERT_TRUE(ui::openClipboard(ui::Hwnd()));
    ui::emptyClipboard();
    ui::setClipboardData(ui::CF_TEXT, bytes);
    ui::closeClipboard();
  }
};

TEST_F(UClipboardTest, CopiedTextReachesTheLayerAndOtherObjectsOnlyThePackage) {
  UClipboard& board = UClipboard::instance();
  // The explicit length 7 keeps the zero after the six letters; without it the string would end at
  // the zero.
  putLayerText(std::string("before\0", 7));

  FNPath path("/tmp/sample.wav", FPath::kFile);
  ASSERT_TRUE(board.add(&path));
  EXPECT_EQ(board.count(), 1);
  EXPECT_EQ(layerText(), std::string("before\0", 7));

  CmString text("Grand Piano");
  ASSERT_TRUE(board.add(&text));
  EXPECT_EQ(board.count(), 2);
  const std::optional<std::string> copied = layerText();
  ASSERT_TRUE(copied);
  // Compares up to the first zero only, so the closing zero is checked on its own below.
  EXPECT_EQ(copied->substr(0, copied->find('\0')), "Grand Piano");
  EXPECT_EQ(copied->back(), '\0');
  EXPECT_EQ(ui::clipboard().owner(), controller->getFrameWindow());
  EXPECT_EQ(board.at(0, "FPath"), &path);
  EXPECT_EQ(board.at(1, "CmString"), &text);

  board.removeAll();
  EXPECT_EQ(board.count(), 0);
  EXPECT_FALSE(ui::isClipboardFormatAvailable(ui::CF_TEXT));
}

TEST_F(UClipboardTest, AClipboardHeldOpenLeavesTheLayerAsItWasButTheObjectJoins) {
  putLayerText(std::string("kept\0", 5));
  // Held open across the calls below, so they cannot open it themselves: add still succeeds
  // through the package, while putText and getText report failure.
  ASSERT_TRUE(ui::openClipboard(ui::Hwnd()));
  CmString text("lost");
  EXPECT_TRUE(UClipboard::instance().add(&text));
  EXPECT_FALSE(UClipboard::putText(&text, UClipboard::kPlainText));
  EXPECT_EQ(UClipboard::getText(UClipboard::kPlainText), nullptr);
  ui::closeClipboard();
  EXPECT_EQ(UClipboard::instance().count(), 1);
  EXPECT_EQ(layerText(), std::string("kept\0", 5));
  // The text is a local, so the package must let go of it before the test returns; TearDown would
  // come too late.
  UClipboard::instance().UDataPackage::removeAll();
}

TEST_F(UClipboardTest, TextOperationsByFormat) {
  CmString text("{\\rtf1 bold}");
  UBitmap bitmap(4, 4);
  struct Case {
    CmObject* object;
    int32_t format;
    bool put;
  };
  const Case cases[] = {
      {&text, UClipboard::kPlainText, true}, {&text, UClipboard::kRichText, true}, {&text, UClipboard::kBitmap, false},
      {&bitmap, UClipboard::kBitmap, false}, {&bitmap, UClipboard::kPlainText, false}, {nullptr, UClipboard::kPlainText, false},
  };
  for (const Case& c : cases) {
    putLayerText(std::string("x\0", 2));
    EXPECT_EQ(UClipboard::putText(c.object, c.format), c.put) << c.format;
    // Plain text is there in every case because putLayerText has just stored it, even when putText
    // refuses the object.
    EXPECT_EQ(UClipboard::hasFormat(c.format), c.put || c.format == UClipboard::kPlainText) << c.format;
    CmString* back = UClipboard::getText(c.format);
    if (c.put) {
      ASSERT_NE(back, nullptr) << c.format;
      EXPECT_STREQ(back->text(), text.text());
    } else if (c.format != UClipboard::kPlainText) {
      EXPECT_EQ(back, nullptr) << c.format;
    }
    cmRelease(back);
  }
}

}  // namespace
}  // namespace native_window_test
