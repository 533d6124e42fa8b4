// Value tables, controller lists and value groups: lookup by name and tag, typed access, settings
// loads, broadcasts and dotted paths, and switching groups of values.
#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "tests/framework/ui/views/ValuesFixture.h"

namespace values_test {
namespace {

// Checks value tables together with controller lists and value groups. A recording controller logs
// what it is told, which separates quiet setters from changes that notify. Defaults and attributes
// act as stores for loading and saving, and they treat missing keys differently. Sub-controllers
// count retains, releases and messages, which shows what a list owns and that a message sent back
// to it does not circulate. Groups remember what they switched, so restoring leaves other values
// alone.
TEST(FValueTableTest, LookupIsExactAndFirstWins) {
  FValueTable table;
  RecordingController controller;
  UValue* first = table.addIntValue(0, 10, &controller, 1, "Volume");
  UValue* second = table.addIntValue(0, 10, &controller, 2, "Volume");
  table.addBoolValue(&controller, 3, "");
  EXPECT_EQ(table.findValue("Volume"), first);
  EXPECT_EQ(table.findValue("volume"), nullptr);
  EXPECT_EQ(table.findValue(""), nullptr) << "empty names are skipped";
  EXPECT_EQ(table.findValueByTag(2), second);
  EXPECT_EQ(table.getNameOf(second), std::string("Volume"));
  // For a value with an empty name getNameOf gives an empty string, while getNameAt gives null.
  EXPECT_STREQ(table.getNameOf(table.getValueAt(2)), "");
  EXPECT_EQ(table.getNameAt(2), nullptr);
  EXPECT_EQ(table.getNameByTag(9), nullptr);
  EXPECT_EQ(table.indexOf(second), 1);
  EXPECT_EQ(first->getController(), &controller);
  EXPECT_FALSE(first->getFlags() & UValue::kControllerOwned);
}

TEST(FValueTableTest, ValueAddedWithoutControllerKeepsItsOwn) {
  FValueTable table;
  RecordingController controller;
  auto* value = new UIntValue(0, 5);
  value->setObject(&controller, 77, false);
  // A null controller leaves the value's own in place, but the tag is replaced regardless: 77
  // becomes 8.
  table.addValue(value, nullptr, 8, "Kept");
  EXPECT_EQ(value->getController(), &controller);
  EXPECT_EQ(value->getTag(), 8);
}

TEST(FValueTableTest, TypedAccessAndTheirDefaults) {
  FValueTable table;
  RecordingController controller;
  table.addIntValue(0, 10, &controller, 1, "Int");
  table.addFloatValue(0, 10, &controller, 2, "Float");
  table.addStringValue(&controller, 3, "Text");
  // By tag, the float getter answers -1 both for a value of another kind (tag 1 is an int) and for
  // an unknown tag (99). By name the same int value gives 0.
  EXPECT_FLOAT_EQ(table.getFloatByTag(1), -1.0f);
  EXPECT_FLOAT_EQ(table.getFloatByName("Int"), 0.0f);
  EXPECT_FLOAT_EQ(table.getFloatByTag(99), -1.0f);
  table.setFloatByName("Float", 2.5f);
  EXPECT_FLOAT_EQ(table.getFloatByTag(2), 2.5f);
  table.setFloatByTag(1, 9.0f);  // not a float value: left alone
  EXPECT_EQ(table.getIntByTag(1), 0);

  table.setIntByTag(1, 4);
  EXPECT_TRUE(controller.log.empty()) << "set does not tell the controller";
  // Changing tells the controller, and so does the toggle that follows, which takes 6 to 0. That
  // makes the two log entries expected below.
  table.changeIntByName("Int", 6);
  table.toggleByTag(1);
  EXPECT_EQ(table.getIntByName("Int"), 0);
  EXPECT_EQ(controller.log.size(), 2u);
  table.setStringByTag(3, "hi");
  CmStr shown;
  table.getTextByName("Text", shown);
  EXPECT_STREQ(shown.text(), "hi");
  // The text is converted to the number 7, and with false as the last argument the controller is
  // not told, so the log stays at 2.
  table.setTextExByTag(1, "7", false);
  EXPECT_EQ(table.getIntByTag(1), 7);
  EXPECT_EQ(controller.log.size(), 2u);
  // Half of the range 0 to 10 is 5, a whole number, so the int value gives back exactly 0.5.
  table.setNormalizedByTag(1, 0.5f);
  EXPECT_FLOAT_EQ(table.getNormalizedByTag(1), 0.5f);
  // An unknown tag gives 0 here, not the -1 of the float getter.
  EXPECT_EQ(table.getIntByTag(99), 0);
  table.enableByName("Int", false);
  EXPECT_FALSE(table.findValue("Int")->isEnabled());
  table.enableAll(true);
  EXPECT_TRUE(table.findValue("Int")->isEnabled());

  UValue* proxy = table.addProxyValue(&controller, 4, "Proxy");
  EXPECT_EQ(table.findProxyByTag(4), proxy);
  EXPECT_EQ(table.findProxyByTag(1), nullptr);
  UValue* alias = table.addAliasValue(&controller, 5, "Alias");
  EXPECT_TRUE(alias->isClass("UAliasValue"));
  EXPECT_EQ(table.findProxyByTag(5), alias) << "an alias is a proxy";
}

TEST(FValueTableTest, CopiesCloneTheirValues) {
  FValueTable table;
  RecordingController controller;
  UValue* original = table.addIntValue(0, 10, &controller, 5, "N");
  // Moves the value off its starting 0, so a clone that lost the number would be noticed.
  original->setValue(3);
  FValueTable copy(table);
  UValue* cloned = copy.findValue("N");
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, original);
  EXPECT_EQ(cloned->getValue(), 3);
  EXPECT_EQ(cloned->getController(), &controller);
  EXPECT_EQ(cloned->getTag(), 5);
}

TEST(FValueTableTest, SettingsLoadsStopOrSkipAtMissingKeys) {
  RecordingController controller;
  FValueTable table;
  table.addIntValue(0, 100, &controller, 1, "A");
  table.addFloatValue(0, 10, &controller, 2, "B");
  table.addStringValue(&controller, 3, "C");

  FDefaults group("Test");
  group.setFloat("B", 2.5);
  group.setString("C", "words");  // "A" is missing
  // Values load in the order they were added. "A" comes first and is missing, so "B" is not
  // reached although the group has it.
  EXPECT_FALSE(table.loadAllValues(group));
  EXPECT_FLOAT_EQ(table.getFloatByName("B"), 0.0f) << "stopped at the first missing key";

  FAttributes attributes;
  attributes.setDouble("B", 2.5);
  attributes.setString("C", "words");
  // Attributes skip the missing "A", carry on with "B" and "C" and still report success.
  EXPECT_TRUE(table.loadAllValues(attributes));
  EXPECT_FLOAT_EQ(table.getFloatByName("B"), 2.5f);
  CmStr shown;
  table.getTextByTag(3, shown);
  EXPECT_STREQ(shown.text(), "words");
  // The two entries are for "B" and "C"; neither the failed load before nor the skipped "A" added
  // one.
  EXPECT_EQ(controller.log.size(), 2u) << "every loaded value is told";

  table.setIntByName("A", 42);
  FDefaults stored("Stored");
  table.storeAllValues(stored);
  EXPECT_EQ(stored.getInt("A"), 42);
  EXPECT_DOUBLE_EQ(stored.getFloat("B"), 2.5);
  EXPECT_STREQ(stored.getString("C"), "words");
  // A second table with the same names and kinds but no controllers takes the stored settings
  // back, which shows that loading works without anyone to tell.
  FValueTable other;
  other.addIntValue(0, 100, nullptr, 1, "A");
  other.addFloatValue(0, 10, nullptr, 2, "B");
  other.addStringValue(nullptr, 3, "C");
  EXPECT_TRUE(other.loadAllValues(stored));
  EXPECT_EQ(other.getIntByName("A"), 42);
  EXPECT_FALSE(other.loadValueByName(stored, "", nullptr));
  EXPECT_TRUE(other.loadValueByName(stored, "A", nullptr));
}

// A sub-controller that answers names and passes messages on to a list.
class SubController : public FControllerInterface {
 public:
  UValue* findValue(const char*) override { return nullptr; }
  FControllerInterface* findController(const char* name) override {
    return child && std::string(name) == childName ? child : nullptr;
  }
  int32_t handleMessage(FMessage& message) override {
    // Counted before the message is passed on, so a message that came round again would show as a
    // second receipt.
    ++received;
    return echo ? echo->handleMessage(message) : answer;
  }
  uint32_t release() override {
    // Only counted, and 1 is returned, since the tests keep these objects on the stack and nothing
    // may delete them.
    ++releases;
    return 1;
  }
  void retain() override { ++retains; }
  FControllerInterface* child = nullptr;
  std::string childName;
  FControllerList* echo = nullptr;
  int32_t answer = 0;
  int32_t received = 0;
  int32_t retains = 0;
  int32_t releases = 0;
};

TEST(FValueTableTest, ControllerListBroadcastsOnceAndResolvesPaths) {
  SubController a;
  SubController b;
  SubController c;
  a.child = &b;
  a.childName = "b";
  {
    // The block ends the list's life before the last check, which expects the list to have
    // released its entries.
    FControllerList list;
    list.addController("a", &a);
    list.addController("c", &c);
    // The same controller is entered twice, and this name can also be read as a path from "a" to
    // its child "b".
    list.addController("a.b", &c);
    EXPECT_EQ(a.retains, 1);

    EXPECT_EQ(list.findController("a.b"), &c) << "without dotted paths the whole name is one entry";
    list.setDottedPaths(true);
    // With dotted paths on, the part before the dot finds entry "a", which is then asked for "b".
    // The entry literally named "a.b" no longer wins.
    EXPECT_EQ(list.findController("a.b"), &b);
    EXPECT_EQ(list.findController("a.x"), nullptr);
    EXPECT_EQ(list.findController(""), nullptr);

    a.echo = &list;  // passes the message back to the list
    c.answer = 2;
    FMessage message;
    message.setMessageID("Ping");
    // The answer 2 from c does not end the round, because c is still reached under its second
    // name.
    EXPECT_EQ(list.handleMessage(message), 2);
    EXPECT_EQ(a.received, 1) << "not passed on a second time";
    EXPECT_EQ(c.received, 2) << "once as c, once as a.b";
    c.answer = 1;
    a.echo = nullptr;
    EXPECT_EQ(list.handleMessage(message), 1);
    // Only one of the two entries for c goes, with one release, which leaves two of the three.
    list.removeController(&c);
    EXPECT_EQ(c.releases, 1);
    EXPECT_EQ(list.countControllers(), 2);
  }
  EXPECT_EQ(a.releases, 1);
}

TEST(FValueTableTest, GroupRestoresExactlyWhatItSwitched) {
  UValue a;
  UValue b;
  UValue c;
  // Disabled before the group acts, so setEnabledAll(false) has nothing to switch here and
  // restoring must not enable it.
  b.asIValue()->setEnabled(false);
  UValueGroup group;
  group.addValue(&a);
  group.addValue(&b);
  group.addValue(&c);
  group.setEnabledAll(false);
  EXPECT_FALSE(a.isEnabled());
  EXPECT_FALSE(c.isEnabled());
  group.restoreEnabled();
  EXPECT_TRUE(a.isEnabled());
  EXPECT_FALSE(b.isEnabled()) << "was disabled before";
  EXPECT_TRUE(c.isEnabled());
  group.restoreEnabled();  // nothing left to restore
  EXPECT_TRUE(a.isEnabled());

  FValueTable table;
  table.addBoolValue(nullptr, 0, "x");
  UValueGroup fromTable;
  fromTable.addValues(table);
  EXPECT_EQ(fromTable.countValues(), 1);
}

}  // namespace
}  // namespace values_test
