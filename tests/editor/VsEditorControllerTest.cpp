// The controller base: lookups by name and tag, the class tests, and copies that own their values.
#include <gtest/gtest.h>

#include "editor/controllers/VsEditorController.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

// Counts the changes its values report.
class CountingController : public VsEditorController {
 public:
  using VsEditorController::VsEditorController;
  CmObject* clone() const override { return new CountingController(*this); }
  void update(CmObject* changedObject, int32_t code) override {
    (void)changedObject;
    if (code == 1) ++updates;
  }
  int32_t updates = 0;
};

TEST(VsEditorControllerTest, LookupsByNameAndTag) {
  VsEditorController controller(nullptr);
  UValue* first = controller.addIntValue(0, 10, &controller, 3, "level");
  UValue* second = controller.addIntValue(0, 10, &controller, 4, "level");
  UValue* unnamed = controller.addBoolValue(&controller, 5, "");
  ASSERT_TRUE(first && second && unnamed);
  EXPECT_EQ(controller.findValue("level"), first);
  EXPECT_EQ(controller.findValue("Level"), nullptr);
  EXPECT_EQ(controller.findValue(""), nullptr);
  EXPECT_EQ(controller.findValue(nullptr), nullptr);
  EXPECT_EQ(controller.findValueByTag(4), second);
  EXPECT_EQ(controller.findValueByTag(5), unnamed);
  EXPECT_EQ(controller.findValueByTag(6), nullptr);
  // The skin builder's other questions find nothing here.
  EXPECT_FALSE(controller.testCondition("isMacroEditor"));
  EXPECT_EQ(controller.findController("global"), nullptr);
  EXPECT_EQ(controller.createView(nullptr, nullptr), nullptr);
  EXPECT_FALSE(controller.query(nullptr));
  EXPECT_EQ(controller.getObject(), &controller);

  EXPECT_STREQ(controller.getClassName(), "VsEditorController");
  EXPECT_TRUE(controller.isKindOf("CmObject"));
  EXPECT_TRUE(controller.isKindOf("VsEditorController"));
  EXPECT_FALSE(controller.isKindOf("VsGlobalEditorController"));
}

TEST(VsEditorControllerTest, ACopyOwnsItsValuesAndHearsThemItself) {
  // The base never follows its editor pointer, so any address shows that the copy keeps it.
  auto* original = new CountingController(reinterpret_cast<VarnixEditor*>(0x10));
  original->addIntValue(0, 100, original, 7, "amount")->setValue(42);
  original->addStringValue(original, 8, "label");
  static_cast<UStringValue*>(original->findValue("label"))->setText("Bass");

  auto* copy = static_cast<CountingController*>(original->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getEditor(), original->getEditor());
  UValue* amount = copy->findValue("amount");
  ASSERT_NE(amount, nullptr);
  EXPECT_NE(amount, original->findValue("amount"));
  EXPECT_EQ(amount->getTag(), 7);
  EXPECT_EQ(amount->getValue(), 42);
  CmStr label;
  copy->findValue("label")->toString(label);
  EXPECT_STREQ(label.text(), "Bass");

  // The copy's values report to the copy, which lives on without the original.
  original->release();
  amount->editValue(43);
  EXPECT_EQ(copy->updates, 1);
  copy->release();
}

}  // namespace
