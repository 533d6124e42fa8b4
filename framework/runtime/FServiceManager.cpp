/*
 * Turns registered components into running services and keeps them in one shared manager. Starting
 * takes a component of a known category from FComponentRegistry, creates its object, asks it for
 * IService, initializes that with the category's context and records both references in an
 * FServiceEntry. Lookup and stopping then work on the running list by class id. The host context
 * is kept apart from the manager, so it can be set before the manager exists.
 */
#include "framework/runtime/FServiceManager.h"

#include "framework/runtime/FComponentDescription.h"
#include "framework/runtime/FComponentRegistry.h"

namespace {

FServiceManager*& theManager() {
  static FServiceManager* manager = nullptr;
  return manager;
}

IUnknown*& theHostContext() {
  static IUnknown* context = nullptr;
  return context;
}

void showStartupText(IUnknown* context, const char* text) {
  void* face = nullptr;
  // The start-up text is optional: a null context, or one without this interface, only means that
  // nothing is shown.
  if (!context || context->queryInterface(IID_IHostStartupInfo, &face) != S_OK || !face) return;
  static_cast<IHostStartupInfo*>(face)->setStartupText(text);
  static_cast<IHostStartupInfo*>(face)->release();
}

}  // namespace

FServiceEntry::~FServiceEntry() {
  // The service is null after dropService, so one that was already terminated is not terminated
  // again here. The interface and the object are separate references, and each is given back.
  if (service) {
    service->terminate();
    service->release();
  }
  cmRelease(object);
}

void FServiceEntry::dropService() {
  if (service) service->release();
  service = nullptr;
}

FServiceManager* FServiceManager::instance() {
  if (!theManager()) theManager() = new FServiceManager;
  return theManager();
}

void FServiceManager::destroyInstance() {
  if (FServiceManager* manager = theManager()) {
    // The shared pointer is cleared before the release, so a service that calls instance() while
    // it is being terminated does not get the manager under destruction.
    theManager() = nullptr;
    manager->release();
  }
}

void FServiceManager::setHostContext(IUnknown* context) {
  // The context is kept even when no manager exists yet; the constructor then picks it up through
  // addCategory.
  theHostContext() = context;
  if (FServiceManager* manager = theManager()) manager->addCategory(kServiceCategory, context);
}

IUnknown* FServiceManager::hostContext() { return theHostContext(); }

FServiceManager::FServiceManager() { addCategory(kServiceCategory, nullptr); }

FServiceManager::~FServiceManager() {
  // Services stop while the categories still exist, since terminating may call back into code that
  // uses them.
  stopAllServices();
  for (FServiceCategory* category : categories) category->release();
}

void FServiceManager::addCategory(const char* name, IUnknown* context) {
  for (FServiceCategory* category : categories) {
    // A null name matches the empty one, because FServiceCategory stores null as empty text. Names
    // stay unique this way.
    if (category->getName().compare(name ? name : "") != 0) continue;
    if (context) category->setContext(context);
    return;
  }
  categories.push_back(new FServiceCategory(name, context ? context : hostContext()));
}

FServiceCategory* FServiceManager::categoryAt(int32_t index) const {
  return index >= 0 && index < countCategories() ? categories[static_cast<size_t>(index)] : nullptr;
}

bool FServiceManager::startService(FComponentDescription& description, IUnknown* context) {
  // From here on this method owns the object, and after the query the interface too. Each failure
  // path must release what it holds; on success both references pass to the entry.
  CmObject* object = description.createInstance(nullptr);
  if (!object) return false;
  void* face = nullptr;
  if (object->queryInterface(IID_IService, &face) != S_OK || !face) {
    object->release();
    return false;
  }
  auto* service = static_cast<IService*>(face);
  showStartupText(context, description.getName());
  if (service->initialize(context) == S_OK) {
    running.push_back(new FServiceEntry(service, object, *description.getClassID()));
    return true;
  }
  // terminate is called even though initialize failed, so a service must cope with being
  // terminated after a partial start.
  service->terminate();
  service->release();
  object->release();
  return false;
}

int32_t FServiceManager::startAllServices() {
  FComponentRegistry* registry = FComponentRegistry::instance();
  int32_t started = 0;
  for (FServiceCategory* category : categories) {
    const char* name = category->getName().text();
    // The count is asked for on each pass, so the loop follows a registry that changes while a
    // service starts.
    for (int32_t i = 0; i < registry->countComponents(name); ++i) {
      FComponentDescription* component = registry->getComponent(name, i);
      if (!component || !component->isAvailable()) continue;
      if (startService(*component, category->getContext()))
        ++started;
      else
        component->setAvailable(false);
    }
  }
  return started;
}

bool FServiceManager::startServiceByClassID(const FUID& id) {
  // Only one service per class id is started this way. Unlike startAllServices, this path neither
  // looks at the component's availability nor changes it.
  if (isRunning(id)) return false;
  FComponentDescription* component = FComponentRegistry::instance()->findComponentByClassID(id);
  if (!component) return false;
  for (FServiceCategory* category : categories)
    if (category->getName().compare(component->getCategory()) == 0) return startService(*component, category->getContext());
  return false;
}

bool FServiceManager::stopServiceByClassID(const FUID& id) {
  for (auto it = running.begin(); it != running.end(); ++it) {
    FServiceEntry* entry = *it;
    if (!(entry->getClassId() == id)) continue;
    if (entry->getService() && entry->getService()->terminate() != S_OK) return false;
    // The service has just terminated, so its interface is dropped first; otherwise the entry's
    // destructor would terminate it a second time.
    entry->dropService();
    running.erase(it);
    entry->release();
    return true;
  }
  return false;
}

// No reference is added for the caller, and the entry gives its own back when the service stops.
IService* FServiceManager::getService(const FUID& id) const {
  for (FServiceEntry* entry : running)
    if (entry->getClassId() == id) return entry->getService();
  return nullptr;
}

bool FServiceManager::stopAllServices() {
  std::vector<FServiceEntry*> stopping;
  // The list is emptied first, so a service that asks for others while terminating finds none
  // running and cannot disturb this loop. Releasing an entry terminates its service, and a refusal
  // is not heeded here.
  stopping.swap(running);
  for (FServiceEntry* entry : stopping) entry->release();
  return true;
}

void FServiceManager::collectServiceComponents(std::vector<FComponentDescription*>& out) const {
  FComponentRegistry* registry = FComponentRegistry::instance();
  for (FServiceCategory* category : categories) {
    const char* name = category->getName().text();
    // Unavailable components are collected too, and the results are added behind what the vector
    // already holds.
    for (int32_t i = 0; i < registry->countComponents(name); ++i)
      if (FComponentDescription* component = registry->getComponent(name, i)) out.push_back(component);
  }
}

void FServiceManager::storeAvailability() {
  for (FServiceCategory* category : categories) FComponentRegistry::instance()->storeAvailability(category->getName().text());
}
