// Lookup, typed access and settings of the value table; sub-controller lists and value groups.
#include "framework/ui/views/values/FValueTable.h"

#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/views/values/UValueProxy.h"


// --- FValueTable ------------------------------------------------------------------------------

FValueTable::FValueTable(const FValueTable& other) : FControllerInterface(other) {
  // Values and names are parallel lists in which one index stands for one entry. A value whose
  // clone fails is skipped together with its name, so the lists stay aligned.
  for (size_t i = 0; i < other.values.size(); ++i) {
    auto* copy = static_cast<UValue*>(other.values[i]->clone());
    if (!copy) continue;
    values.push_back(copy);
    names.push_back(other.names[i]);
  }
}

FValueTable::~FValueTable() { removeAllValues(); }

// The list is emptied before the first release, so code that reaches this table while a value is
// being destroyed finds no entries instead of released ones.
void FValueTable::removeAllValues() {
  std::vector<UValue*> gone;
  gone.swap(values);
  names.clear();
  for (UValue* value : gone) value->release();
}

// Takes over the caller's reference: none is added here, and removeAllValues later gives up the
// one held. Both lists grow together, which the lookups by index rely on.
UValue* FValueTable::appendValue(UValue* value, const char* name) {
  if (!value) return nullptr;
  values.push_back(value);
  names.emplace_back(name);
  return value;
}

// A null value is passed through as null, which lets the typed adders below hand over the result
// of a failed allocation unchecked. With a controller the value gets object and tag together;
// without one it gets only the tag.
UValue* FValueTable::addValue(UValue* value, CmObject* controller, int32_t tag, const char* name) {
  if (!value) return nullptr;
  if (controller)
    value->setObject(controller, tag, false);
  else
    value->setTag(tag);
  return appendValue(value, name);
}

// The plain UValue serves for booleans; the other adders differ only in the class they create.
UValue* FValueTable::addBoolValue(CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UValue, controller, tag, name);
}
UValue* FValueTable::addStringValue(CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UStringValue, controller, tag, name);
}
UValue* FValueTable::addStringListValue(CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UStringListValue, controller, tag, name);
}
UValue* FValueTable::addProxyValue(CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UValueProxy, controller, tag, name);
}
UValue* FValueTable::addAliasValue(CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UAliasValue, controller, tag, name);
}
UValue* FValueTable::addIntValue(int32_t min, int32_t max, CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UIntValue(min, max), controller, tag, name);
}
UValue* FValueTable::addIntDefValue(int32_t min, int32_t max, int32_t fallback, CmObject* controller, int32_t tag,
                                    const char* name) {
  return addValue(new (std::nothrow) UIntDefValue(min, max, fallback), controller, tag, name);
}
UValue* FValueTable::addFloatValue(float min, float max, CmObject* controller, int32_t tag, const char* name) {
  return addValue(new (std::nothrow) UFloatValue(min, max), controller, tag, name);
}
UValue* FValueTable::addFloatDefValue(float min, float max, float fallback, CmObject* controller, int32_t tag,
                                      const char* name) {
  return addValue(new (std::nothrow) UFloatDefValue(min, max, fallback), controller, tag, name);
}

UValue* FValueTable::getValueAt(int32_t index) const {
  if (index < 0 || index >= countValues()) return nullptr;
  return values[static_cast<size_t>(index)];
}

// Compares pointers, not contents, so an equal clone is not found. The -1 for a missing value must
// be tested before it is used as an index.
int32_t FValueTable::indexOf(const UValue* value) const {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] == value) return static_cast<int32_t>(i);
  return -1;
}

UValue* FValueTable::findValue(const char* name) {
  if (!name) return nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    // Unnamed entries are skipped, so searching for an empty name finds nothing. Of several values
    // with the same name, the first added answers.
    if (names[i].isEmpty()) continue;
    if (std::strcmp(names[i].text(), name) == 0) return values[i];
  }
  return nullptr;
}

