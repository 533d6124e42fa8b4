// The library's embedded "VSTXML" resources, generated at build time; the table ends with a
// record whose id is 0.
#pragma once

#include <cstdint>

struct VstXmlResourceRecord {
  int32_t id;
  const char* data;
  int32_t size;
};

extern const VstXmlResourceRecord kVstXmlResources[];
