/*
 * Fills a dialog with one node's name, type, path and description and answers what the skin asks
 * about them. The constructor writes the texts once into tagged values; the path and info
 * conditions read those values back, so they follow what is shown, not the node's present state. A
 * press of the button arrives as a value change and ends in the file manager, for native paths
 * only.
 */
#include "browser/BrowserNodeInfoDialog.h"

#include <cstring>

#include "browser/BrowserController.h"
#include "browser/BrowserNode.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FUrl.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValue.h"
#include "support/IVstFileSystem.h"
#include "support/VstPath.h"

namespace {
constexpr int32_t kName = 2;
constexpr int32_t kType = 3;
constexpr int32_t kPath = 4;
constexpr int32_t kInfo = 5;

// The path as the user knows it: an address inside a content archive as the file system that
// serves it names it, anything else as its own text.
void pathText(FPath* path, CmStr& out) {
  out = "";
  if (!path) return;
  CmStr own;
  path->getPath(own);
  if (path->isKindOf("FUrl")) {
    // Zeroed first, so the text comes out empty if the file system writes nothing.
    char shown[VstPath::kBufferSize] = {};
    const VstPath address(own.text());
    getVstFileSystem()->getPathName(shown, &address);
    out = shown;
    return;
  }
  out = own;
}

// The description on one line, without the name that begins it.
void infoText(BrowserNode& node, CmStr& out) {
  CmStr description;
  node.getDescription(description);
  std::string text = description.text();
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string name = node.getName().text();
  // Line breaks are blanks by now, so the name goes together with the one character after it:
  // "kick.wav 12 KB" becomes "12 KB". A description that is just the name becomes empty, which
  // makes "hasInfo" false.
  if (!name.empty() && text.compare(0, name.size(), name) == 0) text.erase(0, std::min(text.size(), name.size() + 1));
  out = text.c_str();
}
}  // namespace

BrowserNodeInfoDialog::BrowserNodeInfoDialog(BrowserNode* shown) : EditorDialogController(kTemplate), node(shown) {
  // Keeps the node alive while the dialog is open; the destructor gives the reference back.
  if (node) node->addRef();
  values.addBoolValue(this, kOk, "ok");
  values.addBoolValue(this, kCancel, "cancel");
  CmStr text;
  // Captures the text by reference: each call shows what it holds at that moment, so it must be
  // set before the call.
  const auto addText = [&](int32_t tag, const char* name) {
    if (UValue* value = values.addStringValue(this, tag, name)) value->setTextEx(text.text(), false);
  };
  text = node ? node->getName().text() : "";
  addText(kName, "name");
  const char* type = node ? node->getTypeName() : nullptr;
  // The base node's type name is empty, so a node of no particular type, or no node, is shown as a
  // virtual folder.
  text = type && *type ? type : BrowserController::kVirtualFolder;
  addText(kType, "type");
  pathText(node ? node->getPath() : nullptr, text);
  addText(kPath, "path");
  if (node)
    infoText(*node, text);
  else
    text = "";
  addText(kInfo, "info");
  // Makes the four texts read-only; the buttons are not in the list and stay usable.
  for (int32_t tag : {kName, kType, kPath, kInfo}) values.enableByTag(tag, false);
  values.addBoolValue(this, kShowInExplorer, "showInExplorer");
}

BrowserNodeInfoDialog::~BrowserNodeInfoDialog() { cmRelease(node); }

const char* BrowserNodeInfoDialog::getText(const char* name) {
  // The answer lives in a member, so the returned pointer holds only until the next call.
  read = "";
  values.getTextByName(name, read);
  return read.text();
}

FNPath* BrowserNodeInfoDialog::nativePath() const {
  FPath* path = node ? node->getPath() : nullptr;
  // An archive address has a path too but is no FNPath, so it gives null here.
  return path && path->isKindOf("FNPath") ? static_cast<FNPath*>(path) : nullptr;
}

bool BrowserNodeInfoDialog::testCondition(const char* name) {
  if (!name) return false;
  if (std::strcmp(name, "hasPath") == 0) return *getText("path") != 0;
  if (std::strcmp(name, "hasInfo") == 0) return *getText("info") != 0;
  if (std::strcmp(name, "isNativeFile") == 0) return nativePath() != nullptr;
  return false;
}

UView* BrowserNodeInfoDialog::createView(CmObject* description, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(description);
  if (!element || !element->getName() || std::strcmp(element->getName(), "icon") != 0) return nullptr;
  auto* bitmap = dynamic_cast<UBitmap*>(node ? node->getIcon() : nullptr);
  // A missing node, a node without an icon and an icon that is no bitmap all end up here.
  if (!bitmap)
    if (ISkinLookup* skin = ISkinLookup::get()) bitmap = skin->findBitmap("icon.folder");
  return new UImage(element->getRect(), bitmap);
}

bool BrowserNodeInfoDialog::showInExplorer() {
  FNPath* path = nativePath();
  FNFileSystem* files = FNFileSystem::instance();
  if (!path || !files) return false;
  // The file manager is started with the folder as one argument, never through a shell.
  files->showInFileManager(*path);
  return true;
}

void BrowserNodeInfoDialog::valueChanged(int32_t tag) {
  if (tag != kShowInExplorer) return;
  UValue* button = values.findValueByTag(kShowInExplorer);
  // Only a value above zero acts, so the button's return to zero opens nothing.
  if (button && button->getValue() > 0) showInExplorer();
}