UValue* FValueTable::findValueByTag(int32_t tag) {
  // Tags are not checked for uniqueness when values are added; the first value with the tag
  // answers.
  for (UValue* value : values)
    if (value->getTag() == tag) return value;
  return nullptr;
}

// A dynamic_cast of null is null, so a missing tag and a value of another kind both give null. The
// float and string accessors below rely on the same rule.
UValueProxy* FValueTable::findProxyByTag(int32_t tag) { return dynamic_cast<UValueProxy*>(findValueByTag(tag)); }

// An unnamed entry answers null here, the same as an index outside the table.
const char* FValueTable::getNameAt(int32_t index) const {
  if (index < 0 || index >= countValues() || names[static_cast<size_t>(index)].isEmpty()) return nullptr;
  return names[static_cast<size_t>(index)].text();
}

const char* FValueTable::getNameOf(const UValue* value) const {
  const int32_t index = indexOf(value);
  return index < 0 ? nullptr : names[static_cast<size_t>(index)].text();
}

const char* FValueTable::getNameByTag(int32_t tag) const {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i]->getTag() == tag) return names[i].text();
  return nullptr;
}

void FValueTable::enableAll(bool state) {
  for (UValue* value : values) value->setEnabled(state);
}

int32_t FValueTable::getIntByTag(int32_t tag) {
  UValue* value = findValueByTag(tag);
  // A missing value reads as 0, which a caller cannot tell from a stored 0. The setters that
  // follow do nothing when the value is missing.
  return value ? value->getValue() : 0;
}
int32_t FValueTable::getIntByName(const char* name) {
  UValue* value = findValue(name);
  return value ? value->getValue() : 0;
}
void FValueTable::setIntByTag(int32_t tag, int32_t number) {
  if (UValue* value = findValueByTag(tag)) value->setValue(number);
}
void FValueTable::setIntByName(const char* name, int32_t number) {
  if (UValue* value = findValue(name)) value->setValue(number);
}
// Goes through editValue, where setIntByTag uses setValue. The toggles and the loading of settings
// take the editValue way too.
void FValueTable::changeIntByTag(int32_t tag, int32_t number) {
  if (UValue* value = findValueByTag(tag)) value->editValue(number);
}
void FValueTable::changeIntByName(const char* name, int32_t number) {
  if (UValue* value = findValue(name)) value->editValue(number);
}
void FValueTable::toggleByTag(int32_t tag) {
  // Any number other than 0 counts as on: 5 becomes 0, and the next toggle gives 1, not 5.
  if (UValue* value = findValueByTag(tag)) value->editValue(value->getValue() == 0 ? 1 : 0);
}
void FValueTable::toggleByName(const char* name) {
  if (UValue* value = findValue(name)) value->editValue(value->getValue() == 0 ? 1 : 0);
}
float FValueTable::getNormalizedByTag(int32_t tag) {
  UValue* value = findValueByTag(tag);
  return value ? value->getNormalized() : 0.0f;
}
void FValueTable::setNormalizedByTag(int32_t tag, float position) {
  if (UValue* value = findValueByTag(tag)) value->setNormalized(position);
}
// Answers -1 when the tag is missing or its value is no UFloatValue; getFloatByName answers 0 in
// those cases.
float FValueTable::getFloatByTag(int32_t tag) {
  auto* value = dynamic_cast<UFloatValue*>(findValueByTag(tag));
  return value ? value->getFloat() : -1.0f;
}
float FValueTable::getFloatByName(const char* name) {
  auto* value = dynamic_cast<UFloatValue*>(findValue(name));
  return value ? value->getFloat() : 0.0f;
}
void FValueTable::setFloatByTag(int32_t tag, float number) {
  if (auto* value = dynamic_cast<UFloatValue*>(findValueByTag(tag))) value->setFloat(number);
}
void FValueTable::setFloatByName(const char* name, float number) {
  if (auto* value = dynamic_cast<UFloatValue*>(findValue(name))) value->setFloat(number);
}
void FValueTable::setStringByTag(int32_t tag, const char* text) {
  if (auto* value = dynamic_cast<UStringValue*>(findValueByTag(tag))) value->setText(text);
}
void FValueTable::setStringByName(const char* name, const char* text) {
  if (auto* value = dynamic_cast<UStringValue*>(findValue(name))) value->setText(text);
}
void FValueTable::enableByTag(int32_t tag, bool state) {
  if (UValue* value = findValueByTag(tag)) value->setEnabled(state);
}
void FValueTable::enableByName(const char* name, bool state) {
  if (UValue* value = findValue(name)) value->setEnabled(state);
}
// The caller's text is left as it was when no value has the tag, so it should hold a usable
// default beforehand.
void FValueTable::getTextByTag(int32_t tag, CmStr& text) {
  if (UValue* value = findValueByTag(tag)) value->toString(text);
}
void FValueTable::getTextByName(const char* name, CmStr& text) {
  if (UValue* value = findValue(name)) value->toString(text);
}
void FValueTable::setTextByTag(int32_t tag, const char* text) {
  if (UValue* value = findValueByTag(tag)) value->editText(text);
}
void FValueTable::setTextByName(const char* name, const char* text) {
  if (UValue* value = findValue(name)) value->editText(text);
}
void FValueTable::setTextExByTag(int32_t tag, const char* text, bool tellIt) {
  if (UValue* value = findValueByTag(tag)) value->setTextEx(text, tellIt);
}

