// libFuzzer target: a DXi host's project stream and the program and bank files the VST host
// reads. The first byte chooses the instrument's form (bit 0: program chunks) and the reader
// (bit 1: the filter's persistent stream, else a program then a bank file); the rest is the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dxi/DxiFilter.h"
#include "dxi/DxiServer.h"
#include "platform/dshow/Graph.h"
#include "support/VstMemoryStream.h"

namespace {
// A small instrument that keeps what it is given, so every accepted value is looked at.
struct Instrument {
  AEffect effect{};
  float values[8] = {};
  char name[32] = "Init";
  std::vector<uint8_t> chunk = {9, 8, 7};
  int32_t program = 0;
};

bool chunkForm = false;

intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
  auto* self = static_cast<Instrument*>(e->object);
  switch (opcode) {
    case effClose:
      delete self;
      return 0;
    case effGetProgram:
      return self->program;
    case effSetProgram:
      self->program = static_cast<int32_t>(value) & 1;
      return 0;
    case effGetProgramName:
      std::memcpy(ptr, self->name, sizeof self->name);
      return 0;
    case effSetProgramName:
      std::strncpy(self->name, static_cast<const char*>(ptr), sizeof self->name - 1);
      return 0;
    case effGetChunk:
      *static_cast<void**>(ptr) = self->chunk.data();
      return static_cast<intptr_t>(self->chunk.size());
    case effSetChunk:
      self->chunk.assign(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + value);
      (void)index;
      return 1;
    default:
      return 0;
  }
}

AEffect* entry(audioMasterCallback) {
  auto* self = new Instrument();
  AEffect& e = self->effect;
  e.magic = kEffectMagic;
  e.dispatcher = &dispatch;
  e.setParameter = [](AEffect* a, int32_t i, float v) { static_cast<Instrument*>(a->object)->values[i & 7] = v; };
  e.getParameter = [](AEffect* a, int32_t i) { return static_cast<Instrument*>(a->object)->values[i & 7]; };
  e.numPrograms = 2;
  e.numParams = 8;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | (chunkForm ? effFlagsProgramChunks : 0);
  e.uniqueID = vstFourCC('F', 'u', 'z', 'z');
  e.version = 1;
  e.object = self;
  return &e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  chunkForm = (data[0] & 1) != 0;
  dxi::setInstrumentEntry(&entry);
  HRESULT result = E_FAIL;
  IUnknown* made = dxi::createSynthFilter(&result);
  if (!made) return 0;
  auto* filter = static_cast<DxiFilter*>(static_cast<IBaseFilter*>(made));
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 2) {
    auto* stream = new plat::dshow::MemoryStream(bytes);
    if (filter->load(stream) == S_OK) {
      auto* out = new plat::dshow::MemoryStream();
      filter->save(out, true);
      out->release();
    }
    stream->release();
  } else {
    DxiVstHost* host = filter->vstHost();
    VstMemoryStream program(bytes.data(), static_cast<int64_t>(bytes.size()));
    program.setDataSize(static_cast<int64_t>(bytes.size()));
    host->readProgram(program);
    VstMemoryStream bank(bytes.data(), static_cast<int64_t>(bytes.size()));
    bank.setDataSize(static_cast<int64_t>(bytes.size()));
    host->readBank(bank);
  }
  made->release();
  return 0;
}
