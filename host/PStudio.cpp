/*
 * Keeps devices under a tree's root node and drives their lifetime. Devices arrive through
 * addDevice, directly or by way of the interface face, and get a distinct display name, flags and,
 * while the studio runs, a start and any state that waited for them. Between start() and stop()
 * the studio is a command handler and a dependent of the port registry, and update() and
 * handleMessage() pass news on to the devices. A port change queues a message whose handling runs
 * the detection components. Panels form a separate list whose views are made on first show.
 */
#include "host/PStudio.h"
#include "host/PStudioSetup.h"

#include <cstring>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/FObjectBehind.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDependencies.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "host/IDeviceDetection.h"
#include "host/PDevice.h"
#include "host/PDeviceTree.h"
#include "host/PPortRegistry.h"

namespace {
// Set by the default constructor and cleared by the destructor of that same object; a copy never
// takes this place.
PStudio* theStudio = nullptr;

constexpr int32_t kLastNameNumber = 999999999;
constexpr const char* kReassignGroup = "MIDIPortReassign";
constexpr const char* kDetectMessage = "DetectDevices";

// Looks the studio up at call time, so the registration can be queued before a studio exists;
// without one the answer is null.
IUnknown* studioFace() { return theStudio ? theStudio->getStudioInterface() : nullptr; }
void registerStudioFace() { registerUidCreator(IID_IStudio, &studioFace); }
void registerStudioFace2() { registerUidCreator(IID_IStudio2, &studioFace); }
[[maybe_unused]] const bool studioQueued =
    addDeferredRegistration(&registerStudioFace) && addDeferredRegistration(&registerStudioFace2);

// The kind test must come before the cast. A child of another kind comes out as null, which is why
// the loops over device indexes test what getDevice returns.
PDevice* asDevice(FNode* node) {
  return node && node->isKindOf("PDevice") ? static_cast<PDevice*>(node) : nullptr;
}
}  // namespace

// A device state that waits for its device: the attribute form, else the binary form.
class PStudio::StoredState : public CmObject {
 public:
  CmCharString nodeName;
  CmRef<FAttributes> attributes;
  FMemoryStream data;
};

class PStudio::PanelItem : public CmObject {
 public:
  ~PanelItem() override { cmRelease(view); }
  CmCharString name;
  CmRef<CmObject> argument;
  UView* view = nullptr;
  PanelCreator creator = nullptr;
};

PStudio* PStudio::instance() { return theStudio; }

// If the tree cannot be allocated, root() stays null, the studio counts no devices and addDevice
// refuses.
PStudio::PStudio() {
  storedStates.setOwnership(kCmOwned);
  deviceClasses.setOwnership(kCmOwned);
  panelItems.setOwnership(kCmShared);
  theStudio = this;
  addDeviceClass("Device Class");
  tree = new (std::nothrow) PDeviceTree;
}

// Both studios work on the same tree, so a device added through one shows up in the other. Class
// names are cloned because each list owns its entries, while panel items are shared with any view
// already made.
PStudio::PStudio(const PStudio& other) : GModel(other), tree(other.tree), panelStrip(other.panelStrip), flags(other.flags) {
  if (tree) tree->addRef();
  storedStates.setOwnership(kCmNotOwned);
  deviceClasses.setOwnership(kCmOwned);
  panelItems.setOwnership(kCmShared);
  for (int32_t i = 0; i < other.deviceClasses.count(); ++i) deviceClasses.append(other.deviceClasses.at(i)->clone());
  for (int32_t i = 0; i < other.panelItems.count(); ++i) panelItems.append(other.panelItems.at(i));
}

PStudio::~PStudio() {
  // A studio that goes while it runs must not stay among the command handlers.
  if (isStarted()) GCommandManager::instance().removeCommandHandler(this);
  if (PPortRegistry* registry = PPortRegistry::instance()) registry->removeDependent(this);
  // A detection message may still be queued and would otherwise be delivered to a destroyed
  // studio.
  if (FMessenger::instance) FMessenger::instance->cancel(this, static_cast<FMessage*>(nullptr));
  // A count of one means no copy shares the tree; otherwise the devices are still in use by the
  // other studio and must stay.
  if (tree && tree->getRefCount() == 1) removeAllDevices();
  cmRelease(tree);
  if (theStudio == this) theStudio = nullptr;
}

