/*
 * Keeps a device's MIDI ports and their tree nodes in step, and connects MIDI thru on request.
 * Adding a port creates a PMidiPortNode beside it, and removal takes the node away first. The
 * time-stamp choice lives in an atomic flag, while a UValue mirrors it for the user interface:
 * requestInfo hands the value out and update() carries its changes back to the flag. start() also
 * moves old per-port settings onto the ports.
 */
#include "host/PMidiInterface.h"

#include <cstring>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "host/PMidiNodes.h"
#include "host/PMidiPort.h"

CM_DEFINE_CLASS(PMidiInterface, PDevice)

UValue* PMidiInterface::getTimestampValue() {
  // Refreshed from the flag at each request, since setUseSystemTimestamp does not touch the value
  // itself.
  timestampValue.setValue(usesSystemTimestamp() ? 1 : 0);
  return &timestampValue;
}

void PMidiInterface::update(CmObject* sender, int32_t code) {
  if (sender == &timestampValue) {
    setUseSystemTimestamp(timestampValue.getValue() != 0);
    return;
  }
  PDevice::update(sender, code);
}

intptr_t PMidiInterface::requestInfo(int32_t code, int32_t argument, const char* extra) {
  // The answer is a pointer passed as an integer. It points to a member, so it is valid only as
  // long as this device.
  if (code == kValueOfName && extra && std::strcmp(extra, "useSystemTimestamp") == 0)
    return reinterpret_cast<intptr_t>(getTimestampValue());
  return PDevice::requestInfo(code, argument, extra);
}

bool PMidiInterface::addNodeFor(PPort* port) {
  auto* node = new (std::nothrow) PMidiPortNode(port);
  if (!node) return false;
  if (addChild(node)) return true;
  // A node the tree did not accept still belongs to this method, which has to release it.
  node->release();
  return false;
}

bool PMidiInterface::addInputPort(PPort* port, bool registerPort) {
  return PDevice::addInputPort(port, registerPort) && addNodeFor(port);
}

bool PMidiInterface::addOutputPort(PPort* port, bool registerPort) {
  return PDevice::addOutputPort(port, registerPort) && addNodeFor(port);
}

bool PMidiInterface::removeNodeFor(PPort* port) {
  // Any channel above 15 asks for the port node itself, so 16 finds the node with its channels.
  auto* node = static_cast<PMidiPortNode*>(findPortNode(port, 16));
  if (!node || !removeChild(node)) return false;
  node->release();
  return true;
}

bool PMidiInterface::removeInputPort(PPort* port) {
  // The node refers to the port, so it goes while the port is still in place. Without a node the
  // port is not removed and the answer is false.
  if (!removeNodeFor(port)) return false;
  return PDevice::removeInputPort(port);
}

bool PMidiInterface::removeOutputPort(PPort* port) {
  if (!removeNodeFor(port)) return false;
  return PDevice::removeOutputPort(port);
}

PDeviceNode* PMidiInterface::findPortNode(const PPort* socket, int32_t channel) const {
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (!child || !child->isKindOf("PMidiPortNode")) continue;
    auto* node = static_cast<PMidiPortNode*>(child);
    if (!node->matches(socket)) continue;
    if (channel > 15) return node;
    for (int32_t c = 0; c < node->countChildren(); ++c) {
      FNode* sub = node->getChild(c);
      if (sub && sub->isKindOf("PMidiChannelNode") && static_cast<PMidiChannelNode*>(sub)->getChannel() == channel)
        return static_cast<PDeviceNode*>(sub);
    }
    // The first matching port decides: if it lacks the channel, later nodes are not searched.
    return nullptr;
  }
  return nullptr;
}

bool PMidiInterface::start() {
  PDevice::start();
  migrateSettings();
  return true;
}

bool PMidiInterface::stop() { return PDevice::stop(); }

void PMidiInterface::migrateSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool ? pool->getDefaults(getName().text(), 0, false) : nullptr;
  if (!group) return;
  auto migrate = [group](PPort* port, const char* nameKey, const char* flagsKey) {
    // A std::string must not be built from a null pointer, so a missing system name becomes empty
    // text.
    const std::string system = port->getSystemName().text() ? port->getSystemName().text() : "";
    const std::string name = nameKey + system;
    const std::string flags = flagsKey + system;
    // The text comes out of the group, so it is used before its entry is removed below.
    if (const char* text = group->getString(name.c_str())) port->setUserName(text);
    int32_t bits = 0;
    // Bit 0 means hidden: flags of 3 hide the port, 2 shows it. Without an entry the visibility
    // stays as it is.
    if (group->queryInt(flags.c_str(), bits)) port->setVisible((bits & 1) == 0);
    // Removing the entries keeps a later start from overwriting names and visibility chosen since.
    group->remove(name.c_str());
    group->remove(flags.c_str());
  };
  // The prefix separates directions: an input with the system name "A" uses the keys "In A" and
  // "In Flags A".
  for (int32_t i = 0; i < countInputPorts(nullptr); ++i) migrate(getInputPort(i, nullptr), "In ", "In Flags ");
  for (int32_t i = 0; i < countOutputPorts(nullptr); ++i) migrate(getOutputPort(i, nullptr), "Out ", "Out Flags ");
}

int32_t PMidiInterface::handleMessage(FMessage& message) {
  const bool connect = message.isMessage("ConnectMidiThru");
  if (!connect && !message.isMessage("DisconnectMidiThru")) return PDevice::handleMessage(message);
  CmObject* input = message.getObject("Input");
  CmObject* output = message.getObject("Output");
  // Both kinds are checked before the static casts below, which do no checking of their own.
  if (!input || !output || !input->isKindOf("PMidiOutSocket") || !output->isKindOf("PMidiInSocket")) return 0;
  // The thru road runs from the hardware input (the "Output" of the studio) to the output socket.
  auto* from = static_cast<PMidiInSocket*>(output);
  auto* to = static_cast<PMidiOutSocket*>(input);
  const auto source = static_cast<int32_t>(message.getInt("SourceChannel"));
  const auto destination = static_cast<int32_t>(message.getInt("DestinationChannel"));
  return (connect ? from->connectThru(to, source, destination) : from->disconnectThru(to, source, destination)) ? 1
                                                                                                                 : 0;
}
