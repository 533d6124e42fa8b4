// Snapshots of a device node and the device nodes below it.
#include <cmath>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/PDeviceNode.h"

namespace {
// Both directions go through these keys. Tags and values are two parallel lists matched only by
// position, so an entry added to one needs its partner in the other.
constexpr const char* kTags = "Parameter Tags";
constexpr const char* kValues = "Parameter Values";
constexpr const char* kSubSnapshots = "SubSnapshots";
constexpr const char* kSubName = "SubNodeName";
constexpr const char* kSubIndex = "SubNodeIndex";
constexpr const char* kSubClass = "SubNodeClass";
constexpr double kFloatSlack = 1e-6;

PDeviceNode* deviceNodeAt(const FNode& node, int32_t index) {
  FNode* child = node.getChild(index);
  return child && child->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(child) : nullptr;
}

bool sameText(const CmStr& a, const CmStr& b) { return a.compareString(b) == 0; }

// The child a nested snapshot belongs to: by index with name and class, by name with class, by
// index with class.
PDeviceNode* chooseChild(const PDeviceNode& node, const CmStr& storedName, int32_t storedIndex,
                         const CmStr& storedClass) {
  // Suppose the stored triple is name "A", index 0, class "X". If a sibling was inserted in front,
  // index 0 no longer matches and the name search finds "A" at index 1. If "A" was renamed
  // instead, the name search fails and index 0 is taken on class alone.
  PDeviceNode* atIndex = deviceNodeAt(node, storedIndex);
  if (atIndex && sameText(atIndex->getName(), storedName) && sameText(atIndex->getNodeClassName(), storedClass))
    return atIndex;
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    PDeviceNode* child = deviceNodeAt(node, i);
    if (child && sameText(child->getName(), storedName)) {
      if (sameText(child->getNodeClassName(), storedClass)) return child;
      // Only the first child with the stored name counts; when its class differs, the index
      // fallback decides.
      break;
    }
  }
  if (atIndex && sameText(atIndex->getNodeClassName(), storedClass)) return atIndex;
  return nullptr;
}
}  // namespace

// A null filter, or an active one that names no tags, captures every parameter that has a value.
// An inactive filter skips this node's parameters, but its children are still visited and asked
// for themselves.
bool PDeviceNode::takeSnapshot(FAttributes& snapshot, IParameterFilter* filter) {
  bool wroteParameter = false;
  auto writePair = [&](int32_t tag, double value) {
    if (!snapshot.appendIntToList(kTags, tag) || !snapshot.appendFloatToList(kValues, value)) return false;
    wroteParameter = true;
    return true;
  };
  const bool active = filter == nullptr || filter->isActive(*this);
  const int32_t states = filter && active ? filter->countTagStates(*this) : 0;
  if (active && states <= 0) {
    const auto count = static_cast<int32_t>(requestInfo(kCountParameters, 0, nullptr));
    for (int32_t index = 0; index < count; ++index) {
      const auto tag = static_cast<int32_t>(requestInfo(kParameterTag, index, nullptr));
      // restoreSnapshot refuses negative tags, so none is written here.
      if (tag < 0) return false;
      if (UValue* value = findValueByTag(tag)) {
        if (!writePair(tag, static_cast<double>(value->getNormalized()))) return false;
      }
    }
  } else if (active) {
    CmLinkedList list;
    list.setOwnership(kCmOwned);
    filter->collectTagStates(list, *this);
    for (int32_t i = 0; i < list.count(); ++i) {
      CmObject* entry = list.at(i);
      if (entry == nullptr || !entry->isKindOf("ParameterTagState")) continue;
      auto* state = static_cast<ParameterTagState*>(entry);
      // A position supplied by the filter is stored unchecked; restoreSnapshot rejects anything
      // outside 0 to 1.
      float position = state->value;
      if (!state->hasValue) {
        UValue* value = findValueByTag(state->tag);
        position = value ? value->getNormalized() : 0.0f;
      }
      if (!writePair(state->tag, static_cast<double>(position))) return false;
    }
  }
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child == nullptr) return false;
    if (!child->isKindOf("PDeviceNode")) continue;
    auto* node = static_cast<PDeviceNode*>(child);
    auto* nested = new (std::nothrow) FAttributes;
    if (nested == nullptr) return false;
    // The index counts children of every kind, not just device nodes, because deviceNodeAt looks
    // it up the same way.
    if (!nested->setCmString(kSubName, node->getName()) || !nested->setInt64(kSubIndex, i) ||
        !nested->setCmString(kSubClass, node->getNodeClassName())) {
      nested->release();
      return false;
    }
    // A false result drops only that child's entry, as for a leaf that wrote no parameter; its
    // siblings are still captured.
    if (node->takeSnapshot(*nested, filter)) {
      if (!snapshot.appendAttributesToList(kSubSnapshots, nested)) return false;
    } else {
      nested->release();
    }
  }
  return wroteParameter || countChildren() > 0;
}

