// The port setup table (rows, names, hiding), the port menu value (its menu, its choice as the
// ports and the registry change, the ports found as it opens) and the popup list of that value
// (texts, size, keys).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/windows/UPopupTracker.h"
#include "host/PDevice.h"
#include "host/PPortSetup.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/host/ui/HostUiDesk.h"

namespace {

// A MIDI port of either kind with a subtype.
template <class Base>
class MidiPort : public Base {
 public:
  // The subtype is kept as the caller's pointer, so its text must outlive the port and its clones.
  // The tests pass literals, which live for the whole run.
  MidiPort(CmObject* owner, const char* name, const char* subtype = "system") : Base(owner, name), subtype(subtype) {}
  MidiPort(const MidiPort& other) = default;
  // The defaulted copy constructor does the work, so a clone shares the subtype pointer with its
  // original.
  CmObject* clone() const override { return new MidiPort(*this); }
  const char* getPortType() const override { return "midi"; }
  const char* getPortSubtype() const override { return subtype; }

 private:
  const char* subtype;
};
using Source = MidiPort<PMultiOutput>;  // an 'I' port: MIDI into the studio
using Sink = MidiPort<PMultiInput>;   // an 'O' port

struct PortSetupFixture : ::testing::Test {
  // The registry is one object for the whole process. Its setup and its stored document are both
  // dropped, so that names or hidden ports left by one test cannot turn up in the next.
  void SetUp() override {
    registry().clearSetup();
    FXmlArchive::deleteXmlFile(PPortRegistry::kDocument);
  }
  void TearDown() override {
    // A finder set by a test holds references to that test's locals, which are already gone when
    // this runs, so the registry must let go of it before anything makes it look for ports again.
    registry().setPortFinder(nullptr);
    registry().clearSetup();
  }
  static PPortRegistry& registry() { return *PPortRegistry::instance(); }

  // The directions cross here: an output port of the device brings MIDI into the studio, so the
  // table shows it as "In". The port is handed to its device, and the tests use the returned
  // pointer without releasing it.
  Source* source(PDevice& device, const char* name, const char* subtype = "system") {
    auto* port = new Source(&device, name, subtype);
    device.addOutputPort(port, true);
    return port;
  }
  Sink* sink(PDevice& device, const char* name, const char* subtype = "system") {
    auto* port = new Sink(&device, name, subtype);
    device.addInputPort(port, true);
    return port;
  }
  // Flattens the menu to one string per item, "-" for a separator and otherwise title and tag, as
  // in "Not Connected#0". The tag of a port's item is its port number, so a comparison covers the
  // text, the order and the choice behind each item.
  static std::vector<std::string> menuItems(PPortValue& value) {
    std::vector<std::string> items;
    IMenu* menu = value.getMenu();
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      IMenuItem* item = menu->getMenuItem(i);
      items.push_back(item->isSeparator() ? "-" : std::string(item->getItemTitle()) + "#" +
                                                      std::to_string(item->getItemTag()));
    }
    return items;
  }
  static PPortFilter midiFilter() { return PPortFilter(PPortFilter::kAnyDirection, "midi"); }
};