HRESULT PStudio::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  // Both ids lead to the same face, and the reference is taken on the studio because the face
  // forwards its counting to its owner.
  if (isEqualGUID(iid, IID_IStudio) || isEqualGUID(iid, IID_IStudio2)) {
    addRef();
    *object = static_cast<IStudio*>(&face);
    return S_OK;
  }
  return GModel::queryInterface(iid, object);
}

PDeviceNode* PStudio::root() const { return tree ? tree->getRootNode() : nullptr; }

// --- Devices -----------------------------------------------------------------------------------

int32_t PStudio::countDevices() const { return root() ? root()->countChildren() : 0; }

PDevice* PStudio::getDevice(int32_t index) const { return root() ? asDevice(root()->getChild(index)) : nullptr; }

PDevice* PStudio::findDeviceByNodeName(const char* text) const {
  return root() ? asDevice(root()->findChild(text)) : nullptr;
}

PDevice* PStudio::findDeviceByDeviceName(const char* text) const {
  for (int32_t i = 0; i < countDevices(); ++i) {
    PDevice* device = getDevice(i);
    if (device && CmStr(device->getDeviceName()).compare(text) == 0) return device;
  }
  return nullptr;
}

// Matches derived classes too, unlike the interface's countDevicesOfClass and getDeviceOfClass,
// which compare the node class name itself.
PDevice* PStudio::findDeviceByClass(const char* className) const {
  for (int32_t i = 0; i < countDevices(); ++i) {
    PDevice* device = getDevice(i);
    if (device && device->isKindOf(className)) return device;
  }
  return nullptr;
}

void PStudio::addDeviceClass(const char* className) {
  for (int32_t i = 0; i < deviceClasses.count(); ++i) {
    if (static_cast<CmString*>(deviceClasses.at(i))->equalsText(className)) return;
  }
  if (auto* entry = new (std::nothrow) CmString(className); entry && !deviceClasses.append(entry)) entry->release();
}

void PStudio::announceDevices() {
  changed(kDevicesChanged);
  if (root()) root()->changed(1);
}

// Names and flags are settled before the device enters the tree, and it is started after that. On
// false the caller still holds its reference. A device that fails to start still counts as added.
bool PStudio::addDevice(PDevice* device, uint32_t deviceFlags) {
  if (device == nullptr || root() == nullptr) return false;
  // A device found under its own node or display name is already in the tree and must not become a
  // child twice.
  if (findDeviceByNodeName(device->getName().text()) == device ||
      findDeviceByDeviceName(device->getDeviceName()) == device)
    return false;
  // The first device keeps its plain name and later ones are numbered from 2: with "Synth" and
  // "Synth 2" present, another "Synth" becomes "Synth 3". The node name is not changed, so a
  // stored state still finds its device.
  if (findDeviceByDeviceName(device->getDeviceName()) != nullptr) {
    const CmStr base(device->getDeviceName());
    CmStr candidate;
    int32_t number = 2;
    for (; number <= kLastNameNumber; ++number) {
      candidate.printf("%s %d", base.text(), number);
      if (findDeviceByDeviceName(candidate.text()) == nullptr) break;
    }
    if (number > kLastNameNumber) return false;
    device->setDeviceName(candidate.text());
  }
  device->addNodeFlags(deviceFlags);
  if (!root()->addChild(device)) return false;
  // A studio that is not running leaves this to its own start(). A failed start leaves the device
  // in the tree, marked so that stop() and removeDevice do not stop it, and its stored state keeps
  // waiting.
  if (isStarted()) {
    if (!device->start()) {
      device->addNodeFlags(kStartFailed);
    } else {
      device->portsReopened();
      if (device->hasNodeFlags(kKeepsState)) restoreStoredState(*device);
    }
  }
  announceDevices();
  return true;
}

