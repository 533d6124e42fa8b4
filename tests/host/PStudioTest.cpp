// The studio: unique device names, adding and removing, start and stop with failing devices,
// stored states, the studio face, device detection, messages to the devices, panels and the
// modified state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/CmUID.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/tree/UView.h"
#include "host/IDeviceDetection.h"
#include "host/PDevice.h"
#include "host/PDeviceTree.h"
#include "host/PPortRegistry.h"
#include "host/PStudio.h"

namespace {

// A device that records its runs and messages, and can refuse to start.
class TestDevice : public PDevice {
 public:
  // The name is passed without an owner; a device comes under a studio only through addDevice.
  explicit TestDevice(const char* name, bool startFails = false) : PDevice(name, nullptr), startFails(startFails) {}
  TestDevice() : TestDevice("Test") {}
  TestDevice(const TestDevice& other) = default;
  CmObject* clone() const override { return new TestDevice(*this); }
  // Counts the attempt even when it is refused, so a test can tell a failed start from one that
  // was never tried.
  bool start() override {
    ++starts;
    return !startFails;
  }
  bool stop() override {
    ++stops;
    return true;
  }
  void portsReopened() override { ++reopened; }
  // Notes the ID as a copied string before passing the message on, so the record stays valid after
  // the message is gone.
  int32_t handleMessage(FMessage& message) override {
    messages.push_back(message.getId().text());
    return PDevice::handleMessage(message);
  }
  // Together with loadFromArchive this shows which form of stored state was used. Both still call
  // the base class, so the state really is restored.
  bool loadAttributes(FAttributes& attributes) override {
    restoredFrom = "attributes";
    return PDevice::loadAttributes(attributes);
  }
  bool loadFromArchive(FBinaryArchive& archive) override {
    restoredFrom = "binary";
    return PDevice::loadFromArchive(archive);
  }
  bool startFails;
  int starts = 0, stops = 0, reopened = 0;
  std::vector<std::string> messages;
  std::string restoredFrom;
};

// Returns the device for inspection only; the tests never delete it once the studio has accepted
// it. EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function with a result.
TestDevice* added(PStudio& studio, const char* name, uint32_t flags = 0, bool startFails = false) {
  auto* device = new TestDevice(name, startFails);
  EXPECT_TRUE(studio.addDevice(device, flags));
  return device;
}

// A detection component of the category "Device Detection", registered once per process.
struct Detection {
  // Everything here is static because the component is made by a registry factory and the tests
  // never hold it. They steer it and read its counts through these fields.
  static inline const char* subCategory = "Plug and Play";
  static inline int initialised = 0, terminated = 0, detected = 0;
  // Null unless a detection test is running, so detections set off by other tests add no device.
  static inline PStudio* studio = nullptr;
};

// Derives from an object base and two interfaces, so queryInterface must cast to the right base
// before handing out the pointer, and take a reference for each one given.
class DetectionComponent : public CmObject, public IPluginBase, public IDeviceDetection {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (isEqualGUID(iid, IID_IPluginBase)) {
      addRef();
      *object = static_cast<IPluginBase*>(this);
      return S_OK;
    }
    if (isEqualGUID(iid, IID_IDeviceDetection)) {
      addRef();
      *object = static_cast<IDeviceDetection*>(this);
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }
  // Overridden here so that calls through any of the bases end in the one count kept by CmObject.
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT initialize(IUnknown*) override {
    ++Detection::initialised;
    return S_OK;
  }
  HRESULT terminate() override {
    ++Detection::terminated;
    return S_OK;
  }
  HRESULT detect() override {
    ++Detection::detected;
    // Adds a device to the studio while that studio is still busy detecting, as a real find would.
    if (Detection::studio) Detection::studio->addDevice(new TestDevice("Found"), 0);
    return S_OK;
  }
  // The sub-category is read at each call, so a test can change it between two detections without
  // registering again.
  HRESULT getInformation(DeviceDetectionInfo* info) override {
    info->category = "Remote Devices";
    info->name = "Test detection";
    info->subCategory = Detection::subCategory;
    return S_OK;
  }
};

// The registration stays in the process-wide registry after a test ends. The detection test
// expects exact counts, which hold only for a single registered component.
void registerDetectionOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  FComponentRegistry::instance()->registerComponent(
      PStudio::kDetectionCategory, "Test detection", 1,
      [](CmObject*, FComponentDescription*) -> CmObject* { return new DetectionComponent; }, nullptr);
}

