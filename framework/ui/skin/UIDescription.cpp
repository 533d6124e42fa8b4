// UIDescription: sections, name lookups, resources built from the skin's files, merging and
// writing back as XML.
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"

#include <cstring>
#include <set>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/persistence/FXmlAttributeList.h"
#include "framework/persistence/FXmlWriter.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/skin/UShape.h"

using Kind = UIDescriptionNode::Kind;

namespace {
// These six hooks are shared by every description in the process and stay null until their setters
// run. Each use below tests its hook first, so without a hook the matching feature gives null, 0
// or, for theme bitmaps, the plain image.
UIDescription::ThemeBitmapMaker themeBitmapMaker = nullptr;
UIDescription::SettingsMaker settingsMaker = nullptr;
UIDescription::LayoutsMaker layoutsMaker = nullptr;
UIDescription::ScriptCompiler scriptCompiler = nullptr;
UIDescription::ScriptRunner scriptRunner = nullptr;
UIDescription::GraphicsViewMaker graphicsViewMaker = nullptr;

// The position in this table is also the index into UISkinNode::sections, and slotOf walks exactly
// six entries. A new section kind needs an entry here, a larger loop bound and a larger sections
// array together.
constexpr int32_t kSectionKinds[6] = {UIDescriptionNode::kHeader,  UIDescriptionNode::kResources,
                                      UIDescriptionNode::kScheme,  UIDescriptionNode::kTemplates,
                                      UIDescriptionNode::kScripts, UIDescriptionNode::kDefinitions};

// A new node of the kind with its name; its values are set by the caller.
template <class Node>
Node* makeNode(int32_t kind, const char* name) {
  // The cast is unchecked, so the kind passed must be the one createNode answers with a Node. The
  // result belongs to no tree yet; callers set the value and then add it to a parent.
  auto* node = static_cast<Node*>(UIDescriptionNode::createNode(kind));
  if (node != nullptr) node->setName(name);
  return node;
}

bool hasWord(const std::string& text, const char* word) { return UIAttributes::containsWord(text.c_str(), word); }

bool isEmptyName(const char* name) { return name == nullptr || *name == '\0'; }

// Each word has a bit of its own, so one integer can carry several directions at once. buildFont
// reads the words from the node's data and hands the number to createBitmapFont.
constexpr UIWord kDocGlyphOrder[] = {{"left-right", 1}, {"right-left", 2}, {"top-bottom", 4}, {"bottom-top", 8}};
}  // namespace

// --- Root node -------------------------------------------------------------------------------------

UISkinNode::UISkinNode(UIDescription& owner) : UIDescriptionNode(kSkin), document(&owner) {}

// Answers -1 for a kind that is no top-level section, such as kBitmap or kInfo. Callers must test
// for that before they index sections.
int32_t UISkinNode::slotOf(int32_t kind) {
  for (int32_t i = 0; i < 6; ++i)
    if (kSectionKinds[i] == kind) return i;
  return -1;
}

// Finds a section without ever making one, so lookups leave a skin that lacks the section
// unchanged. The pointer is remembered but not owned: whoever removes the child must call
// forgetSection, or the slot would point at a deleted node.
UIDescriptionNode* UISkinNode::existingSection(int32_t kind) {
  const int32_t slot = slotOf(kind);
  if (slot < 0) return nullptr;
  // A miss is not remembered. The children are scanned again on the next call, so a section added
  // directly to the root is still found. Where two children have the same kind, the first one
  // counts.
  if (sections[slot] == nullptr) {
    for (int32_t i = 0; i < countChildren(); ++i) {
      if (getChild(i)->getKind() == kind) {
        sections[slot] = getChild(i);
        break;
      }
    }
  }
  return sections[slot];
}

// Like existingSection, but adds an empty section at the end of the root's children when there is
// none. Null comes back only for a kind without a slot or when no node could be created.
UIDescriptionNode* UISkinNode::section(int32_t kind) {
  UIDescriptionNode* found = existingSection(kind);
  if (found != nullptr || slotOf(kind) < 0) return found;
  UIDescriptionNode* made = createNode(kind);
  if (made == nullptr) return nullptr;
  addChild(made);
  sections[slotOf(kind)] = made;
  return made;
}

// Clears only the remembered pointer; removing and deleting the child is the caller's work, as
// replaceSection does it.
void UISkinNode::forgetSection(int32_t kind) {
  const int32_t slot = slotOf(kind);
  if (slot >= 0) sections[slot] = nullptr;
}

// --- Construction ----------------------------------------------------------------------------------

void UIDescription::setThemeBitmapMaker(ThemeBitmapMaker maker) { themeBitmapMaker = maker; }
void UIDescription::setCustomSettingsMaker(SettingsMaker maker) { settingsMaker = maker; }
void UIDescription::setCustomViewLayoutsMaker(LayoutsMaker maker) { layoutsMaker = maker; }
void UIDescription::setScriptHooks(ScriptCompiler compiler, ScriptRunner runner) {
  scriptCompiler = compiler;
  scriptRunner = runner;
}
void UIDescription::setGraphicsViewMaker(GraphicsViewMaker maker) { graphicsViewMaker = maker; }
// Needs both a script and an installed hook; with either one absent the caller gets null and must
// do without the view.
UView* UIDescription::makeGraphicsView(const URectCoords& frame, const char* title, CmObject* script) {
  return script != nullptr && graphicsViewMaker != nullptr ? graphicsViewMaker(frame, title, script) : nullptr;
}

UIDescription::UIDescription() : root(new UISkinNode(*this)) {}

// Each entry of cache and shapes holds one reference, given back here. The keys are node addresses
// that are never followed, but they would mean nothing once the root has deleted its nodes, so the
// maps are emptied first.
UIDescription::~UIDescription() {
  for (auto& [node, object] : cache) object->release();
  cache.clear();
  for (auto& [node, shape] : shapes) shape->release();
  shapes.clear();
  delete root;
  cmRelease(source);
}

