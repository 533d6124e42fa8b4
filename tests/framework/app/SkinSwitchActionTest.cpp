// A skin switch with the "action" style runs its command's action along the dispatch chain: the
// "action" property "Edit|Undo" reaches a command handler as a GAction of that category and name
// once the switch is clicked (its value changes), and no action is set when the rule says none.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/USwitch.h"
#include "tests/framework/app/CommandTestSupport.h"

namespace skin_switch_action_test {
namespace {

using command_test::Recorder;

class OneValue : public FControllerInterface {
 public:
  ~OneValue() override { value->release(); }
  UValue* findValue(const char* name) override { return std::string(name) == "undo" ? value : nullptr; }
  UIntValue* value = new UIntValue(0, 1);
};

class SkinSwitchAction : public command_test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    GCommandManager::instance().addCommandHandler(&recorder);
  }
  void TearDown() override {
    GCommandManager::instance().removeCommandHandler(&recorder);
    Layer::TearDown();
  }
  // The switch of the element, clicked on: its value goes from 0 to 1.
  USwitchBase* clickedSwitch(const std::string& element) {
    UIDescriptionNode* templateNode = wizard.parseTemplateText(("<template>" + element + "</template>").c_str());
    EXPECT_NE(templateNode, nullptr);
    if (templateNode == nullptr) return nullptr;
    auto& node = static_cast<UIViewNode&>(*templateNode->getChild(0));
    UIElementBuild build{wizard, node, &values, URectCoords{0, 0, 20, 20}};
    build.value = values.findValue(node.getName().c_str());
    auto* made = dynamic_cast<USwitchBase*>(makeElementView(build));
    EXPECT_NE(made, nullptr);
    if (made != nullptr) {
      values.value->setValue(1);
      // The change reaches the switch with the idle pass's delivery.
      if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
    }
    return made;
  }

  Recorder recorder{"Edit"};
  UIWizard wizard;
  OneValue values;
};

TEST_F(SkinSwitchAction, ActionPropertyReachesACommandHandlerAsAGAction) {
  USwitchBase* made = clickedSwitch(
      R"(<switch name="undo" style="onoff action"><property name="action" value="Edit|Undo"/></switch>)");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->getAction(), nullptr);
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0], "Interpret Edit/Undo");
  made->release();
}

TEST_F(SkinSwitchAction, NoActionWithoutTheStyleOrACategoryBeforeTheBar) {
  for (const char* element : {
           R"(<switch name="undo" style="onoff"><property name="action" value="Edit|Undo"/></switch>)",
           R"(<switch name="undo" style="onoff action"><property name="action" value="|Undo"/></switch>)",
           R"(<switch name="undo" style="onoff action"><property name="action" value="EditUndo"/></switch>)",
           R"(<switch name="undo" style="onoff action"/>)",
       }) {
    SCOPED_TRACE(element);
    values.value->setValue(0);
    USwitchBase* made = clickedSwitch(element);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getAction(), nullptr);
    made->release();
  }
  EXPECT_TRUE(recorder.log.empty());
}

}  // namespace
}  // namespace skin_switch_action_test
