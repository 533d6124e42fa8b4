/*
 * Registers a window factory through a static initializer, then answers the window manager by
 * window class. The strip is looked up on the desktop, and PStudio is asked to show it when none
 * is found.
 */
#include "host/app/PPanelStripFactory.h"

#include "framework/core/FInitializer.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/desk/windows/layouts/UWindowManager.h"
#include "host/PStudio.h"

namespace {

UWindow* openStrip() {
  UDesktop* desktop = UDesktop::getDesktop();
  return desktop ? desktop->findWindowOfClass(PPanelStripFactory::kFactoryId) : nullptr;
}

bool installFactory() {
  PPanelStripFactory::install();
  return true;
}
FInitializer factoryHook(&installFactory, "PPanelStripFactory");

}  // namespace

UWindowFactory* PPanelStripFactory::install() {
  UWindowManager& manager = UWindowManager::instance();
  // Makes a repeated install harmless: the factory already registered under this id is returned.
  if (UWindowFactory* existing = manager.findFactoryById(kFactoryId)) return existing;
  // The manager takes a reference of its own as the factory is made.
  auto* factory = new PPanelStripFactory;
  factory->release();
  return factory;
}

bool PPanelStripFactory::ownsWindow(UWindow& window) { return window.isClass(kFactoryId); }

bool PPanelStripFactory::isLayoutWindow(UWindow* window, int32_t context) {
  (void)context;
  return window && ownsWindow(*window);
}

UWindow* PPanelStripFactory::createWindow(int32_t context) {
  (void)context;
  if (UWindow* open = openStrip()) return open;
  PStudio* studio = PStudio::instance();
  if (!studio) return nullptr;
  // The studio opens the window itself, so the strip is looked up again afterwards; the answer is
  // null if it did not appear.
  studio->showPanelStrip();
  return openStrip();
}
