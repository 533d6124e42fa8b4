// The binary attribute stream: FAttributes::storeToArchive and loadFromArchive.
//
// An entry block is an int32 count, then per entry the name (counted string), the uint16 kind
// and the value; objects carry a uint16 code ahead of their part. Numbers follow the stream's
// byte order.
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FPlaceholderLinks.h"
#include "framework/core/FStream.h"
#include "framework/core/FWrittenObjects.h"
#include "framework/core/IBinaryBlock.h"
#include "framework/core/IXmlObject.h"

namespace {
// The writer emits codes 2 to 7, 20, 21 and 201, or a plain 0 for an object part without content.
// Codes 1, 8, 101 and 108 are only read. The values are part of the stored format, so changing one
// makes existing streams unreadable.
enum ObjectCode : uint16_t {
  kCodeArchiveObjects = 1,
  kCodeIntList = 2,
  kCodeFloatList = 3,
  kCodeStringList = 4,
  kCodeSubList = 5,
  kCodeNested = 6,
  kCodeBlock = 7,
  kCodeArchiveObject = 8,
  kCodeInstance = 20,
  kCodeReference = 21,
  kCodeNamedObjects = 101,
  kCodeNamedObject = 108,
  kCodeObjectList = 201,
};

// Longest entry name the reader keeps, not counting the terminator, which is why readName compares
// with one more.
constexpr int32_t kMaxName = 50000;

// --- Writing ---------------------------------------------------------------------------------

class Writer {
 public:
  // The stream is kept by reference and must outlive the writer. The source of new ids is built
  // over the whole tree before anything is written.
  Writer(FStream& stream, const FAttributes& tree) : stream(stream), ids(tree) {}

  // Writes one entry block and calls itself through nested sets, sub lists and instances, each a
  // level deeper. The reader counts levels the same way and has the same limit, so a depth
  // accepted here is accepted there. The limit also ends a set that contains itself. On false, the
  // bytes already written stay in the stream.
  bool writeEntries(const FAttributes& set, int32_t depth) {
    if (depth > FAttributes::kMaxDepth) return false;
    const int32_t count = set.countAttributes();
    if (!stream.writeInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i)
      if (!writeEntry(*set.attributeAt(i), depth)) return false;
    return true;
  }

 private:
  // The kind goes out even for an entry without a value, because the count has already promised
  // it. The reader's readEntry must consume exactly the same bytes for each kind, so change the
  // two together.
  bool writeEntry(const FStringIDAttribute& entry, int32_t depth) {
    const uint16_t kind = entry.kind();
    if (!stream.writeString(entry.getName().text()) || !stream.writeUInt16(kind)) return false;
    switch (kind) {
      case FAttributeValue::kInt64:
        return stream.writeInt64(entry.getInt64());
      case FAttributeValue::kDouble:
        return stream.writeDouble(entry.getFloat());
      case FAttributeValue::kText:
        return writeText(entry.getString());
      case FAttributeValue::kObject:
        return writeObjectPart(entry.getObject(), depth);
      default:
        return true;  // interfaces, raw pointers and empty entries carry no value
    }
  }

  // Null and empty text both become a bare length of 0, which the reader answers by leaving the
  // entry out. "abc" becomes the length 3 and three bytes, with no terminator.
  bool writeText(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // A longer text could not be read back: refuse it instead of writing a broken stream.
    if (length > static_cast<size_t>(FAttributes::kMaxBinaryText)) return false;
    return stream.writeInt32(static_cast<int32_t>(length)) &&
           (length == 0 || stream.write(text, static_cast<int64_t>(length)) == static_cast<int64_t>(length));
  }

  // Picks the form by the first test that matches, so their order matters: sets and lists have
  // forms of their own, and writeObject takes what is left. A null object is a lone code 0, which
  // adds no entry on reading.
  bool writeObjectPart(CmObject* object, int32_t depth) {
    if (!object) return stream.writeUInt16(0);
    if (object->isKindOf("FAttributes"))
      return stream.writeUInt16(kCodeNested) && writeEntries(*static_cast<FAttributes*>(object), depth + 1);
    if (object->isKindOf("FAttrList")) return writeList(*static_cast<FAttrList*>(object), depth);
    // Only the bytes of a block are written, not its class name. Whatever class it had here,
    // readBlock brings it back as an FMemoryStream.
    if (const IBinaryBlock* block = IBinaryBlock::of(object)) {
      const int64_t size = block->getBlockSize();
      // The size is stored as an int32, so a larger block is refused before its code is written.
      if (size < 0 || size > INT32_MAX) return false;
      return stream.writeUInt16(kCodeBlock) && stream.writeInt32(static_cast<int32_t>(size)) &&
             (size == 0 || stream.write(block->getBlockData(), size) == size);
    }
    return writeObject(*object, depth);
  }

