/*
 * Keeps the process's list of ports and tells menus, deferred observers and listeners when it
 * changes. A port enters through registerPort, which hands it the connections a placeholder kept
 * for its ID and its stored settings before it is listed, so the setup must be loaded before ports
 * register. Lookup by ID scans the listed ports first and, if asked to resolve, goes on to
 * mappings, descriptors and at last a new placeholder. Settings are attribute sets keyed by port
 * ID, refreshed when a system port leaves and again on saving. A placeholder sits in the port list
 * and in the alias list that owns it, and has to leave them in that order.
 */
#include "host/PPortRegistry.h"

#include <algorithm>
#include <utility>

#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/FObjectBehind.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FDefaultPool.h"

CM_DEFINE_CLASS(PPortDescriptor, CmObject)

namespace {
constexpr const char* kSettingsList = "Settings";
constexpr const char* kMappingsList = "Mappings";
constexpr const char* kDescriptorsList = "Descriptors";

// Decides whose settings are kept: other ports are registered and listed alike, but nothing of
// theirs is restored or refreshed.
bool isSystemPort(const PPort& port) { return port.hasSubtype("system"); }

// Each piece between bars, tested on its own.
template <class Test>
bool anyPiece(const CmStr& list, Test&& test) {
  int32_t start = 0;
  const int32_t length = list.length();
  // Traced for "a||b", length 4: the pieces are "a" at 0, an empty one at 2 that is skipped, and
  // "b" at 3; start then becomes 5 and the loop ends. An empty list takes one round and yields
  // false.
  while (start <= length) {
    int32_t end = start;
    while (end < length && list.text()[end] != '|') ++end;
    // The piece is a temporary string that lives until the test returns, so the test must not keep
    // the pointer.
    if (end > start && test(list.mid(start, end - start).text())) return true;
    start = end + 1;
  }
  return false;
}

IUnknown* registryFace() { return PPortRegistry::instance()->getRegistryInterface(); }
void registerRegistryFace() { registerUidCreator(IID_IPortRegistry, &registryFace); }
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerRegistryFace);

// Drops the result of loadSetup, so a settings document that cannot be read still reports success
// to the initializer.
bool loadPortSetup() {
  PPortRegistry::instance()->loadSetup();
  return true;
}
void savePortSetup() { PPortRegistry::instance()->saveSetup(); }

[[maybe_unused]] FPreInitializer setupLoader(&loadPortSetup, "PPortRegistry", 0);
// The comma expression runs addSaveHook for its effect during static initialization and gives the
// constant a value.
[[maybe_unused]] const bool saverAdded = (FDefaultPool::addSaveHook(&savePortSetup), true);
}  // namespace

// --- Records -----------------------------------------------------------------------------------

// The descriptor's texts after its ID, each stored only when set.
constexpr std::pair<const char*, CmCharString PPortDescriptor::*> kOptionalDescriptorFields[] = {
    {"Type", &PPortDescriptor::type},
    {"Subtype", &PPortDescriptor::subtype},
    {"SysName", &PPortDescriptor::sysName},
    {"UserName", &PPortDescriptor::userName},
    {"Role", &PPortDescriptor::role}};

bool PPortIDMapping::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("SourceID", sourceID);
  attributes.setCmString("DestID", destID);
  return true;
}

bool PPortIDMapping::loadAttributes(FAttributes& attributes) {
  CmStr source;
  CmStr destination;
  // Both IDs are read into locals first, so a mapping with one of them missing fails without
  // changing the object.
  if (!attributes.queryString("SourceID", source) || !attributes.queryString("DestID", destination)) return false;
  sourceID = source;
  destID = destination;
  return true;
}

bool PPortDescriptor::storeAttributes(FAttributes& attributes) const {
  // A descriptor whose ID is not valid is stored without it, and loadAttributes then refuses the
  // record.
  if (PPort::isValidPortID(id.text())) attributes.setCmString("ID", id);
  for (const auto& [key, field] : kOptionalDescriptorFields) {
    if (!(this->*field).isEmpty()) attributes.setCmString(key, this->*field);
  }
  return true;
}

bool PPortDescriptor::loadAttributes(FAttributes& attributes) {
  CmStr text;
  if (!attributes.queryString("ID", text)) return false;
  id = text;
  for (const auto& [key, field] : kOptionalDescriptorFields) {
    // A key that is absent leaves its field as it was, so loading into a used descriptor keeps old
    // optional texts.
    if (attributes.queryString(key, text)) this->*field = text;
  }
  return true;
}