// Applies the first state stored under the device's node name and then drops it, so a state is
// used once.
void PStudio::restoreStoredState(PDevice& device) {
  for (int32_t i = 0; i < storedStates.count(); ++i) {
    auto* state = static_cast<StoredState*>(storedStates.at(i));
    if (state->nodeName.compareString(device.getName()) != 0) continue;
    if (state->attributes) {
      device.loadAttributes(*state->attributes);
    } else {
      // Writing left the stream position behind the data, so it must go back before the archive
      // reads.
      state->data.rewind();
      FClassArchive archive(&state->data, false);
      device.loadFromArchive(archive);
    }
    storedStates.removeAt(i);
    return;
  }
}

// The number is zero-based: 0 keeps the names, 1 turns "Synth" into "Synth 2". If that display
// name is taken, addDevice makes it "Synth 2 2". With keep the flags are 0x100, without it 0x102.
bool PStudio::addCreatedDevice(PDevice* device, int32_t number, bool keep) {
  if (device == nullptr) return false;
  if (number > 0) {
    CmStr nodeName;
    CmStr shownName;
    nodeName.printf("%s %d", device->getName().text(), number + 1);
    shownName.printf("%s %d", device->getDeviceName(), number + 1);
    if (findDeviceByNodeName(nodeName.text()) == device || findDeviceByDeviceName(shownName.text()) == device)
      return false;
    device->setName(nodeName.text());
    device->setDeviceName(shownName.text());
  }
  return addDevice(device, keep ? kCreatedThroughInterface : (kCreatedThroughInterface | kCreatedTemporary));
}

// The device is stopped while it is still in the tree; the release then drops the reference the
// tree took over in addDevice.
bool PStudio::removeDevice(PDevice* device) {
  if (device == nullptr || root() == nullptr) return false;
  if (isStarted() && !device->hasNodeFlags(kStartFailed)) device->stop();
  if (root()->removeChild(device)) device->release();
  announceDevices();
  return true;
}

// Runs from the last child down so that a removal does not shift the indexes still to come.
// Without a tree the count is 0, so root() is not used. The panel list is emptied as well.
void PStudio::removeAllDevices() {
  for (int32_t i = countDevices() - 1; i >= 0; --i) {
    FNode* node = root()->getChild(i);
    if (node && root()->removeChild(node)) node->release();
  }
  panelItems.removeAll();
}

// Shares the attributes, so later changes by the caller are seen when the state is applied. The
// closing comma expression frees the entry and answers false if the list cannot take it.
bool PStudio::addStoredState(const char* nodeName, FAttributes* attributes) {
  if (attributes == nullptr) return false;
  auto* state = new (std::nothrow) StoredState;
  if (state == nullptr) return false;
  state->nodeName.assign(nodeName);
  state->attributes = CmRef<FAttributes>::share(attributes);
  return storedStates.append(state) || (state->release(), false);
}

bool PStudio::addStoredState(const char* nodeName, const void* bytes, int32_t size) {
  if (bytes == nullptr || size < 0) return false;
  auto* state = new (std::nothrow) StoredState;
  if (state == nullptr) return false;
  state->nodeName.assign(nodeName);
  state->data.write(bytes, size);
  return storedStates.append(state) || (state->release(), false);
}

// Devices without kKeepsState are passed over, so their changes never make the studio count as
// modified; clearModified() uses the same test.
bool PStudio::isModified() const {
  for (int32_t i = 0; i < countDevices(); ++i) {
    PDevice* device = getDevice(i);
    if (device && device->hasNodeFlags(kKeepsState) && device->isModified()) return true;
  }
  return false;
}

void PStudio::clearModified() {
  for (int32_t i = 0; i < countDevices(); ++i) {
    PDevice* device = getDevice(i);
    if (device && device->hasNodeFlags(kKeepsState)) device->clearModified();
  }
}

// --- Running -----------------------------------------------------------------------------------

void PStudio::postDetection() {
  if (FMessenger::instance == nullptr) return;
  // Posting instead of calling detectDevices() lets start() or update() finish first;
  // handleMessage() runs the scan when the message arrives.
  if (auto* message = new (std::nothrow) FMessage(kDetectMessage)) FMessenger::instance->post(this, message, true);
}

