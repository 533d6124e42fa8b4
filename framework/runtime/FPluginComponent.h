// FPluginComponent: a class offered by a loaded module, made through the module's plug-in
// factory and turned into a framework object by the registered plug-in wrappers.
#pragma once

#include "framework/runtime/FComponentDescription.h"
#include "framework/runtime/FPluginFactory.h"

class FModule;
class FNPath;

class FPluginComponent : public FComponentDescription {
 public:
  CM_DECLARE_CLASS_NAME(FPluginComponent, FComponentDescription)

  // `module` is not owned: the registry's module list keeps it for the life of the
  // description. A non-empty `pathText` names a file of its own for this class.
  FPluginComponent(FModule* module, const PluginClassInfoEx& record, const char* pathText);
  // The copy takes its own path reference.
  FPluginComponent(const FPluginComponent& other);
  ~FPluginComponent() override;

  const char* getVendor() const override;
  // Empty when the class names its own vendor: the module's addresses are not that vendor's.
  const char* getUrl() const override;
  const char* getEmail() const override;
  CmStr getModuleName() const override;
  bool getModulePath(FNPath& out) const override;
  // Loads the module when needed; the result is what the first matching plug-in wrapper made,
  // or the CmDelegatingUnknown itself when no wrapper matches.
  CmObject* createInstance(CmObject* context) override;

  // The foreign object's IUnknown with the caller's reference, or (wrap) a new
  // CmDelegatingUnknown that keeps the module in use. Null on any failure.
  virtual IUnknown* createInterface(bool wrap);

  FModule* getModule() const { return module; }

 private:
  FModule* module = nullptr;
  FNPath* path = nullptr;
  CmStr vendor;
};