// --- Settings ---------------------------------------------------------------------------------

const char* FValueTable::keyFor(const UValue* value, const char* key) const {
  // A given key wins, even an empty one; only null falls back to the value's name. A value that is
  // not in this table has no name and yields the empty key.
  if (key) return key;
  const char* name = getNameOf(value);
  return name ? name : "";
}

namespace {

// One rule for both kinds of store: texts as strings, floats as floats, the rest as integers.
template <class Store>
void storeInto(Store& store, UValue* value, const char* key) {
  // The value's class picks the stored type, and whatever is neither text nor float goes in as an
  // integer. loadFrom tests the classes in the same order, so a value is read back as the type it
  // was written in; change both together.
  if (auto* text = dynamic_cast<UStringValue*>(value))
    store.setString(key, text->getString().text());
  else if (auto* floating = dynamic_cast<UFloatValue*>(value))
    store.setFloat(key, floating->getFloat());
  else
    store.setInt(key, value->getValue());
}

// The attribute set spoken through the settings group's words.
struct AttributeStore {
  // A reference, not a copy: the adapter lives only for one store or load, and the caller's set
  // must outlive it.
  FAttributes& attributes;
  void setString(const char* key, const char* text) { attributes.setString(key, text); }
  void setFloat(const char* key, double number) { attributes.setDouble(key, number); }
  // Written as a 64-bit integer but read back through the 32-bit query, since the values
  // themselves hold int32_t.
  void setInt(const char* key, int32_t number) { attributes.setInt64(key, number); }
  bool queryString(const char* key, CmStr& text) { return attributes.queryString(key, text); }
  bool queryFloat(const char* key, double& number) { return attributes.queryDouble(key, number); }
  bool queryInt(const char* key, int32_t& number) { return attributes.queryInt32(key, number); }
};

// Offers the same method names as AttributeStore, which is all the templates need to work with
// either store.
struct DefaultsStore {
  FDefaults& group;
  void setString(const char* key, const char* text) { group.setString(key, text); }
  void setFloat(const char* key, double number) { group.setFloat(key, number); }
  void setInt(const char* key, int32_t number) { group.setInt(key, number); }
  bool queryString(const char* key, CmStr& text) {
    // A null from getString marks an absent key. It is turned into false so that loadFrom leaves
    // the value untouched; an empty stored text still counts as found.
    const char* stored = group.getString(key);
    if (!stored) return false;
    text = stored;
    return true;
  }
  bool queryFloat(const char* key, double& number) { return group.queryFloat(key, number); }
  bool queryInt(const char* key, int32_t& number) { return group.queryInt(key, number); }
};

// Each branch reads into a local first and touches the value only when the query succeeds, so a
// missing key returns false and keeps the current content.
template <class Store>
bool loadFrom(Store& store, UValue* value, const char* key) {
  if (auto* text = dynamic_cast<UStringValue*>(value)) {
    CmStr stored;
    if (!store.queryString(key, stored)) return false;
    text->changeText(stored.text());
  } else if (auto* floating = dynamic_cast<UFloatValue*>(value)) {
    double stored = 0;
    if (!store.queryFloat(key, stored)) return false;
    // Both stores carry floats as double; the number returns to the value's own float precision
    // here.
    floating->changeFloat(static_cast<float>(stored));
  } else {
    int32_t stored = 0;
    if (!store.queryInt(key, stored)) return false;
    value->editValue(stored);
  }
  return true;
}

}  // namespace

