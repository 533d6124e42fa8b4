/*
 * Implements a tree node that other components address by name, class id or parameter tag.
 * Parameter questions go through requestInfo, whose integer result is a count, a tag or a pointer
 * depending on the question. Value changes come back through update, which recalls presets or
 * hands an automation switch to the nearest automation root, and from there down the tree. Added
 * and removed nodes are reported to the nearest observer up the parents. The state has a binary
 * and an attribute form, both holding the device name and the selected preset.
 */
#include "host/PDeviceNode.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/app/UApplication.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/CmUID.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/PPresetBank.h"
#include "host/PPresetBrowser.h"
#include "host/PPresetChoiceValue.h"
#include "framework/ui/views/tree/UViewElement.h"

CM_DEFINE_ABSTRACT_CLASS(PDeviceNode, FNode)
CM_DEFINE_CLASS(ParameterTagState, CmObject)

namespace {
// The two ids every device node carries; iteration yields the second first.
const CmUID kFirstDefaultId(0xca1729d0, 0x88fc4857, 0x937f78cc, 0x37d45b48);
const CmUID kSecondDefaultId(0xab9705cd, 0x467b4d7a, 0x946c8860, 0xc504f492);

constexpr int32_t kUidDigits = 32;
constexpr int32_t kShortestAddress = 34;  // "[" and 32 digits, then "]" or ","

// The shared answers of the node face (user-interface thread only).
CmStr& sharedParameterName() {
  // One text serves all nodes, so the pointer handed out holds only until the next parameter name
  // is asked of any node; a caller that needs it longer must copy it. The two texts below work the
  // same way.
  static CmStr text;
  return text;
}
CmStr& sharedPath() {
  static CmStr text;
  return text;
}
CmStr& sharedValueText() {
  static CmStr text;
  return text;
}

bool parseUid(const char* digits, CmUID& id) {
  char buffer[kUidDigits + 1];
  for (int32_t i = 0; i < kUidDigits; ++i) {
    // The first character that is not a hexadecimal digit ends the loop, so a text shorter than 32
    // characters is not read past its terminator. Whatever follows the 32 digits is for the caller
    // to check.
    if (!std::isxdigit(static_cast<unsigned char>(digits[i]))) return false;
    buffer[i] = digits[i];
  }
  buffer[kUidDigits] = '\0';
  return id.fromString(buffer);
}

int32_t handToApplication(FMessage& message) {
  UController* controller = UController::instance;
  UApplication* application = controller ? controller->getApplication() : nullptr;
  return application ? application->handleMessage(message) : 0;
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

PDeviceNode::PDeviceNode() {
  classIds.setOwnership(kCmShared);
  classIds.prepend(kFirstDefaultId.clone());
  classIds.prepend(kSecondDefaultId.clone());
  // The list added its own reference to each clone.
  for (int32_t i = 0; i < classIds.count(); ++i) classIds.at(i)->release();
}

PDeviceNode::PDeviceNode(const char* text, const char* title, FNode* parentNode) : PDeviceNode() {
  // Only the upward link is set: the node is not added to the parent's children here, and no
  // observer is told of it.
  parent = parentNode;
  setName(text);
  className.assign(text);
  if (title != nullptr) {
    deviceName.setText(title);
  } else if (text != nullptr && text[0] != '\0') {
    deviceName.setText(ITranslator::get().translate(text));
  }
}

PDeviceNode::PDeviceNode(const PDeviceNode& other)
    : FNode(other), deviceName(other.deviceName), className(other.className), writeEnable(other.writeEnable),
      readEnable(other.readEnable), nodeFlags(other.nodeFlags), classIds(other.classIds), modified(other.modified) {
  // The preset value and the observer are not copied; they stay with the source node.
  bindOwnValues();
}

PDeviceNode::~PDeviceNode() {
  changed(2);
  cmRelease(presetValue);
  if (observer) observer->release();
  observer = nullptr;
}

// A copied value still names the source node as its controller.
void PDeviceNode::bindOwnValues() {
  // A value with no controller is left alone; it is bound when setDeviceName or the getter of the
  // switch first needs it.
  if (deviceName.getController() != nullptr) deviceName.setObject(this, kDeviceNameTag, false);
  if (writeEnable.getController() != nullptr) writeEnable.setObject(this, kWriteEnableTag, false);
  if (readEnable.getController() != nullptr) readEnable.setObject(this, kReadEnableTag, false);
}

HRESULT PDeviceNode::queryInterface(const GUID& iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  if (isEqualGUID(iid, IID_IDeviceNode) || isEqualGUID(iid, IID_IDeviceNode2)) {
    addRef();
    *object = static_cast<IDeviceNode*>(&nodeFace);
    return S_OK;
  }
  return FNode::queryInterface(iid, object);
}

// --- Tree --------------------------------------------------------------------------------------

FNode* PDeviceNode::findChild(const char* text) const {
  // Exact names go first, so a child's display name cannot hide another child's real name.
  if (FNode* found = findChildExact(text)) return found;
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child && child->isKindOf("PDeviceNode") &&
        CmStr(static_cast<PDeviceNode*>(child)->getDeviceName()).compare(text) == 0)
      return child;
  }
  return nullptr;
}

