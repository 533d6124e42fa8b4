// UIDescription: a skin description, the tree of typed nodes under its root "skin" node.
// Stand-in until the skins and UI description subsystem is built.
#pragma once

#include <cstdint>

#include "framework/ui/skin/UIDescriptionNode.h"

class FFileSystem;
class FPath;

class UIDescription {
 public:
  UIDescription() : root(this) {}
  UIDescription(const UIDescription&) = delete;
  UIDescription& operator=(const UIDescription&) = delete;

  UIDescriptionNode& getRoot() { return root; }
  // Where the skin's files are read from (not owned).
  void setSource(FFileSystem* fileSystem, const FPath* path) {
    source = fileSystem;
    (void)path;
  }
  FFileSystem* getSource() const { return source; }

  // The sections, made on first use.
  UIDescriptionNode* getHeader() { return section(UIDescriptionNode::kHeader); }
  UIDescriptionNode* getResources() { return section(UIDescriptionNode::kResources); }
  UIDescriptionNode* getScheme() { return section(UIDescriptionNode::kScheme); }
  UIDescriptionNode* getTemplates() { return section(UIDescriptionNode::kTemplates); }
  UIDescriptionNode* getScripts() { return section(UIDescriptionNode::kScripts); }
  UIDescriptionNode* getDefinitions() { return section(UIDescriptionNode::kDefinitions); }
  bool hasSchemeItems() {
    UIDescriptionNode* scheme = findSection(UIDescriptionNode::kScheme);
    return scheme != nullptr && scheme->countChildren() > 0;
  }

  // Evaluates the deferred sizes of every template.
  void resolveTemplates() {
    ++templateResolutions;
    getTemplates()->resolve();
  }
  int32_t countTemplateResolutions() const { return templateResolutions; }
  // Loads the translation files the header names; here it only counts the requests.
  void loadTranslations() { ++translationLoads; }
  int32_t countTranslationLoads() const { return translationLoads; }

 private:
  struct Root : UIDescriptionNode {
    explicit Root(UIDescription* owner) : UIDescriptionNode(kSkin), owner(owner) {}
    UIDescription* getDescription() const override { return owner; }
    UIDescription* owner;
  };
  UIDescriptionNode* findSection(int32_t kind) {
    for (int32_t i = 0; i < root.countChildren(); ++i)
      if (root.getChild(i)->getKind() == kind) return root.getChild(i);
    return nullptr;
  }
  UIDescriptionNode* section(int32_t kind) {
    if (UIDescriptionNode* found = findSection(kind)) return found;
    UIDescriptionNode* made = UIDescriptionNode::createNode(kind);
    root.addChild(made);
    return made;
  }

  Root root;
  FFileSystem* source = nullptr;
  int32_t templateResolutions = 0;
  int32_t translationLoads = 0;
};