// False means only that there was no value; true does not report whether the group accepted the
// entry.
bool FValueTable::storeValue(FDefaults& group, UValue* value, const char* key) {
  if (!value) return false;
  DefaultsStore store{group};
  storeInto(store, value, keyFor(value, key));
  return true;
}

bool FValueTable::storeValue(FAttributes& attributes, UValue* value, const char* key) {
  if (!value) return false;
  AttributeStore store{attributes};
  storeInto(store, value, keyFor(value, key));
  return true;
}

bool FValueTable::loadValue(FDefaults& group, UValue* value, const char* key) {
  if (!value) return false;
  DefaultsStore store{group};
  return loadFrom(store, value, keyFor(value, key));
}

bool FValueTable::loadValue(FAttributes& attributes, UValue* value, const char* key) {
  if (!value) return false;
  AttributeStore store{attributes};
  return loadFrom(store, value, keyFor(value, key));
}

bool FValueTable::loadValueByName(FDefaults& group, const char* name, const char* key) {
  // The key defaults to the name, but the value is looked up by name in either case. An unknown or
  // null name gives a null value, which loadValue answers with false.
  const char* used = key ? key : name;
  if (!used || !*used) return false;
  return loadValue(group, findValue(name), used);
}

void FValueTable::storeAllValues(FDefaults& group) {
  for (UValue* value : values) storeValue(group, value);
}

void FValueTable::storeAllValues(FAttributes& attributes) {
  for (UValue* value : values) storeValue(attributes, value);
}

bool FValueTable::loadAllValues(FDefaults& group) {
  // Stops at the first value that cannot be loaded. Values before it keep what they have just
  // loaded, and those after it are not touched.
  for (UValue* value : values)
    if (!loadValue(group, value)) return false;
  return true;
}

bool FValueTable::loadAllValues(FAttributes& attributes) {
  // Unlike the FDefaults form, a value missing from the set is passed over and the rest still
  // load, so the answer is true in every case.
  for (UValue* value : values) loadValue(attributes, value);
  return true;
}

// --- FControllerEntry, FControllerList ---------------------------------------------------------

FControllerEntry::FControllerEntry(const char* text, FControllerInterface* sub) : name(text), controller(sub) {
  // The entry holds its own reference for as long as it lives, independent of the caller's. A null
  // controller is allowed.
  if (controller) controller->retain();
}

FControllerEntry::FControllerEntry(const FControllerEntry& other)
    : CmObject(other), name(other.name), controller(other.controller) {
  // A copy shares the controller but needs its own reference, because each entry's destructor
  // releases one.
  if (controller) controller->retain();
}

FControllerEntry::~FControllerEntry() {
  if (controller) controller->release();
}

FControllerList::~FControllerList() {
  // Releases the entries, not the controllers; each controller reference goes when its entry is
  // destroyed.
  for (FControllerEntry* entry : entries) entry->release();
}

