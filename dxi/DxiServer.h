// The library as an in-process COM server: its two classes (the synth filter and its property
// page), the creation of a filter around a new instrument, the exports' bodies and registration
// under HKEY_CLASSES_ROOT, "MfxSoftSynths" included.
#pragma once

#include <cstdint>
#include <string>

#include "dxi/DxiVstHost.h"
#include "platform/com/ComServer.h"

namespace dxi {

// The ids used when "vstpluginfo.xml" names none.
// {5A8E3C21-7D4B-4F6A-9C15-2B7E0D9F4A61}
inline constexpr GUID kDefaultFilterClass = {0x5A8E3C21, 0x7D4B, 0x4F6A, {0x9C, 0x15, 0x2B, 0x7E, 0x0D, 0x9F, 0x4A, 0x61}};
// {5A8E3C22-7D4B-4F6A-9C15-2B7E0D9F4A61}
inline constexpr GUID kDefaultEditorClass = {0x5A8E3C22, 0x7D4B, 0x4F6A, {0x9C, 0x15, 0x2B, 0x7E, 0x0D, 0x9F, 0x4A, 0x61}};

struct ClassTemplate {
  std::string name;
  GUID classId;
  plat::com::CreateFunction create;  // null: the class is not available yet
  bool hasFilterSetup;
};

// The two rows, filled on the first call; `count` gets 2.
const ClassTemplate* classTable(int32_t* count);
// Fills the table again from the edition configuration (tests that change it).
void refillClassTable();

// Where filters get their instrument: the library's own entry unless a test sets another.
void setInstrumentEntry(DxiVstHost::Entry entry);
// A new synth filter around a new instrument; null (with the reason in `result`) when a creation
// runs already, the instrument cannot be made or the filter fails.
IUnknown* createSynthFilter(HRESULT* result);

HRESULT getClassObject(const GUID& classId, const GUID& iid, void** object);
HRESULT canUnloadNow();
// `modulePath`: the library's absolute path for the in-process server entries.
HRESULT registerServer(const char* modulePath);
HRESULT unregisterServer();

}  // namespace dxi
