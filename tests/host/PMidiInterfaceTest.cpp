// The MIDI interface device with its port and channel nodes, the settings migration, the thru
// messages, and the merged input following the port registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FDependencies.h"
#include "host/PMergedMidiInput.h"
#include "host/PMidiEvent.h"
#include "host/PMidiInterface.h"
#include "host/PMidiNodes.h"
#include "host/PMidiPort.h"

namespace {

// Drives a MIDI device through its node tree, its start, its messages and its port registrations,
// then checks the merged input that gathers what registered ports deliver. In the merge tests an
// event goes from play() into a hardware socket, from there to the merged port, on to the
// connected receiver and into this sink, which notes the key number. Settings live in the
// process-wide default pool, so the tests that store some remove them again. Events and sockets
// are reference counted, which decides when a pointer may still be used.
struct Counter final : IMidiEventSink {
  void receiveMidiEvent(uint32_t cookie, PEvent* event) override {
    (void)cookie;
    keys.push_back(static_cast<PMidiEvent*>(event)->getData1());
  }
  std::vector<int> keys;
};

// The new event carries this function's reference, given up right after forwarding, so a receiver
// that needs the event later must take its own.
void play(PMidiInSocket& socket, int key) {
  auto* event = new PMidiEvent(0x90, static_cast<uint8_t>(key), 100);
  socket.forwardEvent(event);
  event->release();
}

TEST(PMidiNodesTest, NodesByClassNameAndChannelNames) {
  // A node made by class name has no socket yet; it must answer null and false instead of
  // following a missing pointer.
  CmObject* made = ClassRegistry::createByName("PMidiPortNode");
  ASSERT_NE(made, nullptr);
  auto* node = static_cast<PMidiPortNode*>(made);
  PMidiInSocket socket(nullptr, "Port");
  EXPECT_EQ(node->getSocket(), nullptr);
  EXPECT_FALSE(node->isInput());
  EXPECT_FALSE(node->matches(&socket));
  node->release();

  auto* out = new PMidiOutSocket(nullptr, "Out");
  PMidiPortNode portNode(out);
  ASSERT_EQ(portNode.countChildren(), 16);
  // Names count from 1 while child indexes count from 0, so index 15 is "Channel 16".
  EXPECT_EQ(std::string(portNode.getChild(0)->getName().text()), "Channel 1");
  EXPECT_EQ(std::string(portNode.getChild(15)->getName().text()), "Channel 16");
  // The node of an out socket reports input because such a socket takes events in; the device
  // accordingly lists it with addInputPort().
  EXPECT_TRUE(portNode.isInput());
  EXPECT_TRUE(static_cast<PMidiChannelNode*>(portNode.getChild(3))->isInput());
  out->release();
}

TEST(PMidiInterfaceTest, PortNodesFollowTheSockets) {
  PMidiInterface device("Test MIDI", nullptr);
  auto* in = new PMidiInSocket(&device, "Keys");
  auto* out = new PMidiOutSocket(&device, "Synth");
  ASSERT_TRUE(device.addOutputPort(in, false));
  ASSERT_TRUE(device.addInputPort(out, false));
  EXPECT_STREQ(device.getDeviceType(), "MIDI");

  // The number 16 asks for the port's own node, while a lower one is a zero-based channel: 3
  // yields the channel node below it.
  PDeviceNode* portNode = device.findPortNode(in, 16);
  ASSERT_NE(portNode, nullptr);
  EXPECT_TRUE(portNode->isKindOf("PMidiPortNode"));
  EXPECT_EQ(portNode->getDevice(), &device);
  PDeviceNode* fourth = device.findPortNode(in, 3);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(static_cast<PMidiChannelNode*>(fourth)->getChannel(), 3);
  EXPECT_EQ(fourth->getParent(), portNode);
  EXPECT_EQ(fourth->getDevice(), &device);

  PMidiInSocket stranger(nullptr, "Keys");
  EXPECT_EQ(device.findPortNode(&stranger, 16), nullptr);  // another owner

  in->addRef();  // the device releases its reference on removal
  EXPECT_TRUE(device.removeOutputPort(in));
  EXPECT_EQ(device.findPortNode(in, 16), nullptr);
  // A port that was already taken out is reported as not found.
  EXPECT_FALSE(device.removeOutputPort(in));
  in->release();
  EXPECT_NE(device.findPortNode(out, 16), nullptr);
}

TEST(PMidiInterfaceTest, OlderPortSettingsAreMigratedOnce) {
  FDefaultPool& pool = *FDefaultPool::instance();
  // The older entries must be in the group before start(), which is the call that applies them to
  // the ports by name.
  FDefaults* group = pool.getDefaults("Migrating MIDI");
  // The flag value 1 for "Keys" shows up after start() as a hidden port.
  group->setInt("Out Flags Keys", 1);
  group->setString("In Synth", "My Synth");
  PMidiInterface device("Migrating MIDI", nullptr);
  auto* in = new PMidiInSocket(&device, "Keys");
  auto* out = new PMidiOutSocket(&device, "Synth");
  device.addOutputPort(in, false);
  device.addInputPort(out, false);

  device.start();
  EXPECT_FALSE(in->isVisible());
  EXPECT_EQ(std::string(out->getUserName().text()), "My Synth");
  int32_t flags = 0;
  // Migrated entries are deleted from the group, which keeps a later start from applying them
  // again.
  EXPECT_FALSE(group->queryInt("Out Flags Keys", flags));
  EXPECT_EQ(group->getString("In Synth"), nullptr);
  device.stop();

  // Had the old flag survived, the next start would hide the port again and undo this change.
  in->setVisible(true);
  device.start();  // nothing left to migrate
  EXPECT_TRUE(in->isVisible());
  device.stop();
  pool.removeDefaults("Migrating MIDI");
}

TEST(PMidiInterfaceTest, ThruMessagesNeedTheRightSocketKinds) {
  PMidiInterface device("Thru MIDI", nullptr);
  auto* in = new PMidiInSocket(&device, "Keys");
  auto* out = new PMidiOutSocket(&device, "Synth");
  device.addOutputPort(in, false);
  device.addInputPort(out, false);
  // "Input" means a port from the device's input list, here the out socket, so this message has
  // the two sockets the wrong way round.
  FMessage swapped("ConnectMidiThru");
  swapped.setObject("Input", in, false);
  swapped.setObject("Output", out, false);
  EXPECT_EQ(device.handleMessage(swapped), 0);
  FMessage plain("ConnectMidiThru");
  plain.setObject("Input", out, false);
  plain.setObject("Output", in, false);
  EXPECT_EQ(device.handleMessage(plain), 0);  // no driver here offers thru
  // With neither object set, the handler still has to answer 0.
  FMessage missing("DisconnectMidiThru");
  EXPECT_EQ(device.handleMessage(missing), 0);
}

struct MergedFixture : ::testing::Test {
  void SetUp() override {
    // Exclusions stored by an earlier test would silence a socket here, so the stored settings go
    // first.
    FDefaultPool::instance()->removeDefaults(PMergedMidiInput::kName);
    for (const char* name : {"Keys", "Pads"}) {
      auto* socket = new PMidiInSocket(&hardware, name);
      // Passing true also enters the port in the registry, where the merged input finds it.
      hardware.addOutputPort(socket, true);
      sockets.push_back(socket);
    }
    merged = new PMergedMidiInput;
    ASSERT_TRUE(merged->getMergedPort()->connect(&receiver));
  }
  void TearDown() override {
    // The receiver disconnects while the merged port still exists; the settings go last, so
    // whatever was stored up to then is removed as well.
    merged->stop();
    receiver.disconnectAll();
    merged->release();
    FDefaultPool::instance()->removeDefaults(PMergedMidiInput::kName);
  }
  PMidiInterface hardware{"Merge MIDI", nullptr};
  std::vector<PMidiInSocket*> sockets;
  PMergedMidiInput* merged = nullptr;
  Counter counter;
  // Declared after the counter whose address it holds, so it is destroyed first.
  PMidiInput receiver{nullptr, "Receiver", "virtual", &counter, 0};
};

TEST_F(MergedFixture, EveryInputIsMergedUnlessExcluded) {
  merged->start();
  play(*sockets[0], 60);
  play(*sockets[1], 62);
  EXPECT_EQ(counter.keys, (std::vector<int>{60, 62}));

  merged->setExcluded(sockets[1], true);
  play(*sockets[1], 64);
  EXPECT_EQ(counter.keys.size(), 2u);  // stops at once

  merged->stop();
  merged->start();  // the exclusion came back from the settings store
  EXPECT_TRUE(merged->isExcluded(sockets[1]));
  play(*sockets[1], 64);
  play(*sockets[0], 65);
  // Key 64 was played before and after the restart and appears neither time; 65 comes from the
  // socket that stayed merged.
  EXPECT_EQ(counter.keys, (std::vector<int>{60, 62, 65}));

  merged->setExcluded(sockets[1], false);
  play(*sockets[1], 66);
  EXPECT_EQ(counter.keys.back(), 66);
}

TEST_F(MergedFixture, LaterInputsJoinAndSettingTheSameStateStoresNothing) {
  merged->start();
  merged->setExcluded(sockets[0], false);
  EXPECT_EQ(FDefaultPool::instance()->getObject(PMergedMidiInput::kName, "Excluded", "FAttributes", 0), nullptr);

  auto* late = new PMidiInSocket(&hardware, "Late");
  hardware.addOutputPort(late, true);
  // The new port is announced by a deferred change; the flush delivers it before the key is
  // played.
  FDependencies::instance->flushDeferredChanges();
  play(*late, 70);
  EXPECT_EQ(counter.keys, (std::vector<int>{70}));

  hardware.removeOutputPort(late);
  FDependencies::instance->flushDeferredChanges();
  // The connection left is the fixture's receiver, which the removal of a source must not touch.
  EXPECT_EQ(merged->getMergedPort()->countConnections(), 1);
}

}  // namespace