// The new source gets its reference before the old one loses its own; otherwise setting the same
// source again could destroy it in between. A null path resets basePath, which getScript uses to
// name the scripts it compiles.
void UIDescription::setSource(FFileSystem* newSource, const FPath* path) {
  if (newSource != nullptr) newSource->addRef();
  cmRelease(source);
  source = newSource;
  basePath = path != nullptr ? *path : FPath();
}

// Takes over the replacement node, which from then on belongs to the root. A null replacement just
// removes the section.
void UIDescription::replaceSection(int32_t kind, UIDescriptionNode* replacement) {
  if (UIDescriptionNode* old = root->existingSection(kind)) {
    // The caches are keyed by node address, so they must be cleared before the nodes go. Otherwise
    // a later node allocated at the same address would be answered with the old node's object.
    forgetTree(*old);
    delete root->removeChild(old);
  }
  // The slot still holds the address of the deleted section. Without this line the next lookup
  // would return it.
  root->forgetSection(kind);
  if (replacement == nullptr) return;
  root->addChild(replacement);
  // Called for its side effect: it fills the slot with the section just added.
  root->existingSection(kind);
}

void UIDescription::setHeader(UIDescriptionNode* header) { replaceSection(UIDescriptionNode::kHeader, header); }
void UIDescription::setScheme(UIDescriptionNode* scheme) { replaceSection(UIDescriptionNode::kScheme, scheme); }

// --- Cached objects --------------------------------------------------------------------------------

// Bitmaps and cursors are held by their nodes (the binary records write a loaded bitmap); what
// collections and fonts build is kept here.
CmObject* UIDescription::cached(const UIDescriptionNode* node) const {
  // isKind also accepts the special bitmaps, such as film strips, sections and theme bitmaps,
  // which loadBitmap tells apart with getKind. All of them keep their image in the node's loaded
  // field. The pointer returned is borrowed.
  if (node->isKind(UIDescriptionNode::kBitmap)) return static_cast<const UIBitmapNode*>(node)->loaded;
  if (node->getKind() == UIDescriptionNode::kCursor) return static_cast<const UICursorNode*>(node)->loaded;
  auto found = cache.find(node);
  return found != cache.end() ? found->second : nullptr;
}

// Takes over one reference from the caller, so callers who only borrow the object must add one
// first, as setNodeBitmap does. A null object clears what is held, and no failure is recorded, so
// an object that could not be built is tried again at the next request.
void UIDescription::setCached(const UIDescriptionNode* node, CmObject* object) {
  if (node->isKind(UIDescriptionNode::kBitmap) || node->getKind() == UIDescriptionNode::kCursor) {
    auto* holder = const_cast<UIDescriptionNode*>(node);
    if (node->isKind(UIDescriptionNode::kBitmap)) {
      static_cast<UIBitmapNode*>(holder)->setLoaded(object);
    } else {
      static_cast<UICursorNode*>(holder)->setLoaded(object);
    }
    // The node keeps its own reference through setLoaded, so the one the caller handed over is
    // given back here.
    if (object != nullptr) object->release();
    return;
  }
  auto found = cache.find(node);
  if (found != cache.end()) {
    if (found->second == object) return;
    found->second->release();
    cache.erase(found);
  }
  if (object != nullptr) cache.emplace(node, object);
}

// Drops what was built for the node and for everything beneath it. It has to run while the tree is
// still whole, because it finds the entries by walking the nodes.
void UIDescription::forgetTree(const UIDescriptionNode& node) {
  setCached(&node, nullptr);
  if (auto shape = shapes.find(&node); shape != shapes.end()) {
    shape->second->release();
    shapes.erase(shape);
  }
  for (int32_t i = 0; i < node.countChildren(); ++i) forgetTree(*node.getChild(i));
}

// Only looks at what is already loaded and never reads a file, so null can also mean that the
// bitmap has not been asked for yet. The caller gets no reference.
UBitmap* UIDescription::getNodeBitmap(const UIDescriptionNode* node) const {
  return static_cast<UBitmap*>(node != nullptr && node->isKind(UIDescriptionNode::kBitmap) ? cached(node) : nullptr);
}

// --- Lookups ---------------------------------------------------------------------------------------

UIDescriptionNode* UIDescription::findSortedResource(const char* name, int32_t kind) {
  // Relies on the resources being kept in order, which is why merge puts them in with
  // insertSorted. A null or empty name finds nothing, and the section is not created for a mere
  // lookup.
  if (isEmptyName(name)) return nullptr;
  UIDescriptionNode* resources = root->existingSection(UIDescriptionNode::kResources);
  return resources != nullptr ? resources->findSorted(name, kind) : nullptr;
}

UIDescriptionNode* UIDescription::findTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  UIDescriptionNode* templates = root->existingSection(UIDescriptionNode::kTemplates);
  UIDescriptionNode* found = templates != nullptr ? templates->findSorted(name, UIDescriptionNode::kTemplate) : nullptr;
  // The kind is compared exactly once more, so a node of another kind that the sorted search may
  // come up with is not taken for a template.
  return found != nullptr && found->getKind() == UIDescriptionNode::kTemplate ? found : nullptr;
}

bool UIDescription::findColor(const char* name, UColor& out) {
  UIDescriptionNode* scheme = root->existingSection(UIDescriptionNode::kScheme);
  UIDescriptionNode* node = scheme != nullptr && name != nullptr ? scheme->findChild(name, UIDescriptionNode::kColor, false) : nullptr;
  return node != nullptr && node->getColorValue(out);
}

// Changes an existing colour in place and adds a node only for a new name, so setting the same
// name twice leaves one colour node holding the second value.
void UIDescription::setColor(const char* name, const UColor& color) {
  if (name == nullptr) return;
  UIDescriptionNode* scheme = getScheme();
  if (UIDescriptionNode* node = scheme->findChild(name, UIDescriptionNode::kColor, false)) {
    static_cast<UIColorNode*>(node)->value = color;
    return;
  }
  if (auto* made = makeNode<UIColorNode>(UIDescriptionNode::kColor, name)) {
    made->value = color;
    scheme->addChild(made);
  }
}

