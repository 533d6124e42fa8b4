// The MIDI port setup device (its table with the merged column, its time-stamp boxes, its reset)
// and the MIDI device with its stored partners and its setup view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/windows/UPopupTracker.h"
#include "host/PMergedMidiInput.h"
#include "host/PMidiInterface.h"
#include "host/PMidiPort.h"
#include "host/PMidiPortSetup.h"
#include "host/PStudio.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/host/ui/HostUiDesk.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

// Builds a small studio in memory for each test: one MIDI interface with two inputs and one
// output, and a second, plain device whose virtual port serves as the counterexample that
// hardware-only code must pass over. The tests change ports, stored defaults or view values and
// then read the result back from the ports' connections, names and flags. The port registry and
// the default pool are shared by the whole process, so both setup and teardown clear what the
// tests store there.
struct MidiSetupFixture : ::testing::Test {
  // The schemes that controls measure their titles with.
  static void SetUpTestSuite() {
    UScheme::prepareProcessSchemes();
    UScheme::loadProcessDefaults();
  }
  void SetUp() override {
    // Clears both the registry's setup and its stored document before any port is made, so that
    // names or hidden flags from an earlier test or run cannot reach the new ports.
    PPortRegistry::instance()->clearSetup();
    FXmlArchive::deleteXmlFile(PPortRegistry::kDocument);
    FDefaultPool::instance()->removeDefaults(PMergedMidiInput::kName);
    FDefaultPool::instance()->removeDefaults("Synth");
    for (const char* name : {"Keys", "Pads"}) {
      auto* socket = new PMidiInSocket(&hardware, name);
      // Directions are seen from the device: MIDI that comes in from outside leaves the device
      // through an output port, so the two inputs are added as output ports and the Expander,
      // which takes MIDI, as an input port.
      hardware.addOutputPort(socket, true);
      inputs.push_back(socket);
    }
    outSocket = new PMidiOutSocket(&hardware, "Expander");
    hardware.addInputPort(outSocket, true);
    virtualPort = new PMidiOutput(&other, "Virtual", "virtual");
    other.addOutputPort(virtualPort, true);
  }
  void TearDown() override {
    // Runs while the test's ports still exist; the two devices are members and go only after
    // teardown.
    hardware.disconnectAllPorts();
    FDefaultPool::instance()->removeDefaults(PMergedMidiInput::kName);
    FDefaultPool::instance()->removeDefaults("Synth");
    PPortRegistry::instance()->clearSetup();
  }
  PMidiInterface hardware{"Hardware MIDI", nullptr};
  PDevice other{"Other", nullptr};
  std::vector<PMidiInSocket*> inputs;
  PMidiOutSocket* outSocket = nullptr;
  PMidiOutput* virtualPort = nullptr;
};

TEST_F(MidiSetupFixture, ResetAsksThenShowsEveryHardwarePortUnderItsSystemName) {
  PMidiPortSetupDevice setup;
  EXPECT_STREQ(setup.getName().text(), "MidiPort");
  EXPECT_STREQ(setup.getDeviceName(), "MIDI Port Setup");
  inputs[0]->setUserName("Piano");
  inputs[1]->setVisible(false);
  outSocket->setUserName("Rack");
  virtualPort->setUserName("Mine");
  virtualPort->setVisible(false);

  // The answers are used in order, one per question: 2 declines the first reset, which must return
  // false and change nothing, and 1 accepts the second.
  ScriptedAlerts alerts({2, 1});
  EXPECT_FALSE(setup.reset());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], PMidiPortSetupDevice::kResetQuestion);
  EXPECT_STREQ(inputs[0]->getUserName().text(), "Piano");
  EXPECT_FALSE(inputs[1]->isVisible());

  EXPECT_TRUE(setup.reset());
  EXPECT_STREQ(inputs[0]->getUserName().text(), "");
  EXPECT_TRUE(inputs[1]->isVisible());
  EXPECT_STREQ(outSocket->getUserName().text(), "");
  // Only hardware ports.
  EXPECT_STREQ(virtualPort->getUserName().text(), "Mine");
  EXPECT_FALSE(virtualPort->isVisible());
}


