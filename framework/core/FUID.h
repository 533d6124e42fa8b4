// FUID: the 16-byte interface and class identifier, laid out like a Windows GUID.
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

class FUID {
 public:
  FUID();                                                  // all-zero id
  FUID(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);  // Data2 = high half of w2
  explicit FUID(const GUID* record);                       // null gives the all-zero id
  FUID(const FUID& other) = default;
  FUID& operator=(const FUID& other) = default;
  FUID& operator=(const GUID& record);
  virtual ~FUID() = default;

  // Fills the id from the system's random source (version-4 bits); false, id
  // unchanged, when no randomness could be had.
  bool generate();
  bool isValid() const;

  bool operator==(const FUID& other) const { return isEqualGUID(id, other.id); }
  bool operator==(const GUID& other) const { return isEqualGUID(id, other); }

  // 32 upper-case hex digits plus terminator (33 bytes); a null buffer writes nothing.
  void toString(char* buffer) const;
  bool fromString(const char* text);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" plus terminator (39 bytes).
  void toRegistryString(char* buffer) const;
  bool fromRegistryString(const char* text);

  const GUID& guid() const { return id; }
  operator const GUID&() const { return id; }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(&id); }

 private:
  GUID id;
};
