// Writing the XML attribute document.
#include "framework/persistence/FXmlArchive.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/core/FWrittenObjects.h"
#include "framework/core/IBinaryBlock.h"
#include "framework/runtime/CmBuffer.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/persistence/FXmlEntityTable.h"
#include "framework/persistence/FXmlInstance.h"
#include "framework/persistence/FXmlReference.h"

namespace {

// Documents may name attribute sets by their short alias.
ClassInfo attributesAlias{"Attributes", nullptr, nullptr, 0, 0};
// The constant exists only to run the registration during static initialization. The alias record
// is defined above it in the same file and so is initialized first.
[[maybe_unused]] const bool aliasRegistered = [] {
  ClassInfo::constructAlias(&attributesAlias, &FAttributes::classInfo, "Attributes");
  return true;
}();

// The plain XML type is what the parser answers for; the framework's own documents keep their
// type on their streams and are never looked up by extension.
bool registerXmlFileType() {
  FFileType::registerType(&FFileTypes::xmlFile());
  return true;
}
FPreInitializer xmlFileTypeHook(&registerXmlFileType, "FXmlParser", 0);

std::string formatInt(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters and the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

std::string formatDouble(double value) {
  char text[1024];
  // A double needs 17 significant digits to be read back unchanged, so 50 lose nothing. The g
  // format drops trailing zeros: 0.5 stays 0.5.
  std::snprintf(text, sizeof text, "%.50g", value);
  return text;
}

std::string escaped(const char* text) {
  std::string out;
  FXmlEntityTable::escape(out, text);
  return out;
}

// The bytes of a block value, or false when the object is no block.
bool blockOf(const CmObject* object, const uint8_t*& data, int64_t& size) {
  // The block interface is asked before the concrete classes. The data pointer is borrowed from
  // the object, so it has to be used while the object lives and is unchanged.
  if (const IBinaryBlock* block = IBinaryBlock::of(object)) {
    data = block->getBlockData();
    size = block->getBlockSize();
    return true;
  }
  if (object->isKindOf("FMemoryStream")) {
    const auto* stream = static_cast<const FMemoryStream*>(object);
    data = stream->getBuffer();
    size = stream->getSize();
    return true;
  }
  if (object->isKindOf("CmBuffer")) {
    const auto* buffer = static_cast<const CmBuffer*>(object);
    data = buffer->getData();
    // A CmBuffer is written over its whole capacity.
    size = buffer->getCapacity();
    return true;
  }
  if (object->isKindOf("FAttrBuffer")) {
    const auto* buffer = static_cast<const FAttrBuffer*>(object);
    data = buffer->getData();
    size = buffer->getSize();
    return true;
  }
  return false;
}

const char* listType(const CmObject* list) {
  if (list->isKindOf("FObjectList")) return "obj";
  if (list->isKindOf("FSubList")) return "list";
  if (list->isKindOf("FIntList")) return "int";
  if (list->isKindOf("FFloatList")) return "float";
  if (list->isKindOf("FStringList")) return "string";
  // Null makes writeList() leave a list of another kind out of the document.
  return nullptr;
}

// The class name an object is written under: its own record's key name (an alias when it has
// one), else its name; a class without a record of its own would otherwise take its ancestor's.
const char* writtenClassName(const CmObject* object) {
  const ClassInfo* record = object->getClassInfo();
  if (record && std::strcmp(record->getName(), object->getClassName()) == 0) return record->getKeyName();
  return object->getClassName();
}

}  // namespace

// One document write: the written set, the id counter and the deferred queue.
class FXmlArchive::Writer {
 public:
  // Live objects are numbered above every placeholder id; 0 is never an id.
  Writer(FStream& stream, int64_t highestId)
      : stream(stream), nextId(highestId > 0 && highestId < INT64_MAX ? highestId + 1 : 1) {}

