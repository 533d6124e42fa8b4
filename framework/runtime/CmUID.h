// CmUID and CmDelegatingUnknown: 16-byte ids and foreign COM-style objects as framework objects.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FUID.h"

class FModuleBase;

// An id that can live in containers and archives. Equal by its bytes; ordered and hashed by
// address like every object.
class CmUID : public CmObject, public FUID {
 public:
  CM_DECLARE_CLASS(CmUID, CmObject)

  CmUID() = default;
  explicit CmUID(const GUID& record) : FUID(&record) {}
  CmUID(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) : FUID(w1, w2, w3, w4) {}
  CmUID(const CmUID& other) = default;
  CmUID& operator=(const CmUID& other) = default;

  bool isEqual(const CmObject* other) const override;
  // Archive form: the 16 bytes in memory order as 32 upper-case hex digits, one string.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // Attribute form: "GUID" in the FUID text form (unlike the archive's memory order). Loading
  // fails for a missing or malformed text.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Reads the memory-order digits. Never fails: a digit that is not hex counts as 0 and a short
  // text changes only the leading bytes.
  void parseMemoryOrder(const char* text);
  CmStr toMemoryOrderText() const;
  // The FUID text form (first word printed as a number).
  CmStr toText() const;
  // 26 characters of 5 bits each, from bit 0 of byte 0 up, digits "0"-"9" then "A"-"V".
  CmStr toBase32() const;
  void fromBase32(const char* text);

 private:
  uint8_t* writableBytes() { return const_cast<uint8_t*>(bytes()); }
};

// Holds one reference to a foreign object's interface and keeps the module that made it in use.
// Its own reference count counts holders of the wrapper, not of the foreign object.
class CmDelegatingUnknown : public CmObject {
 public:
  CM_DECLARE_CLASS(CmDelegatingUnknown, CmObject)

  CmDelegatingUnknown() = default;
  // Takes over the caller's reference to `object`.
  CmDelegatingUnknown(IUnknown* object, FModuleBase* owner);
  // Shares the interface (one more reference); the copy has no owner.
  CmDelegatingUnknown(const CmDelegatingUnknown& other);
  CmDelegatingUnknown& operator=(const CmDelegatingUnknown&) = delete;
  ~CmDelegatingUnknown() override;

  // Every id, the all-zero one too, is asked of the foreign object.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  // Two wrappers are equal when they wrap the same foreign interface.
  bool isEqual(const CmObject* other) const override;
  // The foreign object's class id and what it saves of itself; loading makes a new object of
  // that class through the component registry.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  IUnknown* getInterface() const { return object; }
  FModuleBase* getOwner() const { return owner; }

 private:
  IUnknown* object = nullptr;
  FModuleBase* owner = nullptr;
};
