// Writes the instrument's default bank: one program whose zones are the given samples, each over
// the keys its file names, saved the way the instrument saves any bank.
// Usage: MakeDefaultBank <bank file> <sample>...
#include <cstdio>

#include "engine/model/ProgramNode.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {
intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <bank file> <sample>...\n", argv[0]);
    return 1;
  }
  auto* instrument = dynamic_cast<SamplerInstrument*>(createEffectInstance(&quietHost));
  if (!instrument) return 1;
  AEffect* effect = instrument->getAeffect();
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  // Whatever a bank beside this program brought is not part of the new one.
  instrument->clearProgramsFrom(0);
  ProgramNode* program = instrument->programAt(0);
  int32_t failures = 0;
  for (int i = 2; i < argc; ++i) {
    if (instrument->importSample(VstPath(argv[i]), program, false)) continue;
    std::fprintf(stderr, "%s: cannot use the sample %s\n", argv[0], argv[i]);
    ++failures;
  }
  program->setName("Varnix Tones");
  const bool saved = failures == 0 && instrument->saveBankFile(VstPath(argv[1]), nullptr);
  if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return saved ? 0 : 1;
}