// The two loops must stay separate: the devices have all had their start call before the first one
// hears about the ports. kStarted is set after both, so until then update() drops changes and
// addDevice starts nothing.
void PStudio::start() {
  if (isStarted()) return;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->removeDefaults(kReassignGroup, 0);
  for (int32_t i = 0; i < countDevices(); ++i) {
    PDevice* device = getDevice(i);
    if (device && !device->start()) device->addNodeFlags(kStartFailed);
  }
  for (int32_t i = 0; i < countDevices(); ++i) {
    if (PDevice* device = getDevice(i)) device->portsReopened();
  }
  // The "Devices" commands reach the studio through the command handlers while it runs.
  GCommandManager::instance().addCommandHandler(this);
  flags |= kStarted;
  postDetection();
  PPortRegistry::instance()->addDependent(this);
}

// Cuts off outside calls first, then stops the devices from last to first. kStarted is cleared at
// the end, so isStarted() still answers true while devices stop.
void PStudio::stop() {
  if (!isStarted()) return;
  PPortRegistry::instance()->removeDependent(this);
  GCommandManager::instance().removeCommandHandler(this);
  for (int32_t i = countDevices() - 1; i >= 0; --i) {
    PDevice* device = getDevice(i);
    if (device && !device->hasNodeFlags(kStartFailed)) device->stop();
    if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  }
  if (panelStrip) {
    // Closing the studio closes its strip.
    CmObject* strip = panelStrip;
    // The pointer is cleared and the dependency dropped before close(), so that closing does not
    // come back through update() and touch the strip again.
    panelStrip = nullptr;
    strip->removeDependent(this);
    static_cast<PPanelStrip*>(strip)->close();
  }
  flags &= ~kStarted;
}

// Notices from the strip are handled whether or not the studio runs, and do not reach the devices.
// On code 2 the studio forgets the strip, so the next showPanelStrip() builds a new one.
void PStudio::update(CmObject* sender, int32_t code) {
  if (sender != nullptr && sender == panelStrip) {
    if (code == 2) {
      panelStrip->removeDependent(this);
      panelStrip = nullptr;
    }
    return;
  }
  if (!isStarted()) return;
  if (sender == PPortRegistry::instance() && code == PPortRegistry::kPortsChanged) postDetection();
  for (int32_t i = 0; i < countDevices(); ++i) {
    if (PDevice* device = getDevice(i)) device->update(sender, code);
  }
}

int32_t PStudio::handleMessage(FMessage& message) {
  if (message.isMessage("MenuSelect")) {
    const int64_t tag = message.getInt("Tag");
    // The upper bits select the panel menu and the low 12 bits carry the index: 0x12003 shows
    // panel 3, while 0x13003 is left to others.
    if ((tag & ~int64_t{0xFFF}) != kPanelMenuBase) return 0;
    showPanel(static_cast<int32_t>(tag & 0xFFF));
    return 1;
  }
  if (message.isMessage("Interpret")) return interpretDevicesAction(dynamic_cast<GAction*>(message.getObject("Action")));
  if (message.isMessage(kDetectMessage)) {
    detectDevices("Remote Devices", "Plug and Play");
    return 1;
  }
  if (message.isMessage("Broadcast") || message.isMessage("Quitting")) {
    for (int32_t i = 0; i < countDevices(); ++i) {
      if (PDevice* device = getDevice(i)) device->handleMessage(message);
    }
    return 1;
  }
  return 0;
}

// "Show Panels" opens the strip; "Setup" belongs to whoever offers the setup; any other name is
// a panel item's. The studio answers no "CanInterpret": it never claims a command ahead of a
// handler that can tell.
int32_t PStudio::interpretDevicesAction(GAction* action) {
  if (action == nullptr || action->category().compare(kDevicesCategory, kCmCaseSensitive) != 0) return 0;
  if (action->name().compare(kShowPanelsCommand, kCmCaseSensitive) == 0) {
    showPanelStrip();
    return 1;
  }
  if (action->name().compare(kSetupCommand, kCmCaseSensitive) == 0) return 0;
  // The result is dropped, so a "Devices" command with an unknown name still counts as handled.
  showPanelByName(action->name().text());
  return 1;
}

