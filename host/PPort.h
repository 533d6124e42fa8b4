// Ports: the connection points of the studio's devices (PPort and its kinds PInput, POutput,
// PMultiInput, PMultiOutput, and the placeholder PAliasPort), their textual ID, their per-port
// settings and the orderings by which ports are listed.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/core/InterfaceIds.h"

class FAttributes;
class PEvent;
class PPortDescriptor;

inline constexpr GUID IID_IPort = guidFromWords(0xC7241571, 0x2D484403, 0x865285D9, 0xE162758D);

// Receives a text result.
class ITextReceiver {
 public:
  // The registry's makePortID passes the text of a local string, so a receiver that needs it after
  // the call must copy it.
  virtual void setText(const char* text) = 0;

 protected:
  ~ITextReceiver() = default;
};

// The destructor is protected and not virtual, so nobody can delete a port through this interface;
// its lifetime runs through addRef and release.
class IPort : public IUnknown {
 public:
  virtual bool getPortID(ITextReceiver* receiver) = 0;
  virtual bool hasType(const char* type) = 0;
  virtual bool hasSubtype(const char* subtype) = 0;
  virtual bool isSystemInput() = 0;
  virtual const char* getSystemNameText() = 0;
  virtual const char* getDeviceNameText() = 0;
  virtual const char* getDisplayNameText() = 0;
  virtual bool setUserNameText(const char* text) = 0;
  virtual bool isVisible() = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool isConnected() = 0;

 protected:
  ~IPort() = default;
};

class PPort : public CmObject {
  CM_DECLARE_CLASS(PPort, CmObject)

 public:
  // The bits are chosen so that zero describes a visible, active, unregistered single output.
  // Hidden and inactive are the marked states, and the absence of kInput is itself a direction.
  enum Flags : uint32_t {
    kInput = 0x1,
    kMulti = 0x2,
    kRegistered = 0x4,
    kHidden = 0x8,
    kInactive = 0x20,
  };

  PPort() = default;
  PPort(CmObject* owner, const char* systemName);
  PPort(const PPort& other);
  PPort& operator=(const PPort&) = delete;
  ~PPort() override = default;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  // Stores nothing and still reports success. What a port keeps between runs goes through
  // storeSettings and restoreSettings instead, which the registry calls for system ports.
  bool storeAttributes(FAttributes& attributes) const override {
    (void)attributes;
    return true;
  }
  bool loadAttributes(FAttributes& attributes) override {
    (void)attributes;
    return true;
  }

  virtual const char* getPortType() const { return nullptr; }
  virtual const char* getPortSubtype() const { return nullptr; }
  virtual bool getPortID(CmStr& out) const;
  // By default there is no device UID: the answer is false and the out value stays untouched, so
  // callers must test the result before using it.
  virtual bool getDeviceUID(FUID& out) const {
    (void)out;
    return false;
  }
  virtual bool getDeviceName(CmStr& out) const;
  virtual void setSystemName(const char* text) { systemName.assign(text); }
  virtual const CmStr& getSystemName() const { return systemName; }
  // The same string as getSystemName here, but PAliasPort overrides it. The interface hands out
  // this one, while PPortDescriptor::matches compares its stored system name with this one and the
  // port part of its ID with getSystemName.
  virtual const CmStr& getShownSystemName() const { return systemName; }
  virtual const CmStr& getUserName() const { return userName; }
  virtual void setUserName(const char* text);
  virtual void getDisplayName(CmStr& out) const;
  virtual bool activate() { return true; }
  virtual bool deactivate() { return true; }
  virtual void setActive(bool active);
  virtual void connectionActiveChanged(PPort* port) { (void)port; }
  virtual bool connect(PPort* other);
  virtual bool disconnect(PPort* other);
  virtual bool disconnectAll();
  // Counting and fetching are separate calls, so a loop over the index must not change connections
  // on its way. The registry first copies the partners of a placeholder into a vector for this
  // reason.
  virtual int32_t countConnections() const;
  // The port at the position is not held: valid while the connection stands.
  virtual PPort* getConnection(int32_t index) const;
  virtual void forwardReset(CmObject* source);
  virtual void reset(CmObject* source);
  virtual void forwardMessage(FMessage* message);
  virtual void forwardEvent(PEvent* event);
  virtual bool receiveEvent(PEvent* event) {
    (void)event;
    return false;
  }
  // The registry calls this on an attribute set it has just emptied and given the key "ID". An
  // override must add its own keys beside that one and leave it in place, since the settings are
  // found again by it.
  virtual bool storeSettings(FAttributes& attributes) const;
  // Runs inside registerPort, when the port already has its number but is not yet in the
  // registry's list.
  virtual bool restoreSettings(FAttributes& attributes);
  virtual bool addConnection(PPort* other);
  virtual bool removeConnection(PPort* other);

