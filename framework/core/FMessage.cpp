// Named messages, their archive form, and process-unique receiver ids.
#include "framework/core/FMessage.h"

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

#include <mutex>

#include "framework/core/CmString.h"
#include "framework/core/FIDSet.h"
#include "framework/core/FMessenger.h"

// Stores a message as an identifier plus a list of named values, and gives receivers their ids.
// The setters go through slot, which finds or appends an entry, and the getters go through find,
// which never adds one. Archiving writes the identifier, a count and the entries, and loading
// reads them back in that order. Messages have no lock of their own; only the shared receiver id
// set is guarded here.
CM_DEFINE_CLASS(FMessage, CmObject)
CM_DEFINE_CLASS(FReceiver, CmObject)

namespace {
constexpr GUID kZeroId{};

// Receivers are made on every thread, so the set of ids in use is guarded.
std::mutex& receiverIdLock() {
  static std::mutex lock;
  return lock;
}
int32_t drawReceiverId() {
  std::lock_guard<std::mutex> hold(receiverIdLock());
  return FIDSet::receiverIds().allocateID();
}
}  // namespace

FMessage::FMessage(const FMessage& other) : CmObject(other), IMessage(), identifier(other.identifier) {
  for (const auto& attribute : other.attributes) {
    // An entry that finds no memory is left out and the copying goes on, so a copy can hold fewer
    // attributes than its source.
    auto copy = std::unique_ptr<Attribute>(new (std::nothrow) Attribute{attribute->name, attribute->value});
    if (copy) attributes.push_back(std::move(copy));
  }
}

HRESULT FMessage::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMessage)) {
    // Both bases share the one reference count of CmObject. The cast that follows is needed
    // because the IMessage part lies at a different address than the start of the object.
    CmObject::addRef();
    *object = static_cast<IMessage*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool FMessage::isMessage(const char* id) const { return identifier.compareString(CmStr(id)) == 0; }

const char* FMessage::getMessageID() {
  const char* text = identifier.text();
  return text && *text ? text : CmStr::emptyText();
}

HRESULT FMessage::setMessageID(const char* id) {
  identifier = id ? id : "";
  return S_OK;
}

FMessage::Attribute* FMessage::find(const char* name) const {
  if (!name) return nullptr;
  for (const auto& attribute : attributes)
    if (attribute->name.compareString(CmStr(name), 1) == 0) return attribute.get();
  return nullptr;
}

FAttributeValue* FMessage::slot(const char* name) {
  if (!name) return nullptr;
  if (Attribute* existing = find(name)) return &existing->value;
  auto fresh = std::unique_ptr<Attribute>(new (std::nothrow) Attribute{CmStr(name), FAttributeValue()});
  if (!fresh) return nullptr;
  // Each entry is a heap block of its own, so pointers from find and slot survive growth of the
  // vector. They end when the entry is removed or a load replaces the attributes.
  attributes.push_back(std::move(fresh));
  return &attributes.back()->value;
}

HRESULT FMessage::setInt(const char* name, int64_t value) {
  FAttributeValue* entry = slot(name);
  // S_FALSE counts as success for the SUCCEEDED macro, so a caller has to compare with S_OK to
  // learn that nothing was stored.
  if (!entry) return S_FALSE;
  entry->setInt64(value);
  return S_OK;
}

HRESULT FMessage::setFloat(const char* name, double value) {
  FAttributeValue* entry = slot(name);
  if (!entry) return S_FALSE;
  entry->setDouble(value);
  return S_OK;
}

HRESULT FMessage::setString(const char* name, const char* text) {
  FAttributeValue* entry = slot(name);
  if (!entry) return S_FALSE;
  entry->setString(text, false);
  return S_OK;
}

int64_t FMessage::getInt(const char* name) const {
  const Attribute* attribute = find(name);
  return attribute ? attribute->value.getInt64() : 0;
}

double FMessage::getFloat(const char* name) const {
  const Attribute* attribute = find(name);
  return attribute ? attribute->value.getFloat() : 0.0;
}

HRESULT FMessage::getInt(const char* name, int64_t* value) {
  const Attribute* attribute = find(name);
  // Written in both cases, so the caller's variable is never left unset; only the result tells a
  // stored 0 from a missing attribute.
  if (value) *value = attribute ? attribute->value.getInt64() : 0;
  return attribute ? S_OK : S_FALSE;
}

HRESULT FMessage::getFloat(const char* name, double* value) {
  const Attribute* attribute = find(name);
  if (value) *value = attribute ? attribute->value.getFloat() : 0.0;
  return attribute ? S_OK : S_FALSE;
}

const char* FMessage::getString(const char* name) {
  const Attribute* attribute = find(name);
  return attribute ? attribute->value.getString() : nullptr;
}

bool FMessage::setObject(const char* name, CmObject* object, bool owning) {
  if (!object) {
    removeAttribute(name);
    return true;
  }
  FAttributeValue* entry = slot(name);
  if (!entry) {
    // The caller has already handed over its reference, so it is given up here or the object would
    // leak.
    if (owning) object->release();
    return true;
  }
  entry->setObject(object, owning ? FAttributeValue::kOwned : 0);
  return true;
}

CmObject* FMessage::getObject(const char* name) const {
  const Attribute* attribute = find(name);
  if (!attribute) return nullptr;
  if (CmObject* object = attribute->value.getObject()) return object;
  // An attribute may hold an interface instead of an object. Its queryInterface is then asked for
  // the object behind it, and the cast from void* is right only if it answers a CmObject pointer.
  if (IUnknown* face = attribute->value.getInterface()) {
    void* behind = nullptr;
    if (face->queryInterface(kZeroId, &behind) == S_OK) return static_cast<CmObject*>(behind);
  }
  return nullptr;
}

void FMessage::setPointer(const char* name, void* pointer) {
  if (FAttributeValue* entry = slot(name)) entry->setPointer(pointer);
}

void* FMessage::getPointer(const char* name) const {
  const Attribute* attribute = find(name);
  return attribute ? attribute->value.getPointer() : nullptr;
}

bool FMessage::removeAttribute(const char* name) {
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (name && (*it)->name.compareString(CmStr(name), 1) == 0) {
      // Returns at once, because erasing invalidates the iterator the loop would advance.
      attributes.erase(it);
      return true;
    }
  }
  return false;
}

