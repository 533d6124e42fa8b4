// FAttributes: the COM face, path lookup, table conversion and self-contained copies.
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "framework/core/CmString.h"
#include "framework/core/ClassInfo.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeTable.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FObjectBehind.h"
#include "framework/core/FStream.h"
#include "framework/core/IBinaryBlock.h"
#include "framework/core/IXmlObject.h"

namespace {
// A placeholder yields the object stored behind it, not itself. The result can be null, and
// getValue and restoreEntry both skip the entry in that case.
CmObject* resolvedObject(CmObject* object) {
  IXmlObject* placeholder = IXmlObject::of(object);
  return placeholder ? placeholder->getObject() : object;
}

// The length counts the terminator, so "abc" copies 4 bytes. The memory comes from malloc, so
// whoever ends up owning the text must give it back with free, not delete. Null means memory ran
// out.
char* mallocCopy(const char* text) {
  const size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

// The variant gives up its owned bit: the set now holds that reference.
void disown(VariantValue& value) { value.type = static_cast<uint16_t>(value.type & ~VariantValue::kOwned); }

// Adds no reference itself. With owned true the receiver gets a reference to release, so the
// caller must already hold one to give away; with false the object is only lent.
void lendObject(VariantValue& value, CmObject* object, bool owned) {
  value.clear();
  value.type = static_cast<uint16_t>(VariantValue::kInterface | (owned ? VariantValue::kOwned : 0));
  value.value.object = object;
}
}  // namespace

// --- IAttributeAccess ----------------------------------------------------------------------

HRESULT FAttributes::Access::setValue(const char* name, VariantValue* value) {
  if (!value) return S_FALSE;
  bool done = false;
  // Only the low four bits name the kind. The owned flag lies outside them and is tested
  // separately, so owned and lent values take the same branch.
  switch (value->type & 0x0F) {
    case VariantValue::kInt64:
      done = owner.setInt64(name, value->value.integer);
      break;
    case VariantValue::kDouble:
      done = owner.setDouble(name, value->value.real);
      break;
    case VariantValue::kText:
      // The set makes its own copy, so the variant keeps its text and its owned bit whatever the
      // result. A null text fails without touching the entry.
      done = value->value.text && owner.setString(name, value->value.text, true);
      break;
    case VariantValue::kInterface: {
      const bool owned = (value->type & VariantValue::kOwned) != 0;
      if (CmObject* object = objectBehind(value->value.object)) {
        // An owned variant hands its reference to the set. A lent one is stored as borrowed,
        // uncounted, so the object must then outlive the entry.
        done = owner.setObject(name, object, owned ? kOwned : kBorrowed);
        // The bit is dropped only on success. After a failure the variant still owns its reference
        // and the caller releases it as usual.
        if (done && owned) disown(*value);
        break;
      }
      // A foreign interface goes in through the runtime's delegating wrapper, which keeps its
      // own reference to it.
      CmVariant holder;
      // The holder lets go of the wrapper when it leaves scope, so the set needs the extra
      // reference taken below, and a refused store must undo it. The variant's owned bit stays set
      // on this path: the caller's own reference was not consumed.
      holder.setInterface(value->value.object);
      CmObject* wrapper = holder.getObject();
      if (wrapper) {
        wrapper->addRef();
        done = owner.setObject(name, wrapper, kOwned);
        if (!done) wrapper->release();
      }
      break;
    }
    default:
      break;
  }
  return done ? S_OK : S_FALSE;
}

// Counterpart of setValue for lists, with the same rule for owned values: the variant loses its
// owned bit only when the list has accepted the item.
HRESULT FAttributes::Access::appendValue(const char* name, VariantValue* value) {
  if (!value) return S_FALSE;
  bool done = false;
  switch (value->type & 0x0F) {
    case VariantValue::kInt64:
      done = owner.appendIntToList(name, value->value.integer);
      break;
    case VariantValue::kDouble:
      done = owner.appendFloatToList(name, value->value.real);
      break;
    case VariantValue::kText:
      done = owner.appendStringToList(name, value->value.text, true);
      break;
    case VariantValue::kInterface: {
      CmObject* object = objectBehind(value->value.object);
      // Unlike setValue, this does not wrap a foreign interface; without a runtime object behind
      // it the append fails.
      if (!object) break;
      const bool owned = (value->type & VariantValue::kOwned) != 0;
      if (object->isKindOf("FAttributes")) {
        // appendAttributesToList takes over a reference. An owned variant supplies its own; for a
        // lent one a reference is added first and taken back if the append fails, so the count
        // ends up unchanged on failure.
        if (!owned) object->addRef();
        done = owner.appendAttributesToList(name, static_cast<FAttributes*>(object));
        if (!done && !owned) object->release();
      } else {
        // Other objects keep the variant's ownership: a lent one goes into the list without a
        // reference being added here.
        done = owner.appendObjectToList(name, object, owned);
      }
      if (done) disown(*value);
      break;
    }
    default:
      break;
  }
  return done ? S_OK : S_FALSE;
}

HRESULT FAttributes::Access::setBinary(const char* name, const void* data, int32_t size, bool copy) {
  return owner.setBinary(name, data, size, copy) ? S_OK : S_FALSE;
}

// Scalars are copied into the variant. On every S_FALSE path the variant keeps its previous
// content, because it is cleared only once a result is certain.
HRESULT FAttributes::Access::getValue(const char* name, VariantValue* value) {
  const FStringIDAttribute* entry = owner.findAttribute(name);
  if (!value || !entry) return S_FALSE;
  switch (entry->kind()) {
    case FAttributeValue::kInt64:
      value->clear();
      value->setInt64(entry->getInt64());
      return S_OK;
    case FAttributeValue::kDouble:
      value->clear();
      value->setDouble(entry->getFloat());
      return S_OK;
    case FAttributeValue::kText:
      value->clear();
      // The variant receives the entry's own text pointer, good only while the entry keeps that
      // text.
      value->setText(entry->getString());
      return S_OK;
    case FAttributeValue::kObject:
      if (CmObject* object = resolvedObject(entry->getObject())) {
        // No reference is added and the owned bit stays off, so a caller that keeps the object
        // beyond the entry's life must add one.
        lendObject(*value, object, false);
        return S_OK;
      }
      return S_FALSE;
    default:
      return S_FALSE;
  }
}

HRESULT FAttributes::Access::nextValue(const char* name, VariantValue* value) {
  // Asking for the base class accepts any list kind; the isKindOf tests below then pick the cast.
  // A null variant is refused before next() is called, so no item is lost to a bad call.
  FAttrList* list = owner.getList(name, "FAttrList");
  if (!value || !list) return S_FALSE;
  if (list->isKindOf("FIntList")) {
    int64_t item = 0;
    // At the end of the list the variant is left as it was, so S_FALSE is the only sign that the
    // items have run out.
    if (!static_cast<FIntList*>(list)->next(item)) return S_FALSE;
    value->clear();
    value->setInt64(item);
  } else if (list->isKindOf("FFloatList")) {
    double item = 0.0;
    if (!static_cast<FFloatList*>(list)->next(item)) return S_FALSE;
    value->clear();
    value->setDouble(item);
  } else if (list->isKindOf("FStringList")) {
    const char* item = static_cast<FStringList*>(list)->next();
    if (!item) return S_FALSE;
    value->clear();
    value->setText(item);
  } else if (list->isKindOf("FSubList")) {
    FAttributes* item = static_cast<FSubList*>(list)->next();
    if (!item) return S_FALSE;
    lendObject(*value, item, true);
  } else if (list->isKindOf("FObjectList")) {
    CmObject* item = static_cast<FObjectList*>(list)->next();
    if (!item) return S_FALSE;
    // A CmString item is delivered as plain text rather than as an object. The variant owns this
    // copy, whereas items of an FStringList are handed over as the list's own pointer.
    if (item->isKindOf("CmString")) {
      char* text = mallocCopy(static_cast<CmString*>(item)->text());
      if (!text) return S_FALSE;
      value->clear();
      value->type = VariantValue::kText | VariantValue::kOwned;
      value->value.text = text;
    } else {
      // This reference backs the owned bit set on the next line; the list keeps its own hold on
      // the item.
      item->addRef();
      lendObject(*value, item, true);
    }
  } else {
    return S_FALSE;
  }
  return S_OK;
}

// --- Path lookup ---------------------------------------------------------------------------

namespace {
bool namesEqual(const FStringIDAttribute* entry, const CmStr& path) { return entry->getName().compareString(path) == 0; }

// The nested set an entry leads into: an attribute set, or the attributes of a placeholder.
FAttributes* nestedOf(CmObject* object) {
  // An entry whose object is neither a set nor a placeholder gives null, and the walk then tries
  // it as a list or a scalar. No reference is added.
  if (!object) return nullptr;
  if (object->isKindOf("FAttributes")) return static_cast<FAttributes*>(object);
  IXmlObject* placeholder = IXmlObject::of(object);
  return placeholder ? placeholder->getAttributes() : nullptr;
}

// One walk serves both lookups: `value` null looks for a set, else for a scalar.
struct PathSearch {
  VariantValue* value;
  FAttributes* found = nullptr;

