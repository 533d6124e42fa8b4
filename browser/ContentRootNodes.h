// The top of a browser tree (RootNode), an entry that runs an editor command (CommandNode), and
// the player's content root that the editor's content popup browses: its two commands, then the
// content categories or the content files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "browser/BrowserNode.h"

// A named top node whose children its subclass lists; it keeps the object that provides its
// content (the browser controller of the view it is shown in).
class RootNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(RootNode, BrowserNode)

  // The provider is not counted: it holds the root.
  RootNode(const char* name, CmObject* provider) : BrowserNode(nullptr, name), provider(provider) {}
  RootNode(const RootNode& other)
      : BrowserNode(other.parent, other.name.text()), provider(other.provider), named(other.named) {}

  CmObject* getContentProvider() const { return provider; }
  void setContentProvider(CmObject* object) { provider = object; }
  // Objects the tree's nodes find by name ("ImportController"); not counted, as the provider.
  // Null removes the name.
  void setNamedObject(const char* key, CmObject* object);
  CmObject* getNamedObject(const char* key) const;

 protected:
  CmObject* provider = nullptr;
  std::vector<std::pair<std::string, CmObject*>> named;
};

// A leaf titled for the user that stands for one command (category and name).
class CommandNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(CommandNode, BrowserNode)

  CommandNode(BrowserNode* parent, const char* category, const char* command, const char* title);

  const CmStr& getCategory() const { return category; }
  const CmStr& getCommand() const { return command; }

 private:
  CmStr category;
  CmStr command;
};

// The player's content root "CONTENT". It answers the class name "RootNode" and copies keep its
// provider. Its children, listed when asked: " Load Sample(s) (Replace)..." ("Player"/"Load
// Program"), " Load Program/Sample(s) (Merge)..." ("Program"/"Import Sample"), then with
// "Player"/"showContentCategories" above 0 (the default) a category node for each content
// category, at most 256, and then, with or without them, a node for each mounted content file.
class ContentRootNode : public RootNode {
 public:
  static constexpr int32_t kMaxCategories = 256;

  explicit ContentRootNode(CmObject* provider) : RootNode("CONTENT", provider) {}
  ContentRootNode(const ContentRootNode& other) = default;

  CmObject* clone() const override { return new ContentRootNode(*this); }
  void populateChildren(CmArray& list) override;
};

class BrowseTree;

// The file browser's root "IMPORT": its children are the current browse tree's roots; it keeps
// the file browser as "ImportController" and the informer's tree as "GTree", and hands every
// message it gets to the data of every entry of that tree. It cannot be deleted.
class RootImportNode : public RootNode {
 public:
  BROWSER_NODE_CLASS(RootImportNode, RootNode)

  explicit RootImportNode(CmObject* provider) : RootNode("IMPORT", provider) {}

  // Not counted: the file browser owns the trees.
  void setBrowseTree(BrowseTree* tree) { browseTree = tree; }
  BrowseTree* getBrowseTree() const { return browseTree; }

  void populateChildren(CmArray& list) override;
  int32_t handleMessage(FMessage& message) override;
  void deleteNodes(ImportList& pending, ImportList& removed, ImportList& remaining) override {
    (void)removed;
    handOnAll(pending, remaining);
  }

 private:
  BrowseTree* browseTree = nullptr;
};
