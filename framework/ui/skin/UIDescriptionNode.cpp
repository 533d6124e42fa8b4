// UIDescriptionNode: the node base, the tree operations and the element table.
#include "framework/ui/skin/UIDescriptionNode.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FStream.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/skin/UIAttributeIO.h"
#include "framework/ui/skin/UINodeFields.h"
#include "framework/ui/skin/UIViewNodes.h"

namespace {
using Creator = UIDescriptionNode* (*)(int32_t kind);

// The kind goes into the constructor because one class can serve several rows: UITextNode is made
// for "text", "edit" and "valuebox" among others, and its kind tells them apart later.
template <typename Node>
UIDescriptionNode* make(int32_t kind) {
  return new Node(kind);
}

// A row gives everything the static functions answer about a kind. Its position is its kind, so a
// row added, moved or dropped here needs the same change in the Kind enumeration.
struct ElementRow {
  const char* tag;
  // Null for a row that has a tag but no node, such as "brush" or "pen"; createNode answers null
  // for it.
  Creator creator;
  // The kinds the row's node also answers, besides 0 and its own (0 ends the list).
  int32_t bases[2];
  // Only reported, through kindHasValidityRule; createNode makes the node without looking at it.
  bool hasRule;
};

using N = UIDescriptionNode;
constexpr int32_t kV = N::kView;

// Row index and kind are the same number.
constexpr ElementRow kElements[N::kKindCount] = {
    {"unknown", make<N>, {}, false},
    {"comment", make<UICommentNode>, {}, false},
    {"skin", make<N>, {}, false},
    {"header", make<N>, {}, false},
    {"info", make<UIInfoNode>, {}, false},
    {"include", make<UIIncludeNode>, {}, false},
    {"resources", make<N>, {}, false},
    {"res", make<UIResNode>, {}, true},
    {"bitmap", make<UIBitmapNode>, {N::kRes}, true},
    {"filmstrip", make<UIFilmStripNode>, {N::kRes, N::kBitmap}, true},
    {"dbitmap", make<UIDynamicBitmapNode>, {N::kRes, N::kBitmap}, true},
    {"themebitmap", make<UIThemeBitmapNode>, {N::kRes, N::kBitmap}, true},
    {"collection", make<N>, {}, false},
    {"section", make<UISectionNode>, {N::kRes, N::kBitmap}, true},
    {"cursor", make<UICursorNode>, {N::kRes}, true},
    {"animation", make<UIAnimationNode>, {}, false},
    {"fontresource", nullptr, {}, false},
    {"bitmapfont", make<UIBitmapFontNode>, {}, false},
    {"shape", make<N>, {}, false},
    {"area", make<UIAreaNode>, {}, true},
    {"preset", make<UIPresetNode>, {N::kRes}, true},
    {"scheme", make<N>, {}, false},
    {"color", make<UIColorNode>, {}, false},
    {"size", make<UISizeNode>, {}, false},
    {"brush", nullptr, {}, false},
    {"pen", nullptr, {}, false},
    {"translations", make<UIIncludeNode>, {N::kInclude}, false},
    {"scripts", make<N>, {}, false},
    {"script", make<UIScriptNode>, {}, false},
    {"definitions", make<N>, {}, false},
    {"define", make<UIDefineNode>, {}, false},
    {"customsettings", make<UICustomSettingsNode>, {}, false},
    {"customitem", make<UICustomItemNode>, {}, false},
    {"customgroup", make<UICustomGroupNode>, {}, false},
    {"templates", make<N>, {}, false},
    {"frame", make<UIFrameNode>, {}, false},
    {"row", make<UIFrameNode>, {N::kFrame}, false},
    {"col", make<UIFrameNode>, {N::kFrame}, false},
    {"font", make<UIFontNode>, {}, true},
    {"variant", make<UIConditionNode>, {}, false},
    {"controller", make<N>, {}, false},
    {"separated", make<UISeparatedNode>, {kV}, false},
    {"property", make<UIPropertyNode>, {}, false},
    {"for", make<UIForNode>, {}, false},
    {"set", make<UIConditionNode>, {}, false},
    {"view", make<UIViewNode>, {}, false},
    {"template", make<UITemplateNode>, {kV}, false},
    {"control", make<UIControlNode>, {kV}, true},
    {"align", make<UIAlignNode>, {kV}, false},
    {"alternative", make<UIAlternativeNode>, {kV}, false},
    {"button", make<UIViewNode>, {kV}, false},
    {"helpbutton", make<UIHelpButtonNode>, {kV}, false},
    {"switch", make<UISwitchNode>, {kV}, false},
    {"checkbox", make<UICheckBoxNode>, {kV}, false},
    {"radiobutton", make<UIViewNode>, {kV}, false},
    {"radiogroup", make<UIRadioGroupNode>, {kV}, false},
    {"scrollbar", make<UIScrollBarNode>, {kV}, false},
    {"slider", make<UISliderNode>, {kV}, false},
    {"knob", make<UIKnobNode>, {kV}, false},
    {"text", make<UITextNode>, {kV}, false},
    {"edit", make<UITextNode>, {kV, N::kText}, false},
    {"valuebox", make<UITextNode>, {kV, N::kText}, false},
    {"rationalbox", make<UITextNode>, {kV, N::kText}, false},
    {"updownbox", make<UIUpDownBoxNode>, {kV}, false},
    {"optmenu", make<UITextNode>, {kV, N::kText}, false},
    {"opttoggle", make<UITextNode>, {kV, N::kText}, false},
    {"bitmaptext", make<UITextNode>, {kV, N::kText}, false},
    {"image", make<UIImageNode>, {kV}, true},
    {"label", make<UILabelNode>, {kV}, false},
    {"textview", make<UITextViewNode>, {kV}, false},
    {"expandable", make<UIExpandableNode>, {kV}, false},
    {"rowcol", make<UIRowColNode>, {kV}, false},
    {"rack", make<UIRowColNode>, {kV, N::kRowCol}, false},
    {"bitmapscale", make<UIBitmapScaleNode>, {kV}, true},
    {"bitmapdisplay", make<UIBitmapDisplayNode>, {kV}, true},
    {"decor", make<UIDecorNode>, {kV}, false},
    {"multipane", make<UIMultiPaneNode>, {kV}, false},
    {"listbox", make<UIListBoxNode>, {kV}, false},
    {"progressbar", make<UIProgressBarNode>, {kV}, false},
    {"bitmapradiobutton", make<UIViewNode>, {kV}, false},
    {"graphics", make<UIGraphicsNode>, {kV}, true},
    {"a", make<UILinkNode>, {kV}, true},
    {"customview", make<UICustomViewNode>, {kV}, false},
    {"scrolldisplay", make<UIScrollDisplayNode>, {kV}, false},
    {"texteditor", make<UITextEditorNode>, {kV}, false},
    {"pathselector", make<UITextEditorNode>, {kV}, false},
    {"matrix", make<UIListBoxNode>, {kV, N::kListBox}, false},
    {"columns", make<UIColumnsNode>, {}, false},
    {"column", make<UIColumnNode>, {}, false},
    {"extensible", make<UIExtensibleNode>, {kV}, true},
    {"sizehandle", make<UIViewNode>, {kV}, false},
    {"hoverpad", make<UIHoverPadNode>, {kV}, false},
};

// Kinds arrive as plain integers and index kElements directly, so they have to pass here first.
// The -1 that kindOfTag gives for an unmatched tag is turned away too.
bool inTable(int32_t kind) { return kind >= 0 && kind < N::kKindCount; }

// Room reserved in a new node's child list, not a limit: the eleventh child makes the vector grow.
constexpr size_t kFirstRoom = 10;
}  // namespace