bool UIDescription::findDefine(const char* name, int32_t& out) {
  UIDescriptionNode* definitions = root->existingSection(UIDescriptionNode::kDefinitions);
  UIDescriptionNode* node =
      definitions != nullptr && name != nullptr ? definitions->findChild(name, UIDescriptionNode::kDefine, false) : nullptr;
  return node != nullptr && node->getIntValue(out);
}

bool UIDescription::hasSchemeItems() {
  UIDescriptionNode* scheme = root->existingSection(UIDescriptionNode::kScheme);
  return scheme != nullptr && scheme->countChildren() > 0;
}

// Null stands for the current scheme; where there is none either, nothing happens.
void UIDescription::applyScheme(UScheme* scheme) {
  if (scheme == nullptr) scheme = UScheme::getCurrent();
  if (scheme == nullptr) return;
  scheme->applyDescriptionScheme(*getScheme());
}

UIDescriptionNode* UIDescription::findShapeNode(const char* name) {
  return findSortedResource(name, UIDescriptionNode::kShape);
}

// Builds the window shape once per node and lends it out; shapes keeps the reference. Each area
// adds the region that its bitmap and that bitmap's mask colour describe. Areas whose bitmap is
// unknown, has no mask colour or does not load are skipped.
IWindowShape* UIDescription::getShape(const char* name) {
  UIDescriptionNode* node = findShapeNode(name);
  if (node == nullptr || node->countChildren() == 0) return nullptr;
  if (auto done = shapes.find(node); done != shapes.end()) return done->second;
  auto* shape = new UShape();
  for (int32_t i = 0; i < node->countChildren(); ++i) {
    UIDescriptionNode* child = node->getChild(i);
    if (child->getKind() != UIDescriptionNode::kArea) continue;
    const auto& area = static_cast<const UIAreaNode&>(*child);
    UIDescriptionNode* bitmapNode = findBitmapNode(area.bitmap.c_str());
    if (bitmapNode == nullptr || !static_cast<UIBitmapNode*>(bitmapNode)->mask) continue;
    UBitmap* bitmap = loadBitmap(bitmapNode, false);
    if (bitmap == nullptr) continue;
    URegion* region = URegion::fromBitmap(*bitmap, *static_cast<UIBitmapNode*>(bitmapNode)->mask);
    if (region != nullptr) shape->addRegion(region, area.attach, &area.offset);
  }
  // The shape is stored even if every area was skipped, so the caller then gets a shape without
  // regions. Null is kept for an unknown name and for a node without children.
  shapes.emplace(node, shape);
  return shape;
}

UIDescriptionNode* UIDescription::findScriptNode(const char* name) {
  UIDescriptionNode* scripts = root->existingSection(UIDescriptionNode::kScripts);
  return scripts != nullptr && name != nullptr ? scripts->findChild(name, UIDescriptionNode::kScript, false) : nullptr;
}

// Scripts compile only through the script layer's engine; without one nothing is cached, so a
// later engine still gets the text.
CmObject* UIDescription::getScript(const char* name) {
  UIDescriptionNode* node = findScriptNode(name);
  if (node == nullptr || scriptCompiler == nullptr) return nullptr;
  auto& script = static_cast<UIScriptNode&>(*node);
  // Compiles at the first request and lends out the node's object afterwards. A failed compilation
  // leaves compiled null, so the next call tries again.
  if (script.compiled == nullptr) {
    // The name given to the compiler is the base path, an "@" and the script's name: base path
    // "skin" and script "onLoad" give "skin@onLoad". Without any base path text it is just
    // "@onLoad".
    CmStr base;
    basePath.getPath(base);
    std::string source = base.text() != nullptr ? base.text() : "";
    source += "@";
    source += name;
    CmObject* made = scriptCompiler(source.c_str(), script.source.c_str());
    if (made == nullptr) return nullptr;
    script.setCompiled(made);
    // The node holds the compiled script from here on, so the reference that came from the
    // compiler is given back.
    made->release();
  }
  return script.compiled;
}

// Answers 0 when there is no runner, no "onLoad" script or no successful compilation, and the
// runner's own result otherwise. A 0 therefore does not prove that a script ran.
int32_t UIDescription::runOnLoad() {
  if (scriptRunner == nullptr) return 0;
  CmObject* script = getScript("onLoad");
  return script != nullptr ? scriptRunner(script) : 0;
}

CmObject* UIDescription::getCustomSettings(const char* name) {
  UIDescriptionNode* node = findSortedResource(name, UIDescriptionNode::kCustomSettings);
  if (node == nullptr || node->getKind() != UIDescriptionNode::kCustomSettings || settingsMaker == nullptr) return nullptr;
  // Nothing is cached here; each call asks the maker again.
  return settingsMaker(*node);
}

CmObject* UIDescription::getCustomViewLayouts(const char* prefix) {
  return layoutsMaker != nullptr ? layoutsMaker(*this, prefix != nullptr ? prefix : "") : nullptr;
}

// --- Bitmaps ---------------------------------------------------------------------------------------

UIDescriptionNode* UIDescription::findBitmapNode(const char* name) {
  return findSortedResource(name, UIDescriptionNode::kBitmap);
}

// The bitmap is borrowed from its node. Callers who keep it beyond the node, or past a forgetTree
// or setNodeBitmap, must take a reference of their own.
UBitmap* UIDescription::getBitmap(const char* name, bool applyMask) {
  UIDescriptionNode* node = findBitmapNode(name);
  return node != nullptr ? loadBitmap(node, applyMask) : nullptr;
}

