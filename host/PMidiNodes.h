// The device tree's nodes for the sockets of a MIDI interface device and for the 16 channels of
// each socket, so that the tree can show and address a device, a port and a channel.
#pragma once

#include <cstdint>

#include "host/PDeviceNode.h"

class PPort;

class PMidiParameterNode : public PDeviceNode {
  CM_DECLARE_ABSTRACT_CLASS(PMidiParameterNode, PDeviceNode)

 public:
  using PDeviceNode::PDeviceNode;
  PMidiParameterNode(const PMidiParameterNode& other) = default;

  PDevice* getDevice() const override;
  virtual bool isInput() const = 0;
};

class PMidiPortNode : public PMidiParameterNode {
  CM_DECLARE_CLASS(PMidiPortNode, PMidiParameterNode)

 public:
  PMidiPortNode() = default;
  // Named after the socket, with one child per channel.
  explicit PMidiPortNode(PPort* socket);
  PMidiPortNode(const PMidiPortNode& other) = default;

  bool isInput() const override;
  // Same system name, owner and direction as the node's socket.
  bool matches(const PPort* other) const;
  PPort* getSocket() const { return socket; }
  void updated() override;

 private:
  PPort* socket = nullptr;
};

class PMidiChannelNode : public PMidiParameterNode {
  CM_DECLARE_CLASS(PMidiChannelNode, PMidiParameterNode)

 public:
  PMidiChannelNode() = default;
  explicit PMidiChannelNode(int32_t channel);
  PMidiChannelNode(const PMidiChannelNode& other) = default;

  bool isInput() const override;
  int32_t getChannel() const { return channel; }
  // The translated "Channel " and the channel's number from 1, built once per process.
  static const char* channelName(int32_t channel);

 private:
  int32_t channel = -1;
};
