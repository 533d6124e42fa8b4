/*
 * Keeps a device's ports in two lists, inputs and outputs, and loops over both to activate,
 * disconnect or message them. Adding a port can also enter it in the port registry, and removal
 * and destruction undo registration and connections before the list lets go of the port. Channel
 * nodes live under one group node made at the first insertion. The last part lets outside
 * components connect, by interface pointer, to the first port of the matching list.
 */
#include "host/PDevice.h"

#include "framework/core/FMessage.h"
#include "framework/core/FObjectBehind.h"
#include "host/PPort.h"
#include "host/PPortRegistry.h"

CM_DEFINE_CLASS(PDevice, PDeviceNode)

PDevice::PDevice() {
  inputs.setOwnership(kCmOwned);
  outputs.setOwnership(kCmOwned);
}

PDevice::PDevice(const char* text, const char* title) : PDeviceNode(text, title, nullptr) {
  inputs.setOwnership(kCmOwned);
  outputs.setOwnership(kCmOwned);
}

PDevice::PDevice(const PDevice& other) : PDeviceNode(other) {
  inputs.setOwnership(kCmOwned);
  outputs.setOwnership(kCmOwned);
}

PDevice::~PDevice() {
  // Ports must leave their peers and the registry while they still exist, so removeAll comes last.
  for (CmArray* list : {&inputs, &outputs}) {
    for (int32_t i = 0; i < list->count(); ++i) {
      auto* port = static_cast<PPort*>(list->at(i));
      if (port == nullptr) continue;
      port->disconnectAll();
      if (port->isRegistered()) PPortRegistry::instance()->unregisterPort(port);
    }
  }
  if (channels && countChildren() > 0) {
    // removeChild clears channels, so the pointer is kept in node to release the group afterwards.
    PDeviceNode* node = channels;
    removeChild(node);
    node->release();
  }
  inputs.removeAll();
  outputs.removeAll();
}

HRESULT PDevice::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_IPortConnector)) {
    // Connector forwards its reference counting to the device, so the reference is taken on the
    // device itself.
    addRef();
    *object = static_cast<IPortConnector*>(&connector);
    return S_OK;
  }
  return PDeviceNode::queryInterface(iid, object);
}

bool PDevice::removeChild(FNode* node) {
  // Otherwise channels would go on pointing at a node no longer in the tree; once it is cleared,
  // the next insertion makes a new group.
  if (node != nullptr && node == channels) channels = nullptr;
  return PDeviceNode::removeChild(node);
}

// --- Running -----------------------------------------------------------------------------------

bool PDevice::start() {
  for (int32_t i = 0; i < outputs.count(); ++i) static_cast<PPort*>(outputs.at(i))->activate();
  for (int32_t i = 0; i < inputs.count(); ++i) static_cast<PPort*>(inputs.at(i))->activate();
  return true;
}

bool PDevice::stop() {
  for (int32_t i = 0; i < outputs.count(); ++i) static_cast<PPort*>(outputs.at(i))->deactivate();
  for (int32_t i = 0; i < inputs.count(); ++i) static_cast<PPort*>(inputs.at(i))->deactivate();
  return true;
}

bool PDevice::reset() {
  stop();
  start();
  portsReopened();
  return true;
}

int32_t PDevice::handleMessage(FMessage& message) {
  if (!message.isMessage("Broadcast")) return PDeviceNode::handleMessage(message);
  CmObject* carried = message.getObject("Message");
  if (carried && carried->isKindOf("FMessage")) {
    // The ports get a new message with only the id of the carried one; its arguments do not go
    // along.
    FMessage plain(static_cast<FMessage*>(carried)->getId().text());
    for (int32_t i = 0; i < inputs.count(); ++i) static_cast<PPort*>(inputs.at(i))->handleMessage(plain);
    for (int32_t i = 0; i < outputs.count(); ++i) static_cast<PPort*>(outputs.at(i))->handleMessage(plain);
  }
  return 1;
}

// --- Channels ----------------------------------------------------------------------------------

int32_t PDevice::countChannels() const { return hasChannels() ? channels->countChildren() : 0; }

PDeviceNode* PDevice::getChannel(int32_t index) const {
  if (!hasChannels()) return nullptr;
  FNode* node = channels->getChild(index);
  // countChannels counts every child of the group, so an index within its range can still give
  // null here.
  return node && node->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(node) : nullptr;
}

int32_t PDevice::getChannelIndex(const FNode* node) const {
  return hasChannels() ? channels->getChildIndex(node) : -1;
}

bool PDevice::insertChannel(FNode* node, int32_t index) {
  // The group is made on demand and kept in channels only once it is a child of the device; if
  // that fails, the new node is released.
  if (channels == nullptr) {
    auto* made = new (std::nothrow) PDeviceNode(kChannelsName, nullptr, nullptr);
    if (made == nullptr) return false;
    if (!addChild(made)) {
      made->release();
      return false;
    }
    channels = made;
  }
  return channels->insertChild(node, index);
}