// The first device keeps its plain name and later ones count from 2, giving "N", "N 2" and "N 3".
// Adding null or a device already present is refused and leaves the count at 3.
TEST(PStudioDevices, EqualDeviceNamesAreNumberedAndTheSameObjectIsRefusedTwice) {
  PStudio studio;
  EXPECT_EQ(PStudio::instance(), &studio);
  TestDevice* first = added(studio, "N");
  TestDevice* second = added(studio, "N");
  TestDevice* third = added(studio, "N");
  EXPECT_STREQ(first->getDeviceName(), "N");
  EXPECT_STREQ(second->getDeviceName(), "N 2");
  EXPECT_STREQ(third->getDeviceName(), "N 3");
  EXPECT_STREQ(third->getName().text(), "N 3");  // the node name follows the sibling rule

  EXPECT_FALSE(studio.addDevice(second, 0));
  EXPECT_FALSE(studio.addDevice(nullptr, 0));
  EXPECT_EQ(studio.countDevices(), 3);
  EXPECT_EQ(studio.findDeviceByNodeName("N 2"), second);
  EXPECT_EQ(studio.findDeviceByDeviceName("N 3"), third);
  // The search goes by the class information of the object; TestDevice declares none of its own
  // and is found as a PDevice, the first one winning. The studio itself is not among its devices.
  EXPECT_EQ(studio.findDeviceByClass("PDevice"), first);
  EXPECT_EQ(studio.findDeviceByClass("PStudio"), nullptr);
  EXPECT_EQ(studio.getDevice(1), second);

  EXPECT_TRUE(studio.removeDevice(second));
  EXPECT_EQ(studio.countDevices(), 2);
  EXPECT_EQ(studio.countDeviceClasses(), 1);
  // A class name already listed is not listed twice, so the count stays at 1.
  studio.addDeviceClass("Device Class");
  EXPECT_EQ(studio.countDeviceClasses(), 1);
}

// Follows four devices: two present at the start and two added while running, one of each pair
// refusing. A refusal sets kStartFailed, the device stays in the studio, and stop passes over it.
TEST(PStudioRunning, FailedStartMarksTheDeviceAndItIsNeverStopped) {
  PStudio studio;
  TestDevice* good = added(studio, "Good");
  TestDevice* bad = added(studio, "Bad", 0, true);
  EXPECT_EQ(good->starts, 0);  // before start, devices are only inserted
  FDefaultPool& pool = *FDefaultPool::instance();
  // The value set through the studio is looked up in the pool after the start, where it must be
  // gone: port reassignments last only until the next start.
  ASSERT_TRUE(studio.setSettingsInt("MIDIPortReassign", "Port 1", 3));
  int32_t reassigned = 0;
  ASSERT_TRUE(studio.querySettingsInt("MIDIPortReassign", "Port 1", reassigned));
  EXPECT_EQ(reassigned, 3);
  studio.start();
  EXPECT_FALSE(pool.queryInt("MIDIPortReassign", "Port 1", reassigned));  // cleared at start
  studio.start();  // once until stop
  EXPECT_EQ(good->starts, 1);
  EXPECT_EQ(bad->starts, 1);
  EXPECT_TRUE(bad->hasNodeFlags(PStudio::kStartFailed));
  EXPECT_FALSE(good->hasNodeFlags(PStudio::kStartFailed));
  EXPECT_EQ(good->reopened, 1);
  // At the studio's start even the device that failed is told about the reopened ports, whereas
  // one that fails when added later is not.
  EXPECT_EQ(bad->reopened, 1);

  TestDevice* late = added(studio, "Late");
  EXPECT_EQ(late->starts, 1);  // started at once
  TestDevice* lateBad = added(studio, "Late Bad", 0, true);
  EXPECT_TRUE(lateBad->hasNodeFlags(PStudio::kStartFailed));
  EXPECT_EQ(lateBad->reopened, 0);

  studio.stop();
  EXPECT_EQ(good->stops, 1);
  EXPECT_EQ(late->stops, 1);
  EXPECT_EQ(bad->stops, 0);
  EXPECT_EQ(lateBad->stops, 0);
  // A second stop does nothing, so the count stays at 1.
  studio.stop();
  EXPECT_EQ(good->stops, 1);
  // Starting posts a detection message to the studio. The messenger outlives this local studio, so
  // the message is withdrawn first. The cast only selects the overload.
  FMessenger::instance->cancel(&studio, static_cast<FMessage*>(nullptr));
}

