// Stand-in until the plug-in info subsystem is built.
// Holds the fields the library entry reads, at their "absent" values; load
// never finds a file, so the edition defaults apply.
#pragma once

#include <cstdint>

class VSTPluginInfo {
 public:
  bool load(const char* modulePath);

  int32_t uniqueID = 0;
  const char* effectName = nullptr;
  const char* effectAppName = nullptr;
  const char* skinDefine = nullptr;
  const char* helpFileName = nullptr;
  int32_t numMonoOutputs = -1;
  int32_t numStereoOutputs = -1;
  int32_t num51Outputs = -1;
  double masterTuneCenterHz = 440.0;
};
