/*
 * Gives the browser tree's nodes their shared behaviour: a walk up the parent chain, a filter test
 * handed to the filter's owner, and file nodes built around a path. A file node takes its name
 * from its own copy of the path and later asks that copy for icon, type and text, each with an
 * answer for a missing path.
 */
#include "browser/BrowserNode.h"

#include "browser/BrowserController.h"
#include "browser/NodeIcons.h"
#include "browser/ProgramFileNodes.h"

CM_DEFINE_CLASS(ImportOptions, CmObject)

void handOnAll(ImportList& pending, ImportList& remaining) {
  // The pending list stays as it was; both lists then hold a reference on each item.
  for (int32_t i = 0; i < pending.count(); ++i) remaining.add(pending.at(i));
}

BrowserNode::BrowserNode(BrowserNode* parent, const char* name) : parent(parent), name(name ? name : "") {}

bool BrowserNode::passesFilter(const BrowserFilter& filter) { return !filter.owner || filter.owner->passes(*this); }

BrowserNode* BrowserNode::findKind(const char* className) {
  for (BrowserNode* node = this; node; node = node->parent)
    if (node->isKindOf(className)) return node;
  return nullptr;
}

FPath* clonePath(const FPath* path) {
  if (!path) return nullptr;
  CmObject* copy = path->clone();
  // The caller owns the result; a clone of another class is released here.
  if (copy && copy->isKindOf("FPath")) return static_cast<FPath*>(copy);
  cmRelease(copy);
  return nullptr;
}

FileNode::FileNode(BrowserNode* parent, const FPath* source) : BrowserNode(parent), path(clonePath(source)) {
  if (!path) return;
  name = path->getName().text();
  if (!path->isFolder()) path->setFileType(fileTypeOfPath(*path));
}

FileNode::~FileNode() { cmRelease(path); }

CmObject* FileNode::getIcon() { return path ? node_icons::iconForPath(*path) : nullptr; }

const char* FileNode::getTypeName() {
  if (!path) return "File";
  const char* described = path->getFileType().getName();
  return described && described[0] ? described : "File";
}

bool FileNode::getPathText(CmStr& out) const { return path && path->getPath(out); }
