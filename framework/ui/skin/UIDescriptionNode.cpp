// UIDescriptionNode: attributes, children and text of a description node.
// Stand-in until the skins and UI description subsystem is built.
#include "framework/ui/skin/UIDescriptionNode.h"

#include <cstring>

#include "framework/persistence/FXmlAttributeList.h"

UIDescriptionNode::UIDescriptionNode(int32_t nodeType, const char* elementName)
    : type(nodeType), element(elementName != nullptr ? elementName : "") {}

UIDescriptionNode::~UIDescriptionNode() {
  for (UIDescriptionNode* child : children) delete child;
}

void UIDescriptionNode::readAttributes(const FXmlAttributeList& list) {
  for (int32_t i = 0; i < list.count(); ++i) {
    const char* name = list.getName(i);
    const char* value = list.getValue(i);
    attributes.emplace_back(name != nullptr ? name : "", value != nullptr ? value : "");
  }
}

const char* UIDescriptionNode::getAttribute(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const auto& [key, value] : attributes)
    if (key == name) return value.c_str();
  return nullptr;
}

void UIDescriptionNode::addChild(UIDescriptionNode* child) {
  if (child != nullptr) children.push_back(child);
}

void UIDescriptionNode::addResource(UIDescriptionNode* resource) { addChild(resource); }

UIDescriptionNode* UIDescriptionNode::childAt(int32_t index) const {
  return index >= 0 && index < countChildren() ? children[static_cast<size_t>(index)] : nullptr;
}

void UIDescriptionNode::appendText(const char* piece, int32_t length) {
  if (piece == nullptr) return;
  text.append(piece, length < 0 ? std::strlen(piece) : static_cast<size_t>(length));
}

UIDescriptionNode* UIDescriptionNode::section(int32_t sectionType, const char* name) {
  for (UIDescriptionNode* child : children)
    if (child->type == sectionType) return child;
  auto* made = new UIDescriptionNode(sectionType, name);
  children.push_back(made);
  return made;
}
