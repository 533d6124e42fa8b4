// UIDescription: a skin description, the tree of typed nodes under its root "skin" node.
// Stand-in until the skins and UI description subsystem is built.
#pragma once

#include <cstdint>

#include "framework/ui/skin/UIDescriptionNode.h"

class FFileSystem;
class FPath;

class UIDescription {
 public:
  UIDescription() : root(UIDescriptionNode::kSkin, "skin") {}
  UIDescription(const UIDescription&) = delete;
  UIDescription& operator=(const UIDescription&) = delete;

  UIDescriptionNode& getRoot() { return root; }
  // Where the skin's files are read from (not owned).
  void setSource(FFileSystem* fileSystem, const FPath* path) {
    source = fileSystem;
    (void)path;
  }
  FFileSystem* getSource() const { return source; }
  // Compiles the templates for building views; here it only records that it ran.
  void prepareTemplates() { ++templatePreparations; }
  int32_t countTemplatePreparations() const { return templatePreparations; }
  bool hasScheme() { return root.findSchemeSection()->countChildren() > 0; }
  // Loads the translation files the header names; here it only counts the requests.
  void loadHeaderTranslations() { ++translationLoads; }
  int32_t countTranslationLoads() const { return translationLoads; }

 private:
  UIDescriptionNode root;
  FFileSystem* source = nullptr;
  int32_t templatePreparations = 0;
  int32_t translationLoads = 0;
};