TEST(PStudioRunning, PortRegistryChangesPostDetectionOnlyWhileStarted) {
  PStudio studio;
  FMessenger& messenger = *FMessenger::instance;
  studio.update(PPortRegistry::instance(), PPortRegistry::kPortsChanged);
  EXPECT_FALSE(messenger.hasPending(&studio));

  studio.start();
  EXPECT_TRUE(messenger.hasPending(&studio));  // the detection after start
  // The detection posted by the start has to be delivered first; otherwise the pending check
  // further down would succeed without any port change.
  messenger.dispatchPending();
  EXPECT_FALSE(messenger.hasPending(&studio));
  TestDevice* device = added(studio, "Listener");
  studio.update(PPortRegistry::instance(), PPortRegistry::kPortsChanged);
  studio.update(PPortRegistry::instance(), PPortRegistry::kPortsChanged);
  EXPECT_TRUE(messenger.hasPending(&studio));
  (void)device;
  studio.stop();
  messenger.cancel(&studio, static_cast<FMessage*>(nullptr));
}

// The category is known only after asking the component, so even an unsuitable one is initialised
// and must be terminated again. Here "Wired" ends with one of each and no detection.
TEST(PStudioDetection, ComponentsOfAnotherSubCategoryAreInitialisedAndTerminatedWithoutDetecting) {
  registerDetectionOnce();
  PStudio studio;
  Detection::studio = &studio;
  // The counters are shared by the whole process and start from zero here; they then run on
  // through the test, so the second message brings terminated to 2.
  Detection::initialised = Detection::terminated = Detection::detected = 0;
  Detection::subCategory = "Wired";
  FMessage detect("DetectDevices");
  EXPECT_EQ(studio.handleMessage(detect), 1);
  EXPECT_EQ(Detection::initialised, 1);
  EXPECT_EQ(Detection::terminated, 1);
  EXPECT_EQ(Detection::detected, 0);

  Detection::subCategory = "Plug and Play";
  studio.handleMessage(detect);
  EXPECT_EQ(Detection::detected, 1);
  EXPECT_EQ(Detection::terminated, 2);
  EXPECT_NE(studio.findDeviceByNodeName("Found"), nullptr);
  studio.detectDevices("Remote Devices", nullptr);  // no sub-category asked: any matches
  EXPECT_EQ(Detection::detected, 2);
  // The category must match even when no sub-category is given, so the count remains at 2.
  studio.detectDevices("Local Devices", nullptr);
  EXPECT_EQ(Detection::detected, 2);
  // The component stays registered after this local studio is gone, and must not keep pointing at
  // it.
  Detection::studio = nullptr;
}

// The face finds devices by the name they were made with, since both objects here are of the same
// C++ class. Indexes past the end give null.
TEST(PStudioInterface, RemovalOfAProtectedDeviceIsRefusedAndDevicesAreCountedByClass) {
  PStudio studio;
  TestDevice* kept = added(studio, "Kept", PStudio::kNotRemovable);
  TestDevice* free = added(studio, "Free");
  IStudio* face = studio.getStudioInterface();
  EXPECT_EQ(face->countDevices(), 2);
  EXPECT_EQ(face->getDeviceAt(1), free->getNodeInterface());
  EXPECT_EQ(face->getDeviceAt(2), nullptr);
  EXPECT_EQ(face->countDevicesOfClass("Free"), 1);
  EXPECT_EQ(face->getDeviceOfClass("Kept", 0), kept->getNodeInterface());
  EXPECT_EQ(face->getDeviceOfClass("Kept", 1), nullptr);

  EXPECT_EQ(face->removeDevice(kept->getNodeInterface()), E_INVALIDARG);
  EXPECT_EQ(studio.countDevices(), 2);
  // An object that has nothing to do with devices is refused with the same code as a protected
  // device.
  CmUID notADevice;
  EXPECT_EQ(face->removeDevice(&notADevice), E_INVALIDARG);
  // A device need not be named by its node interface: its port connector identifies it just as
  // well.
  EXPECT_EQ(face->removeDevice(free->getPortConnector()), S_OK);
  EXPECT_EQ(studio.countDevices(), 1);
  EXPECT_EQ(face->createDeviceByClassID("not an id", 0, true), nullptr);
  EXPECT_EQ(face->createDeviceByName("No Category", "No Name", 0, true), nullptr);

  void* queried = nullptr;
  ASSERT_EQ(studio.queryInterface(IID_IStudio2, &queried), S_OK);
  EXPECT_EQ(queried, face);
  // Balances the reference taken by queryInterface.
  studio.release();
  // Pending registrations are run first; asking for IID_IStudio must then yield the face of the
  // existing studio, not a new object.
  runDeferredRegistrations();
  EXPECT_EQ(createInstanceForUid(IID_IStudio), static_cast<IUnknown*>(face));
}

