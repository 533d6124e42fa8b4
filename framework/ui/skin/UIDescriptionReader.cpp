// UIDescriptionReader: the skin tag table and the placement of each element's node.
#include "framework/ui/skin/UIDescriptionReader.h"

#include <cstring>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIWizard.h"

namespace {
// The row index is the node kind; rows marked false make no node.
struct TagRow {
  const char* name;
  bool makesNode;
};
constexpr TagRow kTags[UIDescriptionReader::kTagCount] = {
    {"unknown", true},      {"comment", true},       {"skin", true},          {"header", true},
    {"info", true},         {"include", true},       {"resources", true},     {"res", true},
    {"bitmap", true},       {"filmstrip", true},     {"dbitmap", true},       {"themebitmap", true},
    {"collection", true},   {"section", true},       {"cursor", true},        {"animation", true},
    {"fontresource", false}, {"bitmapfont", true},   {"shape", true},         {"area", true},
    {"preset", true},       {"scheme", true},        {"color", true},         {"size", true},
    {"brush", false},       {"pen", false},          {"translations", true},  {"scripts", true},
    {"script", true},       {"definitions", true},   {"define", true},        {"customsettings", true},
    {"customitem", true},   {"customgroup", true},   {"templates", true},     {"frame", true},
    {"row", true},          {"col", true},           {"font", true},          {"variant", true},
    {"controller", true},   {"separated", true},     {"property", true},      {"for", true},
    {"set", true},          {"view", true},          {"template", true},      {"control", true},
    {"align", true},        {"alternative", true},   {"button", true},        {"helpbutton", true},
    {"switch", true},       {"checkbox", true},      {"radiobutton", true},   {"radiogroup", true},
    {"scrollbar", true},    {"slider", true},        {"knob", true},          {"text", true},
    {"edit", true},         {"valuebox", true},      {"rationalbox", true},   {"updownbox", true},
    {"optmenu", true},      {"opttoggle", true},     {"bitmaptext", true},    {"image", true},
    {"label", true},        {"textview", true},      {"expandable", true},    {"rowcol", true},
    {"rack", true},         {"bitmapscale", true},   {"bitmapdisplay", true}, {"decor", true},
    {"multipane", true},    {"listbox", true},       {"progressbar", true},   {"bitmapradiobutton", true},
    {"graphics", true},     {"a", true},             {"customview", true},    {"scrolldisplay", true},
    {"texteditor", true},   {"pathselector", true},  {"matrix", true},        {"columns", true},
    {"column", true},       {"extensible", true},    {"hoverpad", true},      {"sizehandle", true},
};

constexpr int32_t kVariant = 39;
constexpr int32_t kLastTemplateless = 35;  // frame: kinds up to here never stand inside a template

int32_t rowOf(const char* name) {
  for (int32_t i = 0; i < UIDescriptionReader::kTagCount; ++i)
    if (std::strcmp(kTags[i].name, name) == 0) return i;
  return -1;
}

bool isOneOf(int32_t type, std::initializer_list<int32_t> types) {
  for (int32_t t : types)
    if (t == type) return true;
  return false;
}
}  // namespace

const char* UIDescriptionReader::tagName(int32_t row) { return row >= 0 && row < kTagCount ? kTags[row].name : nullptr; }

int32_t UIDescriptionReader::typeOfRow(int32_t row) {
  if (row < 0 || row >= kTagCount || !kTags[row].makesNode) return -1;
  // The last two kinds report each other's type id.
  if (row == 90) return 91;
  if (row == 91) return 90;
  return row;
}

UIDescriptionReader::UIDescriptionReader(FStream* stream, FFileSystem* source)
    : FXmlParser(stream, true), description(new UIDescription) {
  if (source != nullptr) description->setSource(source, nullptr);
  setFlag(kReportComments, (UIWizard::getSkinOptions() & UIWizard::kKeepComments) != 0);
}

