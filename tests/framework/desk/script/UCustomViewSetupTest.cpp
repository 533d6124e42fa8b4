// The custom view setup dialog's controller over a template from a fake skin: its two lists over
// the settings, moving the selected items up and down, showing and hiding them, the grey title of
// an item that cannot show, and the lists following the settings' changes.
#include "framework/desk/script/UCustomViewSetupController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace {

// The recording device's name of a colour.
std::string colorName(const UColor& color) {
  CmStr out;
  UColor::format(color, out);
  return out.text();
}

// Changes one item's stored state (getObject hands out a reference).
void setEntry(FAttributes& data, const char* item, const char* key, int64_t number) {
  CmObject* entry = data.getObject(item, "FAttributes");
  ASSERT_NE(entry, nullptr) << item;
  static_cast<FAttributes*>(entry)->setInt64(key, number);
  entry->release();
}

// The setup template: the two lists side by side, each a custom node the controller makes.
class SetupTemplates final : public ITemplateFactory {
 public:
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)data;
    if (std::string(name) != "CustomViewSetup") return nullptr;
    auto* root = new UView(URectCoords{0, 0, 400, 200}, "Root");
    for (const char* list : {"visibleItems", "hiddenItems"}) {
      FAttributes node;
      node.setString("name", list);
      node.setString("size", std::string(list) == "visibleItems" ? "0,0,190,200" : "210,0,400,200");
      if (UView* view = controller->createView(&node, nullptr)) root->addSubview(view);
    }
    return root;
  }
};

class CustomViewSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = ITemplateFactory::install(&templates);
    UIWizard::setActive(&wizard);
    wizard.addDefine("Present");
    settings = new UCustomViewSettings("Mixer");
    settings->addItem(new UCustomSettingsItem("Header", "Header", "", UCustomSettingsItem::kFixed));
    for (const char* name : {"A", "B", "C", "D"}) settings->addItem(new UCustomSettingsItem(name, name, "", 0));
    controller = new UCustomViewSetupController("CustomViewSetup", settings);
    root = controller->createView();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(controller->getVisibleList(), nullptr);
    ASSERT_NE(controller->getHiddenList(), nullptr);
    visible = controller->getVisibleList()->getView();
    hidden = controller->getHiddenList()->getView();
    ASSERT_NE(visible, nullptr);
    ASSERT_NE(hidden, nullptr);
  }
  void TearDown() override {
    if (root) root->release();
    controller->release();
    settings->release();
    UIWizard::setActive(nullptr);
    ITemplateFactory::install(previous);
  }

  // The settings' item names in list order.
  std::string order() const {
    std::string names;
    for (int32_t i = 0; i < settings->getItems().count(); ++i) names += settings->itemAt(i)->name.text();
    return names;
  }
  // A list's rows as titles, a selected one in brackets.
  static std::string rows(UMatrixView* list) {
    auto* def = static_cast<UCustomItemListDef*>(list->getMatrixDef());
    std::string text;
    for (int32_t row = 0; row < list->getRowCount(); ++row) {
      const std::string title = def->itemAt(row)->title.text();
      text += list->isRowSelected(row) ? "[" + title + "]" : title;
    }
    return text;
  }
  // What a button bound to the name does when pressed.
  void press(const char* name) {
    UValue* value = controller->findValue(name);
    ASSERT_NE(value, nullptr) << name;
    value->setValueEx(1, true);
  }

  SetupTemplates templates;
  ITemplateFactory* previous = nullptr;
  UIWizard wizard;
  UCustomViewSettings* settings = nullptr;
  UCustomViewSetupController* controller = nullptr;
  UView* root = nullptr;
  UMatrixView* visible = nullptr;
  UMatrixView* hidden = nullptr;
};

TEST_F(CustomViewSetup, TheListsHoldTheItemsThatAreNotFixedByTheirHiddenState) {
  EXPECT_STREQ(controller->getClassName(), "UDialogController");
  EXPECT_EQ(rows(visible), "ABCD");
  EXPECT_EQ(rows(hidden), "");
  EXPECT_EQ(visible->getStyle() & UCustomViewSetupController::kListStyle, UCustomViewSetupController::kListStyle);
}

