// The filter's project state: the instrument's bank, then (for the synth filter) the count 128 and
// the 128 display flags, all big-endian, behind the persistent-stream base's version field.
#include <cstring>

#include "dxi/DxiFilter.h"
#include "dxi/VstComStream.h"
#include "support/VstMemoryStream.h"

namespace {
constexpr int32_t kDisplayFlags = 128;
}

HRESULT DxiFilter::writeContents(IStream* stream) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  VstMemoryStream memory;
  host->writeBank(memory);
  if (uint8_t* flagBytes = displayFlags()) {
    memory.setByteOrder(1);
    memory.writeInt32(kDisplayFlags);
    memory.writeFully(flagBytes, kDisplayFlags);
  }
  if (!memory.isOpen()) return E_OUTOFMEMORY;
  uint32_t written = 0;
  return stream->Write(memory.data(), static_cast<uint32_t>(memory.dataSize()), &written);
}

HRESULT DxiFilter::readContents(IStream* stream) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  VstComStream in(stream);
  if (!host->readBank(in)) return E_FAIL;
  uint8_t* flagBytes = displayFlags();
  if (!flagBytes) return S_OK;
  int32_t count = 0;
  if (!in.readInt32(&count) || count < 0) return S_OK;
  // Another count than ours: the first flags are taken and the rest passed over.
  const int32_t taken = count < kDisplayFlags ? count : kDisplayFlags;
  uint8_t read[kDisplayFlags] = {};
  if (!in.readFully(read, taken)) return S_OK;
  std::memcpy(flagBytes, read, static_cast<size_t>(taken));
  if (count > taken) in.seek(count - taken, 1);
  return S_OK;
}

int64_t DxiFilter::contentsSize() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  return host->bankSize() + (displayFlags() ? 4 + kDisplayFlags : 0);
}