namespace {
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

UIDescription* UIDescriptionReader::takeDescription(bool prepare) {
  UIDescription* taken = description;
  description = nullptr;
  if (prepare && taken != nullptr) taken->prepareTemplates();
  return taken;
}

UIDescriptionNode& UIDescriptionReader::root() { return description->getRoot(); }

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

bool UIDescriptionReader::readVariant(UIDescriptionNode* node, bool isEmpty, void* context) {
  auto* wizard = static_cast<UIWizard*>(context);
  const bool holds = wizard == nullptr || wizard->evaluateCondition(node->getAttribute("condition"), nullptr);
  delete node;
  // An empty variant has nothing to skip, so the skipping a false one would start is not left on.
  if (isEmpty) return true;
  skipping = !holds;
  ++depth;
  const bool ok = parse(context);
  --depth;
  skipping = false;
  return ok;
}

bool UIDescriptionReader::dispatch(UIDescriptionNode*& node, bool& attached) {
  const int32_t type = node->getType();
  UIDescriptionNode& skin = root();
  auto drop = [&] {
    delete node;
    node = nullptr;
  };
  auto add = [&](UIDescriptionNode* target, bool asResource) {
    if (asResource) {
      target->addResource(node);
    } else {
      target->addChild(node);
    }
    attached = true;
  };
  switch (section) {
    case kDocument:
      if (type == UIDescriptionNode::kSkin || type == UIDescriptionNode::kTemplates) {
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
        drop();
        return true;
      }
      if (type == UIDescriptionNode::kTemplate || type == UIDescriptionNode::kCustomSettings) {
        const bool isTemplate = type == UIDescriptionNode::kTemplate;
        section = isTemplate ? kTemplates : kResources;
        UIDescriptionNode* target = isTemplate ? skin.findTemplatesSection() : skin.findResourcesSection();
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
      add(skin.findHeaderSection(), false);
      return true;
    case kResources:
      if (isOneOf(type, {8, 9, 10, 11, 13})) {
        if (parent != nullptr) {
          add(parent, false);
        } else {
          add(skin.findResourcesSection(), true);
        }
        return true;
      }
      if (isOneOf(type, {12, 14, 15, 17, 18, 20, 31})) {
        add(skin.findResourcesSection(), true);
        return true;
      }
      if (type == 19) {
        if (parent != nullptr) add(parent, false);
        return true;
      }
      if (type == 32 || type == 33) {
        if (parent != nullptr && parent->getType() == UIDescriptionNode::kCustomSettings) add(parent, false);
        return true;
      }
      return false;
    case kScheme:
      if (!isOneOf(type, {14, 22, 23, 38})) return false;
      add(skin.findSchemeSection(), false);
      return true;
    case kTemplates:
      if (type <= kLastTemplateless) return false;
      if (parent != nullptr) add(parent, false);
      return true;
    case kScripts:
      if (type != UIDescriptionNode::kScript) return false;
      add(skin.findScriptsSection(), false);
      return true;
    case kDefinitions:
      if (type != 30) return false;
      add(skin.findDefinitionsSection(), false);
      return true;
    default:
      return false;
  }
}

bool UIDescriptionReader::onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty,
                                         void* context) {
  pendingComment = nullptr;
  if (depth >= kMaxDepth) {
    setErrorCode(kErrorMalformed);
    return false;
  }
  if (skipping) return skipContent(isEmpty, context);

  const int32_t row = rowOf(name);
  UIDescriptionNode* node = nullptr;
  if (typeOfRow(row) >= 0) {
    node = new UIDescriptionNode(typeOfRow(row), name);
    node->readAttributes(attributes);
  }
  if (node == nullptr || !node->isValid()) {
    delete node;
    return skipContent(isEmpty, context);
  }

  if (node->getType() == kVariant && (section == kDocument || section == kResources || section == kDefinitions))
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
  if (savedSection == kDocument && section == kTemplates) savedParent = root().findTemplatesSection();

  bool ok = true;
  if (!isEmpty) {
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
  if (node != nullptr && !attached) delete node;
  return ok;
}

bool UIDescriptionReader::onEndElement(const char*, void*) {
  pendingComment = nullptr;
  if (description == nullptr) return true;
  if (section == kScheme) {
    UScheme* skinScheme = UScheme::getDefault();
    if (description->hasScheme() && skinScheme != nullptr) skinScheme->applyDescriptionScheme(description);
  } else if (section == kHeader) {
    description->loadHeaderTranslations();
  }
  return true;
}

void UIDescriptionReader::onText(const char* text, int32_t length, void*) {
  if (parent == nullptr || parent->getType() != UIDescriptionNode::kScript || length <= 0 || text == nullptr) return;
  // The parser's pieces fit the buffer; a longer one would be taken in parts.
  constexpr int32_t kPiece = static_cast<int32_t>(sizeof decoded) - 1;
  for (int32_t at = 0; at < length; at += kPiece) {
    const int32_t piece = length - at < kPiece ? length - at : kPiece;
    const int32_t n = decodeText(text + at, piece, decoded, decodeFlags);
    if (n > 0) parent->appendText(decoded, n);
  }
}

void UIDescriptionReader::onComment(const char* text, void*, bool isLastPiece) {
  if (description == nullptr || text == nullptr) return;
  if (pendingComment != nullptr) {
    pendingComment->appendText(text);
    if (isLastPiece) pendingComment = nullptr;
    return;
  }
  UIDescriptionNode* target = parent;
  if (target == nullptr) {
    target = section == kResources ? root().findResourcesSection()
             : section == kScheme  ? root().findSchemeSection()
                                   : &root();
  }
  auto* comment = new UIDescriptionNode(UIDescriptionNode::kComment, "comment");
  comment->appendText(text);
  target->addChild(comment);
  if (!isLastPiece) pendingComment = comment;
}
