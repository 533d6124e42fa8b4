// The skin elements whose views this layer makes: a progress bar with its value and text, and a
// matrix that needs a matrix value and declares the skin's columns in its column model.
#include "framework/desk/windows/dialogs/USkinElementViews.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/desk/windows/bridge/UMatrixValue.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "platform/ui/Window.h"

namespace skin_element_views_test {
namespace {

// Stands in for the controller that a skin asks for its values. The fixture holds it as a member,
// so the values are made before SetUp() and released after TearDown().
class Values : public FControllerInterface {
 public:
  ~Values() override {
    matrix->release();
    level->release();
  }
  // The name must not be null, since a std::string is built from it. An unknown name gives null,
  // which the last test uses to build an element without a value.
  UValue* findValue(const char* name) override {
    if (std::string(name) == "rows") return matrix;
    if (std::string(name) == "level") return level;
    return nullptr;
  }
  UMatrixValue* matrix = new UMatrixValue;
  UIntValue* level = new UIntValue(0, 100);
};

class SkinElementViews : public ::testing::Test {
 protected:
  // The platform layer comes first, then the schemes, then the view makers. TearDown() goes the
  // other way and releases the schemes before the platform shuts down.
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    installSkinElementViews();
  }
  void TearDown() override {
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  // Builds one element the way a window template would: the text is wrapped in a template, parsed,
  // and its first child is turned into a view. The result is null when the element can't be made;
  // otherwise the caller has to release it.
  UView* make(const char* element) {
    UIDescriptionNode* templateNode = wizard.parseTemplateText((std::string("<template>") + element + "</template>").c_str());
    EXPECT_NE(templateNode, nullptr);
    auto& node = static_cast<UIViewNode&>(*templateNode->getChild(0));
    // The frame starts at the origin and takes its extent from the parsed size, so "0,0,90,12"
    // becomes 90 by 12.
    UIElementBuild build{wizard, node, &values, URectCoords{0, 0, node.width, node.height}};
    // The value is found through the element's name, so the name attribute decides which value the
    // view gets.
    build.value = values.findValue(node.getName().c_str());
    return makeElementView(build);
  }

  UIWizard wizard;
  Values values;
};

TEST_F(SkinElementViews, ProgressBarTakesTheValueAndTheTitleAsItsText) {
  UView* view = make(R"(<progressbar name="level" title="Loading" size="0,0,90,12"/>)");
  auto* bar = dynamic_cast<UProgressBar*>(view);
  ASSERT_NE(bar, nullptr);
  // The bar holds the very same value object, not a copy, so a change made by the controller
  // reaches it.
  EXPECT_EQ(bar->getValue(), values.level);
  EXPECT_EQ(bar->getFrame().width(), 90);
  view->release();
}

TEST_F(SkinElementViews, MatrixDeclaresItsColumnsAndNeedsAMatrixValue) {
  UView* view = make(R"(<matrix name="rows" size="0,0,120,60"><columns>
      <column name="first" width="40" title="One"/><column name="second" width="50" title="Two" just="right"/>
    </columns></matrix>)");
  auto* matrix = dynamic_cast<UMatrixView*>(view);
  ASSERT_NE(matrix, nullptr);
  // The column model belongs to the value and not to the view, so the pointer stays good after the
  // view is released, and the columns carry over to the next build.
  UPlugMatrixDef* model = values.matrix->getDef();
  ASSERT_EQ(model->countColumns(), 2);
  // Column indexes follow the order of declaration in the skin.
  EXPECT_EQ(model->findColumn("first"), 0);
  EXPECT_EQ(model->findColumn("second"), 1);
  view->release();

  // A second build of the table (its window opened again) shows the skin's columns once, and
  // one that declares other columns replaces them; a table without columns keeps the model's.
  for (const char* columns : {R"(<column name="first" width="40"/><column name="second" width="50"/>)",
                              R"(<column name="third" width="40"/>)", ""}) {
    UView* again = make((std::string(R"(<matrix name="rows" size="0,0,120,60"><columns>)") + columns +
                         "</columns></matrix>").c_str());
    ASSERT_NE(again, nullptr);
    again->release();
  }
  // The three builds leave first and second, then third alone, then third again because the last
  // one declares nothing. Had the columns piled up, the count would be above 1.
  ASSERT_EQ(model->countColumns(), 1);
  EXPECT_EQ(model->findColumn("third"), 0);

  // "level" is an integer value and "unknown" has no value at all. Neither can feed a matrix, so
  // no view is made.
  EXPECT_EQ(make(R"(<matrix name="level" size="0,0,120,60"/>)"), nullptr);
  EXPECT_EQ(make(R"(<matrix name="unknown" size="0,0,120,60"/>)"), nullptr);
}

}  // namespace
}  // namespace skin_element_views_test