  bool hasType(const char* type) const;
  bool hasSubtype(const char* subtype) const;
  // Direction is seen from the system: what the studio sends out is the system's input. POutput
  // with flags 0 therefore answers true, and PInput with 0x1 answers false.
  bool isSystemInput() const { return (flags & kInput) == 0; }
  bool isInput() const { return (flags & kInput) != 0; }
  bool isMulti() const { return (flags & kMulti) != 0; }
  bool isRegistered() const { return (flags & kRegistered) != 0; }
  // Changes the bit alone and does not touch the registry's list. PPortRegistry sets it together
  // with the list entry, and unregisterPort refuses a port that lacks it.
  void setRegistered(bool on) { setFlag(kRegistered, on); }
  bool isVisible() const { return (flags & kHidden) == 0; }
  void setVisible(bool visible);
  bool isActive() const { return (flags & kInactive) == 0; }
  bool isConnectedTo(const PPort* other) const;
  uint32_t getFlags() const { return flags; }
  CmObject* getOwner() const { return owner; }
  int32_t getPortNumber() const { return portNumber; }
  // The process-wide counter starts at 0 and counts before use, so the first port gets 1.
  void assignPortNumber();
  // Adds no reference. The face is a member of the port, so the pointer dies with the port unless
  // the caller takes a reference through it.
  IPort* getPortInterface() { return &face; }

  // The ID's parts: direction letter, '|', device name, '|', port name.
  static bool buildPortID(CmStr& out, bool systemInput, const char* deviceName, const char* portName);
  static bool isValidPortID(const char* id);
  static bool getDevicePart(const char* id, CmStr& out);
  static bool getPortPart(const char* id, CmStr& out);

  // The orderings of port lists: negative, zero or positive.
  static int32_t compareDirection(const PPort& a, const PPort& b);
  static int32_t compareType(const PPort& a, const PPort& b);
  static int32_t compareSubtype(const PPort& a, const PPort& b);
  static int32_t compareDeviceName(const PPort& a, const PPort& b);
  static int32_t comparePosition(const PPort& a, const PPort& b);

 protected:
  // Leaves the other bits as they are: flags 0x3 with kHidden switched on become 0xB, and switched
  // off again 0x3.
  void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

  CmObject* owner = nullptr;
  CmLinkedList connections;
  uint32_t flags = 0;
  CmStr systemName;
  CmStr userName;
  // Stays at -1 until assignPortNumber runs, which the registry does on registration.
  int32_t portNumber = -1;

 private:
  // Delivery on driver threads meets connection changes on the user-interface thread: the list
  // changes and is copied under this lock, and receivers run on the copy with no lock held.
  template <class Visit>
  void forEachConnection(Visit&& visit);

