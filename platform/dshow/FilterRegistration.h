// The filter mapper's entry of a filter: HKCR\CLSID\{category}\Instance\{filter} with its
// friendly name and class id, under the category of DirectShow filters.
#pragma once

#include "platform/com/ComTypes.h"

namespace plat::dshow {

// {083863F1-70DE-11D0-BD40-00A0C911CE86}
inline constexpr GUID CLSID_LegacyAmFilterCategory = {0x083863F1, 0x70DE, 0x11D0,
                                                      {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// S_OK, or REGDB_E_WRITEREGDB when the store refuses.
HRESULT registerFilter(const GUID& clsid, const char* friendlyName);
// Removes the entry with everything below it; a missing one is S_OK.
HRESULT unregisterFilter(const GUID& clsid);

}  // namespace plat::dshow