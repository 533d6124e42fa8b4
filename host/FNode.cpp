/*
 * Keeps trees of named nodes in which siblings get distinct names, and walks them by
 * backslash-separated paths. Adding a node sets its parent link first and then passes its name
 * through setName, which searches the parent's children and numbers a name that is taken. Loading
 * rebuilds the children through the same adding step but writes the node's own name directly. The
 * stream class at the end holds a path as tagged records and settles its byte order from the first
 * tag it reads.
 */
#include "host/FNode.h"

#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/ITranslator.h"

CM_DEFINE_CLASS(FTree, CmObject)
CM_DEFINE_CLASS(FNode, CmObject)
CM_DEFINE_CLASS(FNodeID, FMemoryStream)

namespace {
constexpr int32_t kLastSuffix = 99999999;
// The stem is cut to 1024 - 16 = 1008 characters, which leaves room for the space and up to eight
// digits.
constexpr int32_t kCandidateSize = 1024;
}  // namespace

// --- FNode -------------------------------------------------------------------------------------

FNode::FNode(const char* text, FNode* parentNode) : parent(parentNode) { setName(text); }

FNode::FNode(const FNode& other) : CmObject(other), name(other.name), parent(other.parent) {}

FNode::~FNode() {
  // The children are released while the array still exists; only then is the array itself deleted.
  removeAllChildren();
  delete children;
}

bool FNode::hasSameName(const FNode& other) const { return name.compareString(other.name) == 0; }

// Null clears the name, while empty text on a node without a parent leaves the old name in place.
// Under a parent, a name held by another child gets the first free number from 2 up: with "Gain"
// and "Gain 2" taken, "Gain" becomes "Gain 3".
void FNode::setName(const char* text) {
  if (text == nullptr) {
    name.assign("");
    return;
  }
  if (parent == nullptr) {
    if (text[0] != '\0') name.assign(text);
    return;
  }
  FNode* holder = parent->findChildExact(text);
  if (holder == nullptr || holder == this) {
    name.assign(text);
    return;
  }
  CmStr stem(text);  // the text may be this node's own name
  CmStr candidate;
  for (int32_t number = 2; number < kLastSuffix; ++number) {
    candidate.printf("%.*s %d", kCandidateSize - 16, stem.text(), number);
    FNode* found = parent->findChildExact(candidate.text());
    // The node already bears this numbered name, so asking again for the plain one does not push
    // it to a higher number.
    if (found == this) return;
    if (found == nullptr) {
      name.assign(candidate.text());
      return;
    }
  }
}

void FNode::getPath(CmStr& out, const FNode* base) const {
  if (parent == nullptr || this == base) {
    out.assign("");
    return;
  }
  // The recursion climbs to the root or base before anything is appended, so names come out
  // outermost first. For a root holding A, which holds B, the result for B is "A\B", and "B" when
  // base is A.
  parent->getPath(out, base);
  if (out.isEmpty()) {
    out.assign(name.text());
  } else {
    out.append("\\");
    out.append(name.text());
  }
}

FNode* FNode::findChildExact(const char* text) const {
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child && child->getName().compare(text) == 0) return child;
  }
  return nullptr;
}

FNode* FNode::findChild(const char* text) const {
  if (FNode* found = findChildExact(text)) return found;
  // The exact name wins; only when it fails is the text taken as a translated name and turned back
  // into its key.
  const char* key = ITranslator::get().untranslate(text);
  return key ? findChildExact(key) : nullptr;
}

FNode* FNode::getChild(int32_t index) const {
  return children ? static_cast<FNode*>(children->at(index)) : nullptr;
}

bool FNode::ensureChildren() {
  if (children == nullptr) children = new (std::nothrow) CmArray(kChildrenCapacity, kChildrenGrowBy);
  return children != nullptr;
}

void FNode::attachTo(FNode* newParent) {
  parent = newParent;
  if (parent && parent->findChildExact(name.text())) {
    // setName rewrites the name, so it is given a copy rather than a pointer into the string it
    // changes.
    CmStr own(name);
    setName(own.text());
  }
}

bool FNode::addChild(FNode* node) {
  if (node == nullptr || !ensureChildren()) return false;
  // This check comes before attachTo, which would otherwise find the node itself among the
  // children. On false the caller still owns its reference, as loadAttributes shows by releasing
  // it.
  if (children->contains(node)) return true;
  node->attachTo(this);
  return children->append(node);
}

bool FNode::insertChild(FNode* node, int32_t index) {
  if (!ensureChildren()) return false;
  if (node) node->attachTo(this);
  if (index < 0) index = children->count();
  return children->insertAt(index, node);
}

bool FNode::removeChild(FNode* node) {
  if (node == nullptr || children == nullptr) return false;
  node->parent = nullptr;
  return children->remove(node);
}

int32_t FNode::getChildIndex(const FNode* node) const {
  return children ? children->indexOfEqualElement(node) : -1;
}

