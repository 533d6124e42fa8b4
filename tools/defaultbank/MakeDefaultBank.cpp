// Writes the instrument's default bank: one program whose zones are the given samples, each over
// the keys its file names, saved the way the instrument saves any bank. "--program NAME" before
// samples puts them into a program of that name in the next slot instead (the X11 tests make
// their banks of named programs so).
// Usage: MakeDefaultBank <bank file> [--program NAME] <sample>... [--program NAME <sample>...]...
#include <cstdio>
#include <cstring>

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
    std::fprintf(stderr, "usage: %s <bank file> [--program NAME] <sample>...\n", argv[0]);
    return 1;
  }
  auto* instrument = dynamic_cast<SamplerInstrument*>(createEffectInstance(&quietHost));
  if (!instrument) return 1;
  AEffect* effect = instrument->getAeffect();
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  // Whatever a bank beside this program brought is not part of the new one.
  instrument->clearProgramsFrom(0);
  int32_t slot = 0;
  ProgramNode* program = instrument->programAt(slot);
  program->setName("Varnix Tones");
  bool named = false;
  int32_t failures = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      if (named) program = instrument->programAt(++slot);
      if (!program) {
        std::fprintf(stderr, "%s: no program slot left for %s\n", argv[0], argv[i + 1]);
        ++failures;
        break;
      }
      program->setName(argv[++i]);
      named = true;
      continue;
    }
    if (instrument->importSample(VstPath(argv[i]), program, false)) continue;
    std::fprintf(stderr, "%s: cannot use the sample %s\n", argv[0], argv[i]);
    ++failures;
  }
  const bool saved = failures == 0 && instrument->saveBankFile(VstPath(argv[1]), nullptr);
  if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return saved ? 0 : 1;
}
