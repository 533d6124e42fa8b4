// FServiceManager: starts components as services that run for the life of the application, each
// initialized with the context of its category ("Service" from the start, with the application's
// services object as context once the application library set it), and stops them again.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FUID.h"
#include "framework/core/InterfaceIds.h"

class FComponentDescription;

// What a component's service object offers after the three IUnknown operations.
struct IService : public IUnknown {
  virtual HRESULT initialize(IUnknown* context) = 0;
  virtual HRESULT terminate() = 0;

 protected:
  ~IService() = default;
};

// The start-up progress face of a category's context (the application's services object).
inline constexpr GUID IID_IHostStartupInfo = guidFromWords(0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157);
struct IHostStartupInfo : public IUnknown {
  virtual HRESULT setStartupText(const char* text) = 0;

 protected:
  ~IHostStartupInfo() = default;
};

class FServiceCategory : public CmObject {
  CM_DECLARE_CLASS_NAME(FServiceCategory, CmObject)

 public:
  FServiceCategory(const char* name, IUnknown* context) : name(name ? name : ""), context(context) {}
  const CmStr& getName() const { return name; }
  IUnknown* getContext() const { return context; }
  void setContext(IUnknown* value) { context = value; }

 private:
  CmStr name;
  IUnknown* context;  // not counted
};

// One running service; destroying it terminates the service (while it holds the interface).
class FServiceEntry : public CmObject {
 public:
  FServiceEntry(IService* service, CmObject* object, const FUID& id) : service(service), object(object), classId(id) {}
  FServiceEntry(const FServiceEntry&) = delete;
  ~FServiceEntry() override;
  CmObject* clone() const override { return nullptr; }
  IService* getService() const { return service; }
  const FUID& getClassId() const { return classId; }
  // Gives the interface back without terminating.
  void dropService();

 private:
  IService* service;  // own reference
  CmObject* object;   // own reference
  FUID classId;
};

class FServiceManager : public CmObject {
  CM_CLASS_NAME_OPERATIONS(FServiceManager, CmObject)

 public:
  static constexpr const char* kServiceCategory = "Service";

  // Made on first request.
  static FServiceManager* instance();
  static void destroyInstance();
  // The context of the "Service" category (the application library's services object).
  static void setHostContext(IUnknown* context);
  static IUnknown* hostContext();

  FServiceManager();
  FServiceManager(const FServiceManager&) = delete;
  ~FServiceManager() override;
  CmObject* clone() const override { return nullptr; }

  // An existing category takes a given context; a new one gets it, or the host context.
  void addCategory(const char* name, IUnknown* context);
  int32_t countCategories() const { return static_cast<int32_t>(categories.size()); }
  FServiceCategory* categoryAt(int32_t index) const;
  bool startService(FComponentDescription& description, IUnknown* context);
  // The available components of every category; one that fails is marked not available.
  int32_t startAllServices();
  bool startServiceByClassID(const FUID& id);
  // False when the service refuses to terminate (it keeps running) or none runs with the id.
  bool stopServiceByClassID(const FUID& id);
  IService* getService(const FUID& id) const;
  bool stopAllServices();
  bool isRunning(const FUID& id) const { return getService(id) != nullptr; }
  void collectServiceComponents(std::vector<FComponentDescription*>& out) const;
  void storeAvailability();

 private:
  std::vector<FServiceCategory*> categories;  // owned
  std::vector<FServiceEntry*> running;        // owned
};
