// The disk as the file browser shows it: drives (one per mounted volume) above folders and files,
// and the file operations reached from them ("New Folder", "Rename", "Delete from Disk", and
// Shift-drags that copy or move). Every rename, move and deletion is told to the browser index.
// The texts come from the user and the paths from disks: names are taken as leaf names only, a
// copy or move never replaces anything, and deleting never follows a symbolic link.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "browser/BrowserNode.h"

class BrowserController;

class DriveNode : public FolderNode {
 public:
  BROWSER_NODE_CLASS(DriveNode, FolderNode)

  DriveNode(BrowserNode* parent, const FPath* path) : FolderNode(parent, path) {}

  const char* getTypeName() override { return "Drive"; }
  // Once listed, the drive is named by its label (touching the medium is allowed now).
  void populateChildren(CmArray& list) override;
};

namespace file_operations {

// The settings group and key of the drop question's "do not ask again".
constexpr const char* kSettingsGroup = "browser";
constexpr const char* kDontAskForMove = "DontAskForMove";

// A path of the native file system outside any content archive.
bool isNativePath(const FPath* path);
// The native text of the node's path, or empty.
std::string nativePathOf(BrowserNode& node);
// Whether a text typed by the user can name one entry inside a folder.
bool isLeafName(const char* text);
// The browser nodes of a selection: a container's, or the one object itself.
std::vector<BrowserNode*> selectedNodes(CmObject* selection);
// The controller the node's tree belongs to (named by its root), or null.
BrowserController* controllerOf(BrowserNode& node);

}  // namespace file_operations