// --- Element table --------------------------------------------------------------------------

UIDescriptionNode* UIDescriptionNode::createNode(int32_t kind) {
  // The range test must come first, since the second test already reads the row. Callers have to
  // expect null even for a valid kind, as with "fontresource".
  if (!inTable(kind) || kElements[kind].creator == nullptr) return nullptr;
  return kElements[kind].creator(kind);
}

const char* UIDescriptionNode::tagOfKind(int32_t kind) { return inTable(kind) ? kElements[kind].tag : nullptr; }

// The comparison is case-sensitive, so "Bitmap" does not find "bitmap". A miss is -1 rather than
// 0, because 0 is a real row whose tag is "unknown".
int32_t UIDescriptionNode::kindOfTag(const char* tag) {
  if (tag == nullptr) return -1;
  for (int32_t kind = 0; kind < kKindCount; ++kind)
    if (std::strcmp(kElements[kind].tag, tag) == 0) return kind;
  return -1;
}

// Not symmetric: an "edit" answers kText, but a "text" does not answer kEdit. Because 0 is
// accepted for any kind, the searches that filter with isKind can pass 0 for "no filter".
bool UIDescriptionNode::kindIsA(int32_t kind, int32_t other) {
  if (other == 0 || other == kind) return true;
  if (!inTable(kind)) return false;
  // Bases are not followed further, so a row must list each kind it answers itself. "filmstrip"
  // therefore names both kRes and kBitmap, although the "bitmap" row already names kRes.
  for (int32_t base : kElements[kind].bases)
    if (base != 0 && base == other) return true;
  return false;
}

