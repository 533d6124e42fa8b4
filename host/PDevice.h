// PDevice: a device of the studio. A device node that owns input and output ports, groups
// sub-nodes under a "Channels" node, starts and stops its ports, passes broadcasts to them and
// lets another component connect one of its ports (IPortConnector).
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "host/PDeviceNode.h"

class PPort;

inline constexpr GUID IID_IPortConnector = guidFromWords(0x52f474d9, 0xa7284ca5, 0xa9cc0c30, 0x7b17127a);

class IPortConnector : public IUnknown {
 public:
  virtual HRESULT connectPort(IUnknown* port) = 0;
  virtual bool isConnectedTo(IUnknown* port) = 0;

 protected:
  ~IPortConnector() = default;
};

class PDevice : public PDeviceNode {
  CM_DECLARE_CLASS(PDevice, PDeviceNode)

 public:
  static constexpr const char* kChannelsName = "Channels";

  PDevice();
  PDevice(const char* name, const char* title);
  // The copy has no channels, children or ports of its own.
  PDevice(const PDevice& other);
  ~PDevice() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  int32_t handleMessage(FMessage& message) override;
  bool removeChild(FNode* node) override;
  PDevice* getDevice() const override { return const_cast<PDevice*>(this); }
  UView* createEditor(int32_t kind) override {
    (void)kind;
    return nullptr;
  }

  virtual bool start();
  virtual bool stop();
  virtual bool reset();
  virtual int32_t countChannels() const;
  virtual PDeviceNode* getChannel(int32_t index) const;
  virtual int32_t getChannelIndex(const FNode* node) const;
  virtual bool addChannel(FNode* node);
  virtual bool insertChannel(FNode* node, int32_t index);
  virtual bool removeChannel(FNode* node);
  virtual bool removeChannelAt(int32_t index);
  virtual PPort* findPort(const char* deviceName, const char* portName, bool input) const;
  virtual void disconnectAllPorts();
  virtual CmObject* getIcon() const { return nullptr; }
  virtual void saveSettings() {}
  virtual const char* getDeviceType() const { return nullptr; }
  // The device takes over the caller's reference.
  virtual bool addInputPort(PPort* port, bool registerPort);
  virtual bool removeInputPort(PPort* port);
  virtual bool addOutputPort(PPort* port, bool registerPort);
  virtual bool removeOutputPort(PPort* port);

  int32_t countInputPorts(const char* type) const { return countPorts(inputs, type); }
  PPort* getInputPort(int32_t index, const char* type) const { return portAt(inputs, index, type); }
  PPort* findInputPortByName(const char* text) const { return portNamed(inputs, text); }
  int32_t countOutputPorts(const char* type) const { return countPorts(outputs, type); }
  PPort* getOutputPort(int32_t index, const char* type) const { return portAt(outputs, index, type); }
  PPort* findOutputPortByName(const char* text) const { return portNamed(outputs, text); }
  // The port's position in the list of its own kind, -1 when it is not this device's.
  int32_t indexOfPort(const PPort* port) const;

  IPortConnector* getPortConnector() { return &connector; }
  HRESULT connectPort(IUnknown* port);
  bool isConnectedTo(IUnknown* port);

 private:
  class Connector final : public IPortConnector {
   public:
    explicit Connector(PDevice& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT connectPort(IUnknown* port) override { return owner.connectPort(port); }
    bool isConnectedTo(IUnknown* port) override { return owner.isConnectedTo(port); }

   private:
    PDevice& owner;
  };

  static int32_t countPorts(const CmArray& list, const char* type);
  static PPort* portAt(const CmArray& list, int32_t index, const char* type);
  static PPort* portNamed(const CmArray& list, const char* text);
  bool addPortTo(CmArray& list, PPort* port, bool registerPort);
  bool removePortFrom(CmArray& list, PPort* port);
  // The device port a given port would connect to, or null.
  PPort* counterpartOf(IUnknown* port, PPort*& given) const;
  bool hasChannels() const { return channels != nullptr && countChildren() > 0; }

  Connector connector{*this};
  PDeviceNode* channels = nullptr;
  CmArray inputs{0, 5};
  CmArray outputs{0, 5};
};
