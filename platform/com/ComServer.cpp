/*
 * Provides the common parts of an in-process COM server: a count of live objects, a class factory,
 * GUID text conversion and the registry entries for a class. Factories and locks share one count,
 * which tells whether the server is still in use. Registering and unregistering build the same key
 * path from the class id, so one undoes what the other wrote. The two global functions at the end
 * are UTF-16 wrappers over the narrow GUID conversions.
 */
#include "platform/com/ComServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/system/HexDigit.h"

namespace plat::com {

namespace {
std::atomic<int32_t> liveObjects{0};

// Reads exactly the given number of digits, 4 bits each: "1F" gives 1, then 1 << 4 | 15 = 31. On a
// bad digit neither p nor the value changes.
bool readHex(const char*& p, int digits, uint64_t* value) {
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int h = hexDigitValue(p[i]);
    if (h < 0) return false;
    v = v << 4 | static_cast<uint64_t>(h);
  }
  p += digits;
  *value = v;
  return true;
}

std::string classKeyPath(const GUID& clsid) {
  char text[39];
  guidToString(clsid, text);
  return std::string("CLSID\\") + text;
}

bool setText(plat::registry::HKEY key, const char* name, const char* value) {
  using namespace plat::registry;
  return setValue(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(value),
                  static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}
}  // namespace

void serverObjectCreated() { liveObjects.fetch_add(1, std::memory_order_relaxed); }
void serverObjectDestroyed() { liveObjects.fetch_sub(1, std::memory_order_acq_rel); }
// The acquire pairs with the release in serverObjectDestroyed, so a caller that sees the count
// fall also sees what the destroying thread did before.
int32_t serverObjectCount() { return liveObjects.load(std::memory_order_acquire); }

ClassFactory::ClassFactory(CreateFunction create) : create(create) { serverObjectCreated(); }
ClassFactory::~ClassFactory() { serverObjectDestroyed(); }

HRESULT ClassFactory::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    // The pointer handed out carries its own reference, which the caller must release.
    addRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t ClassFactory::addRef() { return refs.add(); }

uint32_t ClassFactory::release() { return refs.release(this); }

HRESULT ClassFactory::createInstance(IUnknown* outer, const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer object would mean aggregation, which this factory doesn't support.
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!create) return CLASS_E_CLASSNOTAVAILABLE;
  HRESULT result = E_OUTOFMEMORY;
  IUnknown* instance = create(&result);
  // A null instance is never reported as success, even if create left a success code in result.
  if (!instance) return FAILED(result) ? result : E_OUTOFMEMORY;
  const HRESULT asked = instance->queryInterface(iid, object);
  // Gives up the reference that came from create. After a successful query the caller's reference
  // keeps the object alive; after a refused one nothing does.
  instance->release();
  return asked;
}

// A lock keeps the server loaded as a live object does.
HRESULT ClassFactory::lockServer(int32_t lock) {
  if (lock)
    serverObjectCreated();
  else
    serverObjectDestroyed();
  return S_OK;
}

// malloc(0) may return null, which a caller would take for a failure, so an empty request gets one
// byte.
void* taskAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void taskFree(void* block) { std::free(block); }

void guidToString(const GUID& id, char text[39]) {
  // The text is always 38 characters, 32 digits, 4 dashes and 2 braces, and the zero makes 39.
  std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2, id.Data3,
                id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                id.Data4[7]);
}

