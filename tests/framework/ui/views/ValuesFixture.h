// Shared pieces of the value tests: a controller that records what values tell it, a dependent
// that records what it sees and when, and delivery of the deferred changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/views/values/UValue.h"

namespace values_test {

// Delivers the deferred-change queue, as the idle pass does.
inline void deliver() {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

// Records update calls ("update <value>") and edit messages ("BeginEdit"/"EndEdit"), in order.
class RecordingController : public CmObject {
 public:
  void update(CmObject* changedObject, int32_t code) override {
    auto* value = dynamic_cast<UValue*>(changedObject);
    senders.push_back(changedObject);
    log.push_back("update " + std::to_string(value ? value->getValue() : -999) + (code == 1 ? "" : " code"));
  }
  int32_t handleMessage(FMessage& message) override {
    log.push_back(message.getId().text());
    return 1;
  }
  std::vector<std::string> log;
  std::vector<CmObject*> senders;
};

// A dependent of one value: records each code and the value it read at that moment.
class RecordingDependent : public CmObject {
 public:
  explicit RecordingDependent(UValue* observed) : observed(observed) { observed->addDependent(this); }
  ~RecordingDependent() override {
    if (observed) observed->removeDependent(this);
  }
  RecordingDependent(const RecordingDependent&) = delete;
  void update(CmObject* changedObject, int32_t code) override {
    codes.push_back(code);
    if (code == 2) {
      observed = nullptr;
      return;
    }
    auto* value = dynamic_cast<UValue*>(changedObject);
    seen.push_back(value ? value->getValue() : -999);
  }
  int32_t count(int32_t code) const {
    int32_t n = 0;
    for (int32_t c : codes) n += c == code;
    return n;
  }
  UValue* observed;
  std::vector<int32_t> codes;
  std::vector<int32_t> seen;
};

inline std::string text(const UValue& value) {
  CmStr out;
  value.toString(out);
  return out.text();
}

}  // namespace values_test
