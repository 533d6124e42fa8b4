// PluginIdentity: what an instrument object takes from its library: its id, its names and the application.
#pragma once

#include <cstdint>

class PluginInstanceList;

// Handed to each instrument object by the library entry, so the instrument never reaches back into
// the entry for the edition's settings. The texts live as long as the library.
struct PluginIdentity {
  int32_t uniqueId = 0;
  const char* productName = "";
  const char* effectName = "";
  PluginInstanceList* application = nullptr;
};