TEST_F(PortSetupFixture, RowsAreByDeviceAndDirectionHiddenPortsIncludedAndFollowTheRegistry) {
  // Zeta is made before Alpha, and its output before its input, so that the expected rows can come
  // only from sorting by device and direction and not from the order of creation.
  PDevice zeta("Zeta", nullptr);
  PDevice alpha("Alpha", nullptr);
  Sink* zetaOut = sink(zeta, "Z out");
  Source* zetaIn = source(zeta, "Z in");
  Source* alphaIn1 = source(alpha, "A in 1");
  Source* alphaIn2 = source(alpha, "A in 2");
  alphaIn2->setVisible(false);
  PPortSetupDef def(midiFilter());
  ASSERT_EQ(def.countRows(), 4);
  EXPECT_EQ(def.portAt(0), alphaIn1);
  EXPECT_EQ(def.portAt(1), alphaIn2);  // hidden, listed, registration order kept
  EXPECT_EQ(def.portAt(2), zetaIn);    // 'I' before 'O'
  EXPECT_EQ(def.portAt(3), zetaOut);

  CmStr text;
  // One text per column, in column order. The loop below indexes this array up to kColumnCount, so
  // a new column needs an entry here or the loop reads past its end. The port's name comes twice
  // because no user name is set.
  const char* expected[] = {"Zeta", "Out", "Z out", "Z out", "", "Inactive"};
  for (int32_t column = 0; column < PPortSetupDef::kColumnCount; ++column) {
    PPortSetupDef::cellText(*zetaOut, column, text);
    EXPECT_STREQ(text.text(), expected[column]) << column;
  }
  // The text is made from the port at each call, so the next cellText already shows the connection
  // without the table being told.
  zetaOut->connect(zetaIn);
  PPortSetupDef::cellText(*zetaOut, PPortSetupDef::kState, text);
  EXPECT_STREQ(text.text(), "Active");
  PPortSetupDef::cellText(*zetaIn, PPortSetupDef::kIO, text);
  EXPECT_STREQ(text.text(), "In");

  // A port that goes leaves no row behind, at once.
  registry().unregisterPort(alphaIn1);
  EXPECT_EQ(def.countRows(), 3);
  EXPECT_EQ(def.portAt(0), alphaIn2);

  std::unique_ptr<UColumnList> columns(PPortSetupDef::createColumns());
  ASSERT_EQ(columns->getColumnCount(), 6);
  EXPECT_STREQ(columns->columnAt(2)->getTitle(), "Port System Name");
  EXPECT_EQ(columns->columnAt(2)->getWidth(), 190);
}

TEST_F(PortSetupFixture, EditedNameEqualToTheSystemNameClearsTheUserNameAndStoresNone) {
  PDevice keys("Keys", nullptr);
  Source* port = source(keys, "Port 1");
  port->setUserName("Piano");
  // The definition and the columns are handed to the view and not released here. The plain pointer
  // is kept to click cells directly, which works only while the view lives.
  auto* def = new PPortSetupDef(midiFilter());
  UMatrixView view(URectCoords{0, 0, 600, 200}, 0, def, PPortSetupDef::createColumns());
  EXPECT_EQ(view.getRowCount(), 1);

  // Renames as a user would: a click on the name cell of row 0 opens the editor, and setting its
  // text ends the edit. A failed ASSERT leaves only this lambda, so the checks after the call
  // still run.
  const auto edit = [&](const char* text) {
    ASSERT_TRUE(def->clickCell(URectCoords{0, 0, 150, 16}, PPortSetupDef::kShowAs, 0, false));
    auto* editor = dynamic_cast<UControl*>(view.getEditControl());
    ASSERT_NE(editor, nullptr);
    editor->getValue()->setTextEx(text, true);
  };
  edit("Grand");
  EXPECT_STREQ(port->getUserName().text(), "Grand");
  // The user name is "Grand" by now, so an empty name afterwards shows that this edit cleared it.
  // Had the system name been stored as a user name, the attribute checked below would exist.
  edit("Port 1");
  EXPECT_STREQ(port->getUserName().text(), "");
  FAttributes stored;
  ASSERT_TRUE(port->storeSettings(stored));
  EXPECT_FALSE(stored.hasAttribute("UserName"));
}

