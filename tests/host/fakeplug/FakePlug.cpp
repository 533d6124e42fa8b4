// A VST 2.4 plug-in for the plug-in host's tests, built as its own module. What its entry does
// is chosen by VARNIX_FAKE_PLUG_MODE: "null" returns no effect, "nomagic" an effect without the
// magic, "needidle" asks for idle inside the entry, "chunks" keeps its programs as chunks, "stereo" has
// stereo pairs at outputs 0 and 2, "noreplace" those and only the accumulating process call, "twoout" only two outputs, "editor"
// an editor of 320 x 200 that draws nothing;
// anything else is a plain plug-in of 3 parameters and 2 programs with unlabelled outputs. Every
// kind keeps a FakePlugLog of its event and audio calls. With VARNIX_FAKE_PLUG_SYSEX_FILE set, a
// program that loads it (as its own library) tells a test outside it every system-exclusive
// message it received: one line of hex bytes each, in that file.
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/system/LockFree.h"
#include "platform/vst/VstTypes.h"
#include "tests/host/fakeplug/FakePlugLog.h"

namespace {
// The file is written on a thread of its own: the event call only copies the bytes into a ring.
class SysexFile {
 public:
  explicit SysexFile(std::string path) : path(std::move(path)) {
    sem_init(&ready, 0, 0);
    writer = std::thread([this] { run(); });
  }
  ~SysexFile() {
    stopping.store(true);
    sem_post(&ready);
    writer.join();
    sem_destroy(&ready);
  }
  void received(const VstMidiSysexEvent& event) {
    Message message{};
    message.size = std::clamp(event.dumpBytes, 0, static_cast<int32_t>(sizeof message.bytes));
    std::memcpy(message.bytes, event.sysexDump, static_cast<size_t>(message.size));
    if (ring.push(message)) sem_post(&ready);
  }

 private:
  struct Message {
    int32_t size;
    uint8_t bytes[4096];
  };

  void run() {
    std::string lines;
    while (true) {
      sem_wait(&ready);
      bool any = false;
      for (Message message{}; ring.pop(message); any = true) {
        char hex[4];
        for (int32_t i = 0; i < message.size; ++i) {
          std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", message.bytes[i]);
          lines += hex;
        }
        lines += '\n';
      }
      // Whole lines or nothing: the reader sees the file appear complete.
      if (any) {
        const std::string part = path + ".part";
        if (FILE* out = std::fopen(part.c_str(), "wb")) {
          std::fwrite(lines.data(), 1, lines.size(), out);
          std::fclose(out);
          std::rename(part.c_str(), path.c_str());
        }
      }
      if (stopping.load()) return;
    }
  }

  const std::string path;
  SpscRing<Message, 16> ring;
  sem_t ready;
  std::atomic<bool> stopping{false};
  std::thread writer;
};

struct Fake {
  AEffect effect{};
  audioMasterCallback master = nullptr;
  float parameters[3] = {0.25f, 0.5f, 0.75f};
  int32_t program = 0;
  char names[2][32] = {"First", "Second"};
  std::string chunk = "chunk-bytes";
  intptr_t bankAnswer = 0;
  bool stereo = false;
  bool editor = false;
  ERect editorRect{0, 0, 200, 320};
  FakePlugLog log;
  std::unique_ptr<SysexFile> sysexFile;
};

Fake* fakeOf(AEffect* effect) { return static_cast<Fake*>(effect->object); }

intptr_t dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  (void)opt;
  Fake* fake = fakeOf(effect);
  switch (opcode) {
    case effClose:
      delete fake;
      return 0;
    case effSetProgram:
      fake->program = static_cast<int32_t>(value);
      return 0;
    case effGetProgram:
      return fake->program;
    case effSetProgramName:
      // A host may set programs past the two (a bank the plug-in took): those have no name.
      if (fake->program >= 0 && fake->program < 2) std::strncpy(fake->names[fake->program], static_cast<const char*>(ptr), 31);
      return 0;
    case effGetProgramName:
      std::strcpy(static_cast<char*>(ptr), fake->program >= 0 && fake->program < 2 ? fake->names[fake->program] : "");
      return 0;
    case effGetChunk:
      *static_cast<void**>(ptr) = fake->chunk.data();
      return static_cast<intptr_t>(fake->chunk.size());
    case effSetChunk:
      fake->chunk.assign(static_cast<const char*>(ptr), static_cast<size_t>(value));
      return 0;
    case effGetOutputProperties:
      // In the stereo mode outputs 0 and 2 start stereo pairs; no output has a label.
      if (!fake->stereo || (index != 0 && index != 2)) return 0;
      static_cast<VstPinProperties*>(ptr)->flags = kVstPinIsActive | kVstPinIsStereo;
      return 1;
    case effCanDo:
      return std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : -1;
    case effBeginLoadBank:
      return fake->bankAnswer;
    case effVendorSpecific:  // lets a test set what effBeginLoadBank answers, or read the log
      if (index == kFakePlugLogIndex) return reinterpret_cast<intptr_t>(&fake->log);
      fake->bankAnswer = value;
      return 0;
    case effProcessEvents: {
      const auto* events = static_cast<const VstEvents*>(ptr);
      fake->log.eventCalls++;
      fake->log.lastEventCount = events->numEvents;
      fake->log.totalEvents += events->numEvents;
      VstEvent* const* slots = events->events;
      for (int32_t i = 0; i < std::min(events->numEvents, FakePlugLog::kKept); ++i)
        fake->log.events[i] = *reinterpret_cast<const VstMidiEvent*>(slots[i]);
      for (int32_t i = 0; i < events->numEvents; ++i) {
        if (slots[i]->type != kVstSysExType) continue;
        const auto& sysex = *reinterpret_cast<const VstMidiSysexEvent*>(slots[i]);
        fake->log.sysexEvents++;
        fake->log.lastSysexSize = std::clamp(sysex.dumpBytes, 0, FakePlugLog::kSysexKept);
        std::memcpy(fake->log.lastSysex, sysex.sysexDump, static_cast<size_t>(fake->log.lastSysexSize));
        if (fake->sysexFile) fake->sysexFile->received(sysex);
      }
      return 1;
    }
    case effSetBlockSize:
      fake->log.blockSize = static_cast<int32_t>(value);
      return 0;
    case effSetSampleRate:
      fake->log.sampleRate = opt;
      return 0;
    case effIdle:
      return 1;
    case effEditGetRect:
      if (!fake->editor) return 0;
      *static_cast<ERect**>(ptr) = &fake->editorRect;
      return 1;
    case effEditOpen:
      return fake->editor ? 1 : 0;
    default:
      return 0;
  }
}