  // Depth-first search in entry order; the first hit wins. For "a|b", head is "a" and tail is "b":
  // entry "a" does not equal the whole path, so the walk enters it with "b", where an entry of
  // that name ends the search.
  bool walk(const FAttributes& set, const CmStr& path, int32_t depth) {
    // Ends the recursion when placeholders or sets lead back into each other.
    if (depth > FAttributes::kMaxDepth) return false;
    // With no bar left, head and tail are both the whole path, so the last name is still looked
    // for in deeper sets.
    const int32_t bar = path.findChar('|', kCmCaseSensitive);
    const CmStr head = bar < 0 ? path : path.mid(0, bar);
    const CmStr tail = bar < 0 ? path : path.mid(bar + 1);
    CmStr current = path;
    for (int32_t i = 0; i < set.countAttributes(); ++i) {
      const FStringIDAttribute* entry = set.attributeAt(i);
      CmObject* object = entry->getObject();
      if (FAttributes* nested = nestedOf(object)) {
        // Only a set lookup stops at a nested set. A value lookup goes on inside it, since a set
        // is not a scalar.
        if (!value && namesEqual(entry, current)) {
          found = nested;
          return true;
        }
        if (namesEqual(entry, head)) current = tail;
        // Sets whose name does not match are entered too, with the path unshortened, so a path may
        // start at any level: "a|b" also finds x, a, b nested in that order.
        if (walk(*nested, current, depth + 1)) return true;
      } else if (object && object->isKindOf("FSubList")) {
        // The list's own name takes no part in the match; its sets are searched with the path as
        // it stands. The list is left rewound, so a caller partway through nextValue starts again
        // at the first item.
        auto* list = static_cast<FSubList*>(object);
        list->rewind();
        bool hit = false;
        for (int32_t k = 0; k < list->getCount() && !hit; ++k) hit = walk(*list->at(k), current, depth + 1);
        list->rewind();
        if (hit) return true;
      } else if (value && !object && namesEqual(entry, current) && storeScalar(*entry)) {
        return true;
      }
    }
    return false;
  }

