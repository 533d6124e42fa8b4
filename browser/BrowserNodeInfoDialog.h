// The properties of one browser node in the skin's modal "BrowserNodeInfoDialog": its name, type,
// path and description as read-only texts, its icon, and a button that opens its folder in the
// desktop's file manager. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/commands/EditorDialogs.h"

class BrowserNode;
class FNPath;

class BrowserNodeInfoDialog : public EditorDialogController {
 public:
  CM_CLASS_NAME_OPERATIONS(BrowserNodeInfoDialog, FController)

  static constexpr int32_t kShowInExplorer = 100;
  static constexpr const char* kTemplate = "BrowserNodeInfoDialog";

  // Holds a reference on the node while it lives.
  explicit BrowserNodeInfoDialog(BrowserNode* node);
  ~BrowserNodeInfoDialog() override;

  // "hasPath", "hasInfo", "isNativeFile".
  bool testCondition(const char* name) override;
  // "icon": the node's icon, or the skin's folder icon.
  UView* createView(CmObject* node, void* extra) override;

  // The texts as the dialog shows them.
  const char* getText(const char* name);
  // The node's native path, or null.
  FNPath* nativePath() const;
  // Opens the node's native location in the desktop's file manager; false without one.
  bool showInExplorer();

 protected:
  void valueChanged(int32_t tag) override;

 private:
  BrowserNode* node;
  CmStr read;  // getText's answer
};