// Tells whether a relative path remains below the skin's root, judged by its text alone. Null is
// refused, but an empty path passes, so callers for whom empty makes no sense test that
// themselves.
bool UIDescription::staysInSkin(const char* path) {
  if (path == nullptr) return false;
  // Rooted ("/x", "\\x") or on a drive ("C:x").
  if (path[0] == '/' || path[0] == '\\' || (path[0] != '\0' && path[1] == ':')) return false;
  // Counts how many folders deep the path is after each part. "a/../b" goes 1, 0, 1 and passes;
  // "a/../../b" goes 1, 0, -1 and is refused at the second "..", even though it goes down again
  // afterwards. Empty parts and "." leave the depth alone, and both slashes separate.
  int32_t depth = 0;
  const char* part = path;
  for (const char* p = path;; ++p) {
    if (*p != '/' && *p != '\\' && *p != '\0') continue;
    const size_t length = static_cast<size_t>(p - part);
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (--depth < 0) return false;
    } else if (length > 0 && !(length == 1 && part[0] == '.')) {
      ++depth;
    }
    // The end is tested only after the last part has been counted, so a path that ends in ".."
    // without a slash is judged too.
    if (*p == '\0') break;
    part = p + 1;
  }
  return true;
}

bool UIDescription::existsInSource(const char* path) {
  if (source == nullptr || isEmptyName(path) || !staysInSkin(path)) return false;
  FPath file(path, FPath::kFile);
  return source->exists(file);
}

// Gives a new reference, or null when there is no source, the path leaves the skin, the stream
// does not open or no pixels came out of it. The stream is closed before the image is examined, so
// failure and success close it alike.
UDIBitmap* UIDescription::readImage(const char* path) {
  if (source == nullptr || isEmptyName(path) || !staysInSkin(path)) return nullptr;
  FPath file(path, FPath::kFile);
  FStream* stream = source->openStream(file, FFileSystem::kRead, nullptr);
  if (stream == nullptr) return nullptr;
  auto* image = new UDIBitmap(*stream, 0);
  source->closeStream(stream);
  // An image object exists even after a failed read, so it is tested and released here rather than
  // handed on without pixels.
  if (image->isMissing() || image->getPixels() == nullptr) {
    image->release();
    return nullptr;
  }
  return image;
}

namespace {
// The node's alpha (when it has one) and mask colour on a bitmap read for it.
void applyAlphaAndMask(const UIBitmapNode& node, UBitmap& bitmap, bool withMask) {
  // An alpha of -1 means the node sets none. The kind is tested first because only a UDIBitmap may
  // be cast for setConstantAlpha; the mask colour works on any bitmap.
  if (node.alpha != -1 && bitmap.isKindOf("UDIBitmap"))
    static_cast<UDIBitmap&>(bitmap).setConstantAlpha(static_cast<int16_t>(node.alpha));
  if (withMask && node.mask) bitmap.setTransparentColor(*node.mask);
}
}  // namespace

// The image of the node's path as a new reference: its own file when the skin has one of that
// name (read with alpha and mask), else the bitmap resource of that name (borrowed, so a reference
// is taken).
UBitmap* UIDescription::bitmapFromPathOrResource(UIBitmapNode& node, bool applyMask) {
  // The file takes precedence over a resource with the same name. A file that exists but cannot be
  // read ends in null; the resource is not tried in its place.
  if (existsInSource(node.path.c_str())) {
    UDIBitmap* image = readImage(node.path.c_str());
    if (image != nullptr) applyAlphaAndMask(node, *image, applyMask);
    return image;
  }
  UBitmap* other = getBitmap(node.path.c_str(), applyMask);
  if (other != nullptr) other->addRef();
  return other;
}

// Makes the node's bitmap on first use and lends it out; the node keeps the reference. The special
// kinds build on another image, which may itself be a resource, so the call can come back here
// through getBitmap for a different node.
UBitmap* UIDescription::loadBitmap(UIDescriptionNode* node, bool applyMask) {
  if (node == nullptr || !node->isKind(UIDescriptionNode::kBitmap)) return nullptr;
  auto& bitmapNode = static_cast<UIBitmapNode&>(*node);
  // A loaded bitmap is returned as it is, so applyMask matters only to the call that does the
  // loading.
  if (bitmapNode.loaded != nullptr) return static_cast<UBitmap*>(bitmapNode.loaded);
  // A bitmap whose path names itself, directly or round a cycle of resources, would recurse
  // until the stack runs out; it simply does not load.
  if (!loading.insert(node).second) return nullptr;
  UBitmap* made = nullptr;
  switch (node->getKind()) {
    case UIDescriptionNode::kFilmStrip:
    case UIDescriptionNode::kDBitmap:
    case UIDescriptionNode::kThemeBitmap: {
      // The image comes with a reference of its own, given back after the branches below whichever
      // one ran. What is made from it must therefore hold the image itself for as long as it needs
      // it.
      UBitmap* image = bitmapFromPathOrResource(bitmapNode, true);
      if (image == nullptr) break;
      if (node->getKind() == UIDescriptionNode::kFilmStrip) {
        const auto& strip = static_cast<const UIFilmStripNode&>(bitmapNode);
        made = new UFilmStrip(*image, strip.frameCount, strip.frameAlign == 1, strip.interval, strip.defaultFrame);
      } else if (node->getKind() == UIDescriptionNode::kDBitmap) {
        const auto& dynamic = static_cast<const UIDynamicBitmapNode&>(bitmapNode);
        made = new UDynamicBitmap(*image, static_cast<uint32_t>(dynamic.style), dynamic.center);
      } else if (image->isKindOf("UDIBitmap")) {
        const auto& theme = static_cast<const UIThemeBitmapNode&>(bitmapNode);
        if (themeBitmapMaker != nullptr) {
          made = themeBitmapMaker(static_cast<UDIBitmap&>(*image), theme.group.c_str());
        } else {
          // Without a theme hook the image itself becomes the result. The extra reference balances
          // the release below; without it the node would hold a destroyed bitmap.
          image->addRef();
          made = image;
        }
      }
      image->release();
      break;
    }
    // Cuts rect out of the section's own file or out of another bitmap resource. The word
    // "reference" counts for a resource only: it makes a UBitmapSection over the other bitmap
    // instead of calling createSubBitmap.
    case UIDescriptionNode::kSection: {
      const auto& section = static_cast<const UISectionNode&>(bitmapNode);
      const bool reference = hasWord(node->getData(), "reference");
      if (existsInSource(section.path.c_str())) {
        UDIBitmap* image = readImage(section.path.c_str());
        if (image == nullptr) break;
        if (applyMask && section.mask) image->setTransparentColor(*section.mask);
        made = image->createSubBitmap(section.rect);
        image->release();
      } else if (UBitmap* other = getBitmap(section.path.c_str(), applyMask)) {
        made = reference ? new UBitmapSection(*other, section.rect) : other->createSubBitmap(section.rect);
      }
      if (made != nullptr && !reference) applyAlphaAndMask(section, *made, true);
      break;
    }
    default:
      // A plain bitmap reads its own file only; unlike the kinds above, its path is never looked
      // up as a resource name.
      made = readImage(bitmapNode.path.c_str());
      if (made != nullptr) applyAlphaAndMask(bitmapNode, *made, true);
      break;
  }
  // Each case leaves the switch with break and not with return, so the node is always taken off
  // the list of running loads. Left on it, the node would be refused as a cycle ever after. With
  // "a" naming "b" and "b" naming "a", the inner request for "a" gives null, then "b" and the
  // outer "a" do as well.
  loading.erase(node);
  setCached(node, made);
  return made;
}

