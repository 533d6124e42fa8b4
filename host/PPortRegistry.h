// PPortRegistry: the one process-wide list of the studio's ports, with the user's names and hidden
// flags of system ports kept by port ID in the settings document "Port Setup", ID mappings, filters
// (PPortFilter), placeholders for missing ports (PPortDescriptor, PAliasPort) and the change
// announcements 100 (the port set), 101 (a user name) and 102 (a visibility).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/InterfaceIds.h"
#include "host/PPort.h"

class CmContainer;
class FAttributes;

inline constexpr GUID IID_IPortRegistry = guidFromWords(0xB6C29A8E, 0x5476493E, 0xA8E99F1C, 0xB51AB756);

class IPortRegistry : public IUnknown {
 public:
  virtual int32_t countPorts() = 0;
  virtual IPort* getPortFace(int32_t index) = 0;
  virtual IPort* findPortFace(const char* id) = 0;
  virtual HRESULT removePort(IUnknown* port) = 0;
  virtual HRESULT makePortID(ITextReceiver* receiver, const char* deviceName, const char* portName,
                             bool isSystemInput) = 0;

 protected:
  ~IPortRegistry() = default;
};

// Told of every change at once, in the order of the listener list.
class IPortRegistryListener {
 public:
  virtual void portChanged(PPort* port, int32_t code) = 0;

 protected:
  ~IPortRegistryListener() = default;
};

// A menu of ports that follows the registry: the port menus of the port setup join the
// process-wide list of these.
class IPortMenuValue {
 public:
  // Any announcement, with its port (null for the whole set) and code; a user name change
  // (101) leaves the choice alone and refreshes only the shown texts.
  virtual void registryChanged(PPort* port, int32_t code) = 0;

 protected:
  ~IPortMenuValue() = default;
};

class PPortIDMapping : public CmObject {
  CM_DECLARE_CLASS_NAME(PPortIDMapping, CmObject)

 public:
  PPortIDMapping() = default;
  PPortIDMapping(const char* source, const char* destination) : sourceID(source), destID(destination) {}
  PPortIDMapping(const PPortIDMapping& other) = default;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  CmCharString sourceID;
  CmCharString destID;
};

class PPortDescriptor : public CmObject {
  CM_DECLARE_CLASS(PPortDescriptor, CmObject)

 public:
  PPortDescriptor() = default;
  PPortDescriptor(const PPortDescriptor& other) = default;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  // Whether a registered port can stand in for the port described.
  bool matches(const PPort& port) const;

  CmCharString id;
  CmCharString type;
  CmCharString subtype;
  CmCharString sysName;
  CmCharString userName;
  CmCharString role;
};

struct PPortFilter {
  enum Direction : int16_t { kSystemInputs = 0, kOthers = 1, kAnyDirection = 2 };
  enum Visibility : int16_t { kVisibleOnly = 0, kHiddenOnly = 1, kAnyVisibility = 2 };
  enum Connection : int16_t { kConnectedOnly = 0, kUnconnectedOnly = 1, kAnyConnection = 3 };

  PPortFilter(int16_t direction, const char* type);
  PPortFilter(const PPortFilter& other);
  PPortFilter& operator=(const PPortFilter& other);

  void addSubtype(const char* text) { appendTo(subtypes, text); }
  void addExcludedSubtype(const char* text) { appendTo(excludedSubtypes, text); }
  bool passes(const PPort& port) const;

  int16_t direction;
  int16_t visibility = kVisibleOnly;
  int16_t connection = kAnyConnection;
  CmStr type;
  CmStr subtypes;
  CmStr excludedSubtypes;
  CmObject* owner = nullptr;
  CmArray excludedPorts{0, 10};

 private:
  static void appendTo(CmStr& list, const char* text);
};

class PPortRegistry : public CmObject {
  CM_CLASS_NAME_OPERATIONS(PPortRegistry, CmObject)

 public:
  static constexpr int32_t kPortsChanged = 100;
  static constexpr int32_t kUserNameChanged = 101;
  static constexpr int32_t kVisibilityChanged = 102;
  static constexpr const char* kDocument = "Port Setup";
  static constexpr const char* kRootElement = "PortSetup";

  // The process-wide registry; never null while the program runs.
  static PPortRegistry* instance();

  PPortRegistry();
  PPortRegistry(const PPortRegistry&) = delete;
  PPortRegistry& operator=(const PPortRegistry&) = delete;
  ~PPortRegistry() override;
  CmObject* clone() const override { return nullptr; }  // one per process

  HRESULT queryInterface(const GUID& iid, void** object) override;
  int32_t handleMessage(FMessage& message) override;

  bool registerPort(PPort* port);
  bool unregisterPort(PPort* port);
  int32_t countPorts() const { return ports.count(); }
  PPort* getPort(int32_t index) const { return static_cast<PPort*>(ports.at(index)); }
  PPort* findPortByNumber(int32_t number) const;
  PPort* findPortByID(const char* id, bool resolve);
  bool collectPorts(const PPortFilter& filter, CmContainer& out) const;
  void notify(PPort* port, int32_t code);
  void addListener(IPortRegistryListener* listener);
  void removeListener(IPortRegistryListener* listener);
  void addPortMenuValue(IPortMenuValue* value);
  void removePortMenuValue(IPortMenuValue* value);
  // Asked as a list of ports opens, so that it shows ports that came since the last look
  // (another program's, started later); the program sets what looks, none by default.
  void setPortFinder(std::function<void()> finder) { portFinder = std::move(finder); }
  void findNewPorts() const {
    if (portFinder) portFinder();
  }

  // "Port Setup": read once at start-up, written whenever the settings are saved.
  bool loadSetup();
  void saveSetup();

  // Where the registry finds descriptors of missing ports (an object whose attribute list
  // "Descriptors" holds them); none by default, which keeps that road dormant.
  void setDescriptorSource(FAttributes* source) { descriptorSource = source; }
  bool addMapping(const char* sourceID, const char* destID);
  int32_t countAliases() const { return aliases.count(); }
  int32_t countSettings() const { return settings.count(); }
  // Forgets settings, mappings and placeholders (tests begin from an empty registry).
  void clearSetup();

  IPortRegistry* getRegistryInterface() { return &face; }

 private:
  class RegistryFace final : public IPortRegistry {
   public:
    explicit RegistryFace(PPortRegistry& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t countPorts() override { return owner.countPorts(); }
    IPort* getPortFace(int32_t index) override;
    IPort* findPortFace(const char* id) override;
    HRESULT removePort(IUnknown* port) override;
    HRESULT makePortID(ITextReceiver* receiver, const char* deviceName, const char* portName,
                       bool isSystemInput) override;

   private:
    PPortRegistry& owner;
  };

  FAttributes* findSettings(const char* id) const;
  void refreshSettings(PPort& port);
  PPort* resolveMissing(const char* id);
  void takeAliasConnections(PPort& port, const CmStr& id);
  void dropAlias(PPort& alias);

  CmArray ports{20, 20};
  CmArray aliases{10, 10};
  CmArray mappings{0, 10};
  CmArray settings{0, 10};
  std::vector<IPortRegistryListener*> listeners;
  std::vector<IPortMenuValue*> menuValues;
  FAttributes* descriptorSource = nullptr;
  std::function<void()> portFinder;
  RegistryFace face{*this};
};