TEST_F(PortSetupFixture, HidingAsksOnlyWhenConnectedBeyondTheMergedInput) {
  PDevice keys("Keys", nullptr);
  PDevice merged("All MIDI Inputs", nullptr);
  PDevice synth("Synth", nullptr);
  Source* port = source(keys, "Port 1");
  // Being connected to this port alone must not bring up the question when the source is hidden.
  Sink* merge = sink(merged, "Merged In", "merged");
  Sink* other = sink(synth, "Synth In");
  port->connect(merge);
  PPortSetupDef def(midiFilter());
  const int32_t row = 1;  // Keys sorts after "All MIDI Inputs"
  ASSERT_EQ(def.portAt(row), port);

  // The answers are used in order, 2 for "Cancel" and 1 for "Hide". Hiding with only the merged
  // connection and showing again use up neither, so both are left for the last two clicks.
  ScriptedAlerts alerts({2, 1});
  EXPECT_TRUE(def.clickCell(URectCoords{}, PPortSetupDef::kVisible, row, false));
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_FALSE(port->isVisible());
  EXPECT_TRUE(port->isConnectedTo(merge));
  // A keyboard move into the column toggles nothing.
  EXPECT_FALSE(def.clickCell(URectCoords{}, PPortSetupDef::kVisible, row, true));
  EXPECT_FALSE(port->isVisible());
  // Showing a port asks nothing either: after the next click the list of alerts holds one entry,
  // and that one belongs to the next click.
  def.clickCell(URectCoords{}, PPortSetupDef::kVisible, row, false);
  EXPECT_TRUE(port->isVisible());

  port->connect(other);
  ASSERT_TRUE(port->isConnectedTo(other)) << port->countConnections();
  def.clickCell(URectCoords{}, PPortSetupDef::kVisible, row, false);  // "Cancel"
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], PPortSetupDef::kHideQuestion);
  EXPECT_TRUE(port->isVisible());
  EXPECT_TRUE(port->isConnectedTo(other));
  // Hiding cuts the connection to "Synth In" but leaves the merged input connected, the same
  // connection that needed no question.
  def.clickCell(URectCoords{}, PPortSetupDef::kVisible, row, false);  // "Hide"
  EXPECT_FALSE(port->isVisible());
  EXPECT_FALSE(port->isConnectedTo(other));
  EXPECT_TRUE(port->isConnectedTo(merge));
}

TEST_F(PortSetupFixture, ValueOfAnInputPortOffersOutputPortsAfterNotConnectedInGroups) {
  PDevice keys("Keys", nullptr);
  PDevice synth("Synth", nullptr);
  Source* own = source(keys, "Keyboard");
  // An 'I' port like the value's own, so it must be missing from the menu, which offers only ports
  // of the other direction.
  source(keys, "Other In");
  // B is made before A, so the expected order B, A shows that the menu goes by position and not by
  // name.
  Sink* b = sink(synth, "B");
  Sink* a = sink(synth, "A");
  Sink* virt = sink(synth, "V", "virtual");
  // Ports of subtype "alias" are left out of the menu, although direction and type fit.
  sink(synth, "Placeholder", "alias");
  PPortValue value(own, midiFilter());
  EXPECT_TRUE(value.isTagMode());
  // Virtual ports sort before system ports; within a device by position.
  const std::vector<std::string> expected = {
      "Not Connected#0", "-", "V#" + std::to_string(virt->getPortNumber()), "-",
      "B#" + std::to_string(b->getPortNumber()), "A#" + std::to_string(a->getPortNumber())};
  EXPECT_EQ(menuItems(value), expected);
  CmStr text;
  value.toString(text);
  EXPECT_STREQ(text.text(), "Not Connected");
  EXPECT_EQ(value.getValue(), 0);

  // The value follows its port's connection, and a hidden partner stays in the menu.
  own->connect(a);
  // The value learns of the connection by a deferred change. Flushing delivers it now, before the
  // value is read.
  FDependencies::instance->flushDeferredChanges();
  EXPECT_EQ(value.getValue(), a->getPortNumber());
  a->setUserName("Piano");
  value.toString(text);
  EXPECT_STREQ(text.text(), "Piano");
  a->setVisible(false);
  // Item 5 is the last one, after "Not Connected", a separator, V, a separator and B. Its title
  // follows the user name while its tag stays the port number.
  EXPECT_EQ(menuItems(value)[5], "Piano#" + std::to_string(a->getPortNumber()));
  own->disconnect(a);
  FDependencies::instance->flushDeferredChanges();
  EXPECT_EQ(value.getValue(), 0);

  // Without an own port every direction is offered.
  PPortValue free(nullptr, PPortFilter(PPortFilter::kSystemInputs, "midi"));
  EXPECT_EQ(menuItems(free).size(), 4u);  // none, separator, two 'I' ports
}