void setParameter(AEffect* effect, int32_t index, float value) {
  if (index >= 0 && index < 3) fakeOf(effect)->parameters[index] = value;
}

float getParameter(AEffect* effect, int32_t index) { return index >= 0 && index < 3 ? fakeOf(effect)->parameters[index] : 0; }

// Output i carries 0.1 * (i + 1).
void processReplacing(AEffect* effect, float**, float** outputs, int32_t frames) {
  fakeOf(effect)->log.processCalls++;
  fakeOf(effect)->log.lastFrames = frames;
  for (int32_t o = 0; o < effect->numOutputs; ++o)
    for (int32_t i = 0; i < frames; ++i) outputs[o][i] = 0.1f * static_cast<float>(o + 1);
}

// Adds, as the accumulating call does: only zeroed buffers give the values above.
void processAdding(AEffect* effect, float**, float** outputs, int32_t frames) {
  for (int32_t o = 0; o < effect->numOutputs; ++o)
    for (int32_t i = 0; i < frames; ++i) outputs[o][i] += 0.1f * static_cast<float>(o + 1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master) {
  const char* mode = std::getenv("VARNIX_FAKE_PLUG_MODE");
  const std::string kind = mode ? mode : "";
  if (kind == "null") return nullptr;
  // Refused by the host and never closed: kept in the module itself.
  static Fake refused;
  auto* fake = kind == "nomagic" ? &refused : new Fake;
  fake->master = master;
  AEffect& effect = fake->effect;
  effect.magic = kind == "nomagic" ? 0 : kEffectMagic;
  effect.dispatcher = dispatcher;
  effect.setParameter = setParameter;
  effect.getParameter = getParameter;
  effect.processReplacing = processReplacing;
  effect.process = processAdding;
  fake->stereo = kind == "stereo" || kind == "noreplace";
  fake->editor = kind == "editor";
  effect.numPrograms = 2;
  effect.numParams = 3;
  effect.numOutputs = kind == "twoout" ? 2 : 4;
  effect.flags = (kind == "noreplace" ? 0 : effFlagsCanReplacing) | effFlagsIsSynth |
                 (kind == "chunks" ? effFlagsProgramChunks : 0);
  effect.object = fake;
  effect.uniqueID = vstFourCC('F', 'a', 'k', 'e');
  effect.version = 3;
  if (const char* path = std::getenv("VARNIX_FAKE_PLUG_SYSEX_FILE"); path && *path && fake != &refused)
    fake->sysexFile = std::make_unique<SysexFile>(path);
  if (kind == "needidle") master(nullptr, audioMasterNeedIdle, 0, 0, nullptr, 0.0f);
  return &effect;
}