bool guidFromString(const char* text, GUID* id) {
  if (!text || !id) return false;
  const char* p = text;
  // Braces are optional but must come as a pair: an opening one requires the closing one, and a
  // closing one alone fails the end-of-text test.
  const bool braced = *p == '{';
  if (braced) ++p;
  GUID g{};
  uint64_t v = 0;
  if (!readHex(p, 8, &v) || *p++ != '-') return false;
  g.Data1 = static_cast<uint32_t>(v);
  if (!readHex(p, 4, &v) || *p++ != '-') return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!readHex(p, 4, &v) || *p++ != '-') return false;
  g.Data3 = static_cast<uint16_t>(v);
  for (int i = 0; i < 8; ++i) {
    // The last dash stands after the first two bytes of Data4, as in 8-4-4-4-12.
    if (i == 2 && *p++ != '-') return false;
    if (!readHex(p, 2, &v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  if (braced && *p++ != '}') return false;
  // Trailing text is refused, and id is written only once the whole string has passed.
  if (*p) return false;
  *id = g;
  return true;
}

HRESULT registerInprocServer(const GUID& clsid, const char* name, const char* modulePath) {
  using namespace plat::registry;
  const std::string path = classKeyPath(clsid);
  HKEY key = nullptr;
  if (createKey(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return REGDB_E_WRITEREGDB;
  // A null value name sets the key's default value, here the readable name of the class.
  bool ok = setText(key, nullptr, name ? name : "");
  HKEY server = nullptr;
  ok = ok && createKey(key, "InprocServer32", &server) == ERROR_SUCCESS;
  // The key is still null if an earlier step failed, because ok short-circuits createKey.
  if (server) {
    ok = ok && setText(server, nullptr, modulePath ? modulePath : "") && setText(server, "ThreadingModel", "Both");
    closeKey(server);
  }
  closeKey(key);
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT unregisterInprocServer(const GUID& clsid) {
  return deleteKeyTree(plat::registry::HKEY_CLASSES_ROOT, classKeyPath(clsid).c_str()) ? S_OK
                                                                                            : REGDB_E_WRITEREGDB;
}

// Deletes depth first: it empties the key by calling itself on each sub-key and then removes the
// key from its parent.
bool deleteKeyTree(void* parentKey, const char* path) {
  using namespace plat::registry;
  HKEY parent = static_cast<HKEY>(parentKey);
  HKEY key = nullptr;
  const LONG opened = openKey(parent, path, &key);
  // A key that doesn't exist counts as deleted, so unregistering a class twice succeeds.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  // Always the first sub-key: each deletion moves the next one to index 0.
  char name[kMaxKeyNameLength + 1];
  for (;;) {
    // Reset on each pass, because enumKey takes the buffer size in and gives the name's length
    // back through it.
    DWORD size = sizeof name;
    if (enumKey(key, 0, name, &size) != ERROR_SUCCESS) break;
    if (!deleteKeyTree(key, name)) {
      closeKey(key);
      return false;
    }
  }
  closeKey(key);
  return deleteKey(parent, path) == ERROR_SUCCESS;
}

}  // namespace plat::com
HRESULT CLSIDFromString(const char16_t* text, GUID* id) {
  if (!text || !id) return E_INVALIDARG;
  char narrow[40];
  size_t n = 0;
  for (; text[n] && n < sizeof narrow - 1; ++n) {
    // Checked before narrowing, which would cut U+0130 down to 0x30 and let it pass as the digit
    // 0.
    if (text[n] > 0x7F) return CO_E_CLASSSTRING;
    narrow[n] = static_cast<char>(text[n]);
  }
  // Text left over means more than 39 characters, longer than any valid form.
  if (text[n]) return CO_E_CLASSSTRING;
  narrow[n] = 0;
  return plat::com::guidFromString(narrow, id) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT StringFromCLSID(const GUID& id, char16_t** text) {
  if (!text) return E_INVALIDARG;
  char narrow[39];
  plat::com::guidToString(id, narrow);
  // The block passes to the caller, who frees it with taskFree. The 39 units include the
  // terminating zero, which the loop copies too.
  auto* wide = static_cast<char16_t*>(plat::com::taskAlloc(sizeof(char16_t) * 39));
  if (!wide) return E_OUTOFMEMORY;
  for (int i = 0; i < 39; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
  *text = wide;
  return S_OK;
}
