// libFuzzer target: the vst-xml bank reader over any text, into a program of a live tree, then
// the writer over everything that was read.
#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VstXmlBank.h"

namespace {
SampleManager* instance = nullptr;
}  // namespace

// One manager for the whole run, made before the first input, as in ProgramRecordFuzz (its
// streaming engine's free buffers sit in a list the leak checker cannot follow).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan_disable();
  instance = new SampleManager();
  instance->setRoot(new ProgramNode(instance, nullptr, "ROOT"));
  __lsan_enable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The reader takes a length, so the text need not end in NUL; the prolog is given so that
  // every input reaches the parser.
  std::string text = "<?xml version=\"1.0\"?>";
  text.append(reinterpret_cast<const char*>(data), size);
  ProgramNode* program = instance->getRoot()->createChild();
  if (program == nullptr) return 0;
  const ZoneRange range(60, 60, 0, 127);
  program->readBankXml(text.data(), static_cast<int32_t>(text.size()), (size & 1) != 0 ? &range : nullptr, 0);
  program->selectAll();
  VstXmlBankWriter().write(program, 1);
  instance->getRoot()->removeChild(program);
  return 0;
}