TEST_F(PortSetupFixture, PopupListTextsWidthsRowsAndKeys) {
  PDevice keys("Keys", nullptr);
  PDevice synth("Synth", nullptr);
  Source* own = source(keys, "Keyboard");
  // Another 'I' port, which must not become a row, as the list is for an 'I' port too.
  Source* x = source(keys, "X");
  Sink* busy = sink(synth, "Busy");
  Sink* idle = sink(synth, "Idle");
  sink(synth, "V", "virtual");
  // Three connections are one more than the text names: the first two are written out and the rest
  // become "...".
  for (const char* name : {"One", "Two", "Three"}) {
    Source* feeder = source(keys, name);
    feeder->connect(busy);
  }
  (void)x;
  CmStr text;
  PPortSelectionDef::connectionText(*busy, text);
  EXPECT_STREQ(text.text(), "[ One ] [ Two ] ...");
  PPortSelectionDef::connectionText(*idle, text);
  EXPECT_STREQ(text.text(), "");

  // The definition holds its own reference, so after the release below the value lives as long as
  // the definition does.
  auto* value = new PPortValue(own, midiFilter());
  PPortSelectionDef def(value);
  value->release();
  const auto& rows = def.getRows();
  ASSERT_EQ(rows.size(), 6u);  // none, -, V, -, Busy, Idle
  EXPECT_TRUE(rows[1].separator);
  EXPECT_TRUE(rows[3].separator);
  struct Step {
    int32_t from, direction, to;
  };
  // From -1, before the list, a step down reaches row 0. Separators are passed over, so 2 leads to
  // 4 and back, and a step beyond either end stays where it is.
  const Step steps[] = {{-1, 1, 0}, {0, 1, 2}, {2, 1, 4}, {4, -1, 2}, {2, -1, 0}, {0, -1, 0}, {5, 1, 5}};
  for (const Step& step : steps) EXPECT_EQ(def.stepRow(step.from, step.direction), step.to) << step.from << " " << step.direction;
  EXPECT_EQ(def.initialRow(), 0);  // nothing chosen: the first row without connections
  // Row 3 is a separator: picking it is refused and leaves the value alone.
  EXPECT_FALSE(def.pick(3));
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(def.pick(5));
  EXPECT_EQ(value->getValue(), idle->getPortNumber());
  own->connect(busy);
  FDependencies::instance->flushDeferredChanges();
  EXPECT_EQ(PPortSelectionDef(value).initialRow(), 4);  // the chosen port's row

  // Seven pixels per character make the widths independent of any font: "Not Connected" has 13
  // characters, so the first column is 91 + 10 + 16 = 117, the 16 being the extra width passed in.
  const auto measure = [](const char* t, void*) { return static_cast<int32_t>(std::string(t).size()) * 7; };
  int32_t first = 0;
  int32_t second = 0;
  def.columnWidths(measure, nullptr, 16, first, second);
  EXPECT_EQ(first, 13 * 7 + 10 + 16);  // "Not Connected" is the widest
  EXPECT_EQ(second, 19 * 7 + 10);
}