void UIDescription::setNodeBitmap(UIDescriptionNode* node, UBitmap* bitmap) {
  if (node == nullptr || !node->isKind(UIDescriptionNode::kBitmap)) return;
  // setCached takes over a reference, and the caller keeps its own, so one is added here. A null
  // bitmap just empties the node.
  if (bitmap != nullptr) bitmap->addRef();
  setCached(node, bitmap);
}

// Passes the node's reference to the caller, who must release the bitmap after an answer of true
// and must not after false. It searches the direct children of the resources, so bitmaps inside
// collections and the header's preview are not found.
bool UIDescription::forgetBitmap(UBitmap* bitmap) {
  if (bitmap == nullptr) return false;
  UIDescriptionNode* resources = root->existingSection(UIDescriptionNode::kResources);
  for (int32_t i = 0; resources != nullptr && i < resources->countChildren(); ++i) {
    UIDescriptionNode* node = resources->getChild(i);
    if (node->isKind(UIDescriptionNode::kBitmap) && static_cast<UIBitmapNode*>(node)->loaded == bitmap) {
      // The caller keeps the reference the node held.
      static_cast<UIBitmapNode*>(node)->loaded = nullptr;
      return true;
    }
  }
  return false;
}

// --- Collections, fonts, animations, cursors -------------------------------------------------------

UBitmapCollection* UIDescription::buildCollection(UIDescriptionNode& node) {
  // Builds once from the child bitmaps, in their order. A child that does not load is skipped, so
  // with "a", "b" and "c" where "b" fails, "c" follows directly after "a". If none loads there is
  // no collection, the result is null and the next call tries again.
  if (CmObject* done = cached(&node)) return static_cast<UBitmapCollection*>(done);
  UBitmapCollection* collection = nullptr;
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    UIDescriptionNode* child = node.getChild(i);
    if (!child->isKind(UIDescriptionNode::kBitmap)) continue;
    UBitmap* bitmap = loadBitmap(child, true);
    if (bitmap == nullptr) continue;
    // loadBitmap only lends the bitmap and the collection takes over a reference, so one is added
    // for it.
    bitmap->addRef();
    if (collection == nullptr) {
      collection = new UBitmapCollection(bitmap);
    } else {
      collection->add(bitmap);
    }
  }
  setCached(&node, collection);
  return collection;
}

UBitmapCollection* UIDescription::getBitmapCollection(const char* name) {
  UIDescriptionNode* node = findSortedResource(name, UIDescriptionNode::kCollection);
  return node != nullptr ? buildCollection(*node) : nullptr;
}

UBitmapFont* UIDescription::buildFont(UIDescriptionNode& node) {
  // The font is built once and lent out. Its bitmap is looked up among the resources by name; if
  // that gives nothing, no font is stored and a later call can still succeed.
  if (CmObject* done = cached(&node)) return static_cast<UBitmapFont*>(done);
  const auto& fontNode = static_cast<const UIBitmapFontNode&>(node);
  UBitmap* bitmap = getBitmap(fontNode.bitmap.c_str(), true);
  if (bitmap == nullptr) return nullptr;
  const auto order = static_cast<int32_t>(UIAttributes::wordsIn(node.getData().c_str(), kDocGlyphOrder));
  UBitmapFont* font =
      createBitmapFont(*bitmap, fontNode.chars.c_str(), fontNode.columns, fontNode.givenWidth, order);
  font->applyCharWidths(fontNode.charWidth.c_str());
  setCached(&node, font);
  return font;
}

UBitmapFont* UIDescription::getBitmapFont(const char* name) {
  UIDescriptionNode* node = findSortedResource(name, UIDescriptionNode::kBitmapFont);
  return node != nullptr ? buildFont(*node) : nullptr;
}

// The skin's own animation comes first, but only if its bitmap turns out to be a film strip.
// Otherwise the name goes to createAnimation with the caller's bitmap. The skin's animation is
// made anew for each call, because it is tied to the target.
UAnimation* UIDescription::getAnimation(const char* name, CmObject* target, UBitmap* bitmap) {
  if (UIDescriptionNode* node = findSortedResource(name, UIDescriptionNode::kAnimation)) {
    const auto& animationNode = static_cast<const UIAnimationNode&>(*node);
    UBitmap* strip = getBitmap(animationNode.bitmap.c_str(), true);
    if (strip != nullptr && strip->isKindOf("UFilmStrip")) {
      auto* animation = new UFilmStripAnimation(target, static_cast<UFilmStrip&>(*strip));
      // Only the low byte of the mode is passed on as flags: a mode of 0x0103 sets 0x03.
      animation->setFlags(static_cast<uint16_t>(animationNode.mode & 0xFF));
      return animation;
    }
  }
  return createAnimation(name, target, bitmap);
}

