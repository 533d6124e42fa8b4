/*
 * Writes and removes the registry entry that lets the filter mapper list a filter. Both entry
 * points build the same path through instanceKey, so what registerFilter creates is what
 * unregisterFilter deletes.
 */
#include "platform/dshow/FilterRegistration.h"

#include <cstring>
#include <string>

#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"

namespace plat::dshow {

namespace {
std::string instanceKey(const GUID& clsid) {
  // A GUID in braces takes 38 characters, plus the terminator.
  char category[39], filter[39];
  plat::com::guidToString(CLSID_LegacyAmFilterCategory, category);
  plat::com::guidToString(clsid, filter);
  return std::string("CLSID\\") + category + "\\Instance\\" + filter;
}
}  // namespace

HRESULT registerFilter(const GUID& clsid, const char* friendlyName) {
  using namespace plat::registry;
  HKEY key = nullptr;
  if (createKey(HKEY_CLASSES_ROOT, instanceKey(clsid).c_str(), &key) != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
  char id[39];
  plat::com::guidToString(clsid, id);
  const char* name = friendlyName ? friendlyName : "";
  // REG_SZ sizes count the terminator, hence the + 1 and the full 39 bytes of id. The && skips the
  // class id once the name has failed, and the key is closed either way.
  const bool ok =
      setValue(key, "FriendlyName", REG_SZ, reinterpret_cast<const uint8_t*>(name),
               static_cast<DWORD>(std::strlen(name) + 1)) == ERROR_SUCCESS &&
      setValue(key, "CLSID", REG_SZ, reinterpret_cast<const uint8_t*>(id), sizeof id) == ERROR_SUCCESS;
  closeKey(key);
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT unregisterFilter(const GUID& clsid) {
  return plat::com::deleteKeyTree(plat::registry::HKEY_CLASSES_ROOT, instanceKey(clsid).c_str()) ? S_OK
                                                                                              : REGDB_E_WRITEREGDB;
}

}  // namespace plat::dshow