bool UIDescriptionNode::kindHasValidityRule(int32_t kind) { return inTable(kind) && kElements[kind].hasRule; }

// --- Node -----------------------------------------------------------------------------------

UIDescriptionNode::UIDescriptionNode(int32_t kind) : kind(kind) { children.reserve(kFirstRoom); }

// Deletes the whole subtree, each child deleting its own children in turn. The parent is not told,
// so a node still in a tree must be taken out with removeChild before it is deleted, or the parent
// keeps a dangling pointer and deletes it again.
UIDescriptionNode::~UIDescriptionNode() {
  for (UIDescriptionNode* child : children) delete child;
}

// The base's share of the pass. An override that does not call its base loses the name and data in
// both directions.
void UIDescriptionNode::fields(UIFieldVisitor& visitor) {
  visitor.text("name", name);
  visitor.text("data", data);
}

// The virtual fields() decides what is read, so a class with more attributes extends that method
// and is covered here and in writeAttributes alike.
void UIDescriptionNode::readAttributes(const UIAttributes& attributes) {
  UIAttributeIO io(attributes);
  UIFieldVisitor visitor(io);
  fields(visitor);
}

// The node is const here, but fieldsForWriting casts that away to reuse fields(). An override of
// fields() must therefore leave the node unchanged when it is writing.
void UIDescriptionNode::writeAttributes(UIAttributes& attributes) const {
  UIAttributeIO io(attributes);
  UIFieldVisitor visitor(io);
  fieldsForWriting(visitor);
}

bool UIDescriptionNode::resolve() {
  bool ok = true;
  // The call stands before "&& ok" so that every child is resolved even after one has failed; the
  // other way round, short-circuiting would skip the remaining siblings.
  for (UIDescriptionNode* child : children) ok = child->resolve() && ok;
  return ok;
}

void UIDescriptionNode::setText(const char*) {}

// Climbs parent by parent until an override answers, as UISkinNode does with its document. A
// subtree that is not attached to such a root gets null.
UIDescription* UIDescriptionNode::getDescription() const {
  return parent != nullptr ? parent->getDescription() : nullptr;
}

// load and save: UINodeRecords.cpp, beside the records of every other kind.

UIDescriptionNode* UIDescriptionNode::newInstance() const { return new UIDescriptionNode(kind); }

UIDescriptionNode* UIDescriptionNode::getChild(int32_t index) const {
  return index >= 0 && index < countChildren() ? children[static_cast<size_t>(index)] : nullptr;
}

void UIDescriptionNode::addChild(UIDescriptionNode* child) { insertAt(child, countChildren()); }

// Relies on the list being sorted by name already; children put in with addChild or insertAt can
// break that order. With names a, b, b, c a new b goes to index 3. Names compare by character
// code, so "Z" comes before "a".
void UIDescriptionNode::insertSorted(UIDescriptionNode* child) {
  // Has to come before the search, which reads the child's name.
  if (child == nullptr) return;
  // After the last child whose name is lower or equal.
  auto at = std::upper_bound(children.begin(), children.end(), child->name,
                             [](const std::string& key, const UIDescriptionNode* c) { return key < c->name; });
  insertAt(child, static_cast<int32_t>(at - children.begin()));
}

// The child must not have a parent at this point: an old parent is not told, and both would then
// delete the node. Take it out with removeChild first.
void UIDescriptionNode::insertAt(UIDescriptionNode* child, int32_t index) {
  if (child == nullptr) return;
  // An index out of range is moved to the nearest end instead of being refused: with three
  // children, -5 inserts at the front and 99 appends at 3.
  index = std::clamp(index, 0, countChildren());
  children.insert(children.begin() + index, child);
  child->parent = this;
}