TEST(PStudioInterface, CreatedDevicesAreNumberedAndFlaggedForTheirKeepMode) {
  registerDetectionOnce();
  // The registry keeps its entries between tests, so a repeated run in the same process must not
  // register these two again.
  static bool registered = false;
  if (!registered) {
    registered = true;
    FComponentRegistry::instance()->registerComponent(
        "Devices", "Test Device", 1, [](CmObject*, FComponentDescription*) -> CmObject* { return new TestDevice; },
        nullptr);
    // Its factory succeeds but makes an object that is no device, so the refusal below happens
    // after creation and not because the name is unknown.
    FComponentRegistry::instance()->registerComponent(
        "Devices", "Not A Device", 1, [](CmObject*, FComponentDescription*) -> CmObject* { return new CmUID; },
        nullptr);
  }
  PStudio studio;
  IStudio* face = studio.getStudioInterface();
  IDeviceNode* plain = face->createDeviceByName("Devices", "Test Device", 0, true);
  ASSERT_NE(plain, nullptr);
  // The number is zero-based: 2 gives "Test 3" although only one other device exists. The last
  // argument is the keep mode, and false adds kCreatedTemporary to the flags.
  IDeviceNode* numbered = face->createDeviceByName("Devices", "Test Device", 2, false);
  ASSERT_NE(numbered, nullptr);
  EXPECT_STREQ(numbered->getDeviceNameText(), "Test 3");
  EXPECT_EQ(studio.getDevice(0)->getNodeFlags(), PStudio::kCreatedThroughInterface);
  EXPECT_EQ(studio.getDevice(1)->getNodeFlags(), PStudio::kCreatedThroughInterface | PStudio::kCreatedTemporary);
  EXPECT_EQ(face->createDeviceByName("Devices", "Not A Device", 0, true), nullptr);
  EXPECT_EQ(studio.countDevices(), 2);
}

// States wait under a device's name until a device with kKeepsState is added; each is then used
// once, so the count goes from 2 to 0. One state is held as attributes and one as bytes, and each
// must reach the matching load method.
TEST(PStudioDevices, DeviceThatKeepsStateTakesItsStoredStateWhenAdded) {
  PStudio studio;
  FAttributes attributes;
  attributes.setString("DeviceNode Name", "From Attributes");
  studio.addStoredState("Keys", &attributes);
  // Never joins the studio; it only supplies the bytes. Its name is changed after construction so
  // that the restored "From Binary" differs from the key "Pads".
  TestDevice source("Pads");
  source.setDeviceName("From Binary");
  FMemoryStream bytes;
  {
    FClassArchive archive(&bytes, true);
    source.storeToArchive(archive);
  }
  studio.addStoredState("Pads", bytes.getBuffer(), static_cast<int32_t>(bytes.getSize()));
  studio.start();

  TestDevice* ignoring = added(studio, "Keys");  // no 0x80: the state waits on
  EXPECT_EQ(ignoring->restoredFrom, "");
  EXPECT_EQ(studio.countStoredStates(), 2);
  // Frees the name again; with this device still present the next one would be numbered "Keys 2".
  studio.removeDevice(ignoring);
  TestDevice* keys = added(studio, "Keys", PStudio::kKeepsState);
  EXPECT_EQ(keys->restoredFrom, "attributes");
  EXPECT_STREQ(keys->getDeviceName(), "From Attributes");
  TestDevice* pads = added(studio, "Pads", PStudio::kKeepsState);
  EXPECT_EQ(pads->restoredFrom, "binary");
  EXPECT_STREQ(pads->getDeviceName(), "From Binary");
  EXPECT_EQ(studio.countStoredStates(), 0);
  studio.stop();
  FMessenger::instance->cancel(&studio, static_cast<FMessage*>(nullptr));
}