  bool line(int32_t depth, const std::string& text) {
    // Each level indents by three spaces, so depth 2 starts a line with six.
    std::string out(static_cast<size_t>(depth) * 3, ' ');
    out += text;
    out += "\r\n";
    return put(out);
  }
  bool emptyLine() { return put("\r\n"); }
  bool streamFailed() const { return failed; }

  bool writeEntries(const FAttributes& set, int32_t depth);
  bool writeObjectEntry(const char* name, CmObject* object, int32_t depth);
  bool writeFull(CmObject* object, const char* name, int32_t depth);
  bool writeDeferred();
  // Marks a root object written and queues it; false when it was written before.
  void queueRoot(CmObject* object, int64_t& id);

 private:
  bool put(const std::string& text) {
    const int64_t size = static_cast<int64_t>(text.size());
    // A short write is only remembered here, and the answer stays true. False from the writing
    // methods therefore means content that could not be written, while stream trouble shows in
    // streamFailed() at the end.
    if (stream.write(text.data(), size) != size) failed = true;
    return true;
  }
  // Records the object as written and gives its id; answers false when it already was.
  bool markWritten(CmObject* object, int64_t& id);
  int64_t idOf(CmObject* object);
  bool writeList(const char* name, const FAttrList& list, int32_t depth);
  bool writeObjectItem(CmObject* object, int32_t depth);
  bool writeBinary(const char* name, const uint8_t* data, int64_t size, int32_t depth);

