// The browser's part of the plug-in library's start and end: the content file system, installed
// for every file the instrument opens, the category index as its first listener, the key hook of
// the editor's floating panels and the browser's answers to the editor (installed when the library
// is loaded); at the end the favorites are written to their document.
#include <new>

#include "browser/ArchiveInfo.h"
#include "browser/BrowserContent.h"
#include "browser/Favorites.h"
#include "browser/FileBrowserController.h"
#include "browser/FloatingPanelKeyHook.h"
#include "browser/ProgramCategories.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoController.h"
#include "browser/ZudeVivizoDB.h"
#include "plugin/PluginLibraryExtension.h"

namespace {
VstArchiveFileSystem* gContentFileSystem = nullptr;
BrowserContent gContent;

void startBrowser() {
  enableFloatingPanelKeyHook(true);
  FileBrowserController::initializeImportSettings();
  if (gContentFileSystem) return;
  gContentFileSystem = new (std::nothrow) VstArchiveFileSystem;
  if (!gContentFileSystem) return;
  VstArchiveFileSystem::setGlobalFileSystem(gContentFileSystem);
  gContentFileSystem->setOptions(gContentFileSystem->getOptions() | VstArchiveFileSystem::kCheckInfo);
  patchCategoryListener().attach(gContentFileSystem);
}

void stopBrowser() {
  gContent.forgetProposedInfo();
  enableFloatingPanelKeyHook(false);
  // Ends the favorites too.
  FileBrowserController::terminateImportSettings();
  // A content update still scanning writes to the index.
  ZudeVivizoController::endContentUpdate();
  deleteZudeVivizoDB();
  delete gContentFileSystem;
  gContentFileSystem = nullptr;
  releaseArchiveInfoCache();
}

PluginLibraryExtension gBrowserExtension{"browser", &startBrowser, &stopBrowser, nullptr};

[[maybe_unused]] const bool gRegistered = (addPluginLibraryExtension(&gBrowserExtension), true);

[[maybe_unused]] const bool gContentInstalled = (EditorContent::install(&gContent), true);
}  // namespace
