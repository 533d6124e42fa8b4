/*
 * Connects device ports to each other and passes events, messages and resets along the
 * connections. A link is held as an entry in each end's list, so connect and disconnect edit one
 * port's list and then its peer's, each under that port's own connectionLock. Forwarding works
 * from a copy of the list with no lock held, and a reset travels on through the peer's device to
 * its opposite ports until a per-thread record stops it. The rest builds and splits port ids,
 * stores names and visibility, compares ports for sorting, and defines an alias port that takes
 * its identity from a stored descriptor.
 */
#include "host/PPort.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "host/FNode.h"
#include "host/PDevice.h"
#include "host/PPortRegistry.h"

CM_DEFINE_CLASS(PPort, CmObject)
CM_DEFINE_CLASS(PInput, PPort)
CM_DEFINE_CLASS(POutput, PPort)
CM_DEFINE_CLASS(PMultiInput, PInput)
CM_DEFINE_CLASS(PMultiOutput, POutput)

namespace {
std::atomic<int32_t> portCounter{0};

// One reset pass on this thread: the ports whose reset ran and those that forwarded already, so
// a cycle of devices ends.
struct ResetPass {
  // Keeps a port that is reached over two paths from being reset twice in one pass.
  std::unordered_set<const PPort*> reset;
  // Entered before a port's connections are walked, so a loop that leads back to the port finds it
  // here and stops.
  std::unordered_set<const PPort*> forwarded;
};
// Points at a ResetPass on the stack of the outermost forwardReset, and is null between passes.
thread_local ResetPass* currentResetPass = nullptr;

// The index is the rank, and the lower one sorts first: "merged" is 0, "system" is 3.
constexpr const char* kSubtypePriority[] = {"merged", "virtual", "proxy", "system", "extern", "side"};

int32_t priorityOf(const char* subtype) {
  if (subtype == nullptr) return -1;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kSubtypePriority)); ++i) {
    if (std::strcmp(kSubtypePriority[i], subtype) == 0) return i;
  }
  return -1;
}

// Null counts as an empty string, and strcmp's result is narrowed to -1, 0 or 1.
int32_t compareBytes(const char* a, const char* b) {
  const int32_t result = std::strcmp(a ? a : "", b ? b : "");
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Null equals nothing, not even another null; compareType and compareSubtype then reach 0 for two
// nulls through compareBytes.
bool equalIgnoringCase(const char* a, const char* b) {
  return a && b && CmStr(a).compare(b, kCmCaseInsensitive) == 0;
}

PDevice* deviceOf(const PPort& port) {
  CmObject* owner = port.getOwner();
  return owner && owner->isKindOf("PDevice") ? static_cast<PDevice*>(owner) : nullptr;
}
}  // namespace

PPort::PPort(CmObject* ownerObject, const char* name) : owner(ownerObject), systemName(name) {}

PPort::PPort(const PPort& other)
    : CmObject(other), owner(other.owner), connections(other.connections), flags(other.flags),
      systemName(other.systemName), userName(other.userName), portNumber(other.portNumber) {}