// --- Detection ---------------------------------------------------------------------------------

void PStudio::detectDevices(const char* category, const char* subCategory) {
  FComponentRegistry* registry = FComponentRegistry::instance();
  if (registry == nullptr) return;
  const int32_t count = registry->countComponents(kDetectionCategory);
  for (int32_t i = 0; i < count; ++i) {
    CmRef<CmObject> component(registry->createInstance(this, kDetectionCategory, i));
    if (!component) continue;
    IPluginBase* base = nullptr;
    IDeviceDetection* detection = nullptr;
    component->queryInterface(IID_IPluginBase, reinterpret_cast<void**>(&base));
    component->queryInterface(IID_IDeviceDetection, reinterpret_cast<void**>(&detection));
    // A component must be initialized before it is questioned, and terminate() is paired with a
    // successful initialize(). If one interface is lacking, the other is still released below.
    if (base && detection && base->initialize(getStudioInterface()) == S_OK) {
      DeviceDetectionInfo info;
      // A null category matches nothing. A null subCategory accepts any, while a given one also
      // needs the component to name its own.
      if (detection->getInformation(&info) == S_OK && info.category && category &&
          std::strcmp(info.category, category) == 0 &&
          (subCategory == nullptr || (info.subCategory && std::strcmp(info.subCategory, subCategory) == 0)))
        detection->detect();
      base->terminate();
    }
    if (base) base->release();
    if (detection) detection->release();
  }
}

// --- Settings helpers --------------------------------------------------------------------------

bool PStudio::setSettingsObject(const char* group, const char* key, CmObject* object) {
  // Without a default pool the settings helpers fail quietly: setters and query answer false, the
  // object getter null.
  FDefaultPool* pool = FDefaultPool::instance();
  return pool && pool->setObject(group, key, object, 0);
}

bool PStudio::setSettingsInt(const char* group, const char* key, int32_t value) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool && pool->setInt(group, key, value);
}

CmObject* PStudio::getSettingsObject(const char* group, const char* key) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getObject(group, key, "CmObject", 0) : nullptr;
}

bool PStudio::querySettingsInt(const char* group, const char* key, int32_t& out) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool && pool->queryInt(group, key, out);
}

// --- Panels ------------------------------------------------------------------------------------

bool PStudio::addPanelItem(const char* name, PanelCreator creator, CmObject* argument) {
  auto* item = new (std::nothrow) PanelItem;
  if (item == nullptr) return false;
  item->name.assign(name);
  item->creator = creator;
  item->argument = CmRef<CmObject>::share(argument);
  const bool added = panelItems.append(item);
  item->release();  // the shared list holds its own reference
  return added;
}

bool PStudio::getPanelName(int32_t index, CmStr& out) const {
  auto* item = static_cast<PanelItem*>(panelItems.at(index));
  if (item == nullptr) return false;
  out.assign(item->name.text());
  return true;
}

UView* PStudio::getPanelView(int32_t index) const {
  auto* item = static_cast<PanelItem*>(panelItems.at(index));
  return item ? item->view : nullptr;
}

// A null creator or a null result leaves the item without a view, so the next showPanel() tries
// again.
void PStudio::createPanel(PanelItem& item, bool show) {
  (void)show;
  if (item.creator == nullptr) return;
  UView* view = item.creator(item.argument.get());
  if (view == nullptr) return;
  item.view = view;
  if (view->isKindOf("UWindow")) return;
  // A bare view gets a window of its own, placed as a document window would be.
  const int32_t width = view->getWidth();
  const int32_t height = view->getHeight();
  URectCoords frame{100, 100, width, height};
  if (frame.right <= frame.left || frame.bottom <= frame.top) frame = URectCoords{50, 50, 500, 400};
  auto* window = new (std::nothrow) UWindow(frame);
  if (window == nullptr) return;
  // Inside the new window the view moves to the origin, and the window takes its place in the
  // item.
  view->setFrame(URectCoords{0, 0, width, height}, false);
  window->addSubview(view);
  item.view = window;
}

