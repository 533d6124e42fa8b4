// UIDescriptionReader: the skin tag table and the placement of each element's node.
#include "framework/ui/skin/UIDescriptionReader.h"

#include <cstring>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIAttributes.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIWizard.h"

namespace {
constexpr int32_t kVariant = UIDescriptionNode::kVariant;
constexpr int32_t kLastTemplateless = UIDescriptionNode::kFrame;  // kinds up to here never stand inside a template

bool isOneOf(int32_t type, std::initializer_list<int32_t> types) {
  for (int32_t t : types)
    if (t == type) return true;
  return false;
}
}  // namespace

// The tag name picks the kind and the kind picks the node class. A tag with no creator comes back
// as null and its attributes are not read. Validity is not tested here; onStartElement asks
// isValid() afterwards.
UIDescriptionNode* UIDescriptionReader::createNodeForTag(const char* name, const FXmlAttributeList& attributes) {
  UIDescriptionNode* node = UIDescriptionNode::createNode(UIDescriptionNode::kindOfTag(name));
  if (node != nullptr) node->readAttributes(UIAttributes(attributes));
  return node;
}

// Comments reach onComment only when the skin options ask to keep them, so the flag has to be set
// before parsing starts.
UIDescriptionReader::UIDescriptionReader(FStream* stream, FFileSystem* source)
    : FXmlParser(stream, true), description(new UIDescription) {
  if (source != nullptr) description->setSource(source, nullptr);
  setFlag(kReportComments, (UIWizard::getSkinOptions() & UIWizard::kKeepComments) != 0);
}

namespace {
// Null text or a negative length gives a stream of length zero, so the parser gets a stream object
// in every case. The const_cast is there only because the stream's constructor takes a writable
// pointer.
FMemoryStream* lentStream(const char* text, int32_t length) {
  if (text == nullptr || length < 0) length = 0;
  return new FMemoryStream(const_cast<char*>(text != nullptr ? text : ""), length);
}
}  // namespace

UIDescriptionReader::UIDescriptionReader(const char* text, int32_t length)
    : UIDescriptionReader(lentStream(text, length), nullptr) {
  // The parser holds the stream now; it goes with the parser.
  if (FStream* stream = getStream()) stream->release();
}

UIDescriptionReader::~UIDescriptionReader() { delete description; }

// Ownership passes to the caller. The member is cleared, so the destructor then deletes null and
// leaves the handed-out description alone.
UIDescription* UIDescriptionReader::takeDescription(bool prepare) {
  UIDescription* taken = description;
  description = nullptr;
  if (prepare && taken != nullptr) taken->resolveTemplates();
  return taken;
}

// Consumes an element's content without building nodes. The nested parse comes back to
// onStartElement for inner elements, which sees skipping set and calls this again, so depth grows
// here too and kMaxDepth also limits skipped content. The old flag is put back because skips nest:
// an inner one must not end the outer one.
bool UIDescriptionReader::skipContent(bool isEmpty, void* context) {
  if (isEmpty) return true;
  const bool wasSkipping = skipping;
  skipping = true;
  ++depth;
  parse(context);
  --depth;
  skipping = wasSkipping;
  return getErrorCode() == kErrorNone;
}

// Takes the node over and deletes it on every path. Section and parent stay as they were, so the
// content of a variant that holds is placed as if the variant element were not there. Without a
// wizard in the context every variant holds.
bool UIDescriptionReader::readVariant(UIDescriptionNode* node, bool isEmpty, void* context) {
  auto* wizard = static_cast<UIWizard*>(context);
  const bool holds = wizard == nullptr || wizard->evaluateCondition(node->getName().c_str(), nullptr);
  delete node;
  // An empty variant has nothing to skip, so the skipping a false one would start is not left on.
  if (isEmpty) return true;
  skipping = !holds;
  ++depth;
  const bool ok = parse(context);
  --depth;
  // Plain false is the right state to return to, since onStartElement comes here only when
  // skipping was off.
  skipping = false;
  return ok;
}