// The pointer is only compared until it is found, so null or a foreign node is harmless.
// Afterwards the caller owns the node and has to delete it or insert it again.
UIDescriptionNode* UIDescriptionNode::removeChild(UIDescriptionNode* child) {
  auto at = std::find(children.begin(), children.end(), child);
  if (at == children.end()) return nullptr;
  children.erase(at);
  // Without this the detached node would still reach its former document and ancestors through the
  // old parent.
  child->parent = nullptr;
  return child;
}

// Compares the exact kind, not isKind: removing kRes leaves "bitmap" nodes in place although they
// answer kRes.
int32_t UIDescriptionNode::removeChildrenOfKind(int32_t childKind) {
  int32_t removed = 0;
  // The survivors go into a second list, which keeps their order and avoids shifting the vector
  // for each removal. Until the swap, children still holds pointers to nodes already deleted, so
  // nothing may walk it during the loop.
  std::vector<UIDescriptionNode*> kept;
  kept.reserve(children.size());
  for (UIDescriptionNode* child : children) {
    if (child->getKind() == childKind) {
      delete child;
      ++removed;
    } else {
      kept.push_back(child);
    }
  }
  children.swap(kept);
  return removed;
}

// A null name is treated as empty and so finds a child without a name. The kind test uses isKind,
// so a search for kBitmap also accepts a "filmstrip".
UIDescriptionNode* UIDescriptionNode::findChild(const char* childName, int32_t childKind, bool deep) const {
  const char* wanted = childName != nullptr ? childName : "";
  for (UIDescriptionNode* child : children) {
    if (child->name == wanted && (childKind == 0 || child->isKind(childKind))) return child;
    // Depth first: a match below the first child is returned before the second child is even
    // looked at.
    if (deep)
      if (UIDescriptionNode* found = child->findChild(wanted, childKind, true)) return found;
  }
  return nullptr;
}

UIDescriptionNode* UIDescriptionNode::findSorted(const char* childName, int32_t childKind) const {
  // A list this short is simply scanned, which also works when it is unsorted. From three children
  // on, the result depends on the order insertSorted keeps.
  if (children.size() <= 2) return findChild(childName, childKind, false);
  const std::string wanted = childName != nullptr ? childName : "";
  auto at = std::lower_bound(children.begin(), children.end(), wanted,
                             [](const UIDescriptionNode* c, const std::string& key) { return c->name < key; });
  // lower_bound gives the first name that is not lower, which may be a different, higher name or
  // the end; both mean the name is absent.
  if (at == children.end() || (*at)->name != wanted) return nullptr;
  // Of the children of equal name: the hit, then downwards, then upwards.
  auto matches = [&](const UIDescriptionNode* c) { return childKind == 0 || c->isKind(childKind); };
  const auto hit = at;
  // Equal names may belong to different kinds. Given a "logo" of kind kColor followed by one of
  // kind kBitmap, a search for kBitmap fails on the first and returns the second.
  for (auto it = hit; it != children.end() && (*it)->name == wanted; ++it)
    if (matches(*it)) return *it;
  for (auto it = hit; it != children.begin();) {
    --it;
    if ((*it)->name != wanted) break;
    if (matches(*it)) return *it;
  }
  return nullptr;
}

// Looks at direct children only and appends to the list without clearing it; the nodes stay owned
// by the tree. Kind 0 lets each kind through.
void UIDescriptionNode::collectByPrefix(std::vector<UIDescriptionNode*>& list, const char* prefix,
                                        int32_t childKind) const {
  // A null prefix has length 0 and matches each name. A name shorter than the prefix does not
  // match: "ab" against "abc" compares unequal.
  const size_t length = prefix != nullptr ? std::strlen(prefix) : 0;
  for (UIDescriptionNode* child : children)
    if (child->isKind(childKind) && child->name.compare(0, length, prefix != nullptr ? prefix : "") == 0)
      list.push_back(child);
}

// Starts at the parent, so a node is never its own answer, and wants the exact kind rather than
// isKind.
UIDescriptionNode* UIDescriptionNode::getAncestorOfKind(int32_t ancestorKind) const {
  for (UIDescriptionNode* up = parent; up != nullptr; up = up->parent)
    if (up->getKind() == ancestorKind) return up;
  return nullptr;
}

UIDescriptionNode* UIDescriptionNode::getPreviousView() const {
  if (parent == nullptr) return nullptr;
  auto at = std::find(parent->children.begin(), parent->children.end(), this);
  while (at != parent->children.begin()) {
    --at;
    // Tests the row's position, not isKind(kView): kSet is the last row before kView. "columns" is
    // therefore accepted, while "separated", an earlier row, is passed over. Moving rows across
    // this border changes the result.
    if ((*at)->getKind() > kSet) return *at;
  }
  return nullptr;
}