TEST_F(CustomViewSetup, MovingUpAndDownKeepsTheMovedRowsSelected) {
  // The first row has nothing above it.
  visible->selectRow(0);
  press("moveUp");
  EXPECT_EQ(order(), "HeaderABCD");
  EXPECT_EQ(settings->getRelayoutCount(), 0);

  // Rows 2 and 3 go above row 1, in their order, and stay selected.
  visible->deselectAll();
  visible->selectRow(1);
  visible->selectRow(2);
  press("moveUp");
  EXPECT_EQ(order(), "HeaderBCAD");
  EXPECT_EQ(rows(visible), "[B][C]AD");
  EXPECT_EQ(settings->getRelayoutCount(), 1);
  EXPECT_EQ(settings->getCurrentVariant(), -1);

  // Down past D, then nothing below the last row.
  press("moveDown");
  EXPECT_EQ(rows(visible), "A[B][C]D");
  press("moveDown");
  EXPECT_EQ(rows(visible), "AD[B][C]");
  press("moveDown");
  EXPECT_EQ(rows(visible), "AD[B][C]");
  EXPECT_EQ(order(), "HeaderADBC");
  EXPECT_EQ(settings->getRelayoutCount(), 3);
}

TEST_F(CustomViewSetup, HidingAndShowingMoveItemsBetweenTheLists) {
  visible->selectRow(1);
  visible->selectRow(3);
  press("hideItems");
  EXPECT_EQ(rows(visible), "AC");
  EXPECT_EQ(rows(hidden), "BD");
  EXPECT_TRUE(settings->itemAt(2)->isHidden());
  EXPECT_EQ(settings->getRelayoutCount(), 1);
  // The fixed item is never hidden.
  EXPECT_FALSE(settings->itemAt(0)->isHidden());

  // Nothing selected in the hidden list: nothing to show.
  press("showItems");
  EXPECT_EQ(settings->getRelayoutCount(), 1);
  hidden->selectRow(0);
  press("showItems");
  EXPECT_EQ(rows(visible), "ABC");
  EXPECT_EQ(rows(hidden), "D");
  EXPECT_EQ(settings->getRelayoutCount(), 2);
}

TEST_F(CustomViewSetup, AnItemThatCannotShowIsDrawnGreyWhereTheListDrawsBlack) {
  settings->itemAt(1)->condition = "Missing";
  settings->itemAt(2)->condition = "Present";
  UCustomItemListDef* def = controller->getVisibleList();
  graphics_test::RecordingDrawDevice device;
  device.font.setColor(UColor::named(0));
  const URectCoords cell{0, 0, 100, 16};
  def->drawCell(device, cell, 0, 0);
  def->drawCell(device, cell, 0, 1);
  const std::string grey = colorName(UColor::named(7));
  const std::string black = colorName(UColor::named(0));
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_NE(device.calls[0].find("'A'"), std::string::npos);
  EXPECT_NE(device.calls[0].find(grey), std::string::npos) << device.calls[0];
  EXPECT_NE(device.calls[1].find(black), std::string::npos) << device.calls[1];
  // The device's colour is back; a list drawing in another colour keeps it.
  EXPECT_TRUE(device.font.getColor().isEqual(UColor::named(0)));
  device.clear();
  device.font.setColor(UColor(0x2040a0u));
  def->drawCell(device, cell, 0, 0);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_NE(device.calls[0].find(colorName(UColor(0x2040a0u))), std::string::npos);
  // A selected row draws nothing of its own.
  device.clear();
  visible->selectRow(0);
  def->drawCell(device, cell, 0, 0);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(CustomViewSetup, RestoredPresetDataReordersTheItemsAndTheListsFollow) {
  FAttributes* data = settings->storePresetData();
  // B before A, C hidden.
  setEntry(*data, "A", "Order", 2);
  setEntry(*data, "B", "Order", 1);
  setEntry(*data, "C", "Order", 3);
  setEntry(*data, "C", "Hidden", 1);
  EXPECT_TRUE(settings->restorePresetData(data));
  EXPECT_EQ(order(), "HeaderBACD");
  EXPECT_EQ(rows(visible), "BAD");
  EXPECT_EQ(rows(hidden), "C");

  // Two items claiming one position keep the order; the hidden states still apply.
  setEntry(*data, "D", "Order", 1);
  setEntry(*data, "A", "Hidden", 1);
  EXPECT_TRUE(settings->restorePresetData(data));
  EXPECT_EQ(order(), "HeaderBACD");
  EXPECT_EQ(rows(hidden), "AC");
  data->release();
  EXPECT_FALSE(settings->restorePresetData(settings));
}

}  // namespace
