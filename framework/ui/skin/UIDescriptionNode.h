// UIDescriptionNode: one typed node of a skin description, made for a row of the skin tag table.
// Stand-in until the skins and UI description subsystem is built.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FXmlAttributeList;

class UIDescriptionNode {
 public:
  // Type ids that the readers and finders name.
  enum Type : int32_t {
    kUnknown = 0,
    kComment = 1,
    kSkin = 2,
    kHeader = 3,
    kResources = 6,
    kScheme = 21,
    kScripts = 27,
    kScript = 28,
    kDefinitions = 29,
    kCustomSettings = 31,
    kTemplates = 34,
    kTemplate = 46,
  };

  explicit UIDescriptionNode(int32_t type, const char* elementName = "");
  UIDescriptionNode(const UIDescriptionNode&) = delete;
  UIDescriptionNode& operator=(const UIDescriptionNode&) = delete;
  virtual ~UIDescriptionNode();

  int32_t getType() const { return type; }
  const std::string& getElementName() const { return element; }
  // Copies the element's attributes.
  void readAttributes(const FXmlAttributeList& attributes);
  // Null when the node has no such attribute.
  const char* getAttribute(const char* name) const;
  // A node of the unknown kind describes nothing.
  bool isValid() const { return type != kUnknown; }

  // Both take the node over.
  void addChild(UIDescriptionNode* child);
  void addResource(UIDescriptionNode* resource);
  int32_t countChildren() const { return static_cast<int32_t>(children.size()); }
  UIDescriptionNode* childAt(int32_t index) const;

  // Comments and scripts gather their text in pieces.
  void appendText(const char* text, int32_t length = -1);
  const std::string& getText() const { return text; }

  // The section nodes of a root, made on first use.
  UIDescriptionNode* findHeaderSection() { return section(kHeader, "header"); }
  UIDescriptionNode* findResourcesSection() { return section(kResources, "resources"); }
  UIDescriptionNode* findSchemeSection() { return section(kScheme, "scheme"); }
  UIDescriptionNode* findTemplatesSection() { return section(kTemplates, "templates"); }
  UIDescriptionNode* findScriptsSection() { return section(kScripts, "scripts"); }
  UIDescriptionNode* findDefinitionsSection() { return section(kDefinitions, "definitions"); }

 private:
  UIDescriptionNode* section(int32_t sectionType, const char* name);

  int32_t type;
  std::string element;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<UIDescriptionNode*> children;  // owned
  std::string text;
};