void PStudio::showPanel(int32_t index) {
  auto* item = static_cast<PanelItem*>(panelItems.at(index));
  if (item == nullptr) return;
  if (item->view == nullptr) createPanel(*item, true);
  // A second show leaves an open panel as it is: the windows cannot be brought to the front or
  // closed until the window layer exists.
}

bool PStudio::showPanelByName(const char* name) {
  for (int32_t i = 0; i < panelItems.count(); ++i) {
    if (static_cast<PanelItem*>(panelItems.at(i))->name.compare(name) == 0) {
      showPanel(i);
      return true;
    }
  }
  return false;
}

void PStudio::showPanelStrip() {
  if (panelStrip) {
    static_cast<PPanelStrip*>(panelStrip)->toFront();
    return;
  }
  // The strip opens itself in its constructor. Being its dependent is what lets update() clear the
  // pointer later.
  auto* strip = new (std::nothrow) PPanelStrip;
  if (!strip) return;
  strip->addDependent(this);
  panelStrip = strip;
}

// --- The studio face ---------------------------------------------------------------------------

IDeviceNode* PStudio::StudioFace::getDeviceAt(int32_t index) {
  PDevice* device = owner.getDevice(index);
  return device ? device->getNodeInterface() : nullptr;
}

int32_t PStudio::StudioFace::countDevicesOfClass(const char* className) {
  int32_t count = 0;
  for (int32_t i = 0; i < owner.countDevices(); ++i) {
    PDevice* device = owner.getDevice(i);
    if (device && device->getNodeClassName().compare(className) == 0) ++count;
  }
  return count;
}

IDeviceNode* PStudio::StudioFace::getDeviceOfClass(const char* className, int32_t index) {
  for (int32_t i = 0; i < owner.countDevices(); ++i) {
    PDevice* device = owner.getDevice(i);
    // The decrement is reached by matching devices alone, so index counts within the class: 1
    // passes over the first match and returns the second.
    if (device && device->getNodeClassName().compare(className) == 0 && index-- == 0)
      return device->getNodeInterface();
  }
  return nullptr;
}

// Takes over the reference to a freshly made component: it ends up with the tree or is released
// here, so the callers need no cleanup.
IDeviceNode* PStudio::StudioFace::adopt(CmObject* made, int32_t number, bool keep) {
  if (made == nullptr) return nullptr;
  if (!made->isKindOf("PDevice")) {
    made->release();
    return nullptr;
  }
  auto* device = static_cast<PDevice*>(made);
  if (!owner.addCreatedDevice(device, number, keep)) {
    device->release();
    return nullptr;
  }
  return device->getNodeInterface();
}

IDeviceNode* PStudio::StudioFace::createDeviceByClassID(const char* classID, int32_t number, bool keep) {
  FUID id;
  // A leading brace selects the registry form of the id, anything else the plain form. Null or
  // unreadable text ends here, before the registry is asked.
  if (classID == nullptr || !(classID[0] == '{' ? id.fromRegistryString(classID) : id.fromString(classID)))
    return nullptr;
  FComponentRegistry* registry = FComponentRegistry::instance();
  return registry ? adopt(registry->createInstanceByClassID(&owner, id), number, keep) : nullptr;
}

IDeviceNode* PStudio::StudioFace::createDeviceByName(const char* category, const char* name, int32_t number,
                                                     bool keep) {
  FComponentRegistry* registry = FComponentRegistry::instance();
  return registry ? adopt(registry->createInstanceByName(&owner, category, name), number, keep) : nullptr;
}

// Works back from the interface pointer to the object behind it. kNotRemovable is tested here and
// not in PStudio::removeDevice, so it binds callers of the interface but not the host's own calls.
HRESULT PStudio::StudioFace::removeDevice(IUnknown* device) {
  CmObject* behind = objectBehind(device);
  if (behind == nullptr || !behind->isKindOf("PDevice")) return E_INVALIDARG;
  auto* own = static_cast<PDevice*>(behind);
  if (own->hasNodeFlags(kNotRemovable)) return E_INVALIDARG;
  owner.removeDevice(own);
  return S_OK;
}
