// The control classes the skin library registers: each made from a "control" node as the skin
// reader files it (kept attributes, the node's rectangle, its name bound through the controller).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UAlternateView.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIControlClasses.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UComboBox.h"
#include "framework/ui/widgets/UExpandView.h"

namespace {

using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

// Builds controls the way a skin does and checks what each creator made of its node. Attribute
// pairs become a control node, the node's class name selects a creator from the control registry,
// and the creator gets the node together with a value table that serves as controller. The tests
// then compare the resulting view's value, frame, style and colours with the attributes.
// Registration has to come before building, so the fixture repeats it for each test.
std::unique_ptr<UIControlNode> controlNode(Pairs pairs) {
  UIAttributes attributes;
  for (const auto& [name, value] : pairs) attributes.set(name, value);
  auto node = std::make_unique<UIControlNode>();
  node->readAttributes(attributes);
  return node;
}

// The two rectangle types differ, so the sides are compared one by one.
bool sameRect(const URect& a, const URectCoords& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The registries outlive a test, so the hooks run again on classes already registered and still
// have to answer true.
class ControlClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(controlclasses::registerExpansionBox());
    ASSERT_TRUE(controlclasses::registerComboBox());
    ASSERT_TRUE(controlclasses::registerColorCell());
    ASSERT_TRUE(controlclasses::registerAlternative());
  }

  // What the builder does with a "control" node: the creator registered for its "class".
  CmRef<UView> build(UIControlNode& node) {
    // An unknown class gives a null creator. That is recorded as a failure here, and the null view
    // returned afterwards lets the caller's own check stop the test.
    UIClassCreator creator = UControlClass::find(node.getClass().c_str());
    EXPECT_NE(creator, nullptr) << node.getClass();
    return CmRef<UView>(creator ? creator(node, &values) : nullptr);
  }

  // Must stay the first member: the pointers below are initialised by calls on this table, and
  // members are initialised in the order of their declaration.
  FValueTable values;
  UValue* expanded = values.addIntValue(0, 1, nullptr, 0, "expanded");
  UValue* findText = values.addStringValue(nullptr, 0, "findText");
  UValue* history = values.addStringListValue(nullptr, 0, "history");
  // The one colour value in the table, needed because the colour cell refuses values of other
  // kinds.
  UValue* swatch = values.addValue(new UColorValue, nullptr, 0, "swatch");
  UValue* page = values.addIntValue(0, 3, nullptr, 0, "page");
};

TEST_F(ControlClasses, TheHooksRegisterEachClassOnceUnderItsSkinName) {
  const std::pair<const char*, UIClassCreator> classes[] = {
      {"ExpansionBox", &controlclasses::createExpansionBox},
      {"combobox", &controlclasses::createComboBox},
      {"colorcell", &controlclasses::createColorCell},
      {"alternative", &controlclasses::createAlternative},
  };
  for (const auto& [name, creator] : classes) {
    // Comparing the function itself shows that the name leads to this creator and not to an
    // earlier entry of the same name.
    EXPECT_EQ(UControlClass::find(name), creator) << name;
    EXPECT_FALSE(UViewClass::isRegistered(name)) << name;
  }
}

TEST_F(ControlClasses, AnExpansionBoxReadsItsBoxStyleAndColours) {
  struct Case {
    const char* boxStyle;
    int32_t bits;
    bool backColourTaken;  // "transparent" ignores "backCol"
  };
  // A box is filled unless "transparent" is given, and "plus" wins when both signs are named, even
  // without the "|" between the words.
  const Case cases[] = {
      {"transparent|plus", UExpansionBox::kTransparent | UExpansionBox::kPlus, false},
      {"minus", UExpansionBox::kFilled | UExpansionBox::kMinus, true},
      {"plus minus", UExpansionBox::kFilled | UExpansionBox::kPlus, true},
  };
  for (const Case& c : cases) {
    auto node = controlNode({{"class", "ExpansionBox"}, {"name", "expanded"}, {"size", "1,2,9,9"},
                             {"boxStyle", c.boxStyle}, {"backCol", "#FF0000"}, {"penCol", "#00FF00"}});
    CmRef<UView> made = build(*node);
    auto* box = dynamic_cast<UExpansionBox*>(made.get());
    ASSERT_NE(box, nullptr) << c.boxStyle;
    EXPECT_EQ(box->getBoxStyle(), c.bits) << c.boxStyle;
    EXPECT_EQ(box->getValue(), expanded) << c.boxStyle;
    // The size attribute holds left, top, width and height, so "1,2,9,9" ends at 1 + 9 = 10 and 2
    // + 9 = 11.
    EXPECT_TRUE(sameRect(box->getFrame(), URectCoords{1, 2, 10, 11})) << c.boxStyle;
    // With "transparent" the red of the attribute is not taken and the back colour is white; the
    // pen colour is taken in every case.
    EXPECT_EQ(box->getBackColor().toRgb(), c.backColourTaken ? 0xFF0000u : UColor::named(UColor::kWhite).toRgb())
        << c.boxStyle;
    EXPECT_EQ(box->getPenColor().toRgb(), 0x00FF00u) << c.boxStyle;
  }
}

