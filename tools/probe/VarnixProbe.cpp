// Loads an instrument library by path, creates the instrument through its VST 2.4 entry, starts
// it, plays one note over a few blocks and prints what the instrument reports and the peak level
// it rendered. Exits 1 when the library or its entry cannot be used.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/VstTypes.h"

namespace {

constexpr float kSampleRate = 44100.0f;
constexpr int32_t kBlock = 512;

intptr_t probeMaster(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return static_cast<intptr_t>(kSampleRate);
    case audioMasterGetBlockSize:
      return kBlock;
    case audioMasterGetVendorString:
      if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "%s", "Varnix");
      return 1;
    case audioMasterGetProductString:
      if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", "VarnixProbe");
      return 1;
    case audioMasterCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    default:
      return 0;
  }
}

std::string text(AEffect* effect, int32_t opcode) {
  char buffer[256] = {};
  effect->dispatcher(effect, opcode, 0, 0, buffer, 0.0f);
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

std::string fourCC(int32_t code) {
  char chars[5];
  vstFourCCText(code, chars);
  return chars;
}

void sendNote(AEffect* effect, uint8_t status, uint8_t key, uint8_t velocity) {
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = static_cast<int32_t>(sizeof note);
  note.midiData[0] = static_cast<char>(status);
  note.midiData[1] = static_cast<char>(key);
  note.midiData[2] = static_cast<char>(velocity);
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&note);
  effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path of VarnixPlayer.so>\n", argv[0]);
    return 1;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
  AEffect* effect = entry ? entry(&probeMaster) : nullptr;
  if (!effect || effect->magic != kEffectMagic) {
    std::fprintf(stderr, "%s has no usable VST 2.4 entry\n", argv[1]);
    dlclose(library);
    return 1;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kSampleRate);
  effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

  std::printf("effect  %s (%s), vendor %s, product %s\n", text(effect, effGetEffectName).c_str(),
              fourCC(effect->uniqueID).c_str(), text(effect, effGetVendorString).c_str(),
              text(effect, effGetProductString).c_str());
  std::printf("shape   %d inputs, %d outputs, %d programs, %d parameters, %s\n", effect->numInputs,
              effect->numOutputs, effect->numPrograms, effect->numParams,
              (effect->flags & effFlagsIsSynth) ? "instrument" : "effect");

  const int32_t outputs = effect->numOutputs;
  std::vector<std::vector<float>> buffers(static_cast<size_t>(outputs), std::vector<float>(kBlock));
  std::vector<float*> channels;
  for (auto& buffer : buffers) channels.push_back(buffer.data());
  float peak = 0.0f;
  sendNote(effect, 0x90, 60, 100);
  for (int block = 0; block < 16 && effect->processReplacing && outputs > 0; ++block) {
    if (block == 12) sendNote(effect, 0x80, 60, 0);
    effect->processReplacing(effect, nullptr, channels.data(), kBlock);
    for (const auto& buffer : buffers)
      for (float sample : buffer) peak = std::fmax(peak, std::fabs(sample));
  }
  std::printf("played  middle C for %d frames: peak %.4f%s\n", 16 * kBlock, static_cast<double>(peak),
              peak > 0.0f ? "" : " (silent)");

  effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
  std::printf("closed  and unloaded\n");
  return 0;
}
