// NNetworkInfo: the process-wide service that reports this host's name and IPv4 addresses, and
// INetworkInfo, its COM-style face, handed out by the creator registered under IID_INetworkInfo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/core/InterfaceIds.h"

struct INetworkInfo : IUnknown {
  // Collects afresh. Result 1, both outputs null, when the socket layer did not start for the
  // service or collecting failed. Otherwise 0: `addresses` gets one dotted text per address (at
  // most capacity - 1 of them) and a closing null, `hostName` this host's name. The texts stay
  // valid until the next query.
  virtual int32_t getAddresses(const char** addresses, int32_t capacity, const char** hostName) = 0;

 protected:
  ~INetworkInfo() = default;
};

class NNetworkInfo : public CmObject, public INetworkInfo {
 public:
  CM_DECLARE_CLASS_NAME(NNetworkInfo, CmObject)

  // The service, made on first use; not counted (addRef and release answer 1).
  static NNetworkInfo* instance();

  NNetworkInfo();
  NNetworkInfo(const NNetworkInfo& other) : NNetworkInfo() { (void)other; }
  ~NNetworkInfo() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  int32_t incrementRefCount() override { return 1; }
  int32_t decrementRefCount() override { return 1; }

  int32_t getAddresses(const char** addresses, int32_t capacity, const char** hostName) override;

  // The same answer as copies, for framework callers; false as above.
  bool query(std::vector<std::string>& addresses, std::string& hostName);

 private:
  bool collect();

  FLock lock{"FLock"};
  bool socketsStarted;
  CmLinkedList addressTexts;  // CmString, owned
  CmStr host;
};