// The node keeps the cursor and the caller borrows it. Nothing is stored when the stream does not
// open or holds no usable cursor, so the next request reads again.
UCursor* UIDescription::loadCursor(UIDescriptionNode& node) {
  if (CmObject* done = cached(&node)) return static_cast<UCursor*>(done);
  const char* cursorPath = static_cast<const UICursorNode&>(node).path.c_str();
  if (source == nullptr || !staysInSkin(cursorPath)) return nullptr;
  FPath file(cursorPath, FPath::kFile);
  FStream* stream = source->openStream(file, FFileSystem::kRead, nullptr);
  if (stream == nullptr) return nullptr;
  UCursor* cursor = UCursor::fromStream(*stream);
  source->closeStream(stream);
  setCached(&node, cursor);
  return cursor;
}

// A cursor among the skin's resources wins over a shared one of the same name. Both ways the
// caller gets a borrowed pointer and must not release it.
UCursor* UIDescription::getCursor(const char* name) {
  if (UIDescriptionNode* node = findSortedResource(name, UIDescriptionNode::kCursor)) return loadCursor(*node);
  // The shared cursor stays cached by the graphics layer, so the caller may borrow it.
  UCursor* shared = UCursor::getByName(name);
  if (shared != nullptr) shared->release();
  return shared;
}

// Covers the cursors that stand directly in the scheme. Those among the resources are loaded on
// request by getCursor or ahead of time by preloadResources.
void UIDescription::loadCursors() {
  UIDescriptionNode* scheme = root->existingSection(UIDescriptionNode::kScheme);
  for (int32_t i = 0; scheme != nullptr && i < scheme->countChildren(); ++i)
    if (scheme->getChild(i)->getKind() == UIDescriptionNode::kCursor) loadCursor(*scheme->getChild(i));
}

// --- Presets and preloading ------------------------------------------------------------------------

void UIDescription::loadPresets() {
  // Reads each preset file of the resources and adds its object to the preset list named by the
  // node's data. A file that is absent, unreadable or without a "Preset" object is passed over and
  // the rest still load.
  UIDescriptionNode* resources = root->existingSection(UIDescriptionNode::kResources);
  for (int32_t i = 0; source != nullptr && resources != nullptr && i < resources->countChildren(); ++i) {
    UIDescriptionNode& node = *resources->getChild(i);
    if (node.getKind() != UIDescriptionNode::kPreset) continue;
    const auto& preset = static_cast<const UIPresetNode&>(node);
    if (!staysInSkin(preset.path.c_str())) continue;
    FPath file(preset.path.c_str(), FPath::kFile);
    FStream* stream = source->openStream(file, FFileSystem::kRead, nullptr);
    if (stream == nullptr) continue;
    CmObject* object = nullptr;
    {
      // The archive works on the stream, so this block ends its life before the stream is closed
      // below.
      FXmlArchive archive(stream, FXmlArchive::kReading);
      FAttributes document;
      // The section's name is the node's data with "Preset" added: data "Filter" looks for
      // "FilterPreset".
      const std::string section = node.getData() + "Preset";
      if (archive.readDocument(section.c_str(), document)) {
        // The object is made from the file for the caller.
        object = document.getObject("Preset", "CmObject");
      }
    }
    source->closeStream(stream);
    if (object == nullptr) continue;
    const bool temporary = (preset.flags & UIPresetNode::kTemporary) != 0;
    if (FPresetList* list = FPresetPool::instance().getList(node.getData().c_str(), false))
      list->addPreset(object, node.getName().c_str(), temporary, -1);
    // Gives back the reference from getObject whether or not a list was found; a list that took
    // the preset has to hold its own.
    object->release();
  }
}

void UIDescription::preloadResources() {
  UIDescriptionNode* resources = root->existingSection(UIDescriptionNode::kResources);
  // Bitmaps are gathered first and the temporary ones dropped only after the loop. A font or
  // collection later in the list may still need one; dropped earlier, it would be read a second
  // time and then stay loaded.
  std::vector<UIDescriptionNode*> bitmaps;
  for (int32_t i = 0; resources != nullptr && i < resources->countChildren(); ++i) {
    UIDescriptionNode& node = *resources->getChild(i);
    if (node.isKind(UIDescriptionNode::kBitmap)) {
      loadBitmap(&node, true);
      bitmaps.push_back(&node);
    } else if (node.getKind() == UIDescriptionNode::kCollection) {
      buildCollection(node);
      for (int32_t k = 0; k < node.countChildren(); ++k)
        if (node.getChild(k)->isKind(UIDescriptionNode::kBitmap)) bitmaps.push_back(node.getChild(k));
    } else if (node.getKind() == UIDescriptionNode::kCursor) {
      loadCursor(node);
    } else if (node.getKind() == UIDescriptionNode::kBitmapFont) {
      buildFont(node);
    }
  }
  // Temporary bitmaps were needed only to build collections and fonts, which hold them now.
  for (UIDescriptionNode* node : bitmaps)
    if (hasWord(node->getData(), "temporary")) setCached(node, nullptr);
  // The preview belongs to the header, so the loop over the resources does not reach it.
  getPreviewBitmap();
}

// --- Header ----------------------------------------------------------------------------------------

UIDescriptionNode* UIDescription::findHeaderInfo(const char* name) {
  UIDescriptionNode* header = root->existingSection(UIDescriptionNode::kHeader);
  return header != nullptr && name != nullptr ? header->findChild(name, UIDescriptionNode::kInfo, false) : nullptr;
}

