// VSTPluginApplication: the process's application object and its list of live plug-in instances,
// made and ended by the library's start and end.
#include "player/VSTPluginApplication.h"

#include <new>

#include "framework/app/FSkinManager.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controller/UController.h"
#include "framework/ui/windows/controls/UIconCache.h"
#include "platform/ui/Window.h"
#include "platform/vst/VstTypes.h"
#include "plugin/AudioEffect.h"

namespace {
// The library's icon cache: file lists and the browser find the standard places' and each present
// drive kind's icon in it, and the editor's skin puts its own folder icons in.
UIconCache* libraryIcons = nullptr;

PluginInstanceList* startApplication(const char* productName) {
  auto* application = new (std::nothrow) VSTPluginApplication(productName);
  if (application) application->initialize();
  // Its shell icons come when a file list or the editor's skin first asks: a host that never
  // opens the editor spends nothing on them.
  if (!UIconCache::getInstance()) libraryIcons = new (std::nothrow) UIconCache(UIconCache::ShellIcons::kAtFirstUse);
  return application;
}

void endApplication(PluginInstanceList* instances) {
  cmRelease(libraryIcons);
  auto* application = static_cast<VSTPluginApplication*>(instances);
  cmRelease(application);
  // The skin wizard the editors shared: this library's copy of the framework ends here.
  UIWizard::destroyInstance();
}

[[maybe_unused]] const bool gInstalled =
    (setPluginApplicationHooks(PluginApplicationHooks{&startApplication, &endApplication}), true);

void lendToTheHost(void* context) {
  auto* application = static_cast<VSTPluginApplication*>(context);
  if (application->idleHost() == kVstIdleEndYourLoops) application->endLoopsForTheHost();
}
}  // namespace

VSTPluginApplication::VSTPluginApplication(const char* productName) : UPluginApplication(productName) {
  plat::ui::setLoopLender(&lendToTheHost, this);
}

VSTPluginApplication::~VSTPluginApplication() { plat::ui::setLoopLender(nullptr, nullptr); }

void VSTPluginApplication::startUp() {
  if (!getSkinManager()) {
    if (auto* skins = new (std::nothrow) FSkinManager) {
      // The editor's skin loads are checked against the skins found here, which the manager keeps
      // until the application's shut-down.
      if (const char* folder = getController() ? getController()->getModuleFolder() : nullptr) skins->setModuleFolder(folder);
      skins->scanSkins(kSkinName);
      setSkinManager(skins);
    }
  }
  UPluginApplication::startUp();
}

intptr_t VSTPluginApplication::idleHost() {
  if (plugins.count() == 0) return 0;
  AudioEffect* first = *plugins.at(0);
  return first ? first->masterIdle() : 0;
}

void VSTPluginApplication::endLoopsForTheHost() {
  // The framework's modal loop ends unanswered; the window layer's own loops end at the WM_QUIT,
  // which in a plug-in quits nothing.
  UController* controller = getController();
  if (controller && controller->isModalLoop()) controller->stopModal();
  plat::ui::postQuitMessage(0);
}

void VSTPluginApplication::registerPlugin(AudioEffect* plugin) {
  if (plugin) plugins.add(plugin);
}

void VSTPluginApplication::unregisterPlugin(AudioEffect* plugin) { plugins.remove(plugin); }

VSTPluginApplication* pluginApplication() { return static_cast<VSTPluginApplication*>(pluginInstanceList()); }