// --- Properties -----------------------------------------------------------------------------

int32_t UIDescriptionNode::countProperties() const {
  return static_cast<int32_t>(
      std::count_if(children.begin(), children.end(), [](const UIDescriptionNode* c) { return c->kind == kProperty; }));
}

namespace {
// The index counts properties only, since short-circuiting decrements it for property children
// alone. With children property, text, property and index 1, the first property lowers it to 0,
// the text is skipped and the last one is returned. A negative or too large index ends in null.
const UIDescriptionNode* nthProperty(const std::vector<UIDescriptionNode*>& children, int32_t index) {
  for (const UIDescriptionNode* c : children)
    if (c->getKind() == UIDescriptionNode::kProperty && index-- == 0) return c;
  return nullptr;
}

// Only the text is lowered, so the word must be passed in lower case.
bool containsNoCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  // Written as a sum because text.size() - n would wrap around to a huge number when the word is
  // longer than the text.
  for (size_t i = 0; i + n <= text.size(); ++i) {
    // The cast to unsigned char in the loop below is needed because std::tolower is undefined for
    // negative values, which a plain char can give for non-ASCII text.
    size_t k = 0;
    while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == word[k]) ++k;
    if (k == n) return true;
  }
  return false;
}
}  // namespace

// The pointer goes into the property node's own string: it is good only until that node is renamed
// or deleted. getPropertyValue lends the data in the same way.
const char* UIDescriptionNode::getPropertyName(int32_t index) const {
  const UIDescriptionNode* p = nthProperty(children, index);
  return p != nullptr ? p->name.c_str() : nullptr;
}

const char* UIDescriptionNode::getPropertyValue(int32_t index) const {
  const UIDescriptionNode* p = nthProperty(children, index);
  return p != nullptr ? p->data.c_str() : nullptr;
}

const char* UIDescriptionNode::findProperty(const char* propertyName) const {
  // The first property of the name wins. The null test comes before the comparison because a
  // std::string must not be compared with a null pointer.
  for (const UIDescriptionNode* c : children)
    if (c->kind == kProperty && propertyName != nullptr && c->name == propertyName) return c->data.c_str();
  return nullptr;
}

bool UIDescriptionNode::getBoolProperty(const char* propertyName, bool defaultValue) const {
  const char* value = findProperty(propertyName);
  if (value == nullptr) return defaultValue;
  const std::string text = value;
  // These are substring tests: "10" and "TRUE" give true, "0" and "no" give false. A property that
  // is present but empty gives false, not the default.
  return text.find('1') != std::string::npos || containsNoCase(text, "yes") || containsNoCase(text, "true");
}

// --- The scheme's face ----------------------------------------------------------------------

bool UIDescriptionNode::getColorValue(UColor&) const { return false; }
// A plain node has no number to offer; out is left untouched, so callers must check the result
// before using it.
bool UIDescriptionNode::getIntValue(int32_t&) const { return false; }
const UFont* UIDescriptionNode::getFontValue() const { return nullptr; }

// Appends without looking for an element of the same name, so adding a name twice leaves two nodes
// and findChild returns the older one. removeElementsOfType(kColor) clears the old ones first.
bool UIDescriptionNode::addColorElement(const char* elementName, const UColor& color) {
  auto* node = new UIColorNode;
  node->setName(elementName);
  node->value = color;
  addChild(node);
  return true;
}

bool UIDescriptionNode::addMetricElement(const char* elementName, int32_t value) {
  auto* node = new UISizeNode;
  node->setName(elementName);
  node->value = value;
  addChild(node);
  return true;
}

// Takes the font apart into the node's separate fields, so a new font property needs a line here
// to reach the scheme.
bool UIDescriptionNode::addFontElement(const char* elementName, const UFont& font) {
  auto* node = new UIFontNode;
  node->setName(elementName);
  // A font without a face name is stored with an empty one.
  node->face = font.getFace() != nullptr ? font.getFace() : "";
  node->size = font.getSize();
  node->style = font.getStyle();
  // Only one flag is kept for the mode, so each mode other than kModeOpaque is stored alike, as
  // not opaque.
  node->opaque = font.getMode() == UFont::kModeOpaque;
  node->color = font.getColor();
  addChild(node);
  return true;
}