// An info entry comes first; failing that, a header bitmap of that name answers with its path,
// which makes "Preview-Bitmap" readable as a value. When the answer is false, out is left
// unchanged.
bool UIDescription::getHeaderValue(const char* name, std::string& out) {
  if (UIDescriptionNode* info = findHeaderInfo(name)) {
    out = static_cast<UIInfoNode*>(info)->value;
    return true;
  }
  UIDescriptionNode* header = root->existingSection(UIDescriptionNode::kHeader);
  UIDescriptionNode* bitmap =
      header != nullptr && name != nullptr ? header->findChild(name, UIDescriptionNode::kBitmap, false) : nullptr;
  if (bitmap == nullptr) return false;
  out = static_cast<UIBitmapNode*>(bitmap)->path;
  return true;
}

// Works only on a header that already exists and never creates one. An unknown name is ignored
// unless create is set, and a null value is stored as empty text.
void UIDescription::setHeaderValue(const char* name, const char* value, bool create) {
  UIDescriptionNode* header = root->existingSection(UIDescriptionNode::kHeader);
  if (header == nullptr || name == nullptr) return;
  if (UIDescriptionNode* info = findHeaderInfo(name)) {
    static_cast<UIInfoNode*>(info)->value = value != nullptr ? value : "";
  } else if (create) {
    if (auto* made = makeNode<UIInfoNode>(UIDescriptionNode::kInfo, name)) {
      made->value = value != nullptr ? value : "";
      header->addChild(made);
    }
  }
}

UBitmap* UIDescription::getPreviewBitmap() {
  UIDescriptionNode* header = root->existingSection(UIDescriptionNode::kHeader);
  UIDescriptionNode* node = header != nullptr ? header->findChild("Preview-Bitmap", UIDescriptionNode::kBitmap, false) : nullptr;
  return node != nullptr ? loadBitmap(node, true) : nullptr;
}

// Appends the names of the header's nodes of one kind as file paths. Unnamed nodes are left out,
// and so are includes whose condition does not hold; an include without a condition always counts.
int32_t UIDescription::collectPaths(std::vector<FPath>& paths, int32_t kind) {
  UIDescriptionNode* header = root->existingSection(UIDescriptionNode::kHeader);
  if (header == nullptr) return 0;
  for (int32_t i = 0; i < header->countChildren(); ++i) {
    const UIDescriptionNode& node = *header->getChild(i);
    if (node.getKind() != kind || node.getName().empty()) continue;
    // Conditions of includes are the process-wide wizard's, asked without a controller.
    if (kind == UIDescriptionNode::kInclude) {
      const std::string& condition = static_cast<const UIIncludeNode&>(node).condition;
      if (!condition.empty() && !UIWizard::instance().evaluateCondition(condition.c_str(), nullptr)) continue;
    }
    paths.emplace_back(node.getName().c_str(), FPath::kFile);
  }
  // This is the size of the whole vector, not the number added: with two paths already in it and
  // one found, the answer is 3.
  return static_cast<int32_t>(paths.size());
}

int32_t UIDescription::collectIncludes(std::vector<FPath>& paths) { return collectPaths(paths, UIDescriptionNode::kInclude); }

int32_t UIDescription::collectTranslations(std::vector<FPath>& paths) {
  return collectPaths(paths, UIDescriptionNode::kTranslations);
}

void UIDescription::loadTranslations() {
  std::vector<FPath> paths;
  // collectTranslations fills the list and its count decides whether there is anything to do, so a
  // skin without a source or without translations ends here.
  if (source == nullptr || collectTranslations(paths) == 0) return;
  for (FPath& path : paths) {
    if (!staysInSkin(path.fullText().text())) continue;
    const int64_t size = source->getFileSize(path);
    // The translator takes a length of 32 bits; a larger file is no translation table.
    if (size <= 0 || size > INT32_MAX) continue;
    FStream* stream = source->openStream(path, FFileSystem::kRead, nullptr);
    if (stream == nullptr) continue;
    std::vector<char> buffer(static_cast<size_t>(size));
    const int64_t got = stream->read(buffer.data(), size);
    source->closeStream(stream);
    // A skin's translation files declare the languages they bring.
    if (got == size) ITranslator::get().parseBuffer(buffer.data(), static_cast<int32_t>(size), true);
  }
}

// --- Templates and merging -------------------------------------------------------------------------

void UIDescription::resolveTemplates() {
  // Every template gets its resolve call, in the order the section keeps them.
  UIDescriptionNode* templates = root->existingSection(UIDescriptionNode::kTemplates);
  for (int32_t i = 0; templates != nullptr && i < templates->countChildren(); ++i) templates->getChild(i)->resolve();
}

// Moves the other description's nodes into this one and takes over the caller's reference to it,
// which is released at the end. With null or this description itself nothing is moved or released.
void UIDescription::merge(UIDescription* other) {
  if (other == nullptr || other == this) return;
  // Scripts are not in this list, so they stay with the other description.
  for (int32_t kind : {UIDescriptionNode::kHeader, UIDescriptionNode::kTemplates, UIDescriptionNode::kResources,
                       UIDescriptionNode::kScheme, UIDescriptionNode::kDefinitions}) {
    UIDescriptionNode* from = other->root->existingSection(kind);
    if (from == nullptr || from->countChildren() == 0) continue;
    // The section is created if this description lacks it, but only after the other one has proved
    // to have something to move.
    UIDescriptionNode* to = root->section(kind);
    const bool sorted = kind == UIDescriptionNode::kTemplates || kind == UIDescriptionNode::kResources;
    // Always takes the first child until none is left, because each removal shortens the list; a
    // counting loop would skip nodes. The order of the children is kept where they are simply
    // appended.
    while (from->countChildren() > 0) {
      UIDescriptionNode* moved = from->removeChild(from->getChild(0));
      // The built objects must change owner along with the node. Left behind, they would be
      // released with the other description, and this one would build them a second time.
      other->handCachesTo(*this, *moved);
      // Templates and resources are searched with findSorted, so they must go in at their sorted
      // place; the other sections are searched with findChild and can be appended to.
      if (sorted) {
        to->insertSorted(moved);
      } else {
        to->addChild(moved);
      }
    }
  }
  other->release();
}

