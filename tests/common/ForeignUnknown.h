// ForeignUnknown: a COM-style object from outside the framework, for tests of how the framework
// holds, wraps and asks such objects.
#pragma once

#include "platform/com/ComTypes.h"

namespace testing_support {

// Counts its own references, starting at one for its maker, and answers the ids its rule allows.
// With `unknownOnly` it refuses the all-zero id through which the framework finds its own objects.
class ForeignUnknown : public IUnknown {
 public:
  enum class Answers { unknownOnly, everyId, nothing };

  explicit ForeignUnknown(Answers rule = Answers::unknownOnly) : rule(rule) {}
  ForeignUnknown(const ForeignUnknown&) = delete;
  ForeignUnknown& operator=(const ForeignUnknown&) = delete;

  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!answers(iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    addRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++count); }
  uint32_t release() override { return static_cast<uint32_t>(--count); }

  int count = 1;

 private:
  bool answers(const GUID& iid) const {
    switch (rule) {
      case Answers::unknownOnly: return isEqualGUID(iid, IID_IUnknown);
      case Answers::everyId: return true;
      case Answers::nothing: return false;
    }
    return false;
  }

  Answers rule;
};

}  // namespace testing_support