bool PDeviceNode::addChild(FNode* node) {
  if (!FNode::addChild(node)) return false;
  if (node->isKindOf("PDeviceNode")) {
    // The observer hears of an added node once it is in the tree, and of a removed one before it
    // leaves.
    if (IDeviceNodeObserver* watcher = findObserver()) watcher->nodeAdded(static_cast<PDeviceNode*>(node));
  }
  return true;
}

bool PDeviceNode::removeChild(FNode* node) {
  if (node && node->isKindOf("PDeviceNode")) {
    if (IDeviceNodeObserver* watcher = findObserver()) watcher->nodeRemoved(static_cast<PDeviceNode*>(node));
  }
  return FNode::removeChild(node);
}

CmObject* PDeviceNode::getRootOwner() const {
  return parent && parent->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(parent)->getRootOwner() : nullptr;
}

PDevice* PDeviceNode::getDevice() const {
  // Climbs the parents until one answers for itself, as PDevice does by returning itself; a tree
  // without a device gives null.
  return parent && parent->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(parent)->getDevice() : nullptr;
}

UView* PDeviceNode::createEditor(int32_t kind) {
  return parent && parent->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(parent)->createEditor(kind) : nullptr;
}

IDeviceNodeObserver* PDeviceNode::findObserver() const {
  // The nearest observer wins, this node's own first; the climb stops at the first parent that is
  // not a PDeviceNode.
  for (const FNode* node = this; node && node->isKindOf("PDeviceNode"); node = node->getParent()) {
    if (IDeviceNodeObserver* found = static_cast<const PDeviceNode*>(node)->observer) return found;
  }
  return nullptr;
}

bool PDeviceNode::isModified() const {
  if (modified) return true;
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child && child->isKindOf("PDeviceNode") && static_cast<PDeviceNode*>(child)->isModified()) return true;
  }
  return false;
}

void PDeviceNode::clearModified() {
  modified = false;
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child && child->isKindOf("PDeviceNode")) static_cast<PDeviceNode*>(child)->clearModified();
  }
}

// --- Names and class ids -----------------------------------------------------------------------

void PDeviceNode::setDeviceName(const char* text) {
  if (deviceName.getController() == nullptr) deviceName.setObject(this, kDeviceNameTag, false);
  deviceName.setText(text);
}

CmUID* PDeviceNode::getClassId(int32_t index) const {
  CmObject* entry = classIds.at(index);
  return entry && entry->isKindOf("CmUID") ? static_cast<CmUID*>(entry) : nullptr;
}

bool PDeviceNode::addClassId(CmUID* id) { return id && classIds.append(id); }

bool PDeviceNode::hasClassId(const CmUID& id) const {
  for (int32_t i = 0; i < classIds.count(); ++i) {
    if (CmUID* own = getClassId(i); own && *own == id) return true;
  }
  return false;
}

// --- Parameters (answered through requestInfo) -------------------------------------------------

bool PDeviceNode::getParameterName(int32_t tag, CmStr& out) {
  // The integer result carries a pointer to the text; 0 means there is none, and out is then left
  // as it was.
  const auto* text = reinterpret_cast<const char*>(requestInfo(kParameterName, tag, nullptr));
  if (text == nullptr) return false;
  out.assign(text);
  return true;
}

bool PDeviceNode::getParameterNameAt(int32_t index, CmStr& out) {
  return getParameterName(static_cast<int32_t>(requestInfo(kParameterTag, index, nullptr)), out);
}

