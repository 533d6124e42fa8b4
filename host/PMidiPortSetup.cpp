/*
 * Builds the two MIDI setup devices and their views. At start-up an initializer puts one
 * PMidiPortSetupDevice into the studio; its editor joins a port table with a check box per driver
 * that offers the time-stamp value. PMidiDevice owns a proxy input and output, which start()
 * connects to the stored hardware ports and stop() disconnects. Its view edits two placeholder
 * ports through menus, and update() carries each choice over to the device's own port, so that
 * both have the same partner.
 */
#include "host/PMidiPortSetup.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/CmStr.h"
#include "framework/core/FInitializer.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "host/PMergedMidiInput.h"
#include "host/PMidiPort.h"
#include "host/PStudio.h"

CM_DEFINE_CLASS(PMidiPortSetupDevice, PDevice)
CM_DEFINE_CLASS(PMidiDevice, PDevice)

namespace {
// Made without a device, the view still works on its placeholders; update() then has no device to
// carry a choice to.
CmObject* newUnboundSetupView() { return new (std::nothrow) PMidiSetupView(nullptr); }
}  // namespace
CM_CLASS_INFO_RECORD(PMidiSetupView, CmObject, &newUnboundSetupView, 0)

namespace {

constexpr int32_t kSetupRowHeight = 20;
constexpr int32_t kSetupMargin = 8;

// Hardware MIDI ports of every direction.
PPortFilter hardwareMidiPorts() {
  PPortFilter filter(PPortFilter::kAnyDirection, "midi");
  filter.addSubtype("system");
  // Hidden ports are included, else reset() could never reach them to make them visible again.
  filter.visibility = PPortFilter::kAnyVisibility;
  return filter;
}

// The setup device joins the studio at start-up, not removable.
bool addSetupDevice() {
  PStudio* studio = PStudio::instance();
  // Having no studio, or the device already there, counts as success; only a failed allocation
  // reports false.
  if (!studio || studio->findDeviceByClass("PMidiPortSetupDevice")) return true;
  auto* device = new (std::nothrow) PMidiPortSetupDevice;
  if (!device) return false;
  // A studio that refuses the device leaves its reference here, so it is released.
  if (!studio->addDevice(device, PStudio::kNotRemovable)) device->release();
  return true;
}
FInitializer setupDeviceHook(&addSetupDevice, "MidiPortSetupDevice");

}  // namespace

// --- The table with the merged column --------------------------------------------------------

PMidiPortMatrixDef::PMidiPortMatrixDef(const PPortFilter& portFilter, PStudio* studio) : PPortSetupDef(portFilter) {
  // Stays null without a studio or such a device; hasMergedCell() is then false for every row and
  // the column stays blank.
  if (studio) mergedInput = static_cast<PMergedMidiInput*>(studio->findDeviceByClass("PMergedMidiInput"));
}

UColumnList* PMidiPortMatrixDef::createColumns() {
  UColumnList* columns = PPortSetupDef::createColumns();
  // Added after the base columns, so its index equals kMerged, which drawCell() and clickCell()
  // compare against.
  columns->addColumn(50, port_setup::text(kMergedTitle), 30, 0);
  return columns;
}

bool PMidiPortMatrixDef::hasMergedCell(int32_t row) const {
  PPort* port = portAt(row);
  return mergedInput && port && port->isSystemInput();
}

bool PMidiPortMatrixDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  if (column != kMerged) return PPortSetupDef::drawCell(device, cell, column, row);
  if (!hasMergedCell(row)) return false;
  // The merged input keeps exclusions, so the tick is the reverse: a port that is not excluded is
  // drawn checked.
  if (UScheme* scheme = UScheme::getCurrent())
    scheme->drawCheckBox(device, cell, !mergedInput->isExcluded(portAt(row)), scheme->getColor(UScheme::kListFore), 11);
  return true;
}

bool PMidiPortMatrixDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  if (column != kMerged) return PPortSetupDef::clickCell(cell, column, row, byKeyboard);
  if (!hasMergedCell(row)) return false;
  PPort* port = portAt(row);
  mergedInput->setExcluded(port, !mergedInput->isExcluded(port));
  redrawRowOf(row);
  return true;
}

// --- MIDI Port Setup -------------------------------------------------------------------------

PMidiPortSetupDevice::PMidiPortSetupDevice() : PDevice(kName, port_setup::text(kTitle)) {}

CmObject* PMidiPortSetupDevice::getIcon() const {
  ISkinLookup* skin = ISkinLookup::get();
  return skin ? static_cast<CmObject*>(skin->findBitmap("bmMidiTrack")) : nullptr;
}

PPortFilter PMidiPortSetupDevice::portFilter() { return hardwareMidiPorts(); }