  FStream& stream;
  int64_t nextId;
  bool failed = false;
  FWrittenObjects<int64_t> liveIds;
  // Holds the ids of live objects too, so that a new number is checked against both kinds.
  std::unordered_set<int64_t> placeholderIds;
  // Objects that already have an id and are marked written, but whose full element is still to
  // come.
  std::deque<CmObject*> deferred;
};

int64_t FXmlArchive::Writer::idOf(CmObject* object) {
  // A live object has an id only after markWritten(); before that the answer is 0, so writeFull()
  // relies on its callers having marked the object.
  if (FXmlObject* placeholder = FXmlObject::cast(object)) return placeholder->getId();
  const int64_t* found = liveIds.find(object);
  return found ? *found : 0;
}

bool FXmlArchive::Writer::markWritten(CmObject* object, int64_t& id) {
  if (FXmlObject* placeholder = FXmlObject::cast(object)) {
    id = placeholder->getId();
    // Placeholders keep the id they carry, and two of them with the same id count as one object:
    // the second insert fails and the answer is false.
    return placeholderIds.insert(id).second;
  }
  if (const int64_t* found = liveIds.find(object)) {
    id = *found;
    return false;
  }
  while (placeholderIds.count(nextId) != 0) nextId = nextId < INT64_MAX ? nextId + 1 : 1;
  // The loop above has stepped past ids in use: with nextId at 8 and both 8 and 9 taken, the
  // object gets 10. After the largest value the count starts again at 1, which is why the check is
  // needed there as well.
  id = nextId;
  nextId = nextId < INT64_MAX ? nextId + 1 : 1;
  placeholderIds.insert(id);
  liveIds.add(object, id);
  return true;
}

void FXmlArchive::Writer::queueRoot(CmObject* object, int64_t& id) {
  if (FXmlReference* reference = dynamic_cast<FXmlReference*>(object)) {
    if (!reference->getTarget()) {
      // A reference without a target has only its id to give, so there is no body to queue.
      id = reference->getId();
      return;
    }
    object = reference->getTarget();
  }
  // Only the id is settled here and the body waits for writeDeferred(). An object named as root
  // twice gets the same id both times but is queued once.
  if (markWritten(object, id)) deferred.push_back(object);
}

bool FXmlArchive::Writer::writeEntries(const FAttributes& set, int32_t depth) {
  // Beyond this a set holds itself or is hostile; the reader would refuse it as well.
  if (depth > FAttributes::kMaxDepth) return false;
  const int32_t count = set.countAttributes();
  for (int32_t i = 0; i < count; ++i) {
    const FStringIDAttribute* entry = set.attributeAt(i);
    if (!entry || (entry->getFlags() & FAttributeValue::kNotArchived)) continue;
    // Escaped once here; the list, block and object writers insert the name as they receive it, so
    // escaping it there again would damage it.
    const std::string name = escaped(entry->getName().text());
    switch (entry->kind()) {
      case FAttributeValue::kInt64:
        line(depth, "<int name=\"" + name + "\" value=\"" + formatInt(entry->getInt64()) + "\"/>");
        break;
      case FAttributeValue::kDouble:
        line(depth, "<float name=\"" + name + "\" value=\"" + formatDouble(entry->getFloat()) + "\"/>");
        break;
      case FAttributeValue::kText:
        line(depth, "<string name=\"" + name + "\" value=\"" + escaped(entry->getString()) + "\"/>");
        break;
      case FAttributeValue::kObject: {
        CmObject* object = entry->getObject();
        // A null object leaves no trace in the document and is no failure.
        if (!object) break;
        const uint8_t* data = nullptr;
        int64_t size = 0;
        // Sets, lists and blocks are written in place wherever they occur and get no id, so one
        // that is held twice appears twice. Only what is left over goes through the ids of
        // writeObjectEntry().
        if (object->isKindOf("FAttributes")) {
          // A nested set absorbs a failure inside it: it just ends there.
          line(depth, "<member name=\"" + name + "\">");
          writeEntries(*static_cast<const FAttributes*>(object), depth + 1);
          line(depth, "</member>");
        } else if (object->isKindOf("FAttrList")) {
          if (!writeList(name.c_str(), *static_cast<const FAttrList*>(object), depth)) return false;
        } else if (blockOf(object, data, size)) {
          writeBinary(name.c_str(), data, size, depth);
        } else if (!writeObjectEntry(name.c_str(), object, depth)) {
          return false;
        }
        break;
      }
      default: break;  // interfaces, plain pointers and empty entries stay out of documents
    }
  }
  return true;
}

bool FXmlArchive::Writer::writeList(const char* name, const FAttrList& list, int32_t depth) {
  const char* type = listType(&list);
  const int32_t count = list.getCount();
  // An empty list leaves no element at all, and that counts as written.
  if (!type || count <= 0) return true;
  line(depth, std::string("<list name=\"") + name + "\" type=\"" + type + "\">");
  const int32_t itemDepth = depth + 1;
  for (int32_t i = 0; i < count; ++i) {
    if (list.isKindOf("FIntList")) {
      line(itemDepth, "<item value=\"" + formatInt(static_cast<const FIntList&>(list).at(i)) + "\"/>");
    } else if (list.isKindOf("FFloatList")) {
      line(itemDepth, "<item value=\"" + formatDouble(static_cast<const FFloatList&>(list).at(i)) + "\"/>");
    } else if (list.isKindOf("FStringList")) {
      line(itemDepth, "<item value=\"" + escaped(static_cast<const FStringList&>(list).at(i)) + "\"/>");
    } else if (list.isKindOf("FSubList")) {
      const FAttributes* item = static_cast<const FSubList&>(list).at(i);
      line(itemDepth, "<item>");
      // A null set still gets its empty item, so the sets after it keep their positions. A failure
      // inside an item is absorbed, as in a nested member.
      if (item) writeEntries(*item, itemDepth + 1);
      line(itemDepth, "</item>");
    } else if (CmObject* object = static_cast<const FObjectList&>(list).at(i)) {
      if (!writeObjectItem(object, itemDepth)) return false;
    }
  }
  line(depth, "</list>");
  return true;
}

bool FXmlArchive::Writer::writeObjectItem(CmObject* object, int32_t depth) {
  if (FXmlReference* reference = dynamic_cast<FXmlReference*>(object)) {
    if (!reference->getTarget()) return line(depth, "<item value=\"" + formatInt(reference->getId()) + "\"/>");
    object = reference->getTarget();
  }
  int64_t id = 0;
  // The first occurrence becomes a full obj element in the list; later ones are items that carry
  // only the id. Unlike a named entry, a list item is not deferred by depth.
  if (!markWritten(object, id)) return line(depth, "<item value=\"" + formatInt(id) + "\"/>");
  return writeFull(object, nullptr, depth);
}

bool FXmlArchive::Writer::writeObjectEntry(const char* name, CmObject* object, int32_t depth) {
  if (FXmlReference* reference = dynamic_cast<FXmlReference*>(object)) {
    if (!reference->getTarget())
      return line(depth, std::string("<obj name=\"") + name + "\" ID=\"" + formatInt(reference->getId()) + "\"/>");
    object = reference->getTarget();
  }
  int64_t id = 0;
  // The mark has to come before the body is written. An object that reaches itself through its own
  // attributes is then found as written and gets only an ID line, which ends the cycle.
  const bool first = markWritten(object, id);
  if (first && depth < kDeferDepth) return writeFull(object, name, depth);
  // From kDeferDepth on, the body is queued and only the ID line stands here. writeDeferred()
  // starts each body again at depth 1, so long chains of objects do not nest ever deeper.
  if (first) deferred.push_back(object);
  return line(depth, std::string("<obj name=\"") + name + "\" ID=\"" + formatInt(id) + "\"/>");
}

bool FXmlArchive::Writer::writeFull(CmObject* object, const char* name, int32_t depth) {
  const int64_t id = idOf(object);
  std::string className;
  CmRef<FAttributes> attributes;
  FXmlInstance* instance = dynamic_cast<FXmlInstance*>(object);
  // An instance that holds attributes is written from them under its recorded class name.
  // Otherwise the live object, the instance's own or the one passed in, is asked to store itself.
  if (instance && instance->getAttributes()) {
    className = instance->getInstanceClassName();
    attributes = CmRef<FAttributes>::share(instance->getAttributes());
  } else {
    CmObject* live = instance ? instance->getObject() : object;
    // An instance with neither attributes nor an object cannot be written and fails the call.
    if (!live) return false;
    attributes = CmRef<FAttributes>(new (std::nothrow) FAttributes);
    // The object stores itself before the opening line goes out, so one that refuses leaves no
    // half-written element of its own.
    if (!attributes || !live->storeAttributes(*attributes)) return false;
    className = writtenClassName(live);
  }
  std::string head = "<obj class=\"" + className + "\" ";
  // List items and deferred bodies come without a name and are known by their ID alone.
  if (name) head += std::string("name=\"") + name + "\" ";
  head += "ID=\"" + formatInt(id) + "\">";
  line(depth, head);
  if (!writeEntries(*attributes, depth + 1)) return false;
  return line(depth, "</obj>");
}

bool FXmlArchive::Writer::writeBinary(const char* name, const uint8_t* data, int64_t size, int32_t depth) {
  static const char kHex[] = "0123456789ABCDEF";
  line(depth, std::string("<bin name=\"") + name + "\">");
  // Each line takes 32 bytes, or 64 digits: a block of 40 bytes gives one line of 32 and one of 8.
  // Null data or a size of 0 leaves the bin element empty.
  for (int64_t offset = 0; data && offset < size; offset += 32) {
    std::string hex(static_cast<size_t>(depth) + 1, '\t');
    const int64_t end = offset + 32 < size ? offset + 32 : size;
    for (int64_t i = offset; i < end; ++i) {
      // The high half comes first, so the byte 0x3F is written as 3F.
      hex += kHex[data[i] >> 4];
      hex += kHex[data[i] & 15];
    }
    hex += "\r\n";
    put(hex);
  }
  return line(depth, "</bin>");
}

bool FXmlArchive::Writer::writeDeferred() {
  if (deferred.empty()) return true;
  emptyLine();
  // Writing a body can queue further objects, so the loop tests the queue afresh each time. It
  // comes to an end because markWritten() lets an object into the queue only once.
  while (!deferred.empty()) {
    CmObject* object = deferred.front();
    deferred.pop_front();
    if (!writeFull(object, nullptr, 1)) return false;
    emptyLine();
  }
  return true;
}

const FFileType& FXmlArchive::fileType() { return FFileTypes::attributeXmlFile(); }

// --- The archive ----------------------------------------------------------------------------------

FXmlArchive::FXmlArchive(FStream* stream, int32_t mode) : stream(stream), mode(mode) {}

FXmlArchive::~FXmlArchive() {
  rootObjects.removeAll();
  rootAttributes.removeAll();
}

bool FXmlArchive::addRootObject(const char* name, CmObject* object) {
  if (!name) return false;
  // A null object is accepted here, but writeDocumentWithRoots() will fail on it.
  rootObjectsToWrite.push_back({CmCharString(name), object});
  return true;
}

bool FXmlArchive::addRootAttributes(const char* name, CmObject* object) {
  if (!name) return false;
  // The object is asked for its attributes only when the document is written, so changes made
  // until then are included.
  rootAttributesToWrite.push_back({CmCharString(name), object});
  return true;
}

bool FXmlArchive::writeDocument(const char* rootName, const FAttributes& attributes) {
  if (!stream || !rootName || !*rootName) return false;
  // Live objects are numbered after the highest placeholder: if that is 41, the first one gets 42.
  Writer writer(*stream, attributes.highestPlaceholderId());
  writer.line(0, std::string("<") + rootName + ">");
  // Writing the entries fills the queue, so the deferred bodies can only follow them, and they
  // have to come before the root element closes.
  if (!writer.writeEntries(attributes, 1) || !writer.writeDeferred()) return false;
  writer.line(0, std::string("</") + rootName + ">");
  // Failed writes do not stop the document on the way; they turn the result to false only here.
  return !writer.streamFailed();
}

bool FXmlArchive::writeDocumentWithRoots(const char* rootName) {
  if (!stream || !rootName || !*rootName) return false;
  int64_t highest = 0;
  for (const RootEntry& entry : rootObjectsToWrite) {
    // Null entries are passed over in this search; the writing loop below rejects them.
    FXmlObject* placeholder = entry.object ? FXmlObject::cast(entry.object) : nullptr;
    if (placeholder && placeholder->getId() > highest) highest = placeholder->getId();
  }
  Writer writer(*stream, highest);
  writer.line(0, std::string("<") + rootName + ">");
  writer.line(1, "<rootObjects>");
  for (const RootEntry& entry : rootObjectsToWrite) {
    // Output has already begun at this point, so a failure leaves an unfinished document in the
    // stream.
    if (!entry.object) return false;
    int64_t id = 0;
    // The root line needs the id at once, while the body follows after the rootObjects element.
    writer.queueRoot(entry.object, id);
    writer.line(2, "<root name=\"" + escaped(entry.name.text()) + "\" ID=\"" + formatInt(id) + "\"/>");
  }
  for (const RootEntry& entry : rootAttributesToWrite) {
    if (!entry.object) return false;
    CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
    if (!attributes || !entry.object->storeAttributes(*attributes)) return false;
    writer.line(2, "<root name=\"" + escaped(entry.name.text()) + "\">");
    // The objects queued above are already marked, so where these attributes hold one of them,
    // only its ID is written. Objects met here for the first time may join the same queue.
    if (!writer.writeEntries(*attributes, 3)) return false;
    writer.line(2, "</root>");
  }
  writer.line(1, "</rootObjects>");
  if (!writer.writeDeferred()) return false;
  writer.line(0, std::string("</") + rootName + ">");
  return !writer.streamFailed();
}

bool FXmlArchive::restoreRootAttributes(const char* name, CmObject& object) {
  // False means either that no set was read under this name or that the object refused to load it.
  FAttributes* attributes = rootAttributes.getAttributes(name);
  return attributes && object.loadAttributes(*attributes);
}