// Only these two messages are handed on. An unknown one returns 0 and leaves no trace in the
// devices' records.
TEST(PStudioMessages, BroadcastAndQuittingReachEveryDeviceInOrder) {
  PStudio studio;
  TestDevice* a = added(studio, "A");
  TestDevice* b = added(studio, "B");
  for (const char* id : {"Broadcast", "Quitting"}) {
    FMessage message(id);
    EXPECT_EQ(studio.handleMessage(message), 1);
  }
  FMessage other("Something");
  EXPECT_EQ(studio.handleMessage(other), 0);
  EXPECT_EQ(a->messages, (std::vector<std::string>{"Broadcast", "Quitting"}));
  EXPECT_EQ(b->messages, a->messages);
}

// Gets one entry for each panel made, so its size shows whether a view was built or reused. It
// outlives a test and has to be cleared first.
std::vector<int> panelsMade;

UView* makePanel(CmObject* argument) {
  panelsMade.push_back(static_cast<int>(argument ? argument->getRefCount() : 0));
  return new UView(URectCoords{0, 0, 200, 120}, "Panel");
}

// Views are made on demand: registering two panels calls the factory for neither, and selecting
// the second leaves the first without a view.
TEST(PStudioPanels, MenuSelectShowsThePanelOfItsLowBits) {
  panelsMade.clear();
  PStudio studio;
  ASSERT_TRUE(studio.addPanelItem("Mixer", &makePanel, nullptr));
  ASSERT_TRUE(studio.addPanelItem("Keys", &makePanel, nullptr));
  EXPECT_EQ(studio.countPanels(), 2);
  CmStr name;
  ASSERT_TRUE(studio.getPanelName(1, name));
  EXPECT_STREQ(name.text(), "Keys");
  EXPECT_FALSE(studio.getPanelName(2, name));

  FMessage select("MenuSelect");
  // The tag is the menu base plus the panel's index, so this selects panel 1, "Keys".
  select.setInt("Tag", PStudio::kPanelMenuBase + 1);
  EXPECT_EQ(studio.handleMessage(select), 1);
  EXPECT_EQ(panelsMade.size(), 1u);
  EXPECT_EQ(studio.getPanelView(0), nullptr);
  ASSERT_NE(studio.getPanelView(1), nullptr);
  EXPECT_TRUE(studio.getPanelView(1)->isKindOf("UWindow"));  // a bare view gets a window
  EXPECT_EQ(studio.getPanelView(1)->getWidth(), 200 - 100);

  studio.handleMessage(select);
  EXPECT_EQ(panelsMade.size(), 1u);  // shown once, made once
  FMessage otherMenu("MenuSelect");
  // A tag outside the panel range is left unhandled, so another receiver can still take it.
  otherMenu.setInt("Tag", 0x13000);
  EXPECT_EQ(studio.handleMessage(otherMenu), 0);
  EXPECT_TRUE(studio.showPanelByName("Mixer"));
  EXPECT_EQ(panelsMade.size(), 2u);
  EXPECT_FALSE(studio.showPanelByName("Nothing"));
}

// A change in a channel counts for its device, and through it for the studio, but only if the
// device has kKeepsState. Clearing follows the same rule: it reaches down to the channel and
// leaves the loose device modified.
TEST(PStudioDevices, ModifiedStateCoversOnlyDevicesThatKeepState) {
  PStudio studio;
  TestDevice* loose = added(studio, "Loose");
  TestDevice* kept = added(studio, "Kept", PStudio::kKeepsState);
  loose->setModified(true);
  EXPECT_FALSE(studio.isModified());
  auto* channel = new PDeviceNode("Ch", nullptr, nullptr);
  kept->addChannel(channel);
  channel->setModified(true);
  EXPECT_TRUE(studio.isModified());
  studio.clearModified();
  EXPECT_FALSE(studio.isModified());
  EXPECT_FALSE(channel->isModified());
  EXPECT_TRUE(loose->isModified());
}

}  // namespace