HRESULT PPort::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  // The face is a member of the port, so the reference is counted on the port itself.
  if (isEqualGUID(iid, IID_IPort)) {
    addRef();
    *object = static_cast<IPort*>(&face);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

void PPort::assignPortNumber() {
  // -1 means not numbered yet. fetch_add answers the old value, so the first port gets 1; a port
  // with a number keeps it.
  if (portNumber == -1) portNumber = portCounter.fetch_add(1) + 1;
}

// --- Names and IDs -----------------------------------------------------------------------------

bool PPort::getDeviceName(CmStr& out) const {
  // On this path out stays as the caller passed it, which is why callers here hand in a fresh
  // string.
  if (owner == nullptr || !owner->isKindOf("FNode")) return false;
  out.assign(static_cast<FNode*>(owner)->getName().text());
  return !out.isEmpty();
}

bool PPort::getPortID(CmStr& out) const {
  CmStr device;
  // The result can be ignored: a missing device name leaves the string empty, and buildPortID
  // refuses that.
  getDeviceName(device);
  return buildPortID(out, isSystemInput(), device.text(), getSystemName().text());
}

void PPort::setUserName(const char* text) {
  // An unchanged name returns before the registry is notified; a change of case alone counts as a
  // change.
  if (userName.compare(text, kCmCaseSensitive) == 0) return;
  userName.assign(text);
  PPortRegistry::instance()->notify(this, PPortRegistry::kUserNameChanged);
}

void PPort::getDisplayName(CmStr& out) const { out = userName.isEmpty() ? getShownSystemName() : userName; }

void PPort::setVisible(bool visible) {
  if (visible == isVisible()) return;
  setFlag(kHidden, !visible);
  PPortRegistry::instance()->notify(this, PPortRegistry::kVisibilityChanged);
}

bool PPort::hasType(const char* type) const { return equalIgnoringCase(type, getPortType()); }
bool PPort::hasSubtype(const char* subtype) const { return equalIgnoringCase(subtype, getPortSubtype()); }

bool PPort::buildPortID(CmStr& out, bool systemInput, const char* deviceName, const char* portName) {
  // Cleared first, so a refused id leaves out empty. A system input "Keys" on device "ALSA MIDI"
  // becomes "I|ALSA MIDI|Keys".
  out.assign("");
  if (deviceName == nullptr || deviceName[0] == '\0' || portName == nullptr || portName[0] == '\0') return false;
  out.printf("%c|%s|%s", systemInput ? 'I' : 'O', deviceName, portName);
  return true;
}

// Looks at the first two characters only; "I|" passes, though the two part getters below fail on
// it.
bool PPort::isValidPortID(const char* id) { return id && (id[0] == 'I' || id[0] == 'O') && id[1] == '|'; }

bool PPort::getDevicePart(const char* id, CmStr& out) {
  const CmStr text(id);
  const int32_t first = text.findChar('|');
  const int32_t last = text.findLastChar('|');
  // The device is everything between the first and the last bar, so it may hold bars itself:
  // "I|A|B|Keys" has them at 1 and 5 and gives "A|B". An id with a single bar fails.
  if (first < 0 || first >= last) return false;
  out = text.mid(first + 1, last - first - 1);
  return true;
}

bool PPort::getPortPart(const char* id, CmStr& out) {
  const CmStr text(id);
  const int32_t first = text.findChar('|');
  const int32_t last = text.findLastChar('|');
  // Unlike the device part, the port part may not be empty: "I|Dev|" fails here.
  if (first < 0 || first >= last || last + 1 >= text.length()) return false;
  out = text.mid(last + 1);
  return true;
}

// --- Connections -------------------------------------------------------------------------------

template <class Visit>
void PPort::forEachConnection(Visit&& visit) {
  // Visits run on this copy after the lock is released, so a visitor may connect or disconnect
  // ports, or come back to this one, without blocking on connectionLock. A port disconnected
  // meanwhile is still visited.
  std::vector<PPort*> copy;
  {
    FScopedLock hold(connectionLock);
    copy.reserve(static_cast<size_t>(connections.count()));
    CmAutoDelete<CmIterator> walk(connections.newIterator());
    while (walk && !walk->done()) {
      auto* port = static_cast<PPort*>(walk->next());
      if (port == nullptr) continue;
      port->addRef();  // keeps the receiver alive while it runs without the lock
      copy.push_back(port);
    }
  }
  for (PPort* port : copy) {
    visit(port);
    port->release();
  }
}

int32_t PPort::countConnections() const {
  FScopedLock hold(connectionLock);
  return connections.count();
}

PPort* PPort::getConnection(int32_t index) const {
  FScopedLock hold(connectionLock);
  // An index out of range answers null, which is what ends the loop in disconnectAll.
  return index >= 0 && index < connections.count() ? static_cast<PPort*>(connections.at(index)) : nullptr;
}

bool PPort::isConnectedTo(const PPort* other) const {
  FScopedLock hold(connectionLock);
  return other && connections.contains(other);
}

bool PPort::addConnection(PPort* other) {
  // Tested before disconnectAll, so adding the present peer again leaves the link of a
  // single-connection port in place.
  if (other == nullptr || isConnectedTo(other)) return false;
  if (!isMulti()) disconnectAll();
  {
    FScopedLock hold(connectionLock);
    if (!connections.append(other)) return false;
  }
  // Called once the lock's block has ended, as in removeConnection.
  deferChanged(1);
  return true;
}

bool PPort::removeConnection(PPort* other) {
  bool removed = false;
  {
    FScopedLock hold(connectionLock);
    removed = other && connections.remove(other);
  }
  if (removed) deferChanged(1);
  return removed;
}

bool PPort::connect(PPort* other) {
  if (other == nullptr || !addConnection(other)) return false;
  if (other->addConnection(this)) return true;
  // The peer refused, so this side's entry is taken back and no one-sided link remains.
  removeConnection(other);
  return false;
}

bool PPort::disconnect(PPort* other) {
  if (other == nullptr || !removeConnection(other)) return false;
  other->removeConnection(this);
  return true;
}

bool PPort::disconnectAll() {
  for (;;) {
    // Takes the first entry afresh each round, because the list shrinks with each removal and the
    // lock isn't held between rounds.
    PPort* port = getConnection(0);
    if (port == nullptr) break;
    removeConnection(port);
    port->removeConnection(this);
  }
  return true;
}

void PPort::setActive(bool active) {
  setFlag(kInactive, !active);
  // Peers are told on each call, even when the flag already had this value.
  forEachConnection([this](PPort* port) { port->connectionActiveChanged(this); });
}

// --- Passing along -----------------------------------------------------------------------------

void PPort::forwardReset(CmObject* source) {
  ResetPass own;
  // Only the outermost call sets up the pass; the calls nested under it through reset find the
  // pointer set and share its record.
  const bool outermost = currentResetPass == nullptr;
  if (outermost) currentResetPass = &own;
  ResetPass& pass = *currentResetPass;
  if (pass.forwarded.insert(this).second) {
    forEachConnection([&](PPort* port) {
      if (pass.reset.insert(port).second) port->reset(source);
    });
  }
  // Must be cleared before own goes out of scope, or the next reset on this thread would use a
  // dead object.
  if (outermost) currentResetPass = nullptr;
}

void PPort::reset(CmObject* source) {
  PDevice* device = deviceOf(*this);
  if (device == nullptr) return;
  // A reset crosses the device: one arriving at an input leaves through the outputs, and the other
  // way round. A port without a PDevice owner ends the chain.
  if (isInput()) {
    for (int32_t i = 0; i < device->countOutputPorts(nullptr); ++i) {
      if (PPort* port = device->getOutputPort(i, nullptr)) port->forwardReset(source);
    }
  } else {
    for (int32_t i = 0; i < device->countInputPorts(nullptr); ++i) {
      if (PPort* port = device->getInputPort(i, nullptr)) port->forwardReset(source);
    }
  }
}

void PPort::forwardMessage(FMessage* message) {
  if (message == nullptr) return;
  forEachConnection([message](PPort* port) { port->handleMessage(*message); });
}

void PPort::forwardEvent(PEvent* event) {
  // The receivers get the same event object one after another, not copies.
  forEachConnection([event](PPort* port) { port->receiveEvent(event); });
}

// --- Settings and archive ----------------------------------------------------------------------

bool PPort::storeSettings(FAttributes& attributes) const {
  // A user name equal to the system name isn't stored; restoreSettings then leaves userName empty
  // and getDisplayName falls back to the system name.
  if (!userName.isEmpty() && userName.compareString(systemName, kCmCaseSensitive) != 0)
    attributes.setCmString("UserName", userName);
  if (!isVisible()) attributes.setInt64("Hidden", 1);
  return true;
}

bool PPort::restoreSettings(FAttributes& attributes) {
  CmStr stored;
  // A missing attribute resets the value, giving no user name and a visible port. The fields are
  // set directly, so the registry isn't notified.
  userName = attributes.queryString("UserName", stored) ? stored : CmStr();
  int64_t hidden = 0;
  attributes.queryInt64("Hidden", hidden);
  setFlag(kHidden, hidden > 0);
  return true;
}

bool PPort::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  // Read once, so the stored count matches the pairs written below even if connections change
  // meanwhile.
  const int32_t count = countConnections();
  CmCharString(systemName).writeTo(*stream);
  stream->writeInt32(0);
  stream->writeInt32(count);
  const CmCharString empty;
  // Two empty strings stand for each connection, which keeps the layout that loadFromArchive
  // reads; the peers themselves aren't stored.
  for (int32_t i = 0; i < count; ++i) {
    empty.writeTo(*stream);
    empty.writeTo(*stream);
  }
  return archive.getError() == 0;
}

