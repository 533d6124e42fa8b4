/*
 * Merges the MIDI inputs listed by the port registry into one output port. start() reloads the
 * excluded port IDs from the default pool, connects the matching ports to the private sink and
 * subscribes to the registry, whose later notices run the matching again. Events reaching
 * receiveMidiEvent leave through merged. Exclusion goes by port ID, and setExcluded changes both
 * the live connection and the stored list.
 */
#include "host/PMergedMidiInput.h"

#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"

CM_DEFINE_CLASS(PMergedMidiInput, PDevice)

PMergedMidiInput::PMergedMidiInput() : PDevice(kName, ITranslator::get().translate(kName)) {
  excluded.setOwnership(1);
  inputFilter.addSubtype("system");
  merged = new (std::nothrow) PMidiOutput(this, kName, "merged");
  sink = new (std::nothrow) PMidiInput(this, kName, "merged", this, 0);
  if (merged) addOutputPort(merged, true);
  if (sink) addInputPort(sink, false);
}

// A copy takes nothing from the other device: it builds its own two ports and begins with an empty
// exclusion list.
PMergedMidiInput::PMergedMidiInput(const PMergedMidiInput& other) : PMergedMidiInput() { (void)other; }

PMergedMidiInput::~PMergedMidiInput() {
  // The registry keeps this object as a dependent while following is set, so it has to be
  // unsubscribed before it is gone.
  if (following) stop();
}

bool PMergedMidiInput::idOf(const PPort* port, CmStr& out) const { return port && port->getPortID(out); }

// Compares ID text, not pointers, so a new port object with a listed ID is excluded too. A port
// without an ID counts as not excluded.
bool PMergedMidiInput::isExcluded(const PPort* port) const {
  CmStr id;
  if (!idOf(port, id)) return false;
  for (int32_t i = 0; i < excluded.count(); ++i) {
    if (id.compare(static_cast<CmString*>(excluded.at(i))->text()) == 0) return true;
  }
  return false;
}

void PMergedMidiInput::restoreExcluded() {
  excluded.removeAll();
  FDefaultPool* pool = FDefaultPool::instance();
  CmObject* stored = pool ? pool->getObject(getName().text(), "Excluded", "FAttributes", 0) : nullptr;
  if (!stored) return;
  auto* attributes = static_cast<FAttributes*>(stored);
  attributes->resetList("PortIDs");
  CmStr id;
  while (attributes->nextStringFromList("PortIDs", id)) {
    if (auto* text = new (std::nothrow) CmString(id)) excluded.append(text);
  }
}

void PMergedMidiInput::saveSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  auto* attributes = new (std::nothrow) FAttributes;
  if (!attributes) return;
  for (int32_t i = 0; i < excluded.count(); ++i)
    attributes->appendStringToList("PortIDs", static_cast<CmString*>(excluded.at(i))->text());
  pool->setObject(getName().text(), "Excluded", attributes, 0);
}

void PMergedMidiInput::connectMatching() {
  if (!sink) return;
  CmArray listed(0, 10);
  PPortRegistry::instance()->collectPorts(inputFilter, listed);
  // Drop what left the registry's answer, then join what is new and not excluded.
  for (int32_t i = sink->countConnections() - 1; i >= 0; --i) {
    // Counting down keeps the indexes still to visit valid when a disconnect shortens the list.
    PPort* current = sink->getConnection(i);
    if (current && listed.indexOfEqual(current) < 0) sink->disconnect(current);
  }
  for (int32_t i = 0; i < listed.count(); ++i) {
    auto* port = static_cast<PPort*>(listed.at(i));
    // merged is itself a registered port, so it is skipped to keep the device from feeding itself.
    if (port != merged && !sink->isConnectedTo(port) && !isExcluded(port)) port->connect(sink);
  }
}

bool PMergedMidiInput::start() {
  restoreExcluded();
  connectMatching();
  // A repeated start() must not subscribe a second time.
  if (!following) PPortRegistry::instance()->addDependent(this);
  following = true;
  return true;
}

bool PMergedMidiInput::stop() {
  if (sink) sink->disconnectAll();
  if (following) PPortRegistry::instance()->removeDependent(this);
  following = false;
  return true;
}

bool PMergedMidiInput::reset() {
  // Saving comes first because start() rebuilds the list from the pool.
  saveSettings();
  stop();
  return start();
}

void PMergedMidiInput::update(CmObject* sender, int32_t code) {
  if (following && sender == PPortRegistry::instance()) {
    connectMatching();
    return;
  }
  PDevice::update(sender, code);
}

void PMergedMidiInput::receiveMidiEvent(uint32_t cookie, PEvent* event) {
  (void)cookie;
  if (merged) merged->forwardEvent(event);
}

void PMergedMidiInput::setExcluded(PPort* port, bool exclude) {
  // Leaving when the state already matches also keeps an ID from being listed twice.
  if (!port || isExcluded(port) == exclude) return;
  CmStr id;
  if (!idOf(port, id)) return;
  if (exclude) {
    if (auto* text = new (std::nothrow) CmString(id)) excluded.append(text);
    if (sink) sink->disconnect(port);
  } else {
    for (int32_t i = 0; i < excluded.count(); ++i) {
      if (id.compare(static_cast<CmString*>(excluded.at(i))->text()) == 0) {
        excluded.removeAt(i);
        break;
      }
    }
    if (sink && inputFilter.passes(*port) && port->isRegistered()) port->connect(sink);
  }
  saveSettings();
}
