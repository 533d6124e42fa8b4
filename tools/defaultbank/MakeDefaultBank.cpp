// Writes the instrument's default bank: one program whose zones are the given samples, each over
// the keys its file names, saved the way the instrument saves any bank. "--program NAME" before
// samples puts them into a program of that name in the next slot instead (the X11 tests make
// their banks of named programs so). "--zone NAME=TEXT" sets the zone parameter of that name in
// every zone of the current program so far: TEXT as the parameter's own parser reads it, or for a
// parameter without one, as its display shows it; "--zone-value NAME=X" stores the parameter value
// X (0..1) as a host would. A file name ending in ".fxp" saves the first program alone as a
// program file (the side-by-side benchmark's program is made so).
// Usage: MakeDefaultBank <bank or program file> [--program NAME] <sample>... [--zone NAME=TEXT]...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/Zone.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstPath.h"

namespace {
intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

int32_t parameterIndex(const std::string& name) {
  char buffer[Zone::kParameterTextSize];
  for (int32_t i = 0; i < Zone::kParameterCount; ++i) {
    Zone::getParameterName(i, buffer);
    if (name == buffer) return i;
  }
  return -1;
}

// The value whose display is `text`, from the top down so a range shown as one text (a switch
// that is on for any value above 0) answers its full value; -1 when no value shows it.
float valueShowing(Zone& zone, int32_t index, const std::string& text) {
  constexpr int32_t kSteps = 4096;
  const float kept = zone.getParameter(index);
  float found = -1.0f;
  char buffer[Zone::kParameterTextSize];
  for (int32_t k = kSteps; k >= 0 && found < 0.0f; --k) {
    const float x = static_cast<float>(k) / kSteps;
    zone.setParameter(index, x);
    zone.getParameterDisplay(index, buffer);
    if (text == buffer) found = x;
  }
  zone.setParameter(index, kept);
  return found;
}

// "NAME=TEXT" into every zone of the program; false with a message when it cannot be used.
bool setZones(ProgramNode* program, const char* assignment, bool plainValue) {
  const char* equals = std::strchr(assignment, '=');
  const int32_t index = equals ? parameterIndex(std::string(assignment, equals)) : -1;
  if (index < 0 || program->getZoneCount() == 0) {
    std::fprintf(stderr, "MakeDefaultBank: cannot set %s (no such zone parameter, or no zone yet)\n", assignment);
    return false;
  }
  const std::string text = equals + 1;
  for (int32_t z = 0; z < program->getZoneCount(); ++z) {
    Zone* zone = program->zoneAt(z);
    char* end = nullptr;
    float x = plainValue ? std::strtof(text.c_str(), &end) : 0.0f;
    const bool read = plainValue ? end != text.c_str() && *end == '\0' && x >= 0.0f && x <= 1.0f
                                 : Zone::parseParameterText(index, text.c_str(), &x) ||
                                       (x = valueShowing(*zone, index, text)) >= 0.0f;
    if (!read) {
      std::fprintf(stderr, "MakeDefaultBank: %s is no value of %.*s\n", text.c_str(),
                   static_cast<int>(equals - assignment), assignment);
      return false;
    }
    zone->setParameter(index, x);
  }
  return true;
}

bool endsWith(const char* text, const char* tail) {
  const size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <bank or program file> [--program NAME] <sample>... [--zone NAME=TEXT]...\n",
                 argv[0]);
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
    const bool text = std::strcmp(argv[i], "--zone") == 0, value = std::strcmp(argv[i], "--zone-value") == 0;
    if ((text || value) && i + 1 < argc) {
      if (!setZones(program, argv[++i], value)) ++failures;
      continue;
    }
    if (instrument->importSample(VstPath(argv[i]), program, false)) continue;
    std::fprintf(stderr, "%s: cannot use the sample %s\n", argv[0], argv[i]);
    ++failures;
  }
  const VstPath out(argv[1]);
  const bool saved = failures == 0 && (endsWith(argv[1], ".fxp") ? instrument->saveProgramFile(out, instrument->programAt(0))
                                                                 : instrument->saveBankFile(out, nullptr));
  if (!saved) std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  return saved ? 0 : 1;
}
