// Devices: channels under their own node, ports by name and type, connecting a port from outside,
// broadcasts to the ports, and the order in which start, stop and reset reach the ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/runtime/CmUID.h"
#include "host/PDevice.h"
#include "host/PPort.h"
#include "host/PPortRegistry.h"

namespace {

// Points at the running fixture's lines, and is null in the plain TEST cases, so the same port
// class can be used there without recording anything.
std::vector<std::string>* journal = nullptr;

// A port that writes what reaches it into the journal.
template <class Kind>
class JournalPort : public Kind {
 public:
  // The type is kept as a bare pointer and not copied, so the text passed here must outlive the
  // port and its clones. The string literals used in these tests do.
  JournalPort(CmObject* owner, const char* name, const char* type = "midi") : Kind(owner, name), type(type) {}
  JournalPort(const JournalPort& other) = default;
  CmObject* clone() const override { return new JournalPort(*this); }
  const char* getPortType() const override { return type; }
  bool activate() override { return note("activate"); }
  bool deactivate() override { return note("deactivate"); }
  int32_t handleMessage(FMessage& message) override {
    // A message that still carries attributes is marked in its line, which lets a test tell from
    // the text alone whether they were stripped on the way.
    note((std::string(message.getId().text()) + (message.attributeCount() ? " with attributes" : "")).c_str());
    return 1;
  }

