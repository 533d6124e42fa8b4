/*
 * Builds and queries the part of the device tree below a MIDI device: a node per port, each with
 * up to 16 channel nodes. Questions travel upward, as a channel node takes its direction from the
 * port node and the device is found through the parents. Update notices travel downward from a
 * port to its channels.
 */
#include "host/PMidiNodes.h"

#include <mutex>
#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "host/PDevice.h"
#include "host/PPort.h"

CM_DEFINE_ABSTRACT_CLASS(PMidiParameterNode, PDeviceNode)
CM_DEFINE_CLASS(PMidiPortNode, PMidiParameterNode)
CM_DEFINE_CLASS(PMidiChannelNode, PMidiParameterNode)

PDevice* PMidiParameterNode::getDevice() const {
  // Each parent is asked in turn, so a node not yet in a tree has no device.
  FNode* above = getParent();
  return above && above->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(above)->getDevice() : nullptr;
}

PMidiPortNode::PMidiPortNode(PPort* socket)
    : PMidiParameterNode(socket ? socket->getSystemName().text() : nullptr, nullptr, nullptr), socket(socket) {
  CmObject* owner = socket ? socket->getOwner() : nullptr;
  if (owner && owner->isKindOf("PDevice")) setDeviceName(static_cast<PDevice*>(owner)->getDeviceName());
  for (int32_t channel = 0; channel < 16; ++channel) {
    auto* node = new (std::nothrow) PMidiChannelNode(channel);
    // A child that was not accepted has no other owner and is released here.
    if (node && !addChild(node)) node->release();
  }
}

bool PMidiPortNode::isInput() const { return socket && socket->isInput(); }

bool PMidiPortNode::matches(const PPort* other) const {
  // Compares what identifies the port rather than its address, so another port object with the
  // same owner, direction and system name matches.
  return socket && other && other->getOwner() == socket->getOwner() && other->isInput() == socket->isInput() &&
         other->getSystemName().compareString(socket->getSystemName()) == 0;
}

void PMidiPortNode::updated() {
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child && child->isKindOf("PMidiChannelNode")) child->changed(1);
  }
  PMidiParameterNode::updated();
}

PMidiChannelNode::PMidiChannelNode(int32_t channel)
    : PMidiParameterNode(channelName(channel), nullptr, nullptr), channel(channel) {}

bool PMidiChannelNode::isInput() const {
  FNode* above = getParent();
  return above && above->isKindOf("PMidiPortNode") && static_cast<PMidiPortNode*>(above)->isInput();
}

const char* PMidiChannelNode::channelName(int32_t channel) {
  static std::string names[16];
  static std::once_flag built;
  // Built once even with several threads calling; the returned pointers stay valid because the
  // names are not changed afterwards. Channel 0 reads "Channel 1" when untranslated.
  std::call_once(built, [] {
    const char* prefix = ITranslator::get().translate("Channel ");
    for (int32_t i = 0; i < 16; ++i) names[i] = std::string(prefix ? prefix : "Channel ") + std::to_string(i + 1);
  });
  return channel >= 0 && channel < 16 ? names[channel].c_str() : "";
}