TEST_F(MidiSetupFixture, MergedColumnTogglesExclusionOnlyWithAMergedInputAndOnlyForInputs) {
  std::unique_ptr<UColumnList> columns(PMidiPortMatrixDef::createColumns());
  ASSERT_EQ(columns->getColumnCount(), 7);
  EXPECT_STREQ(columns->columnAt(6)->getTitle(), "Merged");

  {
    // First a studio without a merged input: no row has a merged cell, and a click there is
    // refused instead of toggling something. The block ends this studio before the next one is
    // made.
    PStudio studio;
    PMidiPortMatrixDef table(PMidiPortSetupDevice::portFilter(), &studio);
    ASSERT_EQ(table.countRows(), 3);  // Keys, Pads, Expander: no virtual port
    EXPECT_EQ(table.getMergedInput(), nullptr);
    for (int32_t row = 0; row < table.countRows(); ++row) {
      EXPECT_FALSE(table.hasMergedCell(row));
      EXPECT_FALSE(table.clickCell(URectCoords{}, PMidiPortMatrixDef::kMerged, row, false));
    }
  }
  PStudio studio;
  auto* merged = new PMergedMidiInput;
  ASSERT_TRUE(studio.addDevice(merged, 0));
  PMidiPortMatrixDef table(PMidiPortSetupDevice::portFilter(), &studio);
  ASSERT_EQ(table.getMergedInput(), merged);
  // Rows are found by their port, so the test does not depend on the table's sort order. The -1
  // stays if Keys is not listed, and the assertion after the loop stops the test before it is used
  // as a row.
  int32_t keysRow = -1;
  for (int32_t row = 0; row < table.countRows(); ++row) {
    if (table.portAt(row) == inputs[0]) keysRow = row;
    if (table.portAt(row) == outSocket) {
      EXPECT_FALSE(table.hasMergedCell(row));  // MIDI out of the studio joins no merge
      EXPECT_FALSE(table.clickCell(URectCoords{}, PMidiPortMatrixDef::kMerged, row, false));
    }
  }
  ASSERT_GE(keysRow, 0);
  EXPECT_TRUE(table.hasMergedCell(keysRow));
  EXPECT_FALSE(merged->isExcluded(inputs[0]));
  // The cell shows membership but the device stores exclusion, so the first click turns the flag
  // on and the second one turns it off again. The click returns true when the cell took it.
  EXPECT_TRUE(table.clickCell(URectCoords{}, PMidiPortMatrixDef::kMerged, keysRow, false));
  EXPECT_TRUE(merged->isExcluded(inputs[0]));
  EXPECT_TRUE(table.clickCell(URectCoords{}, PMidiPortMatrixDef::kMerged, keysRow, false));
  EXPECT_FALSE(merged->isExcluded(inputs[0]));
}

TEST_F(MidiSetupFixture, SetupViewHasTheTableAndOneTimestampBoxPerDriverBoundToItsChoice) {
  PMidiPortSetupDevice setup;
  EXPECT_EQ(setup.createEditor(1), nullptr);
  // The device with only a virtual port is not among the owners, so a single box is expected in
  // the view.
  const std::vector<PDevice*> owners = PMidiPortSetupDevice::timestampOwners();
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0], &hardware);
  UView* view = setup.createEditor(PMidiPortSetupDevice::kSetupView);
  ASSERT_NE(view, nullptr);
  UMatrixView* table = nullptr;
  UCheckBox* box = nullptr;
  // Looks the controls up by class, not by position, so the layout may change; with several of a
  // kind the last one would be taken.
  for (UView* sub : view->getSubviews()) {
    if (sub->isKindOf("UMatrixView")) table = static_cast<UMatrixView*>(sub);
    if (sub->isKindOf("UCheckBox")) box = static_cast<UCheckBox*>(sub);
  }
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->getRowCount(), 3);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->getName(), "Use System Timestamp for 'Hardware MIDI' Inputs");
  EXPECT_FALSE(hardware.usesSystemTimestamp());
  // Setting the box's value reaches the driver at once, with no separate step to apply it.
  box->getValue()->setValueEx(1, true);
  EXPECT_TRUE(hardware.usesSystemTimestamp());
  view->release();
}

