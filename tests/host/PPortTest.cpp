// Ports: pairs of connections, port IDs, settings, the orderings of port lists, the reset pass
// and the alias placeholder's own answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "host/PDevice.h"
#include "host/PPort.h"
#include "host/PPortRegistry.h"
#include "tests/host/HostTestSupport.h"

namespace {

// A port of a given type and subtype that counts the resets reaching it.
template <class Kind>
class TypedPort : public Kind {
 public:
  // The two texts are kept as bare pointers, so whatever is passed must outlive the port and its
  // clones; the tests pass string literals, which do.
  TypedPort(CmObject* owner, const char* name, const char* type = "midi", const char* subtype = "system")
      : Kind(owner, name), type(type), subtype(subtype) {}
  TypedPort(const TypedPort& other) = default;
  CmObject* clone() const override { return new TypedPort(*this); }
  const char* getPortType() const override { return type; }
  const char* getPortSubtype() const override { return subtype; }
  // Counts first and then hands on to the base class, so the counter watches the pass without
  // taking the port out of it.
  void reset(CmObject* source) override {
    ++resets;
    Kind::reset(source);
  }
  int resets = 0;

 private:
  const char* type;
  const char* subtype;
};

using In = TypedPort<PInput>;
using Out = TypedPort<POutput>;
using MultiIn = TypedPort<PMultiInput>;

// Connects once from each side, since either end may start a connection. The second partner
// displaces the first on both ends: after b joins, the input still counts 1 and a has dropped to
// 0. An index past the end or below zero yields null.
TEST(PPortConnections, SingleInputKeepsOnlyItsNewestPartner) {
  Out a(nullptr, "A");
  Out b(nullptr, "B");
  In input(nullptr, "In");
  ASSERT_TRUE(input.connect(&a));
  ASSERT_TRUE(b.connect(&input));
  EXPECT_EQ(input.countConnections(), 1);
  EXPECT_EQ(input.getConnection(0), &b);
  EXPECT_EQ(a.countConnections(), 0);
  EXPECT_TRUE(b.isConnectedTo(&input));
  EXPECT_EQ(input.getConnection(1), nullptr);
  EXPECT_EQ(input.getConnection(-1), nullptr);
}

// A multi input holds both partners at once, but a pair can exist only once, whichever end asks.
// Disconnecting reports whether there was anything to undo, so the second call for the same
// partner returns false.
TEST(PPortConnections, SamePairTwiceFailsAndDisconnectUndoesBothSides) {
  MultiIn input(nullptr, "In");
  Out a(nullptr, "A");
  Out b(nullptr, "B");
  ASSERT_TRUE(input.connect(&a));
  ASSERT_TRUE(input.connect(&b));
  EXPECT_FALSE(input.connect(&a));
  EXPECT_FALSE(a.connect(&input));
  EXPECT_EQ(input.countConnections(), 2);
  EXPECT_FALSE(input.connect(nullptr));
  EXPECT_TRUE(input.disconnect(&a));
  EXPECT_FALSE(input.disconnect(&a));
  EXPECT_FALSE(a.isConnectedTo(&input));
  EXPECT_TRUE(input.disconnectAll());
  EXPECT_EQ(b.countConnections(), 0);
  EXPECT_FALSE(input.getPortInterface()->isConnected());
}

// The first letter is seen from the system's side: a POutput counts as a system input and gets
// "I", a PInput gets "O". Device name and port name follow, each behind a bar.
TEST(PPortIDs, BuildingAndParsing) {
  PDevice keys("Keys", nullptr);
  PDevice synth("Synth", nullptr);
  Out port1(&keys, "Port 1");
  In in(&synth, "In");
  CmStr id;
  ASSERT_TRUE(port1.getPortID(id));
  EXPECT_STREQ(id.text(), "I|Keys|Port 1");
  ASSERT_TRUE(in.getPortID(id));
  EXPECT_STREQ(id.text(), "O|Synth|In");

  host_test::TextResult result;
  EXPECT_TRUE(port1.getPortInterface()->getPortID(&result));
  EXPECT_EQ(result.text, "I|Keys|Port 1");
  EXPECT_FALSE(port1.getPortInterface()->getPortID(nullptr));

  // An ID needs both a device and a port name. The variable still holds the previous ID here, so
  // the empty text afterwards shows that a failed call clears it.
  Out unowned(nullptr, "Port 1");
  EXPECT_FALSE(unowned.getPortID(id));
  EXPECT_STREQ(id.text(), "");
  Out unnamed(&keys, "");
  EXPECT_FALSE(unnamed.getPortID(id));
  EXPECT_FALSE(PPort::buildPortID(id, true, "", "Port"));

  struct Case {
    const char* id;
    bool valid;
    const char* device;  // null: no device part
    const char* port;    // null: no port part
  };
  for (const Case& c : {Case{"I|Keys|Port 1", true, "Keys", "Port 1"}, Case{"O|A|B|C", true, "A|B", "C"},
                        Case{"I|Keys|", true, "Keys", nullptr}, Case{"I|Keys", true, nullptr, nullptr},
                        Case{"X|Keys|Port", false, "Keys", "Port"}, Case{"IKeys|Port", false, nullptr, nullptr},
                        Case{"", false, nullptr, nullptr}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(PPort::isValidPortID(c.id), c.valid);
    CmStr part;
    // The return value tells whether the part exists; its text is compared only when one is
    // expected, so what a failed call leaves behind is not pinned down.
    EXPECT_EQ(PPort::getDevicePart(c.id, part), c.device != nullptr);
    if (c.device) {
      EXPECT_STREQ(part.text(), c.device);
    }
    EXPECT_EQ(PPort::getPortPart(c.id, part), c.port != nullptr);
    if (c.port) {
      EXPECT_STREQ(part.text(), c.port);
    }
  }
}

// A user name takes over the display name but leaves the system name alone, and type and subtype
// are matched without regard to case. A port without a device answers null for the device name,
// not an empty text.
TEST(PPortIDs, FaceTextsAndNumbers) {
  PDevice keys("Keys", nullptr);
  Out port(&keys, "Port 1");
  Out loose(nullptr, "Loose");
  IPort* face = port.getPortInterface();
  EXPECT_STREQ(face->getDeviceNameText(), "Keys");
  EXPECT_EQ(loose.getPortInterface()->getDeviceNameText(), nullptr);
  EXPECT_STREQ(face->getDisplayNameText(), "Port 1");
  EXPECT_TRUE(face->setUserNameText("Piano"));
  EXPECT_STREQ(face->getDisplayNameText(), "Piano");
  EXPECT_STREQ(face->getSystemNameText(), "Port 1");
  EXPECT_TRUE(face->isSystemInput());
  EXPECT_TRUE(face->hasType("MIDI"));
  EXPECT_FALSE(face->hasType(nullptr));
  EXPECT_TRUE(face->hasSubtype("System"));
  void* queried = nullptr;
  ASSERT_EQ(port.queryInterface(IID_IPort, &queried), S_OK);
  EXPECT_EQ(queried, face);
  // Gives back the reference that queryInterface took.
  port.release();

  // Numbers come from one counter shared by ports of different owners, so loose gets the number
  // right after port. Ports numbered earlier in the same process move the starting value, which is
  // why only the lower bound and the difference are checked. Assigning again keeps the number
  // already given.
  EXPECT_EQ(port.getPortNumber(), -1);
  port.assignPortNumber();
  loose.assignPortNumber();
  EXPECT_GE(port.getPortNumber(), 1);
  EXPECT_EQ(loose.getPortNumber(), port.getPortNumber() + 1);
  const int32_t kept = port.getPortNumber();
  port.assignPortNumber();
  EXPECT_EQ(port.getPortNumber(), kept);
}

TEST(PPortSettings, OnlyANameOfItsOwnAndTheHiddenFlagAreWritten) {
  Out port(nullptr, "Port 1");
  FAttributes plain;
  port.storeSettings(plain);
  EXPECT_EQ(plain.countAttributes(), 0);

  // A user name equal to the system name carries no information of its own and is therefore left
  // out; the hidden flag is stored independently of it.
  port.setUserName("Port 1");
  port.setVisible(false);
  FAttributes hidden;
  port.storeSettings(hidden);
  EXPECT_FALSE(hidden.hasAttribute("UserName"));
  EXPECT_EQ(hidden.getInt64("Hidden"), 1);

  port.setUserName("Piano");
  FAttributes named;
  port.storeSettings(named);
  EXPECT_STREQ(named.getString("UserName"), "Piano");

  Out fresh(nullptr, "Port 1");
  fresh.setUserName("Old");
  fresh.restoreSettings(named);
  EXPECT_STREQ(fresh.getUserName().text(), "Piano");
  EXPECT_FALSE(fresh.isVisible());
  // Missing attributes mean defaults, not "leave as is": restoring from the empty set wipes
  // "Piano" and makes the port visible again.
  fresh.restoreSettings(plain);
  EXPECT_STREQ(fresh.getUserName().text(), "");
  EXPECT_TRUE(fresh.isVisible());
}

TEST(PPortSettings, ArchiveFormKeepsTheNameAndDropsTheConnections) {
  Out port(nullptr, "Port 1");
  In a(nullptr, "A");
  port.connect(&a);
  FMemoryStream stream;
  {
    // The inner block ends the writing archive before the stream is rewound and read.
    FClassArchive archive(&stream, true);
    ASSERT_TRUE(port.storeToArchive(archive));
  }
  stream.rewind();
  Out back(nullptr, "");
  FClassArchive archive(&stream, false);
  ASSERT_TRUE(back.loadFromArchive(archive));
  EXPECT_STREQ(back.getSystemName().text(), "Port 1");
  EXPECT_EQ(back.countConnections(), 0);
  // Loading must consume exactly what storing wrote, or whatever follows a port in a larger
  // archive would be read from the wrong place.
  EXPECT_EQ(stream.tell(), stream.getSize());

  // The data stops right after the largest 32-bit signed value, so loading has to report failure
  // instead of succeeding on what little is there.
  FMemoryStream hostile;
  CmCharString("X").writeTo(hostile);
  hostile.writeInt32(0);
  hostile.writeInt32(0x7FFFFFFF);
  hostile.rewind();
  FClassArchive reading(&hostile, false);
  EXPECT_FALSE(back.loadFromArchive(reading));
}

// Listed subtypes rank merged, system, side. A subtype outside that list is compared as text, so
// "custom" comes before "merged". Each comparison looks at one criterion only: system and audio
// differ in type but are equal by subtype. Outputs sort before inputs.
TEST(PPortOrder, SubtypePriorityThenBytesAndTypesByText) {
  Out merged(nullptr, "M", "midi", "merged");
  Out system(nullptr, "S", "midi", "system");
  Out side(nullptr, "D", "midi", "side");
  Out custom(nullptr, "C", "midi", "custom");
  Out audio(nullptr, "A", "audio", "system");
  In input(nullptr, "I", "midi", "system");
  EXPECT_LT(PPort::compareSubtype(merged, system), 0);
  EXPECT_GT(PPort::compareSubtype(system, merged), 0);
  EXPECT_LT(PPort::compareSubtype(system, side), 0);
  EXPECT_EQ(PPort::compareSubtype(system, audio), 0);
  EXPECT_LT(PPort::compareSubtype(custom, merged), 0);  // outside the list: by bytes
  EXPECT_LT(PPort::compareType(audio, system), 0);
  EXPECT_GT(PPort::compareType(system, audio), 0);
  EXPECT_EQ(PPort::compareType(merged, system), 0);
  EXPECT_LT(PPort::compareDirection(system, input), 0);
  EXPECT_EQ(PPort::compareDirection(system, merged), 0);

  PDevice alpha("Alpha", nullptr);
  PDevice beta("Beta", nullptr);
  // These ports are handed over to the device and not deleted here, unlike the local ones above.
  auto* first = new Out(&alpha, "1");
  auto* second = new Out(&alpha, "2");
  alpha.addOutputPort(first, false);
  alpha.addOutputPort(second, false);
  Out other(&beta, "1");
  // Position has meaning only within one device; for ports of different devices the answer is 0,
  // and the order has to come from another criterion such as the device name.
  EXPECT_LT(PPort::comparePosition(*first, *second), 0);
  EXPECT_EQ(PPort::comparePosition(*first, other), 0);
  EXPECT_LT(PPort::compareDeviceName(*second, other), 0);
}

// The two connections close a loop: leftOut feeds rightIn, and rightOut feeds leftIn. The pass
// must stop by itself and not go round again.
TEST(PPortReset, PassOverACycleOfTwoDevicesEndsAndReachesEveryPortOnce) {
  PDevice left("Left", nullptr);
  PDevice right("Right", nullptr);
  auto* leftIn = new In(&left, "In");
  auto* leftOut = new Out(&left, "Out");
  auto* rightIn = new In(&right, "In");
  auto* rightOut = new Out(&right, "Out");
  left.addInputPort(leftIn, false);
  left.addOutputPort(leftOut, false);
  right.addInputPort(rightIn, false);
  right.addOutputPort(rightOut, false);
  ASSERT_TRUE(leftOut->connect(rightIn));
  ASSERT_TRUE(rightOut->connect(leftIn));

  // Started at leftOut, the pass counts one reset on each input and none on either output,
  // including the one it started from.
  leftOut->forwardReset(nullptr);
  EXPECT_EQ(rightIn->resets, 1);
  EXPECT_EQ(leftIn->resets, 1);
  EXPECT_EQ(leftOut->resets, 0);
  EXPECT_EQ(rightOut->resets, 0);

  rightIn->forwardReset(nullptr);  // a second pass starts afresh
  EXPECT_EQ(rightOut->resets, 1);
  // Unlinks the two devices while both still exist, before the locals are destroyed one after the
  // other.
  leftOut->disconnectAll();
  rightOut->disconnectAll();
}

// The alias has no device, yet answers with a full ID because it takes it from the descriptor. The
// "I" makes it a system input, and the port part becomes its system name "Port 1"; the
// descriptor's own system name is only the one shown.
TEST(PPortAlias, DescriptorGivesTheAliasItsIDNamesAndDirection) {
  CmRef<PPortDescriptor> descriptor(new PPortDescriptor);
  descriptor->id = "I|Keys|Port 1";
  descriptor->type = "midi";
  descriptor->sysName = "USB Keys";
  descriptor->userName = "Piano";
  CmRef<PAliasPort> alias(new PAliasPort(descriptor.get()));
  EXPECT_TRUE(alias->isSystemInput());
  EXPECT_TRUE(alias->isMulti());
  EXPECT_STREQ(alias->getSystemName().text(), "Port 1");
  EXPECT_STREQ(alias->getShownSystemName().text(), "USB Keys");
  EXPECT_STREQ(alias->getPortType(), "midi");
  EXPECT_STREQ(alias->getPortSubtype(), "alias");
  CmStr text;
  ASSERT_TRUE(alias->getPortID(text));
  EXPECT_STREQ(text.text(), "I|Keys|Port 1");
  // Without a user name the display name falls back to the shown system name behind the prefix
  // "Missing: ".
  alias->setUserName("");
  alias->getDisplayName(text);
  EXPECT_STREQ(text.text(), "Missing: USB Keys");
  EXPECT_EQ(alias->getClassInfo(), &PPort::classInfo);

  CmRef<PPortDescriptor> input(new PPortDescriptor);
  input->id = "O|Synth|In";
  // No type was set in this descriptor, so the port type is an empty text, not null.
  CmRef<PAliasPort> inputAlias(new PAliasPort(input.get()));
  EXPECT_FALSE(inputAlias->isSystemInput());
  EXPECT_STREQ(inputAlias->getPortType(), "");
}

}  // namespace