  // Needs a non-null value, which walk checks before calling. The variant is cleared only for a
  // kind that is stored, so a failed lookup leaves it unchanged.
  bool storeScalar(const FStringIDAttribute& entry) {
    switch (entry.kind()) {
      case FAttributeValue::kInt64:
        value->clear();
        value->setInt64(entry.getInt64());
        return true;
      case FAttributeValue::kDouble:
        value->clear();
        value->setDouble(entry.getFloat());
        return true;
      case FAttributeValue::kText:
        value->clear();
        value->setText(entry.getString());
        return true;
      default:
        return false;
    }
  }
};
}  // namespace

FAttributes* FAttributes::findAttributesByPath(const char* path) const {
  // The set returned is still owned by the tree and carries no added reference. A null path gives
  // null.
  PathSearch search{nullptr};
  return path && search.walk(*this, CmStr(path), 0) ? search.found : nullptr;
}

bool FAttributes::findValueByPath(const char* path, VariantValue& value) const {
  PathSearch search{&value};
  return path && search.walk(*this, CmStr(path), 0);
}

// --- Table conversion ----------------------------------------------------------------------

namespace {
constexpr uint16_t kNotExportedFlags = FAttributeValue::kNotArchived | FAttributeValue::kPointer;

// Copies one table entry into the export set (borrowed objects and texts); false for kinds
// that are not exported.
template <class Entry>
bool exportEntry(FAttributes& nested, const char* name, const Entry& entry) {
  // Text and objects are not copied, so the export set points into the table. The table must stay
  // alive and unchanged until the set is written, dropped or made self-contained.
  switch (entry.kind()) {
    case FAttributeValue::kInt64:
      return nested.setInt64(name, entry.getInt64());
    case FAttributeValue::kDouble:
      return nested.setDouble(name, entry.getFloat());
    case FAttributeValue::kObject:
      return entry.getObject() && nested.setObject(name, entry.getObject(), FAttributes::kBorrowed);
    case FAttributeValue::kText:
      return entry.getString() && nested.setString(name, entry.getString(), false);
    default:
      return false;
  }
}

// Shared by both table kinds; nameOf turns an entry into its name in the nested set. Success does
// not mean an entry was created: a table with nothing to export stores nothing and returns true.
template <class Table, class NameOf>
bool storeTable(FAttributes& set, const Table& table, const char* name, NameOf nameOf) {
  FAttributes* nested = nullptr;
  for (int32_t i = 0; i < table.count(); ++i) {
    const auto* entry = table.at(i);
    // Either flag alone is enough to leave the entry out.
    if (entry->getFlags() & kNotExportedFlags) continue;
    // The nested set is made only when the first exportable entry turns up.
    if (!nested) nested = new (std::nothrow) FAttributes;
    if (!nested) return false;
    exportEntry(*nested, nameOf(*entry).text(), *entry);
  }
  if (!nested) return true;
  const bool empty = nested->countAttributes() == 0;
  // On success the set takes over the only reference to nested. Otherwise it is released below,
  // and the result is true only if there was nothing to store.
  if (!empty && set.setObject(name, nested, FAttributes::kOwned)) return true;
  nested->release();
  return empty;
}

// Key is a name or a numeric id, depending on the table. Kinds not listed are skipped without an
// error.
template <class Table, class Key>
void restoreEntry(Table& table, Key key, const FStringIDAttribute& entry) {
  switch (entry.kind()) {
    case FAttributeValue::kInt64:
      table.setInt64(key, entry.getInt64());
      break;
    case FAttributeValue::kDouble:
      table.setDouble(key, entry.getFloat());
      break;
    case FAttributeValue::kText:
      table.setString(key, entry.getString(), false);
      break;
    case FAttributeValue::kObject:
      if (CmObject* object = resolvedObject(entry.getObject())) {
        // The table takes over one reference as owner, while the entry or its placeholder keeps
        // its own, hence the extra count.
        object->addRef();
        table.setObject(key, object, Table::kOwned);
      }
      break;
    default:
      break;
  }
}

// The lowest byte becomes the first character: 0x00434241 gives 0x41, 0x42, 0x43, that is "ABC".
// The fifth array element stays zero to end a name of four characters.
CmStr idName(uint32_t id) {
  char name[5] = {};
  for (int i = 0; i < 4; ++i) name[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
  return CmStr(name);  // a zero byte ends the name early
}

// Inverse of idName: "ABC" gives 0x41 | 0x42 << 8 | 0x43 << 16 = 0x00434241. Characters after the
// fourth are ignored. The cast to unsigned char keeps a character above 0x7F from being
// sign-extended over the higher bytes.
uint32_t nameId(const char* name) {
  uint32_t id = 0;
  for (int i = 0; i < 4 && name[i]; ++i) id |= static_cast<uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  return id;
}
}  // namespace

bool FAttributes::storeAdditionalAttributes(const FAttributeTable& table, const char* name) {
  return storeTable(*this, table, name, [](const FStringIDAttribute& entry) { return CmStr(entry.getName()); });
}

bool FAttributes::storeAdditionalIdAttributes(const FIDAttributeTable& table, const char* name) {
  return storeTable(*this, table, name, [](const FIntIDAttribute& entry) { return idName(entry.getId()); });
}

// False means that no nested set has this name, which is also the case after storing a table that
// had nothing to export. With keepExisting, entries already in the table win over the stored ones.
bool FAttributes::restoreAdditionalAttributes(FAttributeTable& table, const char* name, bool keepExisting) const {
  const FAttributes* nested = getAttributes(name);
  if (!nested) return false;
  for (int32_t i = 0; i < nested->countAttributes(); ++i) {
    const FStringIDAttribute* entry = nested->attributeAt(i);
    const char* key = entry->getName().text();
    if (keepExisting && table.has(key)) continue;
    restoreEntry(table, key, *entry);
  }
  return true;
}

bool FAttributes::restoreAdditionalIdAttributes(FIDAttributeTable& table, const char* name, bool keepExisting) const {
  const FAttributes* nested = getAttributes(name);
  if (!nested) return false;
  for (int32_t i = 0; i < nested->countAttributes(); ++i) {
    const FStringIDAttribute* entry = nested->attributeAt(i);
    // The name is turned back into its id before the keepExisting test, because the table is keyed
    // by id.
    const uint32_t id = nameId(entry->getName().text());
    if (keepExisting && table.has(id)) continue;
    restoreEntry(table, id, *entry);
  }
  return true;
}

// --- Self-contained copies -----------------------------------------------------------------

namespace {
// Visits every placeholder id in a tree. Each set is walked once: references lend their
// target's attributes, so a document that refers to one instance many times would otherwise
// be walked once per path through it.
class PlaceholderWalk {
 public:
  // The visitor is called once per placeholder met, so an instance and references to it can report
  // the same id several times. Visitors must cope with repeats.
  template <class Visit>
  static void run(const FAttributes& tree, Visit&& visit) {
    PlaceholderWalk walk;
    walk.inSet(tree, 0, visit);
  }

