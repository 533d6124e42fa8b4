// The REX library binding: the platform's own library reports itself missing.
#include "platform/rex/RexLibrary.h"

namespace plat::rex {
namespace {

class MissingLibrary final : public Library {
 public:
  int32_t load() override { return kNotAvailable; }
  void unload() override {}
  int32_t create(LoopHandle* handle, const void*, int32_t, const char*) override {
    // The caller is left with a null handle rather than whatever the variable held before.
    if (handle != nullptr) *handle = nullptr;
    return kNotAvailable;
  }
  int32_t setOutputSampleRate(LoopHandle, int32_t) override { return kNotAvailable; }
  int32_t getInfo(LoopHandle, int32_t, LoopInfo*) override { return kNotAvailable; }
  int32_t getSliceInfo(LoopHandle, int32_t, int32_t, SliceInfo*) override { return kNotAvailable; }
  int32_t renderSlice(LoopHandle, int32_t, int32_t, float*, float*) override { return kNotAvailable; }
  void destroy(LoopHandle* handle) override {
    if (handle != nullptr) *handle = nullptr;
  }
};

MissingLibrary missing;
// Never null, as bindLibrary puts the default in place of a null argument; library() relies on
// this when it dereferences.
Library* bound = &missing;

}  // namespace

Library& library() { return *bound; }

Library* bindLibrary(Library* replacement) {
  Library* before = bound;
  bound = replacement != nullptr ? replacement : &missing;
  // The default is reported as null, so handing the result back to bindLibrary restores the
  // earlier state: binding A over the default returns null, and binding that null brings the
  // default back.
  return before == &missing ? nullptr : before;
}

const char* unavailableText() { return "REX files cannot be read: the REX library is not available on this system."; }

}  // namespace plat::rex