bool PPort::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  CmCharString name;
  int32_t unused = 0;
  int32_t count = 0;
  if (!name.readFrom(*stream) || !stream->readInt32(unused) || !stream->readInt32(count)) return false;
  systemName = name;
  // The count comes from the stream, so it is checked before it drives the loop. systemName has
  // already been replaced when this fails.
  if (count < 0 || !archive.canHold(count, 8)) return false;
  CmCharString dropped;
  // Reads past two strings per connection, so 3 connections take 6 reads. No connection is
  // restored from them.
  for (int32_t i = 0; i < 2 * count; ++i) {
    if (!dropped.readFrom(*stream)) return false;
  }
  return archive.getError() == 0;
}

// --- Orderings ---------------------------------------------------------------------------------

int32_t PPort::compareDirection(const PPort& a, const PPort& b) {
  if (a.isSystemInput() == b.isSystemInput()) return 0;
  return a.isSystemInput() ? -1 : 1;
}

int32_t PPort::compareType(const PPort& a, const PPort& b) {
  // Types that differ only in case tie here instead of being ordered by their bytes.
  if (a.hasType(b.getPortType())) return 0;
  return compareBytes(a.getPortType(), b.getPortType());
}

int32_t PPort::compareSubtype(const PPort& a, const PPort& b) {
  if (a.hasSubtype(b.getPortSubtype())) return 0;
  const int32_t first = priorityOf(a.getPortSubtype());
  const int32_t second = priorityOf(b.getPortSubtype());
  // Ranks decide only when both subtypes are listed: "virtual" (1) precedes "extern" (4) despite
  // the alphabet. Equal ranks can't get here, as hasSubtype has already matched them.
  if (first >= 0 && second >= 0) return first <= second ? -1 : 1;
  return compareBytes(a.getPortSubtype(), b.getPortSubtype());
}