 private:
  template <class Visit>
  void inSet(const FAttributes& set, int32_t depth, Visit& visit) {
    // insert reports whether the set is new, which also stops cycles. The check is by address, so
    // equal sets at different addresses are each walked.
    if (depth > FAttributes::kMaxDepth || !seen.insert(&set).second) return;
    for (int32_t i = 0; i < set.countAttributes(); ++i) inObject(set.attributeAt(i)->getObject(), depth, visit);
  }

  template <class Visit>
  void inObject(CmObject* object, int32_t depth, Visit& visit) {
    if (!object || depth > FAttributes::kMaxDepth) return;
    if (IXmlObject* placeholder = IXmlObject::of(object)) {
      // The id is reported even when the placeholder has no attributes or its set was already
      // walked.
      visit(placeholder->getId());
      if (FAttributes* nested = placeholder->getAttributes()) inSet(*nested, depth + 1, visit);
    } else if (object->isKindOf("FAttributes")) {
      inSet(*static_cast<FAttributes*>(object), depth + 1, visit);
    } else if (object->isKindOf("FSubList")) {
      const auto* list = static_cast<FSubList*>(object);
      for (int32_t k = 0; k < list->getCount(); ++k) inSet(*list->at(k), depth + 1, visit);
    } else if (object->isKindOf("FObjectList")) {
      // List items go back through inObject, so placeholders and sets inside object lists are
      // found as well.
      const auto* list = static_cast<FObjectList*>(object);
      for (int32_t k = 0; k < list->getCount(); ++k) inObject(list->at(k), depth + 1, visit);
    }
  }