  // Writes the code for the list's class, the item count and then the items. The list is rewound
  // before and after, so its cursor ends at the start even when a write fails.
  bool writeList(FAttrList& list, int32_t depth) {
    list.rewind();
    const int32_t count = list.getCount();
    bool done = true;
    if (list.isKindOf("FIntList")) {
      const auto& ints = static_cast<FIntList&>(list);
      done = stream.writeUInt16(kCodeIntList) && stream.writeInt32(count);
      for (int32_t k = 0; done && k < count; ++k) done = stream.writeInt64(ints.at(k));
    } else if (list.isKindOf("FFloatList")) {
      const auto& doubles = static_cast<FFloatList&>(list);
      done = stream.writeUInt16(kCodeFloatList) && stream.writeInt32(count);
      for (int32_t k = 0; done && k < count; ++k) done = stream.writeDouble(doubles.at(k));
    } else if (list.isKindOf("FStringList")) {
      const auto& texts = static_cast<FStringList&>(list);
      done = stream.writeUInt16(kCodeStringList) && stream.writeInt32(count);
      for (int32_t k = 0; done && k < count; ++k) done = stream.writeString(texts.at(k));
    } else if (list.isKindOf("FSubList")) {
      const auto& sets = static_cast<FSubList&>(list);
      done = stream.writeUInt16(kCodeSubList) && stream.writeInt32(count);
      // Sub sets follow each other as bare entry blocks without a code, since the list's code
      // already says what they are.
      for (int32_t k = 0; done && k < count; ++k) done = writeEntries(*sets.at(k), depth + 1);
    } else if (list.isKindOf("FObjectList")) {
      const auto& objects = static_cast<FObjectList&>(list);
      done = stream.writeUInt16(kCodeObjectList) && stream.writeInt32(count);
      // Each item brings its own code, 20 or 21, as readObjectList expects. The depth stays the
      // same here because writeInstance adds the level.
      for (int32_t k = 0; done && k < count; ++k) done = writeObject(*objects.at(k), depth);
    } else {
      // A list of another class is reduced to code 0, so its entry is missing after reading but
      // the stream stays in step.
      done = stream.writeUInt16(0);
    }
    list.rewind();
    return done;
  }

  // Code 20 with the instance, or 21 with the id of one written before.
  bool writeObject(CmObject& object, int32_t depth) {
    // Placeholders come first because they already have an id from their document. Giving them a
    // new one would cut them off from the references that name it.
    if (IXmlObject* placeholder = IXmlObject::of(&object)) return writePlaceholder(object, *placeholder, depth);
    if (const int64_t* known = liveIds.find(&object)) return writeReference(*known);
    const int64_t id = ids.next();
    // The id must be known before the attributes are written, because they may lead back to this
    // object. If A holds B and B holds A, A goes out in full, then B inside it, and the inner A
    // becomes a reference. Registered later, the two would write each other until the depth limit
    // fails the write.
    liveIds.add(&object, id);
    CmRef<FAttributes> stored(new (std::nothrow) FAttributes);
    if (!stored || !object.storeAttributes(*stored)) return false;
    return writeInstance(classNameOf(object), id, *stored, depth);
  }

  // Written ids are tracked by value, not by address, because an instance and its references are
  // separate placeholder objects that share one id.
  bool writePlaceholder(CmObject& object, IXmlObject& placeholder, int32_t depth) {
    const int64_t id = placeholder.getId();
    if (placeholderIds.count(id)) return writeReference(id);
    if (FAttributes* stored = placeholder.getAttributes()) {
      // Noted before writing, so a placeholder with the same id inside these attributes becomes a
      // reference instead of a second instance, which the reader would refuse.
      placeholderIds.insert(id);
      const char* className = placeholder.getInstanceClassName();
      return writeInstance(className ? className : "", id, *stored, depth);
    }
    // Without stored attributes, the live target is asked for its own, and goes out under its real
    // class name but with the placeholder's id.
    if (CmObject* target = placeholder.getObject()) {
      placeholderIds.insert(id);
      CmRef<FAttributes> stored(new (std::nothrow) FAttributes);
      if (!stored || !target->storeAttributes(*stored)) return false;
      return writeInstance(classNameOf(*target), id, *stored, depth);
    }
    // A reference that never found its target stays a reference; an instance without
    // attributes or object cannot be written.
    return object.isKindOf("FXmlReference") && writeReference(id);
  }