bool PDevice::addChannel(FNode* node) { return insertChannel(node, -1); }

bool PDevice::removeChannel(FNode* node) { return hasChannels() && channels->removeChild(node); }

bool PDevice::removeChannelAt(int32_t index) {
  PDeviceNode* node = getChannel(index);
  return node && removeChannel(node);
}

// --- Ports -------------------------------------------------------------------------------------

int32_t PDevice::countPorts(const CmArray& list, const char* type) {
  // A null type stands for ports of every type, here and in portAt.
  if (type == nullptr) return list.count();
  int32_t count = 0;
  for (int32_t i = 0; i < list.count(); ++i) {
    if (static_cast<PPort*>(list.at(i))->hasType(type)) ++count;
  }
  return count;
}

PPort* PDevice::portAt(const CmArray& list, int32_t index, const char* type) {
  if (type == nullptr) return static_cast<PPort*>(list.at(index));
  for (int32_t i = 0; i < list.count(); ++i) {
    auto* port = static_cast<PPort*>(list.at(i));
    // index counts down on matching ports only, as hasType is tested first. In a list of midi,
    // audio, midi, index 1 of type midi passes the first, skips the audio port and gives the
    // third.
    if (port->hasType(type) && index-- == 0) return port;
  }
  return nullptr;
}

PPort* PDevice::portNamed(const CmArray& list, const char* text) {
  for (int32_t i = 0; i < list.count(); ++i) {
    auto* port = static_cast<PPort*>(list.at(i));
    if (port->getSystemName().compare(text) == 0) return port;
  }
  return nullptr;
}

int32_t PDevice::indexOfPort(const PPort* port) const {
  if (port == nullptr) return -1;
  return port->isInput() ? inputs.indexOf(port) : outputs.indexOf(port);
}

PPort* PDevice::findPort(const char* deviceName, const char* portName, bool input) const {
  if (deviceName != nullptr && getName().compare(deviceName) != 0) return nullptr;
  return input ? findInputPortByName(portName) : findOutputPortByName(portName);
}

void PDevice::disconnectAllPorts() {
  for (int32_t i = 0; i < inputs.count(); ++i) static_cast<PPort*>(inputs.at(i))->disconnectAll();
  for (int32_t i = 0; i < outputs.count(); ++i) static_cast<PPort*>(outputs.at(i))->disconnectAll();
}

bool PDevice::addPortTo(CmArray& list, PPort* port, bool registerPort) {
  if (port == nullptr || !list.append(port)) return false;
  if (registerPort) PPortRegistry::instance()->registerPort(port);
  return true;
}

bool PDevice::removePortFrom(CmArray& list, PPort* port) {
  if (port && port->isRegistered()) PPortRegistry::instance()->unregisterPort(port);
  // Its peers hold plain pointers to it: they let go before the list's reference goes.
  if (port && list.indexOfEqual(port) >= 0) port->disconnectAll();
  list.remove(port);
  // True even for a null port or one that was not in the list.
  return true;
}

bool PDevice::addInputPort(PPort* port, bool registerPort) { return addPortTo(inputs, port, registerPort); }
bool PDevice::removeInputPort(PPort* port) { return removePortFrom(inputs, port); }
bool PDevice::addOutputPort(PPort* port, bool registerPort) { return addPortTo(outputs, port, registerPort); }
bool PDevice::removeOutputPort(PPort* port) { return removePortFrom(outputs, port); }

// --- Connecting from outside -------------------------------------------------------------------

PPort* PDevice::counterpartOf(IUnknown* port, PPort*& given) const {
  // given tells the caller why there is no result: null when the object is no port, set when this
  // device merely has no port in the matching list. A system input is paired with the first input,
  // anything else with the first output.
  CmObject* behind = objectBehind(port);
  given = behind && behind->isKindOf("PPort") ? static_cast<PPort*>(behind) : nullptr;
  if (given == nullptr) return nullptr;
  return static_cast<PPort*>(given->isSystemInput() ? inputs.at(0) : outputs.at(0));
}

HRESULT PDevice::connectPort(IUnknown* port) {
  if (port == nullptr) {
    // A null port is the request to disconnect, and it covers all ports of the device, not just
    // the first.
    disconnectAllPorts();
    return S_OK;
  }
  PPort* given = nullptr;
  PPort* own = counterpartOf(port, given);
  if (given == nullptr) return E_INVALIDARG;
  if (own == nullptr) return E_FAIL;
  // Checked before disconnectAll, so a port of the wrong type leaves the present connection as it
  // was.
  if (!own->hasType(given->getPortType())) return E_INVALIDARG;
  own->disconnectAll();
  own->connect(given);
  return S_OK;
}

bool PDevice::isConnectedTo(IUnknown* port) {
  if (port == nullptr) return false;
  PPort* given = nullptr;
  PPort* own = counterpartOf(port, given);
  return own && own->isConnectedTo(given);
}