// The caller keeps its reference, since the entry retains one of its own. Names are not checked
// for duplicates, and findEntry answers the first.
FControllerInterface* FControllerList::addController(const char* name, FControllerInterface* controller) {
  auto* entry = new (std::nothrow) FControllerEntry(name, controller);
  if (entry) entries.push_back(entry);
  return controller;
}

void FControllerList::removeController(FControllerInterface* controller) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if ((*it)->getController() != controller) continue;
    // The pointer is saved before erase, which invalidates the iterator. The entry leaves the list
    // before its release, so a controller destroyed by it is no longer listed. Only the first
    // match is removed.
    FControllerEntry* entry = *it;
    entries.erase(it);
    entry->release();
    return;
  }
}

FControllerInterface* FControllerList::findEntry(const char* name) const {
  for (FControllerEntry* entry : entries)
    if (entry->getName().compare(name) == 0) return entry->getController();
  return nullptr;
}

FControllerInterface* FControllerList::findController(const char* name) {
  if (!name || !*name) return nullptr;
  // Walks a dotted path part by part: for "a.b", this list's entry "a" is found first, then that
  // controller is asked for "b". A part that is not found ends the walk with null.
  if (dottedPaths && std::strchr(name, '.')) {
    FControllerInterface* current = this;
    const char* part = name;
    while (current) {
      const char* dot = std::strchr(part, '.');
      const CmStr piece(part, dot ? static_cast<int32_t>(dot - part) : -1);
      // This list's own entries answer the first part, so a path never re-enters the split.
      current = current == this ? findEntry(piece.text()) : current->findController(piece.text());
      if (!dot) break;
      part = dot + 1;
    }
    if (current) return current;
  }
  // Also reached when a path leads nowhere, so an entry whose own name contains a dot can still be
  // found by its full name.
  return findEntry(name);
}

int32_t FControllerList::handleMessage(FMessage& message) {
  // If a handler sends a message back to this list during a round, the inner call answers 0 at
  // once instead of recursing without end.
  if (broadcasting) return 0;
  broadcasting = true;
  int32_t result = 0;
  // A copy: a handler may add or remove controllers while the message goes round.
  std::vector<FControllerInterface*> targets;
  for (FControllerEntry* entry : entries) targets.push_back(entry->getController());
  for (FControllerInterface* target : targets) {
    if (!target) continue;
    const int32_t answer = target->handleMessage(message);
    // An answer of 1 ends the round, while 2 is remembered and the round goes on. Answers 0, 2, 0
    // give 2; answers 2, 1 give 1, and later controllers are not asked.
    if (answer == 1) {
      result = 1;
      break;
    }
    if (answer == 2) result = 2;
  }
  // The loop leaves by break rather than return so that this reset is reached; a flag left set
  // would make the list ignore every later message.
  broadcasting = false;
  return result;
}

// --- UValueGroup ------------------------------------------------------------------------------

void UValueGroup::addValue(UValue* value) {
  if (!value) return;
  // No reference is taken here, so the values must stay alive for as long as the group uses them.
  values.push_back(value);
  // Keeps one flag for each value. The new one is false, so restoreEnabled leaves alone a value
  // added after the last switch.
  switched.resize(values.size(), false);
}

void UValueGroup::addValues(FValueTable& table) {
  for (int32_t i = 0; i < table.countValues(); ++i) addValue(table.getValueAt(i));
}

void UValueGroup::setEnabledAll(bool state) {
  // Each call starts a new record, so restoreEnabled undoes only the latest one. With one value on
  // and one off, switching to false flags only the first; restoring turns that one on again and
  // leaves the second off.
  switched.assign(values.size(), false);
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]->isEnabled() == state) continue;
    values[i]->setEnabled(state);
    switched[i] = true;
  }
  lastState = state;
}

void UValueGroup::restoreEnabled() {
  for (size_t i = 0; i < values.size(); ++i)
    if (switched[i]) values[i]->setEnabled(!lastState);
  // With the flags cleared, a second restore changes nothing.
  switched.assign(values.size(), false);
}