// The reference moves with the entry, so nothing is added or released. Bitmaps and cursors have no
// entry here because their nodes carry them. The walk includes the children, since a collection or
// font may sit below the node that is moved.
void UIDescription::handCachesTo(UIDescription& target, const UIDescriptionNode& node) {
  auto found = cache.find(&node);
  if (found != cache.end()) {
    target.cache[&node] = found->second;
    cache.erase(found);
  }
  if (auto shape = shapes.find(&node); shape != shapes.end()) {
    target.shapes[&node] = shape->second;
    shapes.erase(shape);
  }
  for (int32_t i = 0; i < node.countChildren(); ++i) handCachesTo(target, *node.getChild(i));
}

// --- Writing ---------------------------------------------------------------------------------------

namespace {
// The node's attributes as it writes them, in the list the XML writer takes.
void listOf(const UIDescriptionNode& node, FXmlAttributeList& out) {
  UIAttributes attributes;
  node.writeAttributes(attributes);
  for (int32_t i = 0; i < attributes.count(); ++i) out.add(attributes.nameAt(i), attributes.valueAt(i));
}

// A short write counts as a failure, too.
bool writeRaw(FStream& stream, const std::string& text) {
  const auto size = static_cast<int64_t>(text.size());
  return stream.write(text.data(), size) == size;
}

// Markup characters as entities; line ends stay as they are, so a script keeps its lines.
std::string escapedText(const char* text) {
  // Each character is looked at once, so the ampersands that the replacements bring in are not
  // escaped again. Quotes stay as they are, which suits text between tags; attribute values go
  // through FXmlWriter::escapeValue.
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    switch (*c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *c; break;
    }
  }
  return out;
}

// Writes a node and its children, and answers false if any part failed. A node without a tag name
// is left out together with its children and counts as written.
bool writeNode(FXmlWriter& writer, FStream& stream, const UIDescriptionNode& node) {
  if (node.getKind() == UIDescriptionNode::kComment) {
    // Written as it came, without the writer's padding, so a round trip keeps the text.
    return writer.writeLine(("<!--" + node.getName() + "-->").c_str(), writer.getDepth());
  }
  const char* tag = node.getTagName();
  if (tag == nullptr) return true;
  FXmlAttributeList attributes;
  listOf(node, attributes);
  const char* text = node.getText();
  const bool hasText = text != nullptr && *text != '\0';
  if (node.countChildren() == 0 && !hasText) return writer.startElement(tag, &attributes, true);
  if (hasText && node.countChildren() == 0) {
    // A script's source goes between its tags as it stands: on lines of its own it would come
    // back with the indentation and line ends around it.
    std::string line = std::string("<") + tag;
    for (int32_t i = 0; i < attributes.count(); ++i) {
      line += std::string(" ") + attributes.getName(i) + "=\"";
      FXmlWriter::escapeValue(line, attributes.getValue(i));
      line += '"';
    }
    line += ">" + escapedText(text) + "</" + tag + ">";
    return writer.writeLine(line.c_str(), writer.getDepth());
  }
  bool ok = writer.startElement(tag, &attributes, false);
  // The write stands before "&& ok" so that it is carried out even after an earlier failure; the
  // other way round the rest would be skipped and the closing tag might follow a gap. ok stays
  // false once anything has failed.
  if (hasText) ok = writer.writeText(escapedText(text).c_str()) && ok;
  for (int32_t i = 0; i < node.countChildren(); ++i) ok = writeNode(writer, stream, *node.getChild(i)) && ok;
  return writer.endElement(tag) && ok;
}
}  // namespace

// Writes the root's children in their order but no element for the root. The templates section
// gets no element either: its templates stand directly at the top level, each followed by an extra
// line end.
bool UIDescription::writeXml(FStream& stream) {
  FXmlWriter writer(&stream, FXmlWriter::kEscapeValues);
  bool ok = true;
  for (int32_t i = 0; i < root->countChildren(); ++i) {
    const UIDescriptionNode& child = *root->getChild(i);
    if (child.getKind() == UIDescriptionNode::kTemplates) {
      for (int32_t k = 0; k < child.countChildren(); ++k)
        ok = writeNode(writer, stream, *child.getChild(k)) && writeRaw(stream, "\r\n") && ok;
    } else {
      ok = writeNode(writer, stream, child) && ok;
    }
    ok = writeRaw(stream, "\r\n") && ok;
  }
  return ok;
}

bool UIDescription::saveToFile(FPath& path) {
  FFileSystem* files = FNFileSystem::instance();
  if (files == nullptr) return false;
  FStream* stream = files->createStream(path, FFileSystem::kWrite, nullptr);
  if (stream == nullptr) return false;
  const bool ok = writeXml(*stream);
  // Closing comes first in the condition so that it happens even when writing failed. A failure to
  // close also makes the answer false, since data may reach the file only then.
  return files->closeStream(stream) && ok;
}

// Gives a single line for people to read: attributes with empty values are dropped, values are not
// escaped, and text and children are not shown. writeNode produces the form meant for files.
std::string UIDescription::describeNode(const UIDescriptionNode& node) {
  std::string line = "<";
  if (const char* tag = node.getTagName()) line += tag;
  UIAttributes attributes;
  node.writeAttributes(attributes);
  for (int32_t i = 0; i < attributes.count(); ++i) {
    const char* value = attributes.valueAt(i);
    if (value == nullptr || *value == '\0') continue;
    line += ' ';
    line += attributes.nameAt(i);
    line += "=\"";
    line += value;
    line += '"';
  }
  return line + "/>";
}