  // Presents the port as an IPort without a second object to count: queryInterface, addRef and
  // release go to the port, so holding the face holds the port.
  class PortFace final : public IPort {
   public:
    explicit PortFace(PPort& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    bool getPortID(ITextReceiver* receiver) override;
    bool hasType(const char* type) override { return owner.hasType(type); }
    bool hasSubtype(const char* subtype) override { return owner.hasSubtype(subtype); }
    bool isSystemInput() override { return owner.isSystemInput(); }
    // Points into the string that getShownSystemName refers to, with no copy made, so the caller
    // must not keep it past a rename or the end of the port.
    const char* getSystemNameText() override { return owner.getShownSystemName().text(); }
    const char* getDeviceNameText() override;
    const char* getDisplayNameText() override;
    // Reports true whatever happens, because setUserName returns nothing that could be passed on.
    bool setUserNameText(const char* text) override {
      owner.setUserName(text);
      return true;
    }
    bool isVisible() override { return owner.isVisible(); }
    void setVisible(bool visible) override { owner.setVisible(visible); }
    bool isConnected() override { return owner.countConnections() > 0; }

   private:
    PPort& owner;
    CmStr displayText;
  };

  // Mutable so that const methods that read the connections can take it too.
  mutable FLock connectionLock;
  PortFace face{*this};
};

// The four plain kinds differ only in their flags.
template <uint32_t kindFlags>
class PPortKind : public PPort {
 public:
  // The flags belong to PPort and so cannot stand in this constructor's initializer list; they are
  // assigned once the base is built.
  PPortKind() { flags = kindFlags; }
  PPortKind(CmObject* owner, const char* systemName) : PPort(owner, systemName) { flags = kindFlags; }
  PPortKind(const PPortKind& other) = default;
};

// The class macro names PPort as the parent, since the template between them has no class macro of
// its own.
class PInput : public PPortKind<PPort::kInput> {
  CM_DECLARE_CLASS(PInput, PPort)

 public:
  using PPortKind::PPortKind;
  PInput(const PInput& other) = default;
};

class POutput : public PPortKind<0> {
  CM_DECLARE_CLASS(POutput, PPort)

 public:
  using PPortKind::PPortKind;
  POutput(const POutput& other) = default;
};

class PMultiInput : public PInput {
  CM_DECLARE_CLASS(PMultiInput, PInput)

 public:
  // Replaces the whole value that the PInput constructor set, so kInput has to be repeated here:
  // the flags go from 0x1 to 0x3.
  PMultiInput() { flags = kInput | kMulti; }
  PMultiInput(CmObject* owner, const char* systemName) : PInput(owner, systemName) { flags = kInput | kMulti; }
  PMultiInput(const PMultiInput& other) = default;
};

class PMultiOutput : public POutput {
  CM_DECLARE_CLASS(PMultiOutput, POutput)

 public:
  // Goes from 0 to 0x2. With kInput still absent the port remains a system input.
  PMultiOutput() { flags = kMulti; }
  PMultiOutput(CmObject* owner, const char* systemName) : POutput(owner, systemName) { flags = kMulti; }
  PMultiOutput(const PMultiOutput& other) = default;
};

// Stands for a port that is missing in this run, so that connections to it survive until it
// turns up. Not registered by name: it reports the record of PPort.
class PAliasPort : public PPort {
  CM_CLASS_NAME_OPERATIONS(PAliasPort, PPort)

 public:
  CmObject* clone() const override { return new (std::nothrow) PAliasPort(*this); }

  explicit PAliasPort(PPortDescriptor* descriptor);
  PAliasPort(const PAliasPort& other);
  ~PAliasPort() override;

  const char* getPortType() const override;
  // Differs from "system", the subtype the registry asks for before it restores or refreshes a
  // port's stored settings.
  const char* getPortSubtype() const override { return "alias"; }
  bool getPortID(CmStr& out) const override;
  const CmStr& getShownSystemName() const override;
  void getDisplayName(CmStr& out) const override;
  bool removeConnection(PPort* other) override;

  PPortDescriptor* getDescriptor() const { return descriptor; }

 private:
  // The registry allows for null here: takeAliasConnections passes over a placeholder that has no
  // descriptor.
  PPortDescriptor* descriptor;
};
