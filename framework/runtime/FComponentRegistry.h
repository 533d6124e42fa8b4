// FComponentRegistry: the process-wide catalogue of components, built in or offered by the
// modules of the "Components" folder and the shared-components folder, found by category and
// index, by category and name (names compare without case), by class id or by an object's class.
//
// Sections: the host interface modules call; class listeners; the registry (registration,
// lookup, creation, availability, folders, view components).
//
// Not locked: used from the starting thread and the user-interface thread. Registration of
// built-in components may happen from static initializers: it only records, and the
// availability settings are read at the first lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FComponentDescription.h"
#include "framework/runtime/FModuleFolder.h"
#include "framework/runtime/FPluginFactory.h"

class FComponentRegistry;
class FModule;
class FNPath;
class FPluginComponent;
class FViewComponent;

// What loaded modules call. Not reference counted: add reference and release answer 1.
struct IComponentHost : public IUnknown {
  static constexpr const GUID& kInterfaceId = IID_IComponentHost;

  virtual int32_t hostCountComponents(const char* category) = 0;
  virtual const char* hostGetComponentName(const char* category, int32_t index) = 0;
  // Only plug-in components: their foreign object with one reference, unwrapped.
  virtual IUnknown* hostCreateComponent(const char* category, const char* name) = 0;
  virtual uint32_t hostReleaseComponent(IUnknown* object) = 0;
  // A loaded module adds classes of its factory, with a path and location per class from the
  // provider (IComponentInfoProvider, may be null).
  virtual HRESULT registerFactory(IPluginFactory* factory, IUnknown* provider) = 0;

 protected:
  ~IComponentHost() = default;
};

// The module's side of `registerFactory`. Buffers hold kTextSize characters.
struct IComponentInfoProvider : public IUnknown {
  static constexpr const GUID& kInterfaceId = IID_IComponentInfoProvider;
  static constexpr int32_t kTextSize = 1024;

  virtual HRESULT reserved1() = 0;
  virtual HRESULT reserved2() = 0;
  virtual HRESULT getClassPath(const PluginClassInfoEx* info, char* buffer, int32_t size) = 0;
  virtual HRESULT getClassLocation(const PluginClassInfoEx* info, char* buffer, int32_t size) = 0;

 protected:
  ~IComponentInfoProvider() = default;
};

// Told of every plug-in class as it enters the registry, from the cache or from its module.
struct IComponentClassListener {
  virtual void classRestored(FModule* module, const PluginClassInfoEx& info, int32_t index, FDefaults& group) = 0;
  virtual void classRegistered(FModule* module, const PluginClassInfoEx& info, int32_t index, FDefaults& group) = 0;

 protected:
  ~IComponentClassListener() = default;
};

class FComponentRegistry : public FModuleFolder {
 public:
  // The process-wide registry, made at the first call and kept to process end.
  static FComponentRegistry* instance();

  // A registry of its own (tests, tools); the process-wide one is `instance()`.
  FComponentRegistry();
  ~FComponentRegistry() override;

  // --- Module folder hooks ------------------------------------------------------------------
  // Refuses files outside the trusted folders (the default and the shared-components folder):
  // loading a library runs its code.
  FModuleBase* createModule(const FNPath& path) override;
  bool restoreModule(FDefaults& group, FModuleBase* module) override;
  bool registerModule(FDefaults& group, FModuleBase* module) override;

  // --- Registration -------------------------------------------------------------------------
  // Built-in components. A null `classID` leaves the id all zero. False only when memory ran out.
  bool registerComponent(const char* category, const char* name, int32_t cardinality,
                         FComponentDescription::Creator creator, const FUID* classID);
  // Takes over the description's reference.
  bool addComponent(FComponentDescription* description);

  // --- Lookup (no references added) -------------------------------------------------------
  // Scans the default folder first.
  int32_t countComponents(const char* category);
  FComponentDescription* getComponent(const char* category, int32_t index);
  const char* getComponentName(const char* category, int32_t index);
  int32_t getCardinality(const char* category, int32_t index);  // 1 when there is none
  FComponentDescription* findComponent(const char* category, const char* name);
  FComponentDescription* findComponentByClassID(const FUID& id);
  bool isAvailable(const FUID& id);
  const char* getComponentNameByClassID(const FUID& id);
  FComponentDescription* findComponentBySerial(const char* category, int32_t serialNumber);
  // The first of the category named exactly by the object's class, else by an ancestor's.
  FComponentDescription* findComponentForObject(const CmObject* object, const char* category);

  // --- Creation (one reference for the caller; null when none) ---------------------------
  CmObject* createInstance(CmObject* context, const char* category, int32_t index);
  CmObject* createInstanceByName(CmObject* context, const char* category, const char* name);
  CmObject* createInstanceByClassID(CmObject* context, const FUID& id);
  // A result that is not of kind `className` is released and null returned.
  CmObject* createInstanceOfKind(const char* className, CmObject* context, const char* category, int32_t index);
  CmObject* createInstanceOfKind(const char* className, CmObject* context, const char* category,
                                 const char* name);
  CmObject* createInstanceOfKind(const char* className, CmObject* context, const FUID& id);
  // Only plug-in components: the foreign IUnknown, or (wrap) a CmDelegatingUnknown.
  IUnknown* createInterface(const FUID& id, bool wrap);
  CmObject* createComponentForObject(CmObject* object, const char* category);

  // --- Availability ("Components\Category <category>\Available", one value per name) --------
  void storeAvailability(const char* category);

  // --- Folders --------------------------------------------------------------------------------
  // The shared-components folder: set here, or read from the settings store at the first
  // `scanSharedComponents`. Modules are loaded only from it and from the default folder.
  void setSharedComponentsFolder(const FNPath& folder);
  int32_t scanSharedComponents();
  bool isTrustedModulePath(const FNPath& path) const;

  // --- Class listeners (not owned) -------------------------------------------------------------
  void addClassListener(IComponentClassListener* listener);
  void removeClassListener(IComponentClassListener* listener);

  // --- View components -------------------------------------------------------------------------
  void registerViewComponent(const char* className, const char* category, const char* viewName,
                             CmObject* (*creator)(CmObject* object, CmObject* context));
  CmObject* createView(CmObject* object, CmObject* context, const char* category, int32_t index);
  int32_t countViews(const CmObject* object, const char* category);
  const char* viewName(const CmObject* object, const char* category, int32_t index);

  IComponentHost* getHostInterface();

 private:
  class Host;

  explicit FComponentRegistry(bool processWide);
  // Availability is read from the settings at the first lookup, so that registering from a
  // static initializer touches no settings.
  void resolvePendingAvailability();
  void readAvailability(FComponentDescription& description);
  bool isRegisteredClass(const uint8_t* cid);
  bool enterPluginClass(FModule* module, const PluginClassInfoEx& info, const char* pathText, const char* location);
  bool isFailedPath(const FPath& path) const;
  bool resolveSharedFolder(FNPath& out);
  // The view components passing the kind test, exact-class entries first.
  std::vector<FViewComponent*> viewsFor(const CmObject* object, const char* category) const;
  friend class Host;

  Host* host = nullptr;
  CmLinkedList components;
  CmLinkedList viewComponents;
  CmLinkedList failedPaths;
  std::vector<IComponentClassListener*> listeners;
  std::vector<FComponentDescription*> pendingAvailability;  // borrowed from `components`
  FNPath* sharedFolder = nullptr;
  bool sharedFolderResolved = false;
  bool lookedUp = false;
  bool processWide = false;
};
