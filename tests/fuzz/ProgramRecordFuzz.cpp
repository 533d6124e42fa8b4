// libFuzzer target: the program-record reader with its zone and child records, over chunk
// bytes in either byte order, then a write of what was read and a second read of that.
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRecord.h"
#include "support/VstMemoryStream.h"

namespace {
// One manager for the whole run, as one instrument reads many chunks; made before the first
// input so that its streaming engine's buffers do not count as an input's leak.
SampleManager* instance = nullptr;
SampleManager& manager() { return *instance; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The streaming engine keeps its free buffers in a lock-free list of tagged pointers, which
  // the leak checker cannot follow; they live as long as the manager, to the end of the run.
  __lsan_disable();
  instance = new SampleManager();
  instance->setRoot(new ProgramNode(instance, nullptr, "ROOT"));
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int16_t order = (data[0] & 1) != 0 ? 1 : 0;
  const bool zoneOnly = (data[0] & 2) != 0;
  VstMemoryStream input(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
  input.setByteOrder(order);
  ProgramNode* program = manager().getRoot()->createChild();
  if (program == nullptr) return 0;
  if (zoneOnly) {
    Zone* zone = manager().allocateZone(program);
    if (zone != nullptr) {
      ZoneRecord::read(*zone, input, (data[0] & 4) != 0);
      program->addZone(zone);
    }
  } else {
    program->readRecord(input);
  }
  // Whatever was read must write out and read back.
  VstMemoryStream copy;
  if (program->writeRecord(copy)) {
    copy.rewind();
    ProgramNode* again = manager().getRoot()->createChild();
    if (again != nullptr) {
      again->readRecord(copy);
      manager().getRoot()->removeChild(again);
    }
  }
  manager().getRoot()->removeChild(program);
  return 0;
}
