/*
 * Answers a COM host's requests for the library's two classes and writes or removes their registry
 * entries. Class requests, filter creation and registration read one process-wide table, filled
 * from the edition configuration when first asked for. A synth filter is built around a fresh
 * instrument taken from the current entry, with one creation under way at a time. Registration
 * writes the in-process server and filter entries first, then lets a temporary filter instance do
 * its own setup, and last writes the soft-synth key.
 */
#include "dxi/DxiServer.h"

#include <atomic>
#include <new>

#include "dxi/DxiAutomation.h"
#include "dxi/DxiFilter.h"
#include "dxi/DxiPropertyPage.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/dshow/FilterRegistration.h"
#include "platform/registry/Registry.h"
#include "plugin/PluginEntry.h"
#include "plugin/VSTPluginInfo.h"

namespace dxi {

namespace {
struct Server {
  bool filled = false;
  ClassTemplate rows[2];
  DxiVstHost::Entry entry = &pluginEntry;
};

Server& server() {
  static Server s;
  return s;
}

// One creation at a time in the process; another thread's at the same moment gets none.
std::atomic<bool> creating{false};

// The configuration is loaded before the plugin info and the name are read. Each id falls back
// separately, so a valid filter id can stand beside the default editor id. A refill assigns the
// rows in place: their addresses stay, but earlier c_str() pointers to the names do not.
void fill() {
  Server& s = server();
  loadEditionConfiguration();
  const VSTPluginInfo& info = pluginInfo();
  const std::string name = effectName();
  const GUID filterId = info.loaded && info.classId.isValid() ? info.classId.guid() : kDefaultFilterClass;
  const GUID editorId = info.loaded && info.editorClassId.isValid() ? info.editorClassId.guid() : kDefaultEditorClass;
  s.rows[0] = ClassTemplate{name, filterId, &createSynthFilter, true};
  s.rows[1] = ClassTemplate{name + " Editor", editorId, &DxiPropertyPage::create, false};
  s.filled = true;
}

constexpr const char* kSoftSynths = "MfxSoftSynths";

std::string softSynthKey(const GUID& id) {
  // A GUID in braces takes 38 characters (32 digits, 4 hyphens, 2 braces); the last place is for
  // the terminator.
  char text[39];
  plat::com::guidToString(id, text);
  return std::string(kSoftSynths) + "\\" + text;
}

bool setText(plat::registry::HKEY key, const char* name, const std::string& value) {
  using namespace plat::registry;
  // The size of a REG_SZ value counts the terminating zero, so an empty text is still written as
  // one byte.
  return setValue(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}
}  // namespace

const ClassTemplate* classTable(int32_t* count) {
  if (!server().filled) fill();
  if (count) *count = 2;
  return server().rows;
}

void refillClassTable() { fill(); }

void setInstrumentEntry(DxiVstHost::Entry entry) { server().entry = entry ? entry : &pluginEntry; }

IUnknown* createSynthFilter(HRESULT* result) {
  HRESULT dummy;
  HRESULT& code = result ? *result : dummy;
  bool expected = false;
  // The exchange does not wait: a second creation fails at once with E_UNEXPECTED, also when it
  // comes from inside the first on the same thread.
  if (!creating.compare_exchange_strong(expected, true)) {
    code = E_UNEXPECTED;
    return nullptr;
  }
  code = E_UNEXPECTED;
  int32_t rows = 0;
  const ClassTemplate* table = classTable(&rows);
  DxiFilter* filter = nullptr;
  DxiVstHost* host = DxiVstHost::create(server().entry);
  if (host) {
    // The instrument is opened before the filter exists, because the filter's constructor already
    // puts questions to it.
    host->dispatch(effOpen);
    filter = new (std::nothrow) DxiSynthFilter(host, table[0].classId, table[1].classId, &code);
    if (!filter) {
      delete host;
      code = E_OUTOFMEMORY;
    } else if (FAILED(code)) {
      // The host is not deleted here, unlike in the branch above: the constructor has run and was
      // given the host.
      filter->release();
      filter = nullptr;
    } else {
      host->attach(filter, filter->automation());
    }
  }
  creating.store(false);
  return filter ? static_cast<IBaseFilter*>(filter) : nullptr;
}

HRESULT getClassObject(const GUID& classId, const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  int32_t rows = 0;
  const ClassTemplate* table = classTable(&rows);
  for (int32_t i = 0; i < rows; ++i) {
    if (!isEqualGUID(table[i].classId, classId)) continue;
    auto* factory = new (std::nothrow) plat::com::ClassFactory(table[i].create);
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT r = factory->queryInterface(iid, object);
    // Drops the creation reference. The caller's reference from queryInterface keeps the factory
    // alive; if that query failed, this ends it.
    factory->release();
    return r;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT canUnloadNow() { return plat::com::serverObjectCount() == 0 ? S_OK : S_FALSE; }

HRESULT registerServer(const char* modulePath) {
  using namespace plat::registry;
  int32_t rows = 0;
  const ClassTemplate* table = classTable(&rows);
  HRESULT result = S_OK;
  for (int32_t i = 0; i < rows && SUCCEEDED(result); ++i) {
    result = plat::com::registerInprocServer(table[i].classId, table[i].name.c_str(), modulePath);
    if (SUCCEEDED(result) && table[i].hasFilterSetup)
      result = plat::dshow::registerFilter(table[i].classId, table[i].name.c_str());
  }
  if (FAILED(result)) return result;
  for (int32_t i = 0; i < rows; ++i) {
    const ClassTemplate& row = table[i];
    if (!row.hasFilterSetup) continue;
    HRESULT created = E_FAIL;
    // The instance lives just long enough to run its own setup. Failing to create it, or a failure
    // of that setup, does not change the result; the soft-synth key is written all the same.
    if (IUnknown* instance = row.create ? row.create(&created) : nullptr) {
      IAMovieSetup* setup = nullptr;
      if (SUCCEEDED(instance->queryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&setup)))) {
        setup->registerFilter();
        setup->release();
      }
      instance->release();
    }
    HKEY key = nullptr;
    if (createKey(HKEY_CLASSES_ROOT, softSynthKey(row.classId).c_str(), &key) != ERROR_SUCCESS) {
      result = REGDB_E_WRITEREGDB;
      break;
    }
    const bool ok = setText(key, "Description", row.name) && setText(key, "HelpFilePath", "") &&
                    setText(key, "HelpFileTopic", "");
    closeKey(key);
    if (!ok) {
      result = REGDB_E_WRITEREGDB;
      break;
    }
  }
  return result;
}

HRESULT unregisterServer() {
  using namespace plat::registry;
  int32_t rows = 0;
  const ClassTemplate* table = classTable(&rows);
  HRESULT base = S_OK;
  for (int32_t i = 0; i < rows; ++i) {
    HRESULT r = plat::com::unregisterInprocServer(table[i].classId);
    if (SUCCEEDED(r) && table[i].hasFilterSetup) r = plat::dshow::unregisterFilter(table[i].classId);
    // Both classes are tried even when the first one fails, and the first failure is the one
    // returned. In that case the soft-synth keys below stay in place.
    if (FAILED(r) && SUCCEEDED(base)) base = r;
  }
  if (FAILED(base)) return base;
  for (int32_t i = 0; i < rows; ++i) {
    const ClassTemplate& row = table[i];
    if (row.create) {
      HRESULT created = E_FAIL;
      if (IUnknown* instance = row.create(&created)) {
        IAMovieSetup* setup = nullptr;
        if (SUCCEEDED(instance->queryInterface(IID_IAMovieSetup, reinterpret_cast<void**>(&setup)))) {
          setup->unregisterFilter();
          setup->release();
        }
        instance->release();
      }
    }
    plat::com::deleteKeyTree(HKEY_CLASSES_ROOT, softSynthKey(row.classId).c_str());
  }
  return S_OK;
}

}  // namespace dxi