// There are four outcomes. False refuses the node; true with the node null means the tag only
// opened a section; true with attached set means the tree has it; true with neither leaves the
// node for the caller to delete. The section may change here, and the caller restores it.
bool UIDescriptionReader::dispatch(UIDescriptionNode*& node, bool& attached) {
  const int32_t type = node->getKind();
  UIDescription& skin = *description;
  auto drop = [&] {
    delete node;
    node = nullptr;
  };
  // Resources and templates stay sorted by name when the options ask for it.
  const bool sorted = (UIWizard::getSkinOptions() & UIWizard::kSortedSections) != 0;
  auto add = [&](UIDescriptionNode* target, bool bySortedName) {
    if (bySortedName && sorted) {
      target->insertSorted(node);
    } else {
      target->addChild(node);
    }
    attached = true;
  };
  switch (section) {
    case kDocument:
      // Neither tag changes the section, so what stands inside them is dispatched by this same
      // case. That is how a template inside the templates element reaches the template branch
      // below.
      if (type == UIDescriptionNode::kSkin || type == UIDescriptionNode::kTemplates) {
        if (type == UIDescriptionNode::kTemplates) skin.getTemplates();
        drop();
        return true;
      }
      if (isOneOf(type, {UIDescriptionNode::kHeader, UIDescriptionNode::kResources, UIDescriptionNode::kScheme,
                         UIDescriptionNode::kScripts, UIDescriptionNode::kDefinitions})) {
        section = type == UIDescriptionNode::kHeader      ? kHeader
                  : type == UIDescriptionNode::kResources ? kResources
                  : type == UIDescriptionNode::kScheme    ? kScheme
                  : type == UIDescriptionNode::kScripts   ? kScripts
                                                          : kDefinitions;
        switch (section) {
          case kHeader: skin.getHeader(); break;
          case kResources: skin.getResources(); break;
          case kScheme: skin.getScheme(); break;
          case kScripts: skin.getScripts(); break;
          default: skin.getDefinitions(); break;
        }
        // With the node dropped, the parent is null while the section's content is read. The cases
        // below take a null parent to mean the top level of the section.
        drop();
        return true;
      }
      if (type == UIDescriptionNode::kTemplate || type == UIDescriptionNode::kCustomSettings) {
        const bool isTemplate = type == UIDescriptionNode::kTemplate;
        section = isTemplate ? kTemplates : kResources;
        UIDescriptionNode* target = isTemplate ? skin.getTemplates() : skin.getResources();
        // A section that is masked out drops the node here, and onStartElement then skips its
        // content by the same mask test.
        if ((sectionMask & section) != 0) {
          add(target, true);
        } else {
          drop();
        }
        return true;
      }
      return false;
    case kHeader:
      if (!isOneOf(type, {4, 5, 8, 26})) return false;
      add(skin.getHeader(), false);
      return true;
    case kResources:
      // These kinds may nest: below an open element they join it in document order, and at the top
      // level they go to the resources, sorted when the options ask for it.
      if (isOneOf(type, {8, 9, 10, 11, 13})) {
        if (parent != nullptr) {
          add(parent, false);
        } else {
          add(skin.getResources(), true);
        }
        return true;
      }
      if (isOneOf(type, {12, 14, 15, 17, 18, 20, 31})) {
        add(skin.getResources(), true);
        return true;
      }
      // Without a parent the node is accepted but not attached, so it raises no error and the
      // caller deletes it after its content has been read.
      if (type == 19) {
        if (parent != nullptr) add(parent, false);
        return true;
      }
      if (type == 32 || type == 33) {
        if (parent != nullptr && parent->getKind() == UIDescriptionNode::kCustomSettings) add(parent, false);
        return true;
      }
      return false;
    case kScheme:
      if (!isOneOf(type, {14, 22, 23, 38})) return false;
      add(skin.getScheme(), false);
      return true;
    case kTemplates:
      if (type <= kLastTemplateless) return false;
      if (parent != nullptr) add(parent, false);
      return true;
    case kScripts:
      if (type != UIDescriptionNode::kScript) return false;
      add(skin.getScripts(), false);
      return true;
    case kDefinitions:
      if (type != 30) return false;
      add(skin.getDefinitions(), false);
      return true;
    default:
      return false;
  }
}