bool PDeviceNode::getParameterText(int32_t tag, CmStr& out) {
  const auto* text = reinterpret_cast<const char*>(requestInfo(kParameterText, tag, nullptr));
  if (text == nullptr) return false;
  out.assign(text);
  return true;
}

bool PDeviceNode::hasParameter(int32_t tag) { return requestInfo(kHasTag, tag, nullptr) != 0; }

bool PDeviceNode::getParameterTagAt(int32_t index, int32_t& tag) {
  tag = static_cast<int32_t>(requestInfo(kParameterTag, index, nullptr));
  // tag is written even when the answer is false. -1 means no parameter at this index, and any
  // other tag counts only if hasParameter confirms it.
  return tag != -1 && hasParameter(tag);
}

UValue* PDeviceNode::findValueByTag(int32_t tag) {
  return reinterpret_cast<UValue*>(requestInfo(kValueOfTag, tag, nullptr));
}

void PDeviceNode::setParameterValue(int32_t tag, int32_t number) {
  if (UValue* value = findValueByTag(tag)) value->asIValue()->setValue(number);
}

int32_t PDeviceNode::getParameterValue(int32_t tag) {
  UValue* value = findValueByTag(tag);
  return value ? value->getValue() : 0;
}

void PDeviceNode::valueEdited(UValue* value, double position) {
  // Only this node's own observer is told, not one further up, and only for values that carry the
  // flag.
  if (value && (value->getFlags() & UValue::kEditBracketOnReset) != 0 && observer != nullptr)
    observer->valueEdited(this, value, position);
}

void PDeviceNode::setParameterNormalized(int32_t tag, float position) {
  UValue* value = findValueByTag(tag);
  int32_t fallback = 0;
  // A value being edited keeps its position, and so does one without a default; fallback only
  // receives the answer and is not used.
  if (value == nullptr || value->isEditing() || !value->getDefault(fallback)) return;
  CmStr before;
  value->toString(before);
  value->enableNotify(false);
  value->setNormalized(position);
  value->enableNotify(true);
  CmStr after;
  value->toString(after);
  // Notification was off during the change and follows only if the shown text differs. A value
  // that moves slightly but still reads 50 % sends nothing, though it has the new position.
  if (before.compareString(after, kCmCaseSensitive) != 0) value->changed(1);
}

// --- Automation switches -----------------------------------------------------------------------

UValue* PDeviceNode::getWriteEnableValue() {
  writeEnable.setObject(this, kWriteEnableTag, false);
  return &writeEnable;
}

UValue* PDeviceNode::getReadEnableValue() {
  readEnable.setObject(this, kReadEnableTag, false);
  return &readEnable;
}

bool PDeviceNode::setWriteEnable(bool on, bool stopAtRoots) { return setSwitch(kWriteEnableTag, on, stopAtRoots); }

bool PDeviceNode::setReadEnable(bool on, bool stopAtRoots) { return setSwitch(kReadEnableTag, on, stopAtRoots); }

// Both switches pass down the tree the same way; only the value and the observer's call differ.
bool PDeviceNode::setSwitch(int32_t tag, bool on, bool stopAtRoots) {
  const bool writeSwitch = tag == kWriteEnableTag;
  (writeSwitch ? writeEnable : readEnable).setValue(on ? 1 : 0);
  if (observer) writeSwitch ? observer->writeEnableChanged(on) : observer->readEnableChanged(on);
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child == nullptr || !child->isKindOf("PDeviceNode")) continue;
    auto* node = static_cast<PDeviceNode*>(child);
    // A nested automation root is skipped together with everything below it.
    if (stopAtRoots && node->hasNodeFlags(kAutomationRoot)) continue;
    writeSwitch ? node->setWriteEnable(on, stopAtRoots) : node->setReadEnable(on, stopAtRoots);
  }
  return true;
}

void PDeviceNode::setObserver(IDeviceNodeObserver* newObserver) {
  // Taken before the old one is released, so setting the same observer again cannot destroy it in
  // between.
  if (newObserver) newObserver->addRef();
  if (observer) observer->release();
  observer = newObserver;
  if (newObserver == nullptr) {
    // observer is already null here, so the one that left is not called about these switches going
    // off. Nested automation roots keep theirs.
    if (isReadEnabled()) setReadEnable(false, true);
    if (isWriteEnabled()) setWriteEnable(false, true);
  }
}