// A port that came since the last look (another program's, started later) is in the menu and in
// the popup list as they open: both have the registry look for new ports before they show.
TEST_F(PortSetupFixture, TheMenuAndThePopupListShowThePortsFoundAsTheyOpen) {
  namespace ui = host_ui_test::ui;
  namespace hl = host_ui_test::hl;
  host_ui_test::Desk desk(URectCoords{100, 100, 500, 300});
  PDevice synth("Synth", nullptr);
  PDevice later("Later", nullptr);
  Sink* own = sink(synth, "In");
  const char* const names[] = {"First", "Second"};
  std::vector<Source*> found;
  // Each look finds one port more, up to two, so the number of ports found tells how often the
  // registry has looked.
  registry().setPortFinder([&] {
    if (found.size() < 2) found.push_back(source(later, names[found.size()]));
  });
  CmRef<PPortValue> value(new PPortValue(own, midiFilter()));
  ASSERT_EQ(menuItems(*value).size(), 1u) << "none found before a list opens";

  auto* menu = new UOptionMenu(URectCoords{10, 10, 210, 32}, 0, value.get(), nullptr, nullptr);
  desk.window->addSubview(menu);
  // The answer is arranged before the press, because the press is what opens the menu.
  hl::answerPopupMenu("First");
  EXPECT_TRUE(menu->mouseDown(UPointCoords{5, 5}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(value->getValue(), found[0]->getPortNumber());

  auto* list = new UOptionMenu(URectCoords{10, 50, 210, 72}, UOptionMenu::kPopupSelect, value.get(), nullptr, nullptr);
  desk.window->addSubview(list);
  UPointCoords middle{100, 10};
  list->localToScreen(middle);
  std::vector<std::string> shown;
  // Set up before the click and due after 200 ms, so it runs within the 400 ms wait below, while
  // the list is still open and before Escape closes it.
  host_ui_test::LaterCheck whileOpen(200, [&] {
    UPopupViewWindow* popup = UPopupTracker::getTrackedPopup();
    ASSERT_NE(popup, nullptr);
    auto* rows = dynamic_cast<UMatrixView*>(popup->getTracker()->getContentView());
    ASSERT_NE(rows, nullptr);
    auto* def = dynamic_cast<PPortSelectionDef*>(rows->getMatrixDef());
    ASSERT_NE(def, nullptr);
    for (const PPortSelectionDef::Row& row : def->getRows()) shown.push_back(row.separator ? "-" : row.text);
  });
  hl::click(ui::Point{middle.x, middle.y});
  hl::wait(400);
  hl::key(ui::VK_ESCAPE);
  desk.drain();
  EXPECT_TRUE(whileOpen.ran());
  EXPECT_EQ(shown, (std::vector<std::string>{"Not Connected", "-", "First", "Second"}));
  for (UOptionMenu* view : {menu, list})
    if (desk.window->removeSubview(view)) view->release();
}

TEST(PortSelectionPlacement, PopupNearTheBottomMovesUpThenScrolls) {
  struct Case {
    int32_t top, rows, bottom;
    PPortSelectionDef::Placement expected;
  };
  // Header 20, rows 16: five rows are 101 high, twelve 213, thirty 501.
  const Case cases[] = {
      {100, 5, 1000, {100, 101, false}},   // fits
      {950, 5, 1000, {899, 101, false}},   // moved up just enough
      {900, 30, 1000, {787, 213, true}},   // moved up for 12 rows, scrolled: rows that fit + 1
      {0, 30, 400, {0, 389, true}},        // already at the top: as many rows as fit
  };
  for (const Case& c : cases) {
    // Five rows take 20 + 5 * 16 + 1 = 101, so from 950 they would end at 1051 and the top moves
    // to 1000 - 101 = 899. With a bottom of 400, 23 whole rows fit, which gives 20 + 368 + 1 =
    // 389.
    const auto placed = PPortSelectionDef::place(c.top, c.rows, 20, 16, c.bottom);
    EXPECT_EQ(placed.top, c.expected.top) << c.top << " " << c.rows;
    EXPECT_EQ(placed.height, c.expected.height) << c.top << " " << c.rows;
    EXPECT_EQ(placed.scrolls, c.expected.scrolls) << c.top << " " << c.rows;
  }
}

}  // namespace