bool UIDescriptionReader::onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty,
                                         void* context) {
  // A new element ends any comment still waiting for more pieces.
  pendingComment = nullptr;
  if (depth >= kMaxDepth) {
    setErrorCode(kErrorMalformed);
    return false;
  }
  if (skipping) return skipContent(isEmpty, context);

  UIDescriptionNode* node = createNodeForTag(name, attributes);
  // An unknown tag or an invalid node is passed over with its content and the parse goes on. A
  // known tag in the wrong place is stricter: dispatch refuses it and the parse ends with an
  // error.
  if (node == nullptr || !node->isValid()) {
    delete node;
    return skipContent(isEmpty, context);
  }

  if (node->getKind() == kVariant && (section == kDocument || section == kResources || section == kDefinitions))
    return readVariant(node, isEmpty, context);

  const int32_t savedSection = section;
  UIDescriptionNode* savedParent = parent;
  bool attached = false;
  if (!dispatch(node, attached)) {
    delete node;
    section = savedSection;
    setErrorCode(kErrorUnexpectedElement);
    return false;
  }
  // A template's level goes on inside the templates section.
  if (savedSection == kDocument && section == kTemplates) savedParent = description->getTemplates();

  bool ok = true;
  if (!isEmpty) {
    // kDocument is 0 and can match no mask bit, so it needs its own test or the whole document
    // would be skipped.
    if (section == kDocument || (sectionMask & section) != 0) {
      parent = node;
      ++depth;
      ok = parse(context);
      --depth;
    } else {
      ok = skipContent(false, context);
    }
  }
  section = savedSection;
  parent = savedParent;
  // The deletion waits until the content is read and parent is restored, because parent pointed at
  // this node during the nested parse.
  if (node != nullptr && !attached) delete node;
  return ok;
}

// The work depends on the section in force when the end tag is reported, not on the tag's name, so
// it can run more than once within one section.
bool UIDescriptionReader::onEndElement(const char*, void*) {
  pendingComment = nullptr;
  if (description == nullptr) return true;
  if (section == kScheme) {
    UScheme* skinScheme = UScheme::getDefault();
    if (description->hasSchemeItems() && skinScheme != nullptr) description->applyScheme(skinScheme);
  } else if (section == kHeader) {
    description->loadTranslations();
  }
  return true;
}

// Only script elements keep text. The kind test also guards the static_cast below, and pieces are
// appended in the order they arrive.
void UIDescriptionReader::onText(const char* text, int32_t length, void*) {
  if (parent == nullptr || parent->getKind() != UIDescriptionNode::kScript || length <= 0 || text == nullptr) return;
  // The parser's pieces fit the buffer; a longer one would be taken in parts.
  constexpr int32_t kPiece = static_cast<int32_t>(sizeof decoded) - 1;
  for (int32_t at = 0; at < length; at += kPiece) {
    const int32_t piece = length - at < kPiece ? length - at : kPiece;
    const int32_t n = decodeText(text + at, piece, decoded, decodeFlags);
    if (n > 0) static_cast<UIScriptNode*>(parent)->appendText(decoded, n);
  }
}

// A long comment may arrive in pieces. The first makes the node, later ones extend its name
// through pendingComment, and the last piece clears the pointer.
void UIDescriptionReader::onComment(const char* text, void*, bool isLastPiece) {
  if (description == nullptr || text == nullptr) return;
  if (pendingComment != nullptr) {
    pendingComment->appendToName(text);
    if (isLastPiece) pendingComment = nullptr;
    return;
  }
  UIDescriptionNode* target = parent;
  if (target == nullptr) {
    target = section == kResources ? description->getResources()
             : section == kScheme  ? description->getScheme()
                                   : &description->getRoot();
  }
  auto* comment = new UICommentNode;
  comment->appendToName(text);
  target->addChild(comment);
  if (!isLastPiece) pendingComment = comment;
}