  std::unordered_set<const FAttributes*> seen;
};

const char* storedClassName(const CmObject& object) {
  const ClassInfo* info = object.getClassInfo();
  return info ? info->getName() : object.getClassName();
}

class SelfContainer {
 public:
  // The id source reads the tree's highest id here, before anything is converted, and keeps a
  // reference to the tree, which must outlive this object.
  explicit SelfContainer(const FAttributes& tree) : ids(tree) {}
  ~SelfContainer() {
    // Gives back the two references snapshot took for each map entry. Entries and lists that hold
    // an instance have their own.
    for (auto& made : instances) {
      made.second->release();
      const_cast<CmObject*>(made.first)->release();
    }
  }
  SelfContainer(const SelfContainer&) = delete;
  SelfContainer& operator=(const SelfContainer&) = delete;

  // Works in place and stops at the first failure; entries converted before it stay converted. The
  // depth limit also ends a chain of objects that leads back to itself, which then fails.
  bool makeSet(FAttributes& set, int32_t depth) {
    if (depth > FAttributes::kMaxDepth) return false;
    for (int32_t i = 0; i < set.countAttributes(); ++i)
      if (!makeEntry(*set.attributeAt(i), depth)) return false;
    return true;
  }

 private:
  // The order of the tests matters. Specific kinds come first, and whatever none of them claims is
  // treated as a live object and replaced by a placeholder.
  bool makeEntry(FStringIDAttribute& entry, int32_t depth) {
    if (entry.kind() == FAttributeValue::kText) {
      // Only a text marked as shared is replaced. A null one becomes an empty text.
      if (!(entry.getFlags() & FAttributeValue::kShared)) return true;
      const CmStr copy(entry.getString() ? entry.getString() : "");
      entry.setString(copy.text(), false);
      return true;
    }
    CmObject* object = entry.getObject();
    // Placeholders are kept as they are, and their attributes are not entered.
    if (!object || IXmlObject::of(object)) return true;
    if (object->isKindOf("FAttributes")) return makeSet(*static_cast<FAttributes*>(object), depth + 1);
    // Must come before the general block test: FAttrBuffer is a block too, but only a view of the
    // caller's bytes, and would otherwise be left pointing at them.
    if (object->isKindOf("FAttrBuffer")) return replace(entry, copyOfBlock(*IBinaryBlock::of(object)));
    if (IBinaryBlock::of(object)) return true;
    if (object->isKindOf("FIntList") || object->isKindOf("FFloatList")) return true;
    if (object->isKindOf("FStringList")) return static_cast<FStringList*>(object)->makeOwned();
    if (object->isKindOf("FSubList")) {
      auto* list = static_cast<FSubList*>(object);
      for (int32_t k = 0; k < list->getCount(); ++k)
        if (!makeSet(*list->at(k), depth + 1)) return false;
      return true;
    }
    // The list object is replaced by a new one, so the list it came from keeps its live items.
    if (object->isKindOf("FObjectList")) return replace(entry, snapshotList(*static_cast<FObjectList*>(object), depth));
    return replace(entry, snapshot(*object, depth));
  }