TEST_F(ControlClasses, AComboBoxBindsItsNameAndMenuAndReadsStyleJustificationAndFont) {
  auto node = controlNode({{"class", "combobox"}, {"name", "findText"}, {"menu", "history"},
                           {"size", "10,10,200,20"}, {"just", "right"},
                           {"style", "border|always-notify|noTargetUpdateOnSelect"}});
  // The font arrives as a child node rather than an attribute, so it has to be added before the
  // view is built.
  auto* font = new UIFontNode;
  font->face = "Helvetica";
  font->size = 17;
  node->addChild(font);
  CmRef<UView> made = build(*node);
  auto* combo = dynamic_cast<UComboBox*>(made.get());
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(sameRect(combo->getFrame(), URectCoords{10, 10, 210, 30}));
  // Two attributes bind two values: "name" gives the text being edited and "menu" the list of
  // choices.
  EXPECT_EQ(combo->getTextValue(), findText);
  EXPECT_EQ(combo->getListValue(), history);
  EXPECT_FALSE(combo->getUpdateTarget());
  // Justification, style bits and font end up on the inner edit view, so they are checked there
  // and not on the combo box.
  auto* edit = dynamic_cast<UTextEdit*>(combo->getEditView());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->getAlignment(), UTextDisplay::kRight);
  EXPECT_EQ(edit->getStyle() & (1 | 65536), 1 | 65536);  // "border", "always-notify"
  EXPECT_EQ(edit->getFont().getSize(), 17);

  // Without "noTargetUpdateOnSelect" a choice still tells the text value's controller; without a
  // "menu" the combo has no list.
  auto plain = controlNode({{"class", "combobox"}, {"name", "findText"}, {"size", "0,0,80,20"}});
  CmRef<UView> second = build(*plain);
  auto* other = dynamic_cast<UComboBox*>(second.get());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->getUpdateTarget());
  EXPECT_EQ(other->getListValue(), nullptr);
}

TEST_F(ControlClasses, AColourCellTakesOnlyAColourValueAndItsStyleWords) {
  auto node = controlNode({{"class", "colorcell"}, {"name", "swatch"}, {"size", "0,0,12,8"},
                           {"style", "border|outline|dblclick"}});
  CmRef<UView> made = build(*node);
  auto* cell = dynamic_cast<UColorCell*>(made.get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->getValue(), swatch);
  EXPECT_EQ(cell->getStyle(), UColorCell::kBorder | UColorCell::kOutline | UColorCell::kDoubleClick);

  // The table holds "page", but as an integer value, and has nothing called "missing". The creator
  // then makes no view at all instead of an unbound cell, so code that builds from a skin has to
  // expect null.
  for (const char* name : {"page", "missing", ""}) {
    auto wrong = controlNode({{"class", "colorcell"}, {"name", name}, {"size", "0,0,12,8"}});
    EXPECT_FALSE(build(*wrong)) << name;
  }
}

TEST_F(ControlClasses, RegisteringTheColourCellReadsTheSkinsDialogBackground) {
  UScheme::prepareProcessSchemes();
  ASSERT_NE(UScheme::getDefault(), nullptr);
  // The colour is set before registering because the hook reads it at that moment and keeps it for
  // the cell class.
  UScheme::getDefault()->setSkinColor("dialogback", UColor(0xF0E0D0u));
  EXPECT_TRUE(controlclasses::registerColorCell());
  EXPECT_EQ(UColorCell::selectionBackground().toRgb(), 0xF0E0D0u);
  // Without a default scheme the hook still succeeds and replaces the colour kept from the call
  // before.
  UScheme::releaseProcessSchemes();
  EXPECT_TRUE(controlclasses::registerColorCell());  // no scheme: black
  EXPECT_EQ(UColorCell::selectionBackground().toRgb(), 0u);
}

TEST_F(ControlClasses, AnAlternativeTakesTheNamedValueAndItsResizeWords) {
  struct Case {
    const char* style;
    bool toChild;
    bool parents;
  };
  // The class's own word is "resizeToParents"; the element's "resizeParents" is no match here.
  const Case cases[] = {
      {"resizeToChild|resizeToParents", true, true},
      {"resizeParents", false, false},
      {"", false, false},
  };
  // Each word sets its own flag, and neither flag is on unless its word is present.
  for (const Case& c : cases) {
    auto node = controlNode({{"class", "alternative"}, {"name", "page"}, {"size", "5,5,100,50"}, {"style", c.style}});
    CmRef<UView> made = build(*node);
    auto* alternate = dynamic_cast<UAlternateView*>(made.get());
    ASSERT_NE(alternate, nullptr) << c.style;
    EXPECT_EQ(alternate->getValue(), page) << c.style;
    EXPECT_EQ(alternate->getResizeToChild(), c.toChild) << c.style;
    EXPECT_EQ(alternate->getResizeParents(), c.parents) << c.style;
    EXPECT_TRUE(sameRect(alternate->getFrame(), URectCoords{5, 5, 105, 55})) << c.style;
  }
}

TEST_F(ControlClasses, NoControllerStillMakesControlsAndAViewNodeMakesNothing) {
  auto node = controlNode({{"class", "alternative"}, {"name", "page"}, {"size", "0,0,9,9"}});
  // The creator is called directly, as build() always passes the value table.
  CmRef<UView> alternate(controlclasses::createAlternative(*node, nullptr));
  ASSERT_TRUE(alternate);
  // Without a controller the name cannot be looked up, so the control exists but is not bound to
  // the table's value. The check says nothing about which value it holds instead.
  EXPECT_NE(static_cast<UControl*>(alternate.get())->getValue(), page);
  auto box = controlNode({{"class", "ExpansionBox"}, {"name", "expanded"}, {"size", "0,0,9,9"}});
  CmRef<UView> unbound(controlclasses::createExpansionBox(*box, nullptr));
  ASSERT_TRUE(unbound);
  EXPECT_NE(static_cast<UControl*>(unbound.get())->getValue(), expanded);

  // A plain view node is not a control node, so each creator has to refuse it even though a
  // controller is supplied.
  UIViewNode view;
  for (UIClassCreator creator : {&controlclasses::createExpansionBox, &controlclasses::createComboBox,
                                 &controlclasses::createColorCell, &controlclasses::createAlternative})
    EXPECT_EQ(creator(view, &values), nullptr);
}

}  // namespace