void PDeviceNode::applyEnableChange(UValue& value, bool writeSwitch) {
  const bool on = value.getValue() > value.getMin();
  // Gives the application the chance to set an observer before the check below, which would
  // otherwise put the switch back to 0.
  if (writeSwitch && observer == nullptr && on) {
    FMessage message("CreateAutomation");
    message.setObject("DeviceNode", this, false);
    handToApplication(message);
  }
  PDeviceNode* root = nullptr;
  for (FNode* node = this; node && node->isKindOf("PDeviceNode"); node = node->getParent()) {
    if (static_cast<PDeviceNode*>(node)->hasNodeFlags(kAutomationRoot)) {
      root = static_cast<PDeviceNode*>(node);
      break;
    }
  }
  if (root == nullptr) return;
  // With no observer here or at the root, the switch falls back to off. Otherwise the whole tree
  // under the root follows, nested roots included, since stopAtRoots is false.
  if (root->observer == nullptr && observer == nullptr) {
    value.setValue(0);
  } else if (writeSwitch) {
    root->setWriteEnable(on, false);
  } else {
    root->setReadEnable(on, false);
  }
}

void PDeviceNode::update(CmObject* sender, int32_t code) {
  if (code != 1 || sender == nullptr || !sender->isKindOf("UValue")) return;
  if (sender == presetValue) {
    PPresetBank* bank = presetValue->getBank();
    if (bank == nullptr) return;
    PPresetBank* found = nullptr;
    int32_t local = -1;
    // The value's number is a global index. The preset is recalled by its local index from the
    // bank that was found, which need not be the bank the value was made with.
    if (bank->findGlobalIndex(presetValue->getValue(), found, local)) found->recallPreset(local, this);
    return;
  }
  auto* value = static_cast<UValue*>(sender);
  if (value->getTag() == kWriteEnableTag) {
    applyEnableChange(*value, true);
  } else if (value->getTag() == kReadEnableTag) {
    applyEnableChange(*value, false);
  }
}

// --- Presets -----------------------------------------------------------------------------------

bool PDeviceNode::makePresetValue(int32_t index) {
  PPresetBank* bank = getPresetBank(nullptr);
  if (bank == nullptr) return false;
  auto* made = new (std::nothrow) PPresetChoiceValue(this, bank, index);
  if (made == nullptr) return false;
  made->setObject(this, 0, false);
  // The old value is released only after its replacement exists, so a failure leaves the present
  // choice in place.
  cmRelease(presetValue);
  presetValue = made;
  return true;
}

PPresetChoiceValue* PDeviceNode::getPresetValue() {
  if (presetValue == nullptr) {
    if (PPresetBank* bank = getPresetBank(nullptr)) makePresetValue(bank->getCurrentPreset(this));
  }
  return presetValue;
}

// --- Controller face ---------------------------------------------------------------------------

PDeviceNode* PDeviceNode::resolveAddress(const char* text, const char*& rest) {
  // An address is a chain of bracketed parts. [id] stands for this node if it has the class id,
  // and [id,2] for the third child node having it, as the count starts at 0; rest ends up after
  // the last bracket read. The length test makes the character after the 32 digits readable.
  if (text == nullptr || text[0] != '[' || std::strlen(text) < static_cast<size_t>(kShortestAddress)) return nullptr;
  CmUID id;
  if (!parseUid(text + 1, id)) return nullptr;
  const char* after = text + 1 + kUidDigits;
  PDeviceNode* match = nullptr;
  if (*after == ']') {
    if (hasClassId(id)) match = this;
    rest = after + 1;
  } else if (*after == ',') {
    const char* digits = after + 1;
    int32_t count = 0;
    int32_t wanted = 0;
    // Four digits at most, so the index stays below 10000 and cannot overflow. For 12] wanted
    // becomes 1, then 12; a fifth digit fails the bracket test below.
    while (count < 4 && std::isdigit(static_cast<unsigned char>(digits[count]))) {
      wanted = wanted * 10 + (digits[count] - '0');
      ++count;
    }
    if (count == 0 || digits[count] != ']') return nullptr;
    rest = digits + count + 1;
    int32_t seen = 0;
    for (int32_t i = 0; i < countChildren() && match == nullptr; ++i) {
      FNode* child = getChild(i);
      if (child == nullptr || !child->isKindOf("PDeviceNode")) continue;
      auto* node = static_cast<PDeviceNode*>(child);
      if (!node->hasClassId(id)) continue;
      if (seen == wanted) match = node;
      ++seen;
    }
  } else {
    return nullptr;
  }
  // The next part is resolved from the matched node, so each further part goes one level down or
  // stays there.
  if (match && *rest == '[') return match->resolveAddress(rest, rest);
  return match;
}

