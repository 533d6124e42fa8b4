// The network information service: host name and addresses from the resolver.
#include "framework/runtime/NNetworkInfo.h"

#include <new>

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "platform/net/Sockets.h"

// Asks the resolver for this host's name and IPv4 addresses on each request and keeps the texts in
// one process-wide object. Both getAddresses and query take the lock and let collect refill the
// shared list and host text; the first then hands out pointers into them, the second copies. When
// the socket layer did not start, both fail without collecting.
NNetworkInfo* NNetworkInfo::instance() {
  static NNetworkInfo service;
  return &service;
}

NNetworkInfo::NNetworkInfo() : socketsStarted(plat::net::startup(plat::net::kVersion22) == 0) {
  addressTexts.setOwnership(kCmOwned);
}

NNetworkInfo::~NNetworkInfo() {
  if (socketsStarted) plat::net::cleanup();
}

// The cast moves the pointer to the INetworkInfo part of the object; no reference is added, as
// this class does not count.
HRESULT NNetworkInfo::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_INetworkInfo)) {
    *object = static_cast<INetworkInfo*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool NNetworkInfo::collect() {
  addressTexts.removeAll();
  host = "";
  char name[128] = {};
  std::vector<uint32_t> found;
  if (plat::net::hostName(name, sizeof(name)) != 0 || !plat::net::resolveName(name, found)) return false;
  // Set only after both lookups succeed, so a failure leaves list and name empty.
  host = name;
  for (uint32_t address : found) {
    auto* text = new (std::nothrow) CmString(plat::net::dotted(address).c_str());
    // The owning list takes over the text only when append succeeds.
    if (text && !addressTexts.append(text)) text->release();
  }
  return true;
}

int32_t NNetworkInfo::getAddresses(const char** addresses, int32_t capacity, const char** hostName) {
  FScopedLock hold(lock);
  if (!socketsStarted || !collect()) {
    if (addresses && capacity > 0) addresses[0] = nullptr;
    if (hostName) *hostName = nullptr;
    return 1;
  }
  if (addresses && capacity > 0) {
    int32_t n = 0;
    // One slot is kept for the null: capacity 4 with five addresses gives three texts and a null
    // in slot 3.
    CmAutoDelete<CmIterator> it(addressTexts.newIterator());
    while (it.get() && !it->done() && n < capacity - 1) addresses[n++] = static_cast<CmString*>(it->next())->text();
    addresses[n] = nullptr;
  }
  if (hostName) *hostName = host.text();
  return 0;
}

bool NNetworkInfo::query(std::vector<std::string>& addresses, std::string& hostName) {
  FScopedLock hold(lock);
  addresses.clear();
  hostName.clear();
  if (!socketsStarted || !collect()) return false;
  CmAutoDelete<CmIterator> it(addressTexts.newIterator());
  while (it.get() && !it->done()) addresses.emplace_back(static_cast<CmString*>(it->next())->text());
  hostName = host.text();
  return true;
}