  static bool replace(FStringIDAttribute& entry, CmObject* made) {
    if (!made) return false;
    // The entry takes over the reference to made, so callers pass a freshly counted object and do
    // not release it.
    entry.setObject(made, FAttributeValue::kOwned);
    return true;
  }

  // An owned memory stream with a copy of the bytes, made by name (a runtime class).
  static CmObject* copyOfBlock(const IBinaryBlock& block) {
    CmObject* made = ClassRegistry::createByName("FMemoryStream");
    IBinaryBlock* bytes = IBinaryBlock::of(made);
    // Covers a class that could not be created, one without a block interface and a failed copy.
    // The return below counts on cmRelease setting the pointer to null, which replace takes as
    // failure.
    if (!bytes || !bytes->assignBlock(block.getBlockData(), block.getBlockSize())) cmRelease(made);
    return made;
  }

  CmObject* snapshotList(const FObjectList& list, int32_t depth) {
    // The list owns its items, so each one appended must bring a reference: existing placeholders
    // get an extra one, new snapshots arrive with theirs.
    auto* copy = new (std::nothrow) FObjectList(true);
    if (!copy) return nullptr;
    for (int32_t k = 0; k < list.getCount(); ++k) {
      CmObject* item = list.at(k);
      CmObject* kept = nullptr;
      if (IXmlObject::of(item)) {
        item->addRef();
        kept = item;
      } else {
        kept = snapshot(*item, depth);
      }
      // A refused item still belongs to this method, so it is released separately from the
      // half-filled list.
      if (!kept || !copy->append(kept)) {
        cmRelease(kept);
        copy->release();
        return nullptr;
      }
    }
    return copy;
  }

