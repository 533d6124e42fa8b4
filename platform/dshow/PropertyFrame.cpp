/*
 * Plays the host's part for a filter's property page. createFilterPage asks the filter which page
 * classes it offers, makes the first through the server's class object, hands it the site and then
 * the filter, and returns it with one reference the caller must release. PageSite is the object
 * such a page calls back, and it keeps the reported status flags.
 */
#include "platform/dshow/PropertyFrame.h"

#include "platform/dshow/DShowTypes.h"

namespace plat::dshow {

HRESULT PageSite::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IPropertyPageSite)) return E_NOINTERFACE;
  *object = static_cast<IPropertyPageSite*>(this);
  addRef();
  return S_OK;
}

HRESULT PageSite::onStatusChange(uint32_t flags) {
  statusChanges.push_back(flags);
  return S_OK;
}

HRESULT PageSite::getLocaleID(uint32_t* locale) {
  if (!locale) return E_POINTER;
  *locale = 0x0409;
  return S_OK;
}

HRESULT PageSite::getPageContainer(IUnknown** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

HRESULT PageSite::translateAccelerator(MSG*) { return S_FALSE; }

IPropertyPage* createFilterPage(IUnknown* filter, GetClassObjectFunction getClassObject, IPropertyPageSite* site,
                                HRESULT* result) {
  HRESULT dummy = S_OK;
  // Each step writes its result through this reference, so the caller's `result` holds the last
  // step's code on every return.
  HRESULT& code = result ? *result : dummy;
  code = E_POINTER;
  if (!filter || !getClassObject) return nullptr;
  ISpecifyPropertyPages* specify = nullptr;
  code = filter->queryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
  if (FAILED(code)) return nullptr;
  CAUUID pages{0, nullptr};
  code = specify->getPages(&pages);
  specify->release();
  if (FAILED(code)) return nullptr;
  // Copied out here because the array holding it is freed before the class is used.
  const GUID pageClass = pages.cElems > 0 && pages.pElems ? pages.pElems[0] : GUID{};
  const bool some = pages.cElems > 0 && pages.pElems;
  CoTaskMemFree(pages.pElems);
  if (!some) {
    code = E_NOINTERFACE;
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  code = getClassObject(pageClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(code)) return nullptr;
  IPropertyPage* page = nullptr;
  code = factory->createInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page));
  factory->release();
  if (FAILED(code)) return nullptr;
  // Without a site, `code` still holds createInstance's success, so the filter is handed over all
  // the same; a refused site skips that step.
  if (site) code = page->setPageSite(site);
  if (SUCCEEDED(code)) code = page->setObjects(1, &filter);
  if (FAILED(code)) {
    page->release();
    return nullptr;
  }
  return page;
}

}  // namespace plat::dshow