UView* PDeviceNode::createPresetChoice(CmObject* description) {
  auto* element = dynamic_cast<UViewElement*>(description);
  if (!element || std::strcmp(element->getName(), "Presets") != 0) return nullptr;
  const char* kind = element->getAttribute("class");
  if (!kind || std::strcmp(kind, "PresetChoice") != 0) return nullptr;
  return new (std::nothrow) PPresetChoice(element->getRect(), 0, this);
}

UValue* PDeviceNode::findValue(const char* text) {
  if (text == nullptr) return nullptr;
  // A text like [Tag:12] asks for the parameter with tag 12. When the tag or the address below
  // leads nowhere, the text still goes through the fixed names and finally, whole, to requestInfo.
  if (std::strncmp(text, "[Tag:", 5) == 0) {
    int32_t tag = -1;
    if (std::sscanf(text + 5, "%d", &tag) == 1 && tag >= 0) {
      if (UValue* value = findValueByTag(tag)) return value;
    }
  } else if (text[0] == '[') {
    const char* rest = nullptr;
    if (PDeviceNode* node = resolveAddress(text, rest)) return node->findValue(rest);
  }
  if (std::strcmp(text, "readEnable") == 0) return getReadEnableValue();
  if (std::strcmp(text, "writeEnable") == 0) return getWriteEnableValue();
  // Does not make the preset value: it is null until getPresetValue, hasFeature or a load has made
  // it.
  if (std::strcmp(text, "preset") == 0) return reinterpret_cast<UValue*>(presetValue);
  if (std::strcmp(text, "deviceName") == 0) return &deviceName;
  return reinterpret_cast<UValue*>(requestInfo(kValueOfName, 0, text));
}

bool PDeviceNode::hasFeature(const char* text) {
  return text && std::strcmp(text, "HasPresetValue") == 0 && getPresetValue() != nullptr;
}

int32_t PDeviceNode::handleMessage(FMessage& message) {
  // 0 means the message is not known here, -1 that the value is missing or has no name, and 1 that
  // the name is in String.
  if (!message.isMessage("Get Value Name")) return 0;
  CmObject* object = message.getObject("Value");
  if (object == nullptr || !object->isKindOf("UValue")) return -1;
  CmStr text;
  if (!getParameterName(static_cast<UValue*>(object)->getTag(), text)) return -1;
  message.setString("String", text.text());
  return 1;
}

// --- Node face ---------------------------------------------------------------------------------

int32_t PDeviceNode::NodeFace::countParameters() {
  return static_cast<int32_t>(owner.requestInfo(kCountParameters, 0, nullptr));
}

int32_t PDeviceNode::NodeFace::getParameterTagAt(int32_t index) {
  return static_cast<int32_t>(owner.requestInfo(kParameterTag, index, nullptr));
}

const char* PDeviceNode::NodeFace::getParameterNameText(int32_t tag) {
  if (!owner.getParameterName(tag, sharedParameterName())) sharedParameterName().assign("");
  return sharedParameterName().text();
}

IValue* PDeviceNode::NodeFace::findValueFace(const char* name) {
  UValue* value = owner.findValue(name);
  return value ? value->asIValue() : nullptr;
}

IValue* PDeviceNode::NodeFace::getValueFace(int32_t tag) {
  UValue* value = owner.findValueByTag(tag);
  return value ? value->asIValue() : nullptr;
}

IDeviceNode* PDeviceNode::NodeFace::getChildNode(int32_t index) {
  FNode* child = owner.getChild(index);
  return child && child->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(child)->getNodeInterface() : nullptr;
}

const char* PDeviceNode::NodeFace::getPathText() {
  owner.getPath(sharedPath(), nullptr);
  return sharedPath().text();
}

const char* PDeviceNode::NodeFace::getParameterValueText(int32_t tag) {
  if (!owner.getParameterText(tag, sharedValueText())) sharedValueText().assign("");
  return sharedValueText().text();
}

// --- Binary form -------------------------------------------------------------------------------