  // The cast keeps the bit pattern and the reader casts back, so a negative id survives the trip.
  bool writeReference(int64_t id) {
    return stream.writeUInt16(kCodeReference) && stream.writeUInt64(static_cast<uint64_t>(id));
  }

  // After the code come the class name, the id and the attribute block. The reader needs the id
  // ahead of the block, to know which instance owns the references found inside.
  bool writeInstance(const char* className, int64_t id, const FAttributes& stored, int32_t depth) {
    return stream.writeUInt16(kCodeInstance) && stream.writeString(className) &&
           stream.writeUInt64(static_cast<uint64_t>(id)) && writeEntries(stored, depth + 1);
  }

  // The name from the class info wins; getClassName serves objects that have no class info.
  static const char* classNameOf(const CmObject& object) {
    const ClassInfo* info = object.getClassInfo();
    return info ? info->getName() : object.getClassName();
  }

  FStream& stream;
  FObjectIdSource ids;
  FWrittenObjects<int64_t> liveIds;
  std::unordered_set<int64_t> placeholderIds{50};
};

// --- Reading ---------------------------------------------------------------------------------

class Reader {
 public:
  Reader(FStream& stream, FBinaryArchive& archive) : stream(stream), archive(archive) {}
  // Both containers hold a reference of their own. That keeps their pointers valid until the
  // references are resolved, even if the tree lets go of an object, and it is given back here
  // whether the read succeeded or not.
  ~Reader() {
    for (auto& known : instances) known.second->release();
    for (const Pending& entry : pending) entry.reference->release();
  }
  // A copy would release the same references a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Adds entries to the set as they arrive and stops at the first failure, leaving those already
  // read in place.
  bool readEntries(FAttributes& set, int32_t depth) {
    if (depth > FAttributes::kMaxDepth) return false;
    int32_t count = 0;
    // Each entry takes at least its name length and kind.
    if (!stream.readInt32(count) || count < 0 || !fits(count, 6)) return false;
    for (int32_t i = 0; i < count; ++i)
      if (!readEntry(set, depth)) return false;
    return true;
  }

  // Every reference takes its instance; one without instance fails the read.
  bool resolveReferences() {
    // Not tested for null here: it is used only inside the loop, and an entry gets into pending
    // only after readReference has found a factory.
    IXmlObjectFactory* factory = getXmlObjectFactory();
    for (const Pending& entry : pending) {
      const int64_t id = IXmlObject::of(entry.reference)->getId();
      auto found = instances.find(id);
      // The owner noted while reading and the target id together tell links whether this reference
      // should only observe its target.
      if (found == instances.end() ||
          !factory->setTarget(entry.reference, found->second, links.observesOnly(entry.owner, id)))
        return false;
    }
    return true;
  }

 private:
  bool readEntry(FAttributes& set, int32_t depth) {
    std::string name;
    uint16_t kind = 0;
    if (!readName(name) || !stream.readUInt16(kind)) return false;
    switch (kind) {
      case FAttributeValue::kInt64: {
        int64_t value = 0;
        return stream.readInt64(value) && set.setInt64(name.c_str(), value);
      }
      case FAttributeValue::kDouble: {
        double value = 0.0;
        return stream.readDouble(value) && set.setDouble(name.c_str(), value);
      }
      case FAttributeValue::kText: {
        int32_t length = 0;
        if (!stream.readInt32(length) || length < 0 || length > FAttributes::kMaxBinaryText) return false;
        // An empty text creates no entry, matching what the writer does with null and empty.
        if (length == 0) return true;
        std::string text;
        return readBytes(length, text) && set.setString(name.c_str(), text.c_str(), true);
      }
      case FAttributeValue::kObject: {
        uint16_t code = 0;
        return stream.readUInt16(code) && readObjectPart(set, name.c_str(), code, depth);
      }
      default:
        return true;  // no value follows
    }
  }