TEST_F(MidiSetupFixture, MidiDeviceTakesItsStoredPartnersAtStartAndLosesThemAtStop) {
  PMidiDevice synth("Synth");
  FDefaultPool* pool = FDefaultPool::instance();
  // A partner is stored as two strings, device name and port name. Here the input names an
  // existing device but a port it lacks, which must leave the sink unconnected without keeping the
  // output from being connected.
  pool->setString("Synth", "InputDevice", "Hardware MIDI");
  pool->setString("Synth", "InputPort", "Gone");
  pool->setString("Synth", "OutputDevice", "Hardware MIDI");
  pool->setString("Synth", "OutputPort", "Expander");
  synth.start();
  EXPECT_EQ(synth.getSink()->countConnections(), 0);  // the stored input no longer exists
  ASSERT_EQ(synth.getSource()->countConnections(), 1);
  EXPECT_EQ(synth.getSource()->getConnection(0), outSocket);
  synth.stop();
  EXPECT_EQ(synth.getSource()->countConnections(), 0);

  // Only the port name changes, as the device name is still stored from above. The second start
  // must read the pool again to find Pads.
  pool->setString("Synth", "InputPort", "Pads");
  synth.start();
  ASSERT_EQ(synth.getSink()->countConnections(), 1);
  EXPECT_EQ(synth.getSink()->getConnection(0), inputs[1]);
  synth.stop();
}