bool PDeviceNode::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  CmCharString(deviceName.getString()).writeTo(*stream);
  // The layout is the name, a format byte, a flag of 0 or 1, and the four-byte preset index only
  // after a 1. loadFromArchive reads in this order, so a change here needs a new format there.
  stream->writeInt8(kArchiveFormat);
  stream->writeUInt8(presetValue ? 1 : 0);
  if (presetValue) stream->writeInt32(presetValue->getValue());
  return archive.getError() == 0;
}

bool PDeviceNode::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (stream == nullptr) return false;
  CmCharString text;
  const bool nameRead = text.readFrom(*stream);
  if (!nameRead) return false;
  // The name is set before the rest is read, so a later failure returns false with the new name
  // already in place.
  setDeviceName(text.text());
  int8_t format = 0;
  if (!stream->readInt8(format)) return false;
  if (format == 1) {
    // Format 1 holds an object after the name; it is read only to move the stream past it, and the
    // preset stays as it was.
    if (CmObject* dropped = archive.readObject(nullptr)) dropped->release();
    return nameRead;
  }
  if (format == 0) {
    uint8_t next = 0;
    if (!stream->readUInt8(next)) return false;
    // The byte was only looked at: anything but 0 or 1 cannot be the flag, and a valid one is read
    // again below.
    stream->seek(-1, kSeekFromCurrent);
    if (next > 1) return false;
  }
  if (format >= 0) {
    uint8_t flag = 0;
    if (!stream->readUInt8(flag)) return false;
    if (flag != 0) {
      if (getPresetBank(nullptr) == nullptr) return false;
      int32_t index = 0;
      if (!stream->readInt32(index)) return false;
      if (!makePresetValue(index)) return false;
    } else {
      cmRelease(presetValue);
    }
  }
  return nameRead;
}

// --- Attribute form ----------------------------------------------------------------------------

bool PDeviceNode::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("DeviceNode Name", deviceName.getString());
  attributes.setCmString("ClassName", className);
  FNode::storeAttributes(attributes);
  if (presetValue) attributes.setInt64("Selected Preset", presetValue->getValue());
  attributes.setInt64("NodeFlags", nodeFlags);
  // The count goes along because loadAttributes takes that many entries from the list.
  attributes.setInt64("NumberClassIDs", classIds.count());
  for (int32_t i = 0; i < classIds.count(); ++i) {
    CmUID* id = getClassId(i);
    if (id == nullptr) return false;
    char digits[kUidDigits + 1];
    id->toString(digits);
    if (!attributes.appendStringToList("ClassIDs", digits)) return false;
  }
  return true;
}

bool PDeviceNode::loadAttributes(FAttributes& attributes) {
  bool ok = true;
  int32_t selected = 0;
  // A stored preset without a bank is passed over and is not an error here, unlike in
  // loadFromArchive.
  if (attributes.queryInt32("Selected Preset", selected) && getPresetBank(nullptr) != nullptr)
    ok = makePresetValue(selected) && ok;
  CmStr text;
  if (attributes.queryString("DeviceNode Name", text) || attributes.queryString("Name", text))
    setDeviceName(text.text());
  if (attributes.queryString("ClassName", text)) className.assign(text.text());
  ok = FNode::loadAttributes(attributes) && ok;
  if (name.isEmpty()) setName(getDeviceName());
  uint32_t flags = 0;
  nodeFlags = attributes.queryUInt32("NodeFlags", flags) ? flags : 0;
  int32_t stored = 0;
  if (attributes.queryInt32("NumberClassIDs", stored)) {
    // Stored ids replace all present ones, the two defaults included; data without a count keeps
    // them.
    classIds.removeAll();
    for (int32_t i = 0; i < stored; ++i) {
      CmStr digits;
      if (!attributes.nextStringFromList("ClassIDs", digits)) {
        ok = false;
        // The list has run out, so later rounds would fail too; a malformed entry below is skipped
        // instead and the rest are still read. Either way the result is false.
        break;
      }
      auto* id = new (std::nothrow) CmUID;
      // The length is tested because parseUid would ignore a 33rd character.
      if (id == nullptr || digits.length() != kUidDigits || !parseUid(digits.text(), *id)) {
        cmRelease(id);
        ok = false;
        continue;
      }
      classIds.append(id);
      id->release();
    }
  }
  return ok;
}