  // True means reading can go on with the next entry, not that something was stored. False ends
  // the whole load.
  bool readObjectPart(FAttributes& set, const char* name, uint16_t code, int32_t depth) {
    switch (code) {
      case kCodeNested: {
        // Adopted while still empty, so the parent set owns it during the read and a failure
        // further down needs no cleanup here.
        FAttributes* nested = adopt(set, name, new (std::nothrow) FAttributes);
        return nested && readEntries(*nested, depth + 1);
      }
      case kCodeIntList:
        return readNumbers(set, name, false);
      case kCodeFloatList:
        return readNumbers(set, name, true);
      case kCodeStringList:
        return readStringList(set, name);
      case kCodeSubList:
        return readSubList(set, name, depth);
      case kCodeObjectList:
        return readObjectList(set, name, depth);
      case kCodeBlock:
        return readBlock(set, name);
      case kCodeInstance: {
        // The caller's reference passes to the set through adopt, while the instances map keeps a
        // separate one.
        CmObject* instance = readInstance(depth);
        return instance && adopt(set, name, instance);
      }
      case kCodeReference: {
        CmObject* reference = readReference();
        return reference && adopt(set, name, reference);
      }
      case kCodeArchiveObjects:
        return readArchiveObjects(set, name);
      case kCodeArchiveObject:
        return readArchiveObject(set, name);
      case kCodeNamedObjects:
        return readNamedObjects(set, name, depth);
      case kCodeNamedObject:
        return readNamedObject(set, name, depth);
      default:
        return true;  // unknown codes carry nothing the reader could skip; the entry stays out
    }
  }

  // Stores a new object owned under the name; null (the object released) when that fails.
  template <class T>
  static T* adopt(FAttributes& set, const char* name, T* object) {
    if (!object) return nullptr;
    // On success the set takes over the caller's reference, so the pointer returned is borrowed
    // and must not be released.
    if (set.setObject(name, object, FAttributes::kOwned)) return object;
    object->release();
    return nullptr;
  }

  // Integers and doubles both take 8 bytes, so one size check serves both. With a count of 0
  // nothing is appended and the set is not touched, unlike the string, sub and object lists, which
  // are stored even when empty.
  bool readNumbers(FAttributes& set, const char* name, bool doubles) {
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || !fits(count, 8)) return false;
    for (int32_t k = 0; k < count; ++k) {
      if (doubles) {
        double value = 0.0;
        if (!stream.readDouble(value) || !set.appendFloatToList(name, value)) return false;
      } else {
        int64_t value = 0;
        if (!stream.readInt64(value) || !set.appendIntToList(name, value)) return false;
      }
    }
    return true;
  }