// Direction, type and, if given, subtype must all agree; after that a single agreeing name is
// enough, tried as port part of the ID, user name and system name.
bool PPortDescriptor::matches(const PPort& port) const {
  if (!PPort::isValidPortID(id.text())) return false;
  // An ID that begins with 'I' asks for a system input, that is a port without kInput; any other
  // letter asks for the opposite.
  if ((id.text()[0] == 'I') != port.isSystemInput()) return false;
  if (!port.hasType(type.text())) return false;
  if (!subtype.isEmpty() && !port.hasSubtype(subtype.text())) return false;
  CmStr portPart;
  // The device part of the ID is not compared, so a port of the same name on another device can
  // stand in.
  if (PPort::getPortPart(id.text(), portPart) && portPart.compareString(port.getSystemName()) == 0) return true;
  // Without the check for empty, a descriptor with no user name would match any port that has none
  // either.
  if (!userName.isEmpty() && userName.compareString(port.getUserName()) == 0) return true;
  if (!sysName.isEmpty() && sysName.compareString(port.getShownSystemName()) == 0) return true;
  // Audio ports would be matched by their role; no audio port reports one yet.
  return false;
}

// --- Filter ------------------------------------------------------------------------------------

PPortFilter::PPortFilter(int16_t portDirection, const char* portType) : direction(portDirection), type(portType) {}

PPortFilter::PPortFilter(const PPortFilter& other)
    : direction(other.direction), visibility(other.visibility), connection(other.connection), type(other.type),
      subtypes(other.subtypes), excludedSubtypes(other.excludedSubtypes), owner(other.owner) {
  // The list of excluded ports is filled entry by entry; the entries are pointers, so both filters
  // exclude the same port objects.
  for (int32_t i = 0; i < other.excludedPorts.count(); ++i) excludedPorts.append(other.excludedPorts.at(i));
}

PPortFilter& PPortFilter::operator=(const PPortFilter& other) {
  // Needed because removeAll below would otherwise empty the very list that is then copied from.
  if (this == &other) return *this;
  direction = other.direction;
  visibility = other.visibility;
  connection = other.connection;
  type = other.type;
  subtypes = other.subtypes;
  excludedSubtypes = other.excludedSubtypes;
  owner = other.owner;
  excludedPorts.removeAll();
  for (int32_t i = 0; i < other.excludedPorts.count(); ++i) excludedPorts.append(other.excludedPorts.at(i));
  return *this;
}

void PPortFilter::appendTo(CmStr& list, const char* text) {
  // The bar goes between entries only: adding "system" and then "alias" gives "system|alias", the
  // form anyPiece takes apart.
  if (!list.isEmpty()) list.append("|");
  list.append(text);
}

// Each condition can only refuse, so a port passes when none does. A setting outside the two
// tested values, such as kAnyConnection, refuses nothing.
bool PPortFilter::passes(const PPort& port) const {
  if (visibility == kVisibleOnly && !port.isVisible()) return false;
  if (visibility == kHiddenOnly && port.isVisible()) return false;
  const bool connected = port.countConnections() > 0;
  if (connection == kConnectedOnly && !connected) return false;
  if (connection == kUnconnectedOnly && connected) return false;
  if (direction == kSystemInputs && !port.isSystemInput()) return false;
  if (direction == kOthers && port.isSystemInput()) return false;
  if (!type.isEmpty() && !port.hasType(type.text())) return false;
  // Exclusion comes first and wins: a port that has both an excluded and a wanted subtype is
  // refused.
  if (anyPiece(excludedSubtypes, [&](const char* piece) { return port.hasSubtype(piece); })) return false;
  // An empty list means that any subtype will do. It needs its own check, because anyPiece finds
  // nothing in an empty list.
  if (!subtypes.isEmpty() && !anyPiece(subtypes, [&](const char* piece) { return port.hasSubtype(piece); }))
    return false;
  if (owner != nullptr && port.getOwner() != owner) return false;
  return !excludedPorts.contains(&port);
}

// --- Registry ----------------------------------------------------------------------------------

PPortRegistry* PPortRegistry::instance() {
  // Built on the first call, so code that runs during static initialization can already ask for
  // it.
  static PPortRegistry registry;
  return &registry;
}

PPortRegistry::PPortRegistry() {
  // These three arrays release what is removed from them, which dropAlias and the removeAll calls
  // count on. The port list is not switched to that here.
  aliases.setOwnership(kCmOwned);
  mappings.setOwnership(kCmOwned);
  settings.setOwnership(kCmOwned);
}

