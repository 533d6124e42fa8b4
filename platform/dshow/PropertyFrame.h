// The host's side of a filter's property page, for tests and the command-line host: a site that
// records what the page tells it, and the steps a host takes to make the filter's first page.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/ComServer.h"
#include "platform/dshow/PropertyPage.h"

namespace plat::dshow {

class PageSite final : public IPropertyPageSite {
 public:
  PageSite() = default;
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override { return refs.release(this); }

  // Every status flag word the page reported, in order.
  HRESULT onStatusChange(uint32_t flags) override;
  // US English.
  HRESULT getLocaleID(uint32_t* locale) override;
  // The host offers no container: E_NOTIMPL.
  HRESULT getPageContainer(IUnknown** container) override;
  // The host keeps no accelerators: S_FALSE.
  HRESULT translateAccelerator(MSG* message) override;

  std::vector<uint32_t> statusChanges;

 private:
  friend class plat::com::RefCount;
  ~PageSite() = default;
  plat::com::RefCount refs;
};

using GetClassObjectFunction = HRESULT (*)(const GUID& classId, const GUID& iid, void** object);

// The filter's first property page: its class from ISpecifyPropertyPages, an instance from the
// server's class object, the site set and the filter handed over. Null with the failing step's
// result in `result` (the filter offering no page: E_NOINTERFACE).
IPropertyPage* createFilterPage(IUnknown* filter, GetClassObjectFunction getClassObject, IPropertyPageSite* site,
                                HRESULT* result);

}  // namespace plat::dshow