// Values are applied as they are read. A bad pair stops the restore at once, leaving earlier
// values changed and the nested snapshots untouched.
bool PDeviceNode::restoreSnapshot(FAttributes& snapshot) {
  UController* controller = UController::instance;
  const bool userInterfaceThread = controller == nullptr || controller->isMainThread();
  int64_t tag = 0;
  double position = 0.0;
  while (snapshot.nextIntFromList(kTags, tag) && snapshot.nextFloatFromList(kValues, position)) {
    // NaN needs its own test because it compares false with both bounds.
    if (tag < 0 || std::isnan(position) || position > 1.0 || position < 0.0) return false;
    UValue* value = findValueByTag(static_cast<int32_t>(tag));
    if (value == nullptr) return false;
    const int32_t low = value->getMin();
    // Subtracting in double keeps a span wider than int32_t from overflowing.
    const double range = static_cast<double>(value->getMax()) - low;
    // The stored position went through a 32-bit float: a step that was exact before storing may
    // come back a hair below itself, which truncation would turn into the step under it.
    const double product = range * position + std::fabs(range) * kFloatSlack;
    // With low 0 and range 10, a stored 0.7 returns as about 0.69999999. The product 6.9999999
    // would truncate to 6; the added 0.00001 lifts it past 7.
    const auto number = low + static_cast<int32_t>(std::trunc(product));
    if (userInterfaceThread) {
      value->asIValue()->setValue(number);
    } else {
      // Off the user-interface thread the dependents hear of it later, from the messenger.
      const bool immediate = (value->getFlags() & UValue::kImmediateNotify) != 0;
      value->setImmediateNotify(false);
      value->asIValue()->setValue(number);
      // Puts back the saved setting, so a value that was not immediate before stays that way.
      value->setImmediateNotify(immediate);
    }
  }
  // Without this exit a snapshot with no nested entries would end with lastComplete still false
  // and report failure.
  if (snapshot.getListCount(kSubSnapshots) <= 0) return true;
  bool failed = false;
  bool lastComplete = false;
  while (FAttributes* nested = snapshot.nextAttributesFromList(kSubSnapshots)) {
    CmRef<FAttributes> hold(nested);
    CmStr storedName;
    CmStr storedClass;
    int32_t storedIndex = 0;
    lastComplete = nested->queryString(kSubName, storedName) && nested->queryInt32(kSubIndex, storedIndex) &&
                   nested->queryString(kSubClass, storedClass);
    if (!lastComplete) continue;
    PDeviceNode* child = chooseChild(*this, storedName, storedIndex, storedClass);
    // A failed child is remembered, but the remaining siblings are still restored.
    if (child == nullptr || !child->restoreSnapshot(*nested)) failed = true;
  }
  // An incomplete entry is skipped without setting failed; it makes the result false only when it
  // is the last one.
  return !failed && lastComplete;
}