TEST_F(MidiSetupFixture, SetupViewOffersHardwarePortsAndCarriesTheChoiceToTheDevice) {
  PMidiDevice synth("Synth");
  // Connected before the view is made, because the view takes its starting value from the sink's
  // partner.
  synth.connectSink(inputs[0]);
  auto* view = static_cast<PMidiSetupView*>(synth.createEditor(PMidiDevice::kSetupView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getFrame().width(), 400);
  EXPECT_EQ(view->getFrame().height(), 350);
  PPortValue* input = view->getInputValue();
  EXPECT_EQ(input->getValue(), inputs[0]->getPortNumber());  // starts at the sink's partner
  IMenu* menu = input->getMenu();
  std::vector<std::string> titles;
  for (int32_t i = 0; i < menu->countItems(); ++i)
    if (!menu->getMenuItem(i)->isSeparator()) titles.emplace_back(menu->getMenuItem(i)->getItemTitle());
  EXPECT_EQ(titles, (std::vector<std::string>{"Not Connected", "Keys", "Pads"}));  // no virtual, no proxy

  input->setValueEx(inputs[1]->getPortNumber(), true);
  // A count of 1 shows that Pads replaced Keys; had it been added beside it, the sink would have
  // two connections.
  ASSERT_EQ(synth.getSink()->countConnections(), 1);
  EXPECT_EQ(synth.getSink()->getConnection(0), inputs[1]);
  view->getOutputValue()->setValueEx(outSocket->getPortNumber(), true);
  EXPECT_TRUE(synth.getSource()->isConnectedTo(outSocket));
  view->release();
  // The view's placeholders leave no connection behind.
  EXPECT_EQ(inputs[1]->countConnections(), 1);
  synth.stop();
}

// In a window: a click on the input choice opens the port list (each port beside what it is
// connected to), and a click on a port there connects the device's sink to it. The open list is
// checked against its reference (VARNIX_UPDATE_GOLDEN=1 rewrites it: look at it).
TEST_F(MidiSetupFixture, AClickOnThePortChoiceOpensThePortListAndAPickConnectsThePort) {
  namespace ui = host_ui_test::ui;
  namespace hl = host_ui_test::hl;
  // The client is 400 by 350, the size of the setup view. The desk comes first because it starts
  // the window layer, and so is destroyed last, after the timer window of the later check.
  host_ui_test::Desk desk(URectCoords{100, 100, 500, 450});
  PMidiDevice synth("Synth");
  synth.connectSink(inputs[0]);
  auto* view = static_cast<PMidiSetupView*>(synth.createEditor(PMidiDevice::kSetupView));
  ASSERT_NE(view, nullptr);
  desk.window->addSubview(view);
  // Matches on the value object, which tells the input choice from other option menus in the view.
  auto* choice = dynamic_cast<UOptionMenu*>(view->findDescendant(
      [](UView* v, void* value) { auto* menu = dynamic_cast<UOptionMenu*>(v); return menu && menu->getValue() == value; },
      view->getInputValue()));
  ASSERT_NE(choice, nullptr);
  // The lower left corner of the choice, where the list is expected to open; rows are counted down
  // from here. Both points are turned into screen coordinates, which the simulated clicks use.
  UPointCoords corner{0, choice->getFrame().height()};
  choice->localToScreen(corner);
  UPointCoords middle{choice->getFrame().width() / 2, choice->getFrame().height() / 2};
  choice->localToScreen(middle);
  const int32_t rowHeight = UScheme::getCurrent()->getMetric(UScheme::kListRowHeight);

  // "Not Connected", a separator, Keys (connected to the sink and the view's placeholder), Pads.
  bool opened = false;
  // Fires at 200 ms, between the click that opens the list and the pick at 400 ms, from the
  // popup's own loop. A failed ASSERT leaves only this lambda, so the flag checked after draining
  // shows that the list was really found. It runs once, so the later openings are not inspected.
  host_ui_test::LaterCheck whileOpen(200, [&] {
    UPopupViewWindow* popup = UPopupTracker::getTrackedPopup();
    ASSERT_NE(popup, nullptr);
    auto* list = dynamic_cast<UMatrixView*>(popup->getTracker()->getContentView());
    ASSERT_NE(list, nullptr);
    auto* def = dynamic_cast<PPortSelectionDef*>(list->getMatrixDef());
    ASSERT_NE(def, nullptr);
    opened = true;
    ASSERT_EQ(def->getRows().size(), 4u);
    EXPECT_TRUE(def->getRows()[1].separator);
    EXPECT_EQ(list->getColumnCount(), 2);  // a port with connections gives the second column
    EXPECT_TRUE(list->isRowSelected(2));   // the sink's partner
    ui::updateWindow(popup->getHandle());
    EXPECT_TRUE(ui_test::matchesGolden(hl::capture(popup->getHandle()), "host/port-list", 24, 0.02));
  });
  hl::click(ui::Point{middle.x, middle.y});
  hl::wait(400);
  // The middle of row 3, Pads, as the separator takes a full row too: with rows 20 high, 3 * 20 +
  // 10 = 70 below the corner.
  hl::click(ui::Point{corner.x + 10, corner.y + 3 * rowHeight + rowHeight / 2});
  // Clicks and waits are only scheduled until here; draining plays them and runs the popup's
  // nested loop.
  desk.drain();
  EXPECT_TRUE(opened);
  EXPECT_EQ(view->getInputValue()->getValue(), inputs[1]->getPortNumber());
  ASSERT_EQ(synth.getSink()->countConnections(), 1);
  EXPECT_EQ(synth.getSink()->getConnection(0), inputs[1]);

  // "Not Connected" leaves the sink unconnected; from there the list opens on its first row, and
  // a key move onto the separator goes on to Keys below it.
  hl::click(ui::Point{middle.x, middle.y});
  hl::wait(400);
  hl::click(ui::Point{corner.x + 10, corner.y + rowHeight / 2});
  desk.drain();
  // The value 0 stands for no port.
  EXPECT_EQ(view->getInputValue()->getValue(), 0);
  EXPECT_EQ(synth.getSink()->countConnections(), 0);
  hl::click(ui::Point{middle.x, middle.y});
  hl::wait(400);
  hl::key(ui::VK_DOWN);
  hl::key(ui::VK_RETURN);
  desk.drain();
  EXPECT_EQ(view->getInputValue()->getValue(), inputs[0]->getPortNumber());
  ASSERT_EQ(synth.getSink()->countConnections(), 1);
  EXPECT_EQ(synth.getSink()->getConnection(0), inputs[0]);
  // The view leaves the window before the test releases it, while the desk and its window are
  // still alive.
  desk.window->removeSubview(view);
  view->release();
  synth.stop();
}

}  // namespace