FReceiver::FReceiver(int32_t user) : receiverId(drawReceiverId()), userValue(user), ownsId(true) {}

FReceiver::FReceiver(const FReceiver& other)
    : CmObject(other), receiverId(other.receiverId), userValue(other.userValue), ownsId(false) {}

FReceiver::~FReceiver() {
  // Comes before the id is given back, so no new receiver can draw this id while messages for the
  // old one are still queued.
  if (FMessenger* messenger = FMessenger::instance) messenger->cancel(this, static_cast<FMessage*>(nullptr));
  // Only the receiver that drew the id returns it. If a copy did so too, the id could be handed
  // out again while the original still uses it.
  if (!ownsId) return;
  std::lock_guard<std::mutex> hold(receiverIdLock());
  FIDSet::receiverIds().releaseID(receiverId);
}

// Orders by id, so a copy equals the receiver it was made from, and 1002 against 1005 gives -1.
int32_t FReceiver::compare(const CmObject* other) const {
  const auto* receiver = static_cast<const FReceiver*>(other);
  if (!other || !other->isKindOf("FReceiver")) return CmObject::compare(other);
  if (receiver->receiverId == receiverId) return 0;
  return receiver->receiverId < receiverId ? 1 : -1;
}

namespace {
bool isArchivable(const FAttributeValue& value) {
  return !(value.getFlags() & (FAttributeValue::kNotArchived | FAttributeValue::kPointer));
}
}  // namespace

bool FMessage::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream || !CmCharString(identifier).writeTo(*stream)) return false;
  // The count precedes the entries in the stream, so it must use the same test as the writing
  // loop: five attributes with one plain pointer among them are stored as 4.
  int32_t count = 0;
  for (const auto& attribute : attributes)
    if (isArchivable(attribute->value)) ++count;
  if (!stream->writeInt32(count)) return false;
  for (const auto& attribute : attributes) {
    if (!isArchivable(attribute->value)) continue;
    if (!CmCharString(attribute->name).writeTo(*stream) || !attribute->value.storeToArchive(archive)) return false;
  }
  return true;
}

bool FMessage::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  CmCharString id;
  int32_t count = 0;
  if (!stream || !id.readFrom(*stream) || !stream->readInt32(count)) return false;
  identifier = id;
  if (count <= 0) return true;  // what the message held stays
  // Every entry takes at least its name's length word and its flags.
  if (!archive.canHold(count, 6)) return false;
  // Reached only after the count was accepted, so a refused count leaves the old attributes in
  // place, though the identifier has been replaced by then.
  attributes.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto entry = std::unique_ptr<Attribute>(new (std::nothrow) Attribute);
    if (!entry) return false;
    CmCharString name;
    if (name.readFrom(*stream) && entry->value.loadFromArchive(archive)) {
      entry->name = name;
      // Joins the list only when both name and value were read, so no half-read entry is ever
      // visible.
      attributes.push_back(std::move(entry));
      continue;
    }
    // A record or an object that could not be made costs only that entry.
    const int32_t error = archive.getError();
    // Other errors end the load, and the entries read so far stay in the message.
    if (error != FBinaryArchive::kErrorFormat && error != FBinaryArchive::kErrorObjectLoad) return false;
    archive.resetError();
  }
  return true;
}
