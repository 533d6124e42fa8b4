// PStudio: the host's single studio. Owns every device in its device tree, names, starts and
// stops them, finds them, lets components create and remove devices (IStudio), runs device
// detection, passes broadcasts and changes on to the devices and shows device panels.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmStr.h"
#include "framework/core/InterfaceIds.h"
#include "framework/persistence/GModel.h"
#include "host/PDeviceNode.h"

class FMemoryStream;
class GAction;
class PDevice;
class PDeviceTree;
class UView;

inline constexpr GUID IID_IStudio = guidFromWords(0x7F60CB8A, 0xB7784BB5, 0x9465FBB7, 0xF9CCC827);
inline constexpr GUID IID_IStudio2 = guidFromWords(0xA2370BD2, 0xDF0D4030, 0x90A65AA5, 0x7A3F3172);

class IStudio : public IUnknown {
 public:
  virtual int32_t countDevices() = 0;
  virtual IDeviceNode* getDeviceAt(int32_t index) = 0;
  virtual int32_t countDevicesOfClass(const char* className) = 0;
  virtual IDeviceNode* getDeviceOfClass(const char* className, int32_t index) = 0;
  virtual IDeviceNode* createDeviceByClassID(const char* classID, int32_t number, bool keep) = 0;
  virtual IDeviceNode* createDeviceByName(const char* category, const char* name, int32_t number, bool keep) = 0;
  virtual HRESULT removeDevice(IUnknown* device) = 0;

 protected:
  ~IStudio() = default;
};

class PStudio : public GModel {
  CM_CLASS_NAME_OPERATIONS(PStudio, GModel)

 public:
  // Device flags the studio reads or sets.
  enum DeviceFlags : uint32_t {
    kCreatedTemporary = 0x2,
    kNotRemovable = 0x40,
    kKeepsState = 0x80,
    kCreatedThroughInterface = 0x100,
    kStartFailed = 0x200,
  };
  static constexpr uint32_t kStarted = 0x4;
  static constexpr int32_t kDevicesChanged = 102;
  static constexpr int32_t kPanelMenuBase = 0x12000;
  static constexpr const char* kDetectionCategory = "Device Detection";
  static constexpr const char* kDevicesCategory = "Devices";
  static constexpr const char* kShowPanelsCommand = "Show Panels";
  static constexpr const char* kSetupCommand = "Setup";

  using PanelCreator = UView* (*)(CmObject* argument);

  // The process-wide studio, set by the constructor.
  static PStudio* instance();

  PStudio();
  // Shares the device tree with the source (one more reference) and copies the lists.
  PStudio(const PStudio& other);
  PStudio& operator=(const PStudio&) = delete;
  ~PStudio() override;
  CmObject* clone() const override { return new (std::nothrow) PStudio(*this); }

  HRESULT queryInterface(const GUID& iid, void** object) override;
  void update(CmObject* sender, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool isModified() const override;
  void clearModified() override;

  void start();
  void stop();
  bool isStarted() const { return (flags & kStarted) != 0; }
  void removeAllDevices();
  // Takes over the caller's reference when the device is added.
  bool addDevice(PDevice* device, uint32_t deviceFlags);
  bool addCreatedDevice(PDevice* device, int32_t number, bool keep);
  bool removeDevice(PDevice* device);
  PDevice* findDeviceByNodeName(const char* text) const;
  PDevice* findDeviceByDeviceName(const char* text) const;
  PDevice* findDeviceByClass(const char* className) const;
  PDevice* getDevice(int32_t index) const;
  int32_t countDevices() const;

  void addDeviceClass(const char* className);
  int32_t countDeviceClasses() const { return deviceClasses.count(); }

  // A stored state waits for the device of that node name: an attribute form (a reference is
  // taken) or a binary form (the bytes are copied).
  bool addStoredState(const char* nodeName, FAttributes* attributes);
  bool addStoredState(const char* nodeName, const void* data, int32_t size);
  int32_t countStoredStates() const { return storedStates.count(); }

  // Settings of the drivers, in the framework's settings store.
  bool setSettingsObject(const char* group, const char* key, CmObject* object);
  bool setSettingsInt(const char* group, const char* key, int32_t value);
  CmObject* getSettingsObject(const char* group, const char* key);
  bool querySettingsInt(const char* group, const char* key, int32_t& out);

  bool addPanelItem(const char* name, PanelCreator creator, CmObject* argument);
  int32_t countPanels() const { return panelItems.count(); }
  bool getPanelName(int32_t index, CmStr& out) const;
  UView* getPanelView(int32_t index) const;
  void showPanel(int32_t index);
  bool showPanelByName(const char* name);
  void showPanelStrip();
  // The open strip, or null.
  CmObject* getPanelStrip() const { return panelStrip; }

  void detectDevices(const char* category, const char* subCategory);
  IStudio* getStudioInterface() { return &face; }

 private:
  class StudioFace final : public IStudio {
   public:
    explicit StudioFace(PStudio& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    int32_t countDevices() override { return owner.countDevices(); }
    IDeviceNode* getDeviceAt(int32_t index) override;
    int32_t countDevicesOfClass(const char* className) override;
    IDeviceNode* getDeviceOfClass(const char* className, int32_t index) override;
    IDeviceNode* createDeviceByClassID(const char* classID, int32_t number, bool keep) override;
    IDeviceNode* createDeviceByName(const char* category, const char* name, int32_t number, bool keep) override;
    HRESULT removeDevice(IUnknown* device) override;

   private:
    IDeviceNode* adopt(CmObject* made, int32_t number, bool keep);
    PStudio& owner;
  };

  class StoredState;
  class PanelItem;

  PDeviceNode* root() const;
  int32_t interpretDevicesAction(GAction* action);
  void postDetection();
  void restoreStoredState(PDevice& device);
  void announceDevices();
  void createPanel(PanelItem& item, bool show);

  StudioFace face{*this};
  PDeviceTree* tree = nullptr;
  CmArray storedStates{0, 10};
  CmArray deviceClasses{0, 10};
  CmArray panelItems{0, 10};
  CmObject* panelStrip = nullptr;
  uint32_t flags = 0;
};