std::vector<PDevice*> PMidiPortSetupDevice::timestampOwners() {
  std::vector<PDevice*> owners;
  for (PPort* port : port_setup::registeredPorts(hardwareMidiPorts())) {
    CmObject* owner = port->getOwner();
    if (!owner || !owner->isKindOf("PDevice")) continue;
    auto* device = static_cast<PDevice*>(owner);
    // The linear search keeps the port order and lists a driver with several ports once; owners
    // that are not devices were passed over above.
    if (std::find(owners.begin(), owners.end(), device) != owners.end()) continue;
    if (device->findValue("useSystemTimestamp")) owners.push_back(device);
  }
  return owners;
}

UView* PMidiPortSetupDevice::createEditor(int32_t kind) {
  if (kind != kSetupView) return nullptr;
  const std::vector<PDevice*> owners = timestampOwners();
  const int32_t width = 640;
  const int32_t tableHeight = 260;
  // Each driver adds a row of 20 + 4. Two drivers give 8 + 260 + 48 + 8 = 324: the boxes span 272
  // to 292 and 296 to 316, which leaves the bottom margin of 8.
  const int32_t height = kSetupMargin + tableHeight + static_cast<int32_t>(owners.size()) * (kSetupRowHeight + 4) + kSetupMargin;
  auto* view = new UView(URectCoords{0, 0, width, height}, "MidiPortSetup");
  auto* table = new UMatrixView(URectCoords{kSetupMargin, kSetupMargin, width - kSetupMargin, kSetupMargin + tableHeight},
                                matrix_style::kRowSelection | matrix_style::kSingleSelection,
                                new PMidiPortMatrixDef(hardwareMidiPorts(), PStudio::instance()),
                                PMidiPortMatrixDef::createColumns());
  view->addSubview(table);
  int32_t top = kSetupMargin + tableHeight + 4;
  for (PDevice* owner : owners) {
    char label[256];
    // The text serves as the format, so it must hold exactly one %s for the device name; snprintf
    // cuts a label beyond 255 characters.
    std::snprintf(label, sizeof label, port_setup::text(kTimestampLabel), owner->getDeviceName());
    view->addSubview(new UCheckBox(URectCoords{kSetupMargin, top, width - kSetupMargin, top + kSetupRowHeight},
                                   owner->findValue("useSystemTimestamp"), label));
    top += kSetupRowHeight + 4;
  }
  return view;
}

bool PMidiPortSetupDevice::reset() {
  const int32_t answer = FAlertFromThread::show(FAlertFromThread::kQuestion, port_setup::text(kResetQuestion),
                                                port_setup::text("Reset"), port_setup::text("Cancel"), nullptr,
                                                nullptr);
  // Answer 1 is the first button; any other answer leaves the ports untouched and reports that
  // nothing was reset.
  if (answer != 1) return false;
  for (PPort* port : port_setup::registeredPorts(hardwareMidiPorts())) {
    port->setVisible(true);
    port->setUserName("");
  }
  return true;
}

// --- MIDI Device -----------------------------------------------------------------------------

PMidiDevice::PMidiDevice() : PMidiDevice(kDefaultName) {}

PMidiDevice::PMidiDevice(const char* name) : PDevice(name, nullptr) { createPorts(); }

// The copy creates its own pair of ports, because a port names its device as owner.
PMidiDevice::PMidiDevice(const PMidiDevice& other) : PDevice(other) { createPorts(); }

// Its own ports are proxies: the choices of hardware ports never offer them.
void PMidiDevice::createPorts() {
  addInputPort(new PMidiInput(this, "MIDI In", "proxy"), true);
  addOutputPort(new PMidiOutput(this, "MIDI Out", "proxy"), true);
}

// Both rely on createPorts() having put its ports at index 0, since the casts don't check the
// type.
PMidiInput* PMidiDevice::getSink() const { return static_cast<PMidiInput*>(getInputPort(0, nullptr)); }
PMidiOutput* PMidiDevice::getSource() const { return static_cast<PMidiOutput*>(getOutputPort(0, nullptr)); }

namespace {
void connectAlone(PPort* own, PPort* port) {
  if (!own) return;
  // Existing partners go first, so that port ends up as the only one; a null port just leaves own
  // unconnected.
  own->disconnectAll();
  if (port) own->connect(port);
}
}  // namespace

void PMidiDevice::connectSink(PPort* port) { connectAlone(getSink(), port); }
void PMidiDevice::connectSource(PPort* port) { connectAlone(getSource(), port); }

PPort* PMidiDevice::storedPort(bool input) const {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return nullptr;
  // The settings group is the device's name, so devices with different names keep separate choices
  // and a renamed device reads another group.
  const char* group = getName().text();
  const char* deviceName = pool->getString(group, input ? "InputDevice" : "OutputDevice");
  const char* portName = pool->getString(group, input ? "InputPort" : "OutputPort");
  CmStr id;
  // The sink is fed by a port that brings MIDI into the studio; the source feeds one that takes
  // it out.
  if (!PPort::buildPortID(id, input, deviceName, portName)) return nullptr;
  return PPortRegistry::instance()->findPortByID(id.text(), false);
}