  bool readStringList(FAttributes& set, const char* name) {
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || !fits(count, 4)) return false;
    FStringList* list = adopt(set, name, new (std::nothrow) FStringList(true));
    if (!list) return false;
    for (int32_t k = 0; k < count; ++k) {
      int32_t length = 0;
      // There is no fixed limit for one text; readBytes refuses a length beyond what the stream
      // says is left.
      if (!stream.readInt32(length) || length < 0) return false;
      if (length == 0) continue;  // a null text has no place in the list
      std::string text;
      if (!readBytes(length, text)) return false;
      list->append(text.c_str());
    }
    return true;
  }

  bool readSubList(FAttributes& set, const char* name, int32_t depth) {
    int32_t count = 0;
    // Even an empty sub set takes the 4 bytes of its count.
    if (!stream.readInt32(count) || count < 0 || !fits(count, 4)) return false;
    FSubList* list = adopt(set, name, new (std::nothrow) FSubList);
    if (!list) return false;
    for (int32_t k = 0; k < count; ++k) {
      auto* item = new (std::nothrow) FAttributes;
      // The item joins the list before it is filled, so the list owns it if reading its entries
      // fails.
      if (!item || !list->append(item)) {
        cmRelease(item);
        return false;
      }
      if (!readEntries(*item, depth + 1)) return false;
    }
    return true;
  }

  bool readObjectList(FAttributes& set, const char* name, int32_t depth) {
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || !fits(count, 2)) return false;
    FObjectList* list = adopt(set, name, new (std::nothrow) FObjectList(true));
    if (!list) return false;
    for (int32_t k = 0; k < count; ++k) {
      uint16_t code = 0;
      if (!stream.readUInt16(code)) return false;
      CmObject* item = nullptr;
      // Any other code counts as an item of just its two bytes and adds nothing to the list.
      if (code == kCodeInstance)
        item = readInstance(depth);
      else if (code == kCodeReference)
        item = readReference();
      else
        continue;
      if (!item) return false;
      if (!list->append(item)) {
        item->release();
        return false;
      }
    }
    return true;
  }

  bool readBlock(FAttributes& set, const char* name) {
    int32_t size = 0;
    if (!stream.readInt32(size) || size < 0 || !fits(size, 1)) return false;
    // The bytes are taken from the stream before the target object is made, so the next entry is
    // found in place even when the block cannot be kept.
    std::string bytes;
    if (!readBytes(size, bytes)) return false;
    // The memory stream is a runtime class; without it the block cannot be kept.
    CmObject* block = ClassRegistry::createByName("FMemoryStream");
    IBinaryBlock* memory = IBinaryBlock::of(block);
    if (!memory || !memory->assignBlock(bytes.data(), size)) {
      cmRelease(block);
      return true;
    }
    return adopt(set, name, block) != nullptr;
  }

  // Reads the class name, id and attributes, then lets the factory build the object from them. The
  // caller receives one reference. Null means the whole load fails.
  CmObject* readInstance(int32_t depth) {
    IXmlObjectFactory* factory = getXmlObjectFactory();
    int32_t length = 0;
    std::string className;
    uint64_t id = 0;
    if (!factory || !stream.readInt32(length) || length < 0 || length > FAttributes::kMaxClassName + 1 ||
        !readBytes(length, className) || !stream.readUInt64(id))
      return nullptr;
    className = className.c_str();  // drops the terminator
    // One id names one object; a document that defines it twice is not one a writer made, and
    // the ring bookkeeping could not tell the two apart.
    if (instances.count(static_cast<int64_t>(id)) != 0) return nullptr;
    CmRef<FAttributes> stored(new (std::nothrow) FAttributes);
    if (!stored) return nullptr;
    // While the id is entered, readReference records it as the owner of the references it meets.
    // Leaving comes before the result is tested, so a failed read does not stay entered.
    links.enter(static_cast<int64_t>(id));
    const bool read = readEntries(*stored, depth + 1);
    links.leave();
    // The first check cannot see this case, because an id is registered only once its attributes
    // are read. If instance 7 contains another instance 7, the inner one passes and is registered,
    // and the outer one then finds it here.
    if (!read || instances.count(static_cast<int64_t>(id)) != 0) return nullptr;  // defined inside itself
    CmObject* instance = factory->newInstance(static_cast<int64_t>(id), className.c_str(), stored.get());
    if (!instance) return nullptr;
    links.holdNested(static_cast<int64_t>(id));
    // This reference belongs to the map and is released by the destructor.
    instance->addRef();
    instances.emplace(static_cast<int64_t>(id), instance);
    return instance;
  }

  // Creates a placeholder that knows only its id, since its instance may come later in the stream.
  // The target is set by resolveReferences.
  CmObject* readReference() {
    IXmlObjectFactory* factory = getXmlObjectFactory();
    uint64_t id = 0;
    if (!factory || !stream.readUInt64(id)) return nullptr;
    CmObject* reference = factory->newReference(static_cast<int64_t>(id));
    if (!reference) return nullptr;
    reference->addRef();
    // The owner must be noted now; once the enclosing instance has been left, links no longer
    // reports it as current.
    pending.push_back({reference, links.currentOwner()});
    return reference;
  }

  // An object the archive skipped for its own reasons (-98, -97) counts as read.
  bool skippable() {
    // The two tolerated errors are cleared so they do not count against the next object. Any other
    // error stays set in the archive and gives false; no error at all gives true.
    const int32_t error = archive.getError();
    if (error == FBinaryArchive::kErrorFormat || error == FBinaryArchive::kErrorObjectLoad) {
      archive.resetError();
      return true;
    }
    return error == 0;
  }

  bool readArchiveObjects(FAttributes& set, const char* name) {
    int32_t count = 0;
    if (!stream.readInt32(count) || count < 0 || !fits(count, 4)) return false;
    for (int32_t k = 0; k < count; ++k) {
      CmObject* object = archive.readObject(nullptr, true);
      if (!object) {
        // A null object with a tolerated error, or with none, costs only this item, and the list
        // goes on.
        if (!skippable()) return false;
        continue;
      }
      if (!set.appendObjectToList(name, object, true)) {
        object->release();
        return false;
      }
    }
    return true;
  }

  bool readArchiveObject(FAttributes& set, const char* name) {
    CmObject* object = archive.readObject(nullptr, true);
    if (!object) {
      skippable();
      return true;
    }
    // If the set refuses the object, adopt has already released it, and only this entry is lost.
    adopt(set, name, object);
    return true;
  }

  // Made by class name and loaded from its block; one that cannot be made or refuses is left out.
  CmObject* readNamed(int32_t depth, bool& failed) {
    // Tells a broken stream from an object that could not be made, as both return null. It starts
    // out true so that each early return counts as a failure, and is cleared once the whole block
    // has been consumed.
    failed = true;
    int32_t length = 0;
    std::string className;
    if (!stream.readInt32(length) || length < 0 || length > FAttributes::kMaxClassName + 1 ||
        !readBytes(length, className))
      return nullptr;
    CmRef<FAttributes> stored(new (std::nothrow) FAttributes);
    if (!stored || !readEntries(*stored, depth + 1)) return nullptr;
    failed = false;
    CmObject* object = ClassRegistry::createByName(className.c_str());
    if (object && !object->loadAttributes(*stored)) cmRelease(object);
    return object;
  }

  bool readNamedObjects(FAttributes& set, const char* name, int32_t depth) {
    int32_t count = 0;
    // The smallest item is 8 bytes: a class name length and an entry count.
    if (!stream.readInt32(count) || count < 0 || !fits(count, 8)) return false;
    for (int32_t k = 0; k < count; ++k) {
      bool failed = false;
      CmObject* object = readNamed(depth, failed);
      if (failed) return false;
      // An object the set does not take is released and skipped, whereas readArchiveObjects fails
      // in the same case.
      if (object && !set.appendObjectToList(name, object, true)) object->release();
    }
    return true;
  }

  bool readNamedObject(FAttributes& set, const char* name, int32_t depth) {
    bool failed = false;
    CmObject* object = readNamed(depth, failed);
    if (failed) return false;
    if (object) adopt(set, name, object);
    return true;
  }

  // A name longer than the limit is skipped and read as empty.
  bool readName(std::string& name) {
    int32_t length = 0;
    if (!stream.readInt32(length) || length < 0) return false;
    if (length == 0) return true;
    // A length of 50001 is still read as a name and 50002 is skipped. The bytes are consumed
    // either way, so the kind that follows is read from the right position.
    if (length > kMaxName + 1) {
      std::string skipped;
      return readBytes(length, skipped, false);
    }
    if (!readBytes(length, name)) return false;
    name = name.c_str();
    return true;
  }

  // Reads exactly n bytes; memory grows with what arrives, never with what a count claims.
  bool readBytes(int64_t n, std::string& out, bool keep = true) {
    // Turns away a false length before any reading, if the stream knows its size. Otherwise the
    // first short chunk ends the loop.
    if (!fits(n, 1)) return false;
    char chunk[4096];
    while (n > 0) {
      // 10000 bytes arrive as chunks of 4096, 4096 and 1808. On a short read, out keeps the chunks
      // that came before it.
      const int64_t want = n < static_cast<int64_t>(sizeof chunk) ? n : static_cast<int64_t>(sizeof chunk);
      if (stream.read(chunk, want) != want) return false;
      if (keep) out.append(chunk, static_cast<size_t>(want));
      n -= want;
    }
    return true;
  }

  // False when the stream knows it has fewer bytes left than `count` items need.
  bool fits(int64_t count, int64_t bytesEach) {
    const int64_t left = stream.bytesLeft();
    // A negative value means the stream cannot tell, and then the reads themselves must find the
    // end. With 20 bytes left and 6 per entry, 20 / 6 gives 3, so a count of 4 is refused.
    // Dividing avoids the overflow a multiplication could cause.
    return left < 0 || count <= left / bytesEach;
  }

  FStream& stream;
  // Needed only for codes 1 and 8, whose objects the archive reads itself.
  FBinaryArchive& archive;
  std::unordered_map<int64_t, CmObject*> instances{50};  // one reference each
  struct Pending {
    CmObject* reference;            // one reference
    std::optional<int64_t> owner;  // the innermost instance whose attributes hold it
  };
  std::vector<Pending> pending;
  // Follows which instance is being read, and answers for resolveReferences once everything is in.
  FPlaceholderLinks links;
};
}  // namespace

// The writer lives for this call only, so an object stored by two calls is written in full each
// time. A false result can leave a partial block in the stream.
bool FAttributes::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  Writer writer(*stream, *this);
  return writer.writeEntries(*this, 0);
}

bool FAttributes::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  Reader reader(*stream, archive);
  // References are resolved only after the whole tree is read, because one may stand ahead of its
  // instance. Existing entries are not cleared first, and after a failure the set keeps what was
  // read up to then.
  return reader.readEntries(*this, 0) && reader.resolveReferences();
}