PPortRegistry::~PPortRegistry() {
  // Takes back messages still waiting for this object, which would otherwise reach it after its
  // end. At program exit the messenger may be gone first, hence the check.
  if (FMessenger::instance) FMessenger::instance->cancel(this, static_cast<FMessage*>(nullptr));
  ports.removeAll();
}

HRESULT PPortRegistry::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  // The interface is answered with the member face, not with this object. No reference is added:
  // the registry is a static object and the face does not count.
  if (isEqualGUID(iid, IID_IPortRegistry)) {
    *object = static_cast<IPortRegistry*>(&face);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool PPortRegistry::registerPort(PPort* port) {
  if (port == nullptr) return false;
  port->setRegistered(true);
  port->assignPortNumber();
  CmStr id;
  // A port that cannot give an ID is still numbered, listed and announced; it just gets no
  // connections from a placeholder and no stored settings.
  if (port->getPortID(id)) {
    takeAliasConnections(*port, id);
    if (isSystemPort(*port)) {
      if (FAttributes* stored = findSettings(id.text())) port->restoreSettings(*stored);
    }
  }
  // Listing and announcing come last, so whoever is told finds the port with its number,
  // connections and settings in place.
  ports.append(port);
  notify(port, kPortsChanged);
  return true;
}

bool PPortRegistry::unregisterPort(PPort* port) {
  // The registered bit makes a second call harmless: it returns false and announces nothing.
  if (port == nullptr || !port->isRegistered()) return false;
  port->setRegistered(false);
  ports.remove(port);
  // Has to happen as the port leaves, because saveSetup refreshes just the ports still in the
  // list.
  if (isSystemPort(*port)) refreshSettings(*port);
  notify(port, kPortsChanged);
  return true;
}

PPort* PPortRegistry::findPortByNumber(int32_t number) const {
  for (int32_t i = 0; i < ports.count(); ++i) {
    if (getPort(i)->getPortNumber() == number) return getPort(i);
  }
  return nullptr;
}

PPort* PPortRegistry::findPortByID(const char* id, bool resolve) {
  CmStr own;
  for (int32_t i = 0; i < ports.count(); ++i) {
    if (getPort(i)->getPortID(own) && own.compare(id) == 0) return getPort(i);
  }
  // With resolve false the lookup has no side effects; with true it may create, list and announce
  // a placeholder.
  return resolve ? resolveMissing(id) : nullptr;
}

bool PPortRegistry::collectPorts(const PPortFilter& filter, CmContainer& out) const {
  for (int32_t i = 0; i < ports.count(); ++i) {
    if (filter.passes(*getPort(i))) out.add(getPort(i));
  }
  // Tells whether the container holds anything at all, including what was in it before the call.
  return out.count() > 0;
}

void PPortRegistry::notify(PPort* port, int32_t code) {
  // Works on a copy, so a menu may join or leave while it is being told. One that leaves during
  // the round can still be called and must live until the round ends.
  const std::vector<IPortMenuValue*> menus(menuValues);
  for (IPortMenuValue* menu : menus) menu->registryChanged(port, code);
  deferChanged(code);
  // Copied only now, so a listener added by one of the menus above is told of this change as well.
  const std::vector<IPortRegistryListener*> called(listeners);
  for (IPortRegistryListener* listener : called) listener->portChanged(port, code);
}

void PPortRegistry::addListener(IPortRegistryListener* listener) {
  // Null and repeated entries are ignored, so one removal is enough however often a listener was
  // added.
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void PPortRegistry::removeListener(IPortRegistryListener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void PPortRegistry::addPortMenuValue(IPortMenuValue* value) {
  if (value && std::find(menuValues.begin(), menuValues.end(), value) == menuValues.end())
    menuValues.push_back(value);
}

void PPortRegistry::removePortMenuValue(IPortMenuValue* value) {
  menuValues.erase(std::remove(menuValues.begin(), menuValues.end(), value), menuValues.end());
}

int32_t PPortRegistry::handleMessage(FMessage& message) {
  if (!message.isMessage("CheckAliasPort")) return 0;
  CmObject* object = message.getObject("Port");
  // Membership in the alias list is what counts: a port that is not a current placeholder is left
  // alone.
  if (object && object->isKindOf("PPort") && aliases.contains(object)) {
    auto* alias = static_cast<PPort*>(object);
    // The count is taken when the message arrives, so a placeholder that has been connected again
    // in the meantime stays.
    if (alias->countConnections() == 0) dropAlias(*alias);
  }
  return 1;
}

// --- Settings ----------------------------------------------------------------------------------

FAttributes* PPortRegistry::findSettings(const char* id) const {
  for (int32_t i = 0; i < settings.count(); ++i) {
    auto* entry = static_cast<FAttributes*>(settings.at(i));
    CmStr stored;
    if (entry->queryString("ID", stored) && stored.compare(id) == 0) return entry;
  }
  return nullptr;
}

void PPortRegistry::refreshSettings(PPort& port) {
  CmStr id;
  if (!port.getPortID(id)) return;
  FAttributes* entry = findSettings(id.text());
  if (entry == nullptr) {
    entry = new (std::nothrow) FAttributes;
    if (entry == nullptr || !settings.append(entry)) {
      // Both failures end here, so entry may be null; if only the append failed, this gives back
      // the new set.
      cmRelease(entry);
      return;
    }
  }
  // Clearing first drops keys the port no longer stores. The ID must then be written again, as
  // findSettings looks for it.
  entry->removeAll();
  entry->setCmString("ID", id);
  port.storeSettings(*entry);
}

bool PPortRegistry::loadSetup() {
  FAttributes document;
  // Returns before anything is cleared, so a failed read leaves the present settings and mappings
  // in force.
  if (!FXmlArchive::readAttributesFromXmlFile(kDocument, kRootElement, document)) return false;
  settings.removeAll();
  const int32_t storedSettings = document.getListCount(kSettingsList);
  for (int32_t i = 0; i < storedSettings; ++i) {
    FAttributes* entry = document.nextAttributesFromList(kSettingsList);
    if (entry == nullptr) break;
    // Once appended, the entry belongs to the array; if that fails, it must be released here.
    if (!settings.append(entry)) entry->release();
  }
  mappings.removeAll();
  const int32_t storedMappings = document.getListCount(kMappingsList);
  for (int32_t i = 0; i < storedMappings; ++i) {
    auto* mapping = new (std::nothrow) PPortIDMapping;
    if (mapping == nullptr) break;
    // A mapping that cannot be restored or appended is released and the loop goes on, so one bad
    // record does not cost the others.
    if (document.restoreObjectFromList(kMappingsList, *mapping) && mappings.append(mapping)) continue;
    mapping->release();
  }
  return true;
}

void PPortRegistry::saveSetup() {
  // Brings listed system ports up to date. Entries of ports absent in this run stay in the array
  // as loaded and are written again.
  for (int32_t i = 0; i < ports.count(); ++i) {
    if (isSystemPort(*getPort(i))) refreshSettings(*getPort(i));
  }
  FAttributes document;
  for (int32_t i = 0; i < settings.count(); ++i) {
    CmObject* entry = settings.at(i);
    if (entry == nullptr || !entry->isKindOf("FAttributes")) continue;
    auto* set = static_cast<FAttributes*>(entry);
    // An entry that holds nothing but its port's ID keeps no setting.
    if (set->countAttributes() == 0 || (set->countAttributes() == 1 && set->hasAttribute("ID"))) continue;
    // The set is shared: the document takes over this added reference while the settings array
    // keeps its own, and a failed append gives it back.
    set->addRef();
    if (!document.appendAttributesToList(kSettingsList, set)) set->release();
  }
  for (int32_t i = 0; i < mappings.count(); ++i) document.appendStoredObjectToList(kMappingsList, *mappings.at(i));
  // With nothing to keep, the stored file is deleted, so that old settings do not return at the
  // next start.
  if (document.countAttributes() > 0) {
    FXmlArchive::writeAttributesToXmlFile(kDocument, kRootElement, document, false);
  } else {
    FXmlArchive::deleteXmlFile(kDocument);
  }
}

// Repeated sources are accepted, but the earliest mapping wins, since resolveMissing stops at the
// first that fits.
bool PPortRegistry::addMapping(const char* sourceID, const char* destID) {
  auto* mapping = new (std::nothrow) PPortIDMapping(sourceID, destID);
  if (mapping == nullptr) return false;
  if (mappings.append(mapping)) return true;
  mapping->release();
  return false;
}

void PPortRegistry::clearSetup() {
  // Runs backwards because dropAlias removes the entry at i; going forwards would skip the one
  // that moves into its place.
  for (int32_t i = aliases.count() - 1; i >= 0; --i) dropAlias(*static_cast<PPort*>(aliases.at(i)));
  settings.removeAll();
  mappings.removeAll();
  descriptorSource = nullptr;
}

// --- Missing ports -----------------------------------------------------------------------------

PPort* PPortRegistry::resolveMissing(const char* id) {
  for (int32_t i = 0; i < mappings.count(); ++i) {
    auto* mapping = static_cast<PPortIDMapping*>(mappings.at(i));
    if (mapping->sourceID.compare(id) != 0) continue;
    // A mapping is final: the destination is looked up without resolving, so mappings from A to B
    // and from B to A cannot recurse, and an absent destination gives null without trying
    // descriptors.
    return findPortByID(mapping->destID.text(), false);
  }
  if (descriptorSource == nullptr) return nullptr;
  PPortDescriptor* descriptor = nullptr;
  descriptorSource->resetList(kDescriptorsList);
  // Runs to the end even after a hit, so that each further object handed out is released below.
  // The first descriptor with the ID is the one kept.
  while (CmObject* object = descriptorSource->nextObjectFromList(kDescriptorsList, "PPortDescriptor")) {
    auto* candidate = static_cast<PPortDescriptor*>(object);
    if (descriptor == nullptr && candidate->id.compare(id) == 0) {
      descriptor = candidate;
      continue;
    }
    candidate->release();
  }
  if (descriptor == nullptr) return nullptr;
  // Lets go of the descriptor on whichever return is taken below.
  CmRef<PPortDescriptor> hold(descriptor);
  PPort* best = nullptr;
  for (int32_t i = 0; i < ports.count(); ++i) {
    PPort* port = getPort(i);
    if (!descriptor->matches(*port)) continue;
    // Prefers the port with the fewest connections, and the earlier one on a tie: with counts 2, 0
    // and 0 the second port is chosen.
    if (best == nullptr || port->countConnections() < best->countConnections()) best = port;
  }
  if (best) return best;
  auto* alias = new (std::nothrow) PAliasPort(descriptor);
  if (alias == nullptr) return nullptr;
  // Does the steps of registerPort by hand, leaving out the search for connections and settings,
  // and enters the placeholder in both lists: one to be found in, one to own it.
  alias->setRegistered(true);
  alias->assignPortNumber();
  ports.append(alias);
  aliases.append(alias);
  notify(alias, kPortsChanged);
  return alias;
}

void PPortRegistry::takeAliasConnections(PPort& port, const CmStr& id) {
  for (int32_t i = 0; i < aliases.count(); ++i) {
    auto* alias = static_cast<PAliasPort*>(aliases.at(i));
    if (alias == &port || alias->getDescriptor() == nullptr || alias->getDescriptor()->id.compareString(id) != 0)
      continue;
    std::vector<PPort*> partners;
    // The partners must be noted first, because disconnectAll empties the list they are read from.
    // They are joined to the new port only after they are free of the placeholder.
    for (int32_t c = 0; c < alias->countConnections(); ++c) partners.push_back(alias->getConnection(c));
    alias->disconnectAll();
    for (PPort* partner : partners) port.connect(partner);
    // Just the first placeholder with this ID is served. Emptied, it is not dropped here; that
    // happens when handleMessage gets CheckAliasPort.
    return;
  }
}

void PPortRegistry::dropAlias(PPort& alias) {
  alias.disconnectAll();
  ports.remove(&alias);
  alias.setRegistered(false);
  aliases.remove(&alias);  // releases it: nothing below may touch it
  // Announces the whole set with a null port, since the placeholder may no longer exist.
  notify(nullptr, kPortsChanged);
}

// --- The registry face -------------------------------------------------------------------------

IPort* PPortRegistry::RegistryFace::getPortFace(int32_t index) {
  PPort* port = owner.getPort(index);
  // The interface is lent without an added reference, so a caller that keeps it must add one.
  return port ? port->getPortInterface() : nullptr;
}

IPort* PPortRegistry::RegistryFace::findPortFace(const char* id) {
  // Looks up without resolving, so a request through the interface creates no placeholder.
  PPort* port = owner.findPortByID(id, false);
  return port ? port->getPortInterface() : nullptr;
}

HRESULT PPortRegistry::RegistryFace::removePort(IUnknown* port) {
  CmObject* behind = objectBehind(port);
  if (behind == nullptr || !behind->isKindOf("PPort")) return E_INVALIDARG;
  auto* own = static_cast<PPort*>(behind);
  // Connections are cut before it is known whether the port is registered, so S_FALSE still means
  // a disconnected port.
  own->disconnectAll();
  return owner.unregisterPort(own) ? S_OK : S_FALSE;
}

HRESULT PPortRegistry::RegistryFace::makePortID(ITextReceiver* receiver, const char* deviceName,
                                                const char* portName, bool isSystemInput) {
  if (receiver == nullptr) return E_INVALIDARG;
  CmStr id;
  PPort::buildPortID(id, isSystemInput, deviceName, portName);
  receiver->setText(id.text());
  return S_OK;
}
