// A REX library of the tests' own: loops described by slice lengths, rendered as ramps, with
// switches that make single entry points fail.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rex/RexLibrary.h"

namespace testing_support {

// Answers the REX library calls from public fields that a test sets, and counts the calls it
// receives. create hands out the object's own address as the handle, so every loop shares the one
// sliceFrames list and the later calls ignore which handle they get. Binding happens in the
// constructor and the destructor puts back the library bound before, so nested fakes must end in
// reverse order.
class FakeRexLibrary : public plat::rex::Library {
 public:
  // Binds itself for its lifetime.
  FakeRexLibrary() { previous = plat::rex::bindLibrary(this); }
  ~FakeRexLibrary() override { plat::rex::bindLibrary(previous); }

  int32_t load() override {
    ++loads;
    return available ? plat::rex::kOk : plat::rex::kNotAvailable;
  }
  void unload() override { ++unloads; }
  int32_t create(plat::rex::LoopHandle* handle, const void* data, int32_t size, const char*) override {
    if (data == nullptr || size <= 0 || failCreate) return 0;
    bytesSeen = size;
    ++creates;
    *handle = this;
    ++handles;
    return plat::rex::kOk;
  }
  int32_t setOutputSampleRate(plat::rex::LoopHandle, int32_t rate) override {
    outputRate = rate;
    return plat::rex::kOk;
  }
  int32_t getInfo(plat::rex::LoopHandle, int32_t recordSize, plat::rex::LoopInfo* info) override {
    if (recordSize != static_cast<int32_t>(sizeof *info)) return 0;
    info->channels = channels;
    info->sampleRate = 44100;
    info->sliceCount = static_cast<int32_t>(sliceFrames.size());
    info->tempo = tempo;
    return plat::rex::kOk;
  }
  int32_t getSliceInfo(plat::rex::LoopHandle, int32_t index, int32_t recordSize,
                       plat::rex::SliceInfo* info) override {
    // Indexes run from 0 to sliceFrames.size() - 1; the default unreadableSlice of -1 matches none
    // of them.
    if (recordSize != static_cast<int32_t>(sizeof *info) || index < 0 ||
        index >= static_cast<int32_t>(sliceFrames.size()) || index == unreadableSlice)
      return 0;
    // Positions are evenly spaced whatever the slice lengths: slices 0, 1 and 2 start at 0, 960
    // and 1920.
    info->ppqPosition = index * 960;
    info->frames = sliceFrames[static_cast<size_t>(index)];
    return plat::rex::kOk;
  }
  int32_t renderSlice(plat::rex::LoopHandle, int32_t index, int32_t frames, float* left, float* right) override {
    if (index == failingRender) return 0;
    for (int32_t i = 0; i < frames; ++i) {
      // The two sides differ in value and sign, so swapped channels show up; only right may be
      // null.
      left[i] = 0.5f;
      if (right != nullptr) right[i] = -0.25f;
    }
    return plat::rex::kOk;
  }
  void destroy(plat::rex::LoopHandle* handle) override {
    // A handle already cleared is not counted down twice.
    if (*handle != nullptr) --handles;
    *handle = nullptr;
  }

  bool available = true;
  bool failCreate = false;
  int32_t channels = 2;
  int32_t tempo = 120000;
  std::vector<int32_t> sliceFrames;
  int32_t unreadableSlice = -1;
  int32_t failingRender = -1;
  int32_t loads = 0;
  int32_t unloads = 0;
  // Loops still open: zero once each create has had its destroy, while creates only grows.
  int32_t handles = 0;
  int32_t creates = 0;
  int32_t bytesSeen = 0;
  int32_t outputRate = 0;

 private:
  plat::rex::Library* previous = nullptr;
};

}  // namespace testing_support