  // A placeholder for a live object: a reference when it was met before, else an instance.
  CmObject* snapshot(const CmObject& object, int32_t depth) {
    // Without a factory any live object makes the whole conversion fail, while a tree of plain
    // values and sets still succeeds.
    IXmlObjectFactory* factory = getXmlObjectFactory();
    if (!factory) return nullptr;
    // Looking up by address keeps identity: an object stored under two names becomes one instance,
    // say with id 8, and one reference with id 8 that targets it.
    auto known = instances.find(&object);
    if (known != instances.end()) {
      IXmlObject* instance = IXmlObject::of(known->second);
      CmObject* reference = factory->newReference(instance->getId());
      if (reference && !factory->setTarget(reference, known->second)) cmRelease(reference);
      return reference;
    }
    auto* nested = new (std::nothrow) FAttributes;
    if (!nested) return nullptr;
    // The object's own attributes may point at further live objects, so they are converted before
    // the instance is made. Inner objects therefore get the lower ids: above a highest id of 7,
    // the inner one gets 8 and the outer one 9.
    if (!object.storeAttributes(*nested) || !makeSet(*nested, depth + 1)) {
      nested->release();
      return nullptr;
    }
    CmObject* instance = factory->newInstance(ids.next(), storedClassName(object), nested);
    nested->release();
    if (!instance) return nullptr;
    // Replacing an entry may drop the last other reference to the object while later entries
    // still point at it; holding one until the end keeps the identity key valid.
    instance->addRef();
    // The const_cast is for the count only; the destructor releases this reference again.
    const_cast<CmObject&>(object).addRef();
    instances.emplace(&object, instance);
    return instance;
  }

  FObjectIdSource ids;
  // Keyed by identity; holds one reference to each object and to its instance.
  std::unordered_map<const CmObject*, CmObject*> instances{50};
};

}  // namespace

int64_t FAttributes::highestPlaceholderId() const {
  // Starting at 0 means that negative ids never raise the result.
  int64_t highest = 0;
  PlaceholderWalk::run(*this, [&highest](int64_t id) {
    if (id > highest) highest = id;
  });
  return highest;
}

void FAttributes::collectPlaceholderIds(std::unordered_set<int64_t>& ids) const {
  PlaceholderWalk::run(*this, [&ids](int64_t id) { ids.insert(id); });
}

FObjectIdSource::FObjectIdSource(const FAttributes& tree) : tree(tree) {
  const int64_t highest = tree.highestPlaceholderId();
  // A highest id of 7 makes 8 the first new one, and a tree without placeholders starts at 1.
  // Adding 1 to INT64_MAX would overflow, so that case switches to skipping used ids.
  if (highest < INT64_MAX) {
    candidate = highest > 0 ? highest + 1 : 1;
  } else {
    wrapped = true;
    tree.collectPlaceholderIds(used);
  }
}

int64_t FObjectIdSource::next() {
  if (!wrapped) {
    const int64_t id = candidate;
    // INT64_MAX itself is still handed out once. The tree is then read again, as it may have
    // gained placeholders since construction, and the id just given is added because it may not be
    // in the tree yet.
    if (candidate < INT64_MAX) {
      ++candidate;
    } else {
      wrapped = true;
      tree.collectPlaceholderIds(used);
      used.insert(id);
      candidate = 1;
    }
    return id;
  }
  while (used.count(candidate) != 0) ++candidate;
  // Stepping past the id is enough to avoid giving it twice, so it need not be added to used. With
  // 1 and 2 taken, the calls give 3, then 4.
  return candidate++;
}

bool FAttributes::makeSelfContained() {
  // One maker serves the whole tree, so an object met in different nested sets still becomes a
  // single instance. Its map references are dropped on return.
  SelfContainer maker(*this);
  return maker.makeSet(*this, 0);
}