bool PMidiDevice::start() {
  const bool started = PDevice::start();
  // A stored port that can't be found leaves the present connections alone, whereas
  // connectSink(nullptr) would cut them.
  if (PPort* port = storedPort(true)) connectSink(port);
  if (PPort* port = storedPort(false)) connectSource(port);
  return started;
}

bool PMidiDevice::stop() {
  const bool stopped = PDevice::stop();
  if (PPort* sink = getSink()) sink->disconnectAll();
  if (PPort* source = getSource()) source->disconnectAll();
  return stopped;
}

UView* PMidiDevice::createEditor(int32_t kind) { return kind == kSetupView ? new PMidiSetupView(this) : nullptr; }

// --- The MIDI device's setup view -------------------------------------------------------------

namespace {

PPortFilter choiceFilter() {
  PPortFilter filter(PPortFilter::kAnyDirection, "midi");
  filter.addExcludedSubtype("virtual");
  // Keeps the ports of every PMidiDevice and this view's placeholders, all of the proxy subtype,
  // out of the menus.
  filter.addExcludedSubtype("proxy");
  return filter;
}

// The placeholder starts beside the device port's partner, else beside the stored port.
void seat(PPort& fake, PPort* devicePort, PPort* stored) {
  PPort* partner = devicePort && devicePort->countConnections() > 0 ? devicePort->getConnection(0) : stored;
  if (partner) fake.connect(partner);
}

}  // namespace

PMidiSetupView::PMidiSetupView(PMidiDevice* midiDevice)
    : UView(URectCoords{0, 0, kWidth, kHeight}, "MidiSetupView"), device(midiDevice) {
  // Held until the destructor, so the device outlives the view that changes its connections.
  if (device) device->addRef();
  inputFake = new PMidiInput(nullptr, "Fake", "proxy");
  outputFake = new PMidiOutput(nullptr, "Fake", "proxy");
  if (device) {
    // Seated before the values report to this view, so the starting connection isn't handled as a
    // choice by the user.
    seat(*inputFake, device->getSink(), device->storedPort(true));
    seat(*outputFake, device->getSource(), device->storedPort(false));
  }
  inputValue = new PPortValue(inputFake, choiceFilter());
  outputValue = new PPortValue(outputFake, choiceFilter());
  inputValue->setObject(this, kInputTag, false);
  outputValue->setObject(this, kOutputTag, false);
  const UFont* font = nullptr;
  // A press opens the port list, which shows what each port is connected to already.
  constexpr int32_t style = UOptionMenu::kPopupSelect;
  addSubview(new UOptionMenu(URectCoords{kSetupMargin, kSetupMargin, kWidth - kSetupMargin, kSetupMargin + kSetupRowHeight}, style,
                             inputValue, port_setup::text("MIDI Input"), font));
  // The first menu spans 8 to 28; the second starts at 2 * 8 + 20 = 36 and ends at 56.
  addSubview(new UOptionMenu(URectCoords{kSetupMargin, 2 * kSetupMargin + kSetupRowHeight, kWidth - kSetupMargin, 2 * (kSetupMargin + kSetupRowHeight)},
                             style, outputValue, port_setup::text("MIDI Output"), font));
}

PMidiSetupView::~PMidiSetupView() {
  // Detached first, so that cutting the placeholders' connections can't call update() on a view
  // being destroyed.
  inputValue->setObject(nullptr, 0, false);
  outputValue->setObject(nullptr, 0, false);
  // The placeholders leave their partners before their release, so no hardware port stays
  // connected to a port that is gone.
  inputFake->disconnectAll();
  outputFake->disconnectAll();
  cmRelease(inputValue);
  cmRelease(outputValue);
  cmRelease(inputFake);
  cmRelease(outputFake);
  cmRelease(device);
}

void PMidiSetupView::update(CmObject* changedObject, int32_t code) {
  const bool input = changedObject == inputValue;
  if (!input && changedObject != outputValue) return UView::update(changedObject, code);
  PPortValue* value = input ? inputValue : outputValue;
  PPort* fake = input ? static_cast<PPort*>(inputFake) : outputFake;
  // Value 0 stands for no port. That, or a lookup that yields null, leaves both the placeholder
  // and the device's own port disconnected.
  PPort* chosen = value->getValue() != 0 ? PPortRegistry::instance()->findPortByNumber(value->getValue()) : nullptr;
  fake->disconnectAll();
  if (chosen) fake->connect(chosen);
  // Carried over to the device's own port at once.
  if (device) input ? device->connectSink(chosen) : device->connectSource(chosen);
  invalidateAll();
  changed(1);
}
