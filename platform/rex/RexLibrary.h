// The REX loop library: the entry points the REX import calls, behind one process-wide binding.
#pragma once

#include <cstdint>

namespace plat::rex {

// Every entry point answers kOk on success; any other value is a failure.
constexpr int32_t kOk = 1;
constexpr int32_t kNotAvailable = 0;

// What the library tells of a loop: 36 bytes, nine words. The import reads the channel count,
// the slice count and the tempo word; the others are carried along unread.
struct LoopInfo {
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t sliceCount = 0;
  int32_t tempo = 0;
  int32_t more[5] = {};
};
static_assert(sizeof(LoopInfo) == 36, "the loop record is 36 bytes");

// One slice: its place in the loop in PPQ units and its length in frames once rendered.
struct SliceInfo {
  int32_t ppqPosition = 0;
  int32_t frames = 0;
};
static_assert(sizeof(SliceInfo) == 8, "the slice record is 8 bytes");

using LoopHandle = void*;

// The library's entry points in the shape the import calls them. No REX library exists for
// this platform, so the library bound by default answers kNotAvailable to load and fails every
// other call; tests bind a library of their own to drive the import's slice logic.
class Library {
 public:
  virtual ~Library() = default;
  virtual int32_t load() = 0;
  virtual void unload() = 0;
  // The loop from the file's whole contents; the path text is for the library's messages.
  virtual int32_t create(LoopHandle* handle, const void* data, int32_t size, const char* pathText) = 0;
  virtual int32_t setOutputSampleRate(LoopHandle handle, int32_t rate) = 0;
  virtual int32_t getInfo(LoopHandle handle, int32_t recordSize, LoopInfo* info) = 0;
  virtual int32_t getSliceInfo(LoopHandle handle, int32_t index, int32_t recordSize, SliceInfo* info) = 0;
  // Float samples; right is null for a mono loop.
  virtual int32_t renderSlice(LoopHandle handle, int32_t index, int32_t frames, float* left, float* right) = 0;
  virtual void destroy(LoopHandle* handle) = 0;
};

// The library the import talks to.
Library& library();
// Binds a library (not owned) and answers the one bound before; null binds the platform's own.
Library* bindLibrary(Library* replacement);
// Why REX files cannot be read here, for the messages of the callers.
const char* unavailableText();

}  // namespace plat::rex