 private:
  // Returns true with or without a journal, so activate and deactivate can hand the result
  // straight on as their own success.
  bool note(const char* what) {
    if (journal) journal->push_back(std::string(what) + " " + this->getSystemName().text());
    return true;
  }
  const char* type;
};

using JournalInput = JournalPort<PInput>;
using JournalOutput = JournalPort<POutput>;

// Each test gets an empty list of lines, and the global pointer is cleared afterwards because
// lines is destroyed together with the fixture.
struct PDeviceFixture : ::testing::Test {
  void SetUp() override { journal = &lines; }
  void TearDown() override { journal = nullptr; }
  std::vector<std::string> lines;
};

TEST(PDeviceChannels, ChannelsLiveUnderTheirOwnNodeNamedBesideAForeignOne) {
  PDevice device("Synth", nullptr);
  EXPECT_EQ(device.countChannels(), 0);
  EXPECT_EQ(device.getChannel(0), nullptr);
  auto* first = new PDeviceNode("Ch", nullptr, nullptr);
  ASSERT_TRUE(device.addChannel(first));
  EXPECT_EQ(device.countChannels(), 1);
  // The node that holds the channels is the device's only child, and the channel itself sits one
  // level below it.
  ASSERT_EQ(device.countChildren(), 1);
  EXPECT_STREQ(device.getChild(0)->getName().text(), "Channels");
  EXPECT_EQ(device.getChannelIndex(first), 0);
  auto* second = new PDeviceNode("Ch", nullptr, nullptr);
  // Inserting at 0 pushes the first channel to index 1, which is why removeChannelAt(1) below
  // takes out first and not second.
  ASSERT_TRUE(device.insertChannel(second, 0));
  EXPECT_EQ(device.getChannel(0), second);
  // The names are made unique among the channels: "Ch" was taken, so the newcomer becomes "Ch 2"
  // even though it stands in front.
  EXPECT_STREQ(second->getName().text(), "Ch 2");
  EXPECT_TRUE(device.removeChannelAt(1));
  // Removal leaves the caller with a reference to the channel, and the test drops it here.
  first->release();
  EXPECT_FALSE(device.removeChannelAt(5));

  PDevice other("Other", nullptr);
  // A child that merely has the name "Channels" is not adopted as the channel node. The device
  // makes its own beside it, which then has to be called "Channels 2", so the channel node must
  // not be looked up by name.
  other.addChild(new PDeviceNode("Channels", nullptr, nullptr));
  other.addChannel(new PDeviceNode("Ch", nullptr, nullptr));
  ASSERT_EQ(other.countChildren(), 2);
  EXPECT_STREQ(other.getChild(1)->getName().text(), "Channels 2");
  EXPECT_EQ(other.countChannels(), 1);
  EXPECT_EQ(other.getChannel(0)->getParent(), other.getChild(1));
}

TEST(PDevicePorts, PortsAreFoundByNameTypeAndOwnDeviceName) {
  PDevice device("Keys", nullptr);
  device.addOutputPort(new JournalOutput(&device, "Port 1", "midi"), false);
  device.addOutputPort(new JournalOutput(&device, "Audio L", "audio"), false);
  device.addOutputPort(new JournalOutput(&device, "Port 2", "MIDI"), false);
  device.addInputPort(new JournalInput(&device, "In", "midi"), false);

  EXPECT_EQ(device.countOutputPorts(nullptr), 3);
  // "MIDI" and "midi" count as the same type, so the comparison ignores case.
  EXPECT_EQ(device.countOutputPorts("midi"), 2);
  // With a type given, the index runs over the matching ports only. Audio L is passed over, so
  // Port 2 is index 1 here but index 2 when the type is null, and index 2 of "midi" is past the
  // end.
  EXPECT_STREQ(device.getOutputPort(1, "midi")->getSystemName().text(), "Port 2");
  EXPECT_EQ(device.getOutputPort(2, "midi"), nullptr);
  // The last argument selects the direction, true for inputs and false for outputs. A null device
  // name matches this device, while a name other than the device's own finds nothing even if the
  // port exists.
  EXPECT_EQ(device.findPort("Keys", "Port 2", false), device.getOutputPort(2, nullptr));
  EXPECT_EQ(device.findPort(nullptr, "In", true), device.getInputPort(0, nullptr));
  EXPECT_EQ(device.findPort("Piano", "Port 2", false), nullptr);
  EXPECT_EQ(device.findPort("Keys", "In", false), nullptr);
}

TEST(PDevicePorts, ConnectPortAnswersForEveryKindOfArgument) {
  PDevice device("Synth", nullptr);
  auto* in = new JournalInput(&device, "In", "midi");
  device.addInputPort(in, false);
  JournalOutput keys(nullptr, "Keys", "midi");
  JournalOutput wrongType(nullptr, "Wave", "audio");
  JournalInput otherInput(nullptr, "Other", "midi");
  // A plain object that offers no port interface, for the case where the argument is valid but is
  // not a port.
  CmUID notAPort;
  IPortConnector* connector = device.getPortConnector();

  EXPECT_EQ(connector->connectPort(&notAPort), E_INVALIDARG);
  // The connector picks the device's own port to match: an outside output of type midi ends up on
  // the midi input. The audio output below finds no input of its type and is refused as an invalid
  // argument.
  EXPECT_EQ(connector->connectPort(keys.getPortInterface()), S_OK);
  EXPECT_TRUE(in->isConnectedTo(&keys));
  EXPECT_TRUE(connector->isConnectedTo(keys.getPortInterface()));
  EXPECT_EQ(connector->connectPort(wrongType.getPortInterface()), E_INVALIDARG);
  EXPECT_EQ(connector->connectPort(&otherInput), E_FAIL);  // the device has no outputs
  EXPECT_FALSE(connector->isConnectedTo(&otherInput));
  // Null is a request to disconnect, not an error. It clears both ends, so keys holds no link to
  // the device's input afterwards.
  EXPECT_EQ(connector->connectPort(nullptr), S_OK);
  EXPECT_EQ(in->countConnections(), 0);
  EXPECT_EQ(keys.countConnections(), 0);

  void* face = nullptr;
  ASSERT_EQ(device.queryInterface(IID_IPortConnector, &face), S_OK);
  // The query returns the very connector that getPortConnector gives, not a second one.
  EXPECT_EQ(face, connector);
  device.release();  // the reference the query added
}

TEST_F(PDeviceFixture, BroadcastCarriesTheBareMessageToInputsThenOutputs) {
  PDevice device("Synth", nullptr);
  device.addOutputPort(new JournalOutput(&device, "Out"), false);
  device.addInputPort(new JournalInput(&device, "In"), false);

  FMessage empty("Broadcast");
  // A broadcast with no "Message" inside still counts as handled, but nothing is sent to the
  // ports.
  EXPECT_EQ(device.handleMessage(empty), 1);
  EXPECT_TRUE(lines.empty());

  FMessage broadcast("Broadcast");
  auto* carried = new FMessage("Reset MIDI");
  carried->setInt("Channel", 3);
  // The broadcast takes over the carried message along with the true flag, so the test does not
  // release it.
  broadcast.setObject("Message", carried, true);
  EXPECT_EQ(device.handleMessage(broadcast), 1);
  // If the Channel attribute had come through, the lines would read "Reset MIDI with attributes
  // In". The output was added first, so the input's place at the front comes from the broadcast
  // and not from the order of adding.
  EXPECT_EQ(lines, (std::vector<std::string>{"Reset MIDI In", "Reset MIDI Out"}));
}

TEST_F(PDeviceFixture, StartStopAndResetReachOutputsBeforeInputs) {
  PDevice device("Synth", nullptr);
  // The input is added first on purpose, so that outputs coming first in the journal cannot be
  // explained by the order of adding.
  device.addInputPort(new JournalInput(&device, "In"), false);
  device.addOutputPort(new JournalOutput(&device, "Out"), false);
  EXPECT_TRUE(device.start());
  EXPECT_TRUE(device.stop());
  EXPECT_TRUE(device.reset());
  // The first two entries come from start and the next two from stop. Reset gives the last four:
  // it deactivates all ports before it activates the first one again, instead of cycling them port
  // by port.
  EXPECT_EQ(lines, (std::vector<std::string>{"activate Out", "activate In", "deactivate Out", "deactivate In",
                                             "deactivate Out", "deactivate In", "activate Out", "activate In"}));
}

TEST(PDevicePorts, RemovingAndDestroyingUnregisterAndDisconnect) {
  PPortRegistry& registry = *PPortRegistry::instance();
  // The registry is shared by the whole process and may already hold ports of other tests, so the
  // checks compare with this count and not with zero.
  const int32_t before = registry.countPorts();
  // Lives outside the inner block, so that it outlasts the device and can show whether the
  // device's destruction cut the connection from the far side too.
  JournalInput far(nullptr, "Far");
  {
    PDevice device("Temp", nullptr);
    auto* out = new JournalOutput(&device, "Out");
    auto* kept = new JournalOutput(&device, "Kept");
    // Passing true enters the port in the registry, which accounts for the two extra ports counted
    // below.
    device.addOutputPort(out, true);
    device.addOutputPort(kept, true);
    kept->connect(&far);
    EXPECT_EQ(registry.countPorts(), before + 2);
    EXPECT_TRUE(device.removeOutputPort(out));
    EXPECT_EQ(registry.countPorts(), before + 1);
    EXPECT_EQ(device.countOutputPorts(nullptr), 1);
  }
  // Kept was never removed by hand, so its registry entry and its connection to far can only have
  // gone through the device's destructor.
  EXPECT_EQ(registry.countPorts(), before);
  EXPECT_EQ(far.countConnections(), 0);
}

TEST(PDeviceCopies, CloneHasNoChannelsOrPortsOfItsOwn) {
  PDevice device("Synth", "Big Synth");
  device.addChannel(new PDeviceNode("Ch", nullptr, nullptr));
  device.addInputPort(new JournalInput(&device, "In"), false);
  // The reference that clone returns is handed to the CmRef, which releases the copy at the end of
  // the test.
  CmRef<PDevice> copy(static_cast<PDevice*>(device.clone()));
  EXPECT_STREQ(copy->getDeviceName(), "Big Synth");
  EXPECT_EQ(copy->countChannels(), 0);
  // Not even an empty "Channels" node is copied, so the copy starts without children and makes its
  // own node when it needs one.
  EXPECT_EQ(copy->countChildren(), 0);
  EXPECT_EQ(copy->countInputPorts(nullptr), 0);
  // The copy must answer with itself. A pointer carried over from the original would lead its
  // children to the wrong device.
  EXPECT_EQ(copy->getDevice(), copy.get());
}

}  // namespace