int32_t PPort::compareDeviceName(const PPort& a, const PPort& b) {
  CmStr first;
  CmStr second;
  a.getDeviceName(first);
  b.getDeviceName(second);
  return first.compareString(second);
}

int32_t PPort::comparePosition(const PPort& a, const PPort& b) {
  PDevice* device = deviceOf(a);
  // Positions mean something only within one device, so ports of different devices, or of none,
  // tie.
  if (device == nullptr || device != deviceOf(b)) return 0;
  const int32_t first = device->indexOfPort(&a);
  const int32_t second = device->indexOfPort(&b);
  return first < second ? -1 : first > second ? 1 : 0;
}

// --- The port face -----------------------------------------------------------------------------

bool PPort::PortFace::getPortID(ITextReceiver* receiver) {
  CmStr id;
  if (receiver == nullptr || !owner.getPortID(id)) return false;
  // id is local, so the text is valid only during this call.
  receiver->setText(id.text());
  return true;
}

const char* PPort::PortFace::getDeviceNameText() {
  if (owner.owner == nullptr || !owner.owner->isKindOf("FNode")) return nullptr;
  return static_cast<FNode*>(owner.owner)->getName().text();
}

const char* PPort::PortFace::getDisplayNameText() {
  // Kept in a member so that the returned pointer outlives the call; the next call overwrites it.
  owner.getDisplayName(displayText);
  return displayText.text();
}

// --- PAliasPort --------------------------------------------------------------------------------

PAliasPort::PAliasPort(PPortDescriptor* portDescriptor) : descriptor(portDescriptor) {
  if (descriptor) {
    descriptor->addRef();
    getPortPart(descriptor->id.text(), systemName);
    userName = descriptor->userName;
  }
  const bool systemInput = descriptor && descriptor->id.text()[0] == 'I';
  // The id's letter sets the direction: 'I' leaves kInput off, while any other letter, or no
  // descriptor, turns it on.
  flags = systemInput ? kMulti : (kInput | kMulti);
}

PAliasPort::PAliasPort(const PAliasPort& other) : PPort(other), descriptor(other.descriptor) {
  // Each copy holds its own reference, which the destructor gives back.
  if (descriptor) descriptor->addRef();
}

PAliasPort::~PAliasPort() {
  if (descriptor) descriptor->release();
}

const char* PAliasPort::getPortType() const { return descriptor ? descriptor->type.text() : ""; }

bool PAliasPort::getPortID(CmStr& out) const {
  // A valid stored id is answered as it is, so the alias needs no owner to name its device.
  if (descriptor && isValidPortID(descriptor->id.text())) {
    out = descriptor->id;
    return true;
  }
  return PPort::getPortID(out);
}

const CmStr& PAliasPort::getShownSystemName() const {
  return descriptor && !descriptor->sysName.isEmpty() ? descriptor->sysName : systemName;
}

void PAliasPort::getDisplayName(CmStr& out) const {
  CmStr plain;
  PPort::getDisplayName(plain);
  // A port shown as "Keys" reads "Missing: Keys".
  out = CmStr("Missing: ") + plain;
}

bool PAliasPort::removeConnection(PPort* other) {
  const bool removed = PPort::removeConnection(other);
  // Goes by the connections left, not by removed, so a call that finds the list already empty
  // posts too. While disconnectAll runs, only the last removal posts.
  if (countConnections() == 0 && FMessenger::instance) {
    auto* message = new (std::nothrow) FMessage("CheckAliasPort");
    if (message) {
      // Taken for the message, so the port still exists when the registry handles it, even if the
      // last peer held the only other reference.
      addRef();
      message->setObject("Port", this, true);
      FMessenger::instance->post(PPortRegistry::instance(), message, false);
    }
  }
  return removed;
}