void FNode::removeAllChildren() {
  if (children == nullptr) return;
  // Going backwards keeps the lower indices valid, and each child leaves the array before its
  // reference is dropped.
  for (int32_t i = children->count() - 1; i >= 0; --i) {
    CmObject* child = children->at(i);
    if (child == nullptr) break;
    children->removeAt(i);
    child->release();
  }
}

FNode* FNode::findByPath(const char* path, bool selfWhenEmpty) const {
  if (path == nullptr || path[0] == '\0') return selfWhenEmpty ? const_cast<FNode*>(this) : nullptr;
  const CmStr text(path);
  const int32_t bar = text.findChar('\\');
  if (bar < 0) return findChild(path);
  FNode* step = findChild(text.mid(0, bar).text());
  // The rest of the path is resolved from the child found, with false passed on, so "A\" gives
  // null and not A.
  return step ? step->findByPath(text.mid(bar + 1).text(), false) : nullptr;
}

bool FNode::makeChildNamesUnique() {
  bool unique = true;
  const int32_t total = countChildren();
  for (int32_t i = 0; i < total; ++i) {
    for (int32_t j = i + 1; j < total; ++j) {
      FNode* first = getChild(i);
      FNode* second = getChild(j);
      if (first == nullptr || second == nullptr || !first->hasSameName(*second)) continue;
      // The result tells whether duplicates were met, not whether any remain: it is false even
      // though the later sibling is renamed here.
      unique = false;
      CmStr stem(second->getName());
      stem.trimNonLetters(true);
      second->setName(stem.text());
    }
  }
  return unique;
}

void FNode::collectNodes(CmContainer& container, bool recursive, bool includeSelf) const {
  if (includeSelf) container.add(const_cast<FNode*>(this));
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child == nullptr) continue;
    // Descendants go in before their parent, but the starting node goes in first. For R holding A,
    // which holds B, the order is R, B, A.
    if (recursive) child->collectNodes(container, true, false);
    container.add(child);
  }
}

bool FNode::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("IDString", name);
  for (int32_t i = 0; i < countChildren(); ++i) {
    FNode* child = getChild(i);
    if (child == nullptr) continue;
    // The list holds the child itself: writers store it under its class name, so subclasses
    // come back as what they are.
    child->addRef();
    if (!attributes.appendObjectToList("Children", child, true)) child->release();
  }
  return true;
}

bool FNode::loadAttributes(FAttributes& attributes) {
  while (CmObject* object = attributes.nextObjectFromList("Children", "FNode")) {
    // The list hands over a reference that addChild takes; a refused child must be released here.
    auto* child = static_cast<FNode*>(object);
    if (!addChild(child)) child->release();
  }
  CmStr stored;
  if (attributes.queryString("IDString", stored)) assignNameDirectly(stored.text());
  return true;
}

// --- FNodeID -----------------------------------------------------------------------------------

FNodeID::FNodeID() { byteOrder = 1; }

FNodeID::FNodeID(FStream& source) {
  byteOrder = source.byteOrder;
  // The source is read from its start in blocks and then put back where it stood, so its owner
  // sees no change of position.
  const int64_t was = source.tell();
  source.seek(0, kSeekFromStart);
  uint8_t block[1024];
  for (;;) {
    const int64_t got = source.read(block, sizeof block);
    if (got <= 0) break;
    write(block, got);
  }
  source.seek(was, kSeekFromStart);
  rewind();
}

FNodeID::FNodeID(const FNodeID& other) : FMemoryStream(other) {}

bool FNodeID::equals(const FNodeID& other) const {
  // The raw bytes are compared, so the same path written in the other byte order counts as
  // different.
  return getSize() == other.getSize() &&
         (getSize() == 0 || std::memcmp(getBuffer(), other.getBuffer(), static_cast<size_t>(getSize())) == 0);
}

bool FNodeID::getPath(CmStr& out, bool includeFirst) {
  seek(0, kSeekFromStart);
  uint32_t tag = 0;
  if (!readUInt32(tag)) return false;
  if (tag != kTag) {
    // A tag that matches only when swapped means the records use the other order. The flag is
    // flipped before the first component is read, and stays flipped for later reads and appended
    // records.
    if (__builtin_bswap32(tag) != kTag) return false;
    byteOrder = byteOrder ? 0 : 1;
  }
  CmCharString component;
  if (!component.readFrom(*this)) return false;
  if (includeFirst) out.assign(component.text());
  // The end of the stream, a different tag or a component that cannot be read ends the path, and
  // what was gathered so far still counts as success. Without includeFirst, out is not cleared, so
  // components are added to what the caller passed in.
  while (readUInt32(tag) && tag == kTag) {
    if (!component.readFrom(*this)) break;
    if (out.isEmpty()) {
      out.assign(component.text());
    } else {
      out.append("\\");
      out.append(component.text());
    }
  }
  return true;
}

bool FNodeID::appendComponent(const char* component) {
  // Reading moves the position, so it is set to the end first; otherwise the new record would
  // overwrite earlier ones.
  seek(0, kSeekFromEnd);
  return writeUInt32(kTag) && CmCharString(component).writeTo(*this);
